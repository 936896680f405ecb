// The TMB reader on any input.
#include "files/banks/bank_entry.h"
#include "fuzz/bank_fuzz_check.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_check_bank(read_tmb_bank(data, size), 256);
    return 0;
}
