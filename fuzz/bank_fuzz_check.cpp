// The checks shared by the fuzz targets of the bank readers.
#include "fuzz/bank_fuzz_check.h"

#include <cstdio>
#include <cstdlib>

using namespace vemo;

void fuzz_bank_fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void fuzz_check_bank(const Bank &b, size_t count) {
    if (!b.error.empty()) {
        if (!b.entries.empty()) fuzz_bank_fail("a refused bank has entries");
        return;
    }
    if (count != 0 && b.entries.size() != count) fuzz_bank_fail("a bank has too few entries");
    for (const BankEntry &e : b.entries) {
        if (e.name.size() > 32) fuzz_bank_fail("a name longer than 32 characters");
        for (char c : e.name)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                fuzz_bank_fail("a control character in a name");
        if (e.kind != BankKind::melodic && e.kind != BankKind::percussion &&
            e.kind != BankKind::four_op)
            fuzz_bank_fail("an entry of no kind");
        if (e.note > 127) fuzz_bank_fail("a fixed note beyond MIDI's 127");
        if (e.rhythm != 0 &&
            (e.rhythm < rhythm_voice::bass_drum || e.rhythm > rhythm_voice::hi_hat))
            fuzz_bank_fail("a rhythm voice out of range");
    }
}
