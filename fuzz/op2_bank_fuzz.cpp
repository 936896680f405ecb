// The OP2 reader, and the WAD reader that finds a GENMIDI lump through the directory, on any
// input.
#include "files/banks/bank_entry.h"
#include "fuzz/bank_fuzz_check.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_check_bank(read_op2_bank(data, size), 175);
    fuzz_check_bank(read_wad_bank(data, size), 175);
    return 0;
}
