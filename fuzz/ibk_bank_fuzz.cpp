// The IBK reader on any input; a bank read and written back reads back with the same
// register bytes and names.
#include <cstring>

#include "files/banks/bank_entry.h"
#include "fuzz/bank_fuzz_check.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bank b = read_ibk_bank(data, size);
    fuzz_check_bank(b, kIbkEntries);
    if (!b.error.empty()) return 0;
    std::vector<uint8_t> f = write_ibk(b.entries);
    Bank again = read_ibk_bank(f.data(), f.size());
    for (size_t i = 0; i < kIbkEntries; ++i)
        if (again.entries[i].name != b.entries[i].name ||
            std::memcmp(again.entries[i].op, b.entries[i].op, sizeof b.entries[i].op) != 0 ||
            again.entries[i].connection != b.entries[i].connection)
            fuzz_bank_fail("an IBK written back reads differently");
    return 0;
}
