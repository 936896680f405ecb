// A bank entry sounds as its bank meant it: the entry taken into a song and played by the
// engine leaves the voice's registers as the register bytes written straight from the bank
// file would (read here from the file's own byte offsets by the test, made fit for the OPL2),
// at the pitch the bank plays: the fixed note of a drum whatever note the pattern holds, the
// pattern's note moved by an offset upward.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "files/banks/bank_entry.h"
#include "files/banks/bank_import.h"
#include "tests/support/bank_images.h"
#include "tests/support/engine_test_support.h"

using namespace vemo;
namespace bi = bank_images;

namespace {

using Registers = std::map<int, int>;

// Voice 0's registers from the eleven bytes as SBI orders them (20h 23h 40h 43h 60h 63h 80h
// 83h E0h E3h C0h), the waves and C0h cut to what the OPL2 has.
Registers from_sbi_order(const uint8_t *p) {
    Registers r;
    const int bases[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    for (int k = 0; k < 5; ++k) {
        r[bases[k]] = p[2 * k];
        r[bases[k] + 3] = p[2 * k + 1];
    }
    r[0xE0] &= 3;
    r[0xE3] &= 3;
    r[0xC0] = p[10] & 0x0F;
    return r;
}

// OP2's voice: 20h 60h 80h E0h KSL TL of the modulator, C0h, then the carrier's.
Registers from_op2_voice(const uint8_t *v) {
    Registers r;
    for (int k = 0; k < 2; ++k) {
        const uint8_t *o = v + 7 * k;
        r[0x20 + 3 * k] = o[0];
        r[0x60 + 3 * k] = o[1];
        r[0x80 + 3 * k] = o[2];
        r[0xE0 + 3 * k] = o[3] & 3;
        r[0x40 + 3 * k] = (o[4] & 0xC0) | (o[5] & 0x3F);
    }
    r[0xC0] = v[6] & 0x0F;
    return r;
}

void with_note(Registers &r, int note) {
    r[0xA0] = NoteTab[note] & 0xFF;
    r[0xB0] = NoteTab[note] >> 8;
}

Registers engine_registers() {
    Registers r;
    for (int reg : {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0, 0xA0, 0xB0})
        r[reg] = register_bypass[reg];
    return r;
}

std::string shown(const Registers &r) {
    std::string s;
    char buf[16];
    for (const auto &[reg, val] : r) {
        std::snprintf(buf, sizeof buf, "%02X=%02X ", reg, val);
        s += buf;
    }
    return s;
}

// The entry taken into instrument 1 and played at `pattern_note` on voice 0 for two ticks.
Registers played(const std::string &file_name, const std::vector<uint8_t> &file, size_t index,
                 int pattern_note) {
    engine_reset();
    Bank b = read_bank(file_name, file.data(), file.size());
    EXPECT_EQ(b.error, "");
    std::vector<std::string> notes;
    take_imported(import_bank_entry(b.entries.at(index)), notes);
    EXPECT_TRUE(notes.empty());
    std::memcpy(Instrument[1], work_instrument, inssize);
    set_cell(0, 0, 0, pattern_note, 1, 0, 0);
    start_pattern(0);
    play_ticks(2);
    return engine_registers();
}

TEST(BankSound, EntriesPlayAsTheirBankBytesWrittenStraightToTheChip) {
    std::vector<bi::Entry> es;
    for (int i = 0; i < 256; ++i) es.push_back(bi::sample(i));
    const int pattern_note = 37; // C-3
    es[3].transpose = 5;         // an OPL3 entry (waves 4-7) moved up
    es[9].drum = 6;
    es[9].pitch = 38; // MIDI 38: our note 27
    es[140].op2_flags = 1;
    es[140].pitch = 60;
    es[140].transpose = -12; // a fixed note with an offset: MIDI 48, our 37
    es[200].pitch = 64;      // a TMB drum key

    struct Case {
        const char *what, *file_name;
        std::vector<uint8_t> file;
        size_t index;
        size_t at; // where the entry's bytes start in the file
        bool op2;  // in OP2's order, else SBI's
        int note;  // the note the voice must sound
    } cases[] = {
        {"SBI", "x.sbi", bi::sbi(es[3]), 0, 0x24, false, pattern_note},
        {"IBK melodic, moved up", "x.ibk", bi::ibk(es), 3, 4 + 16 * 3, false, pattern_note + 5},
        {"IBK drum", "x.ibk", bi::ibk(es), 9, 4 + 16 * 9, false, 38 - 11},
        {"OP2 fixed note", "x.op2", bi::op2(es), 140, 8 + 36 * 140 + 4, true, 60 - 12 - 11},
        {"OP2 melodic", "x.op2", bi::op2(es), 17, 8 + 36 * 17 + 4, true, pattern_note},
        {"TMB drum", "x.tmb", bi::tmb(es), 200, 13 * 200, false, 64 - 11},
        {"TMB melodic, moved up", "x.tmb", bi::tmb(es), 3, 13 * 3, false, pattern_note + 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Registers want =
            c.op2 ? from_op2_voice(c.file.data() + c.at) : from_sbi_order(c.file.data() + c.at);
        with_note(want, c.note);
        EXPECT_EQ(shown(played(c.file_name, c.file, c.index, pattern_note)), shown(want));
    }
}

// A drum sounds at its own pitch whatever note the pattern gives it.
TEST(BankSound, AFixedNoteDoesNotFollowThePattern) {
    std::vector<bi::Entry> es(128, bi::sample(1));
    es[0].drum = 7;
    es[0].pitch = 50;
    std::vector<uint8_t> f = bi::ibk(es);
    for (int note : {1, 25, 60, 96}) {
        SCOPED_TRACE(note);
        Registers r = played("x.ibk", f, 0, note);
        EXPECT_EQ(r[0xA0], NoteTab[50 - 11] & 0xFF);
        EXPECT_EQ(r[0xB0], NoteTab[50 - 11] >> 8);
    }
}

} // namespace
