// The checks shared by the fuzz targets of the bank readers.
#include "fuzz/bank_fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/instrument_record.h"
#include "files/banks/bank_import.h"
#include "files/instrument_file.h"

using namespace vemo;

// Aborting makes a failed check a crash, so the run stops on the input that caused it.
void fuzz_bank_fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace {
// The entry as our instrument: a record the OPL2 can take, a list of one step and its end or
// none, and an instrument file that reads as whole.
void check_import(const BankEntry &e) {
    ImportedInstrument m = import_bank_entry(e);
    // A 4-op entry has to be refused, and the return skips the record checks below, which hold
    // only for an import that was taken.
    if (e.kind == BankKind::four_op) {
        if (m.refusal.empty()) fuzz_bank_fail("a 4-op entry taken");
        return;
    }
    if (!m.refusal.empty()) fuzz_bank_fail("a two-operator entry refused");
    // One wave byte for each of the two operators; the OPL2 has only waveforms 0 to 3.
    if (m.record[ins_record::wave_byte] > 3 || m.record[ins_record::wave_byte + 1] > 3)
        fuzz_bank_fail("an OPL3 wave in a record");
    // On the OPL2, C0h uses only the low four bits, feedback and connection; 0x1F, say, would
    // fail.
    if (m.record[ins_record::connection_byte] > 0x0F) fuzz_bank_fail("OPL3 bits in C0h");
    if (m.name.length != 16) fuzz_bank_fail("a name not padded to 16");
    if (!m.list_values.empty()) {
        const uint8_t v = m.list_values[0];
        if (m.list_values.size() != 2 || m.list_commands != std::vector<uint8_t>{0, 255} ||
            v == 0 || v > 195 || ins_record::arpeggio_start(m.record) != 1)
            fuzz_bank_fail("a list that is not one step and its end");
        // Values above 100 need a fixed note: 160 passes for a drum with one and fails for a free
        // pitch, while 100 passes for both.
        if (v > 100 && !e.fixed_note) fuzz_bank_fail("an absolute step for a free pitch");
    } else if (ins_record::arpeggio_start(m.record) != 0) {
        fuzz_bank_fail("an arpeggio start without a list");
    }
    std::vector<uint8_t> image = imported_ins_image(m);
    if (!instrument_image_whole(image.data(), image.size()))
        fuzz_bank_fail("an imported entry's instrument file is not whole");
}
} // namespace

// A refused bank ends at the first check, so the count matters only for a bank that was read.
void fuzz_check_bank(const Bank &b, size_t count) {
    if (!b.error.empty()) {
        if (!b.entries.empty()) fuzz_bank_fail("a refused bank has entries");
        return;
    }
    if (count != 0 && b.entries.size() != count) fuzz_bank_fail("a bank has too few entries");
    for (const BankEntry &e : b.entries) {
        if (e.name.size() > 32) fuzz_bank_fail("a name longer than 32 characters");
        // Without the cast, a byte such as 0x84 would be -124 where char is signed, and be taken
        // for a control character.
        for (char c : e.name)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                fuzz_bank_fail("a control character in a name");
        if (e.kind != BankKind::melodic && e.kind != BankKind::percussion &&
            e.kind != BankKind::four_op)
            fuzz_bank_fail("an entry of no kind");
        if (e.note > 127) fuzz_bank_fail("a fixed note beyond MIDI's 127");
        // 0 stands for no rhythm voice, so the range applies only to other values.
        if (e.rhythm != 0 &&
            (e.rhythm < rhythm_voice::bass_drum || e.rhythm > rhythm_voice::hi_hat))
            fuzz_bank_fail("a rhythm voice out of range");
        check_import(e);
    }
}
