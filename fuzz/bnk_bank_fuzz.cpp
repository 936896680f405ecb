// The AdLib BNK reader on any input: offsets and indices of every size.
#include "files/banks/bank_entry.h"
#include "fuzz/bank_fuzz_check.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_check_bank(read_bnk_bank(data, size), 0);
    return 0;
}
