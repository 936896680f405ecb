// The SBI reader (one instrument, and patch sets of 2OP and 4OP records) on any input; every
// two-operator entry written back as an SBI file reads back the same.
#include <cstring>
#include <string>

#include "files/banks/bank_entry.h"
#include "fuzz/bank_fuzz_check.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bank b = read_sbi_bank(data, size);
    fuzz_check_bank(b, 0);
    for (const BankEntry &e : b.entries) {
        if (e.kind == BankKind::four_op) continue;
        // The name is cut to the 31 characters an SBI holds (and the blanks that end up last).
        std::string name = e.name.substr(0, 31);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        std::vector<uint8_t> f = write_sbi(e);
        Bank again = read_sbi_bank(f.data(), f.size());
        if (again.entries.size() != 1 || again.entries[0].name != name ||
            std::memcmp(again.entries[0].op, e.op, sizeof e.op) != 0 ||
            again.entries[0].connection != e.connection)
            fuzz_bank_fail("an SBI written back reads differently");
    }
    return 0;
}
