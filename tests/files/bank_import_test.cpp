// Bank entries as our instruments: each register byte in its place, made fit for the OPL2;
// fixed notes and note offsets as one-step arpeggio lists where the record can carry them and
// as notes where it cannot; the list put into the free end of the song's table; and our
// instruments through SBI and IBK files and back.
#include "files/banks/bank_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/instrument_file.h"
#include "tests/support/bank_images.h"
#include "tests/support/files_test_support.h"

using namespace vemo;

namespace {

BankEntry entry_with(uint8_t fill) {
    BankEntry e;
    for (int k = 0; k < 2; ++k) {
        BankOperator &o = e.op[k];
        o.character = static_cast<uint8_t>(fill + 1 + k);
        o.level = static_cast<uint8_t>(fill + 3 + k);
        o.attack_decay = static_cast<uint8_t>(fill + 5 + k);
        o.sustain_release = static_cast<uint8_t>(fill + 7 + k);
        o.wave = static_cast<uint8_t>(k + 1);
    }
    e.connection = 0x0B;
    e.name = "Entry";
    return e;
}

TEST(BankImport, EachRegisterByteGoesToItsPlaceMadeFitForTheOpl2) {
    BankEntry e = entry_with(0x40);
    e.op[0].wave = 6; // OPL3 waves
    e.op[1].wave = 5;
    e.connection = 0x3B; // OPL3's output bits 4-5 set
    ImportedInstrument m = import_bank_entry(e);
    const uint8_t want[15] = {0x0B, 0x41, 0x42, 0x45, 0x46, 0x47, 0x48, 2,
                              1,    0x43, 0x44, 0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(m.record, want, 15), 0);
    EXPECT_EQ(m.name.str(), "Entry           ");
    EXPECT_TRUE(m.list_values.empty());
    ASSERT_EQ(m.notes.size(), 1u);
    EXPECT_EQ(m.notes[0], "OPL3 waves taken as OPL2 ones");
    // The OPL3's output bits alone change nothing the OPL2 plays: no note.
    e.op[0].wave = e.op[1].wave = 3;
    EXPECT_TRUE(import_bank_entry(e).notes.empty());
}

TEST(BankImport, FixedNotesAndOffsetsBecomeOneStepListsOrNotes) {
    struct Case {
        const char *what;
        bool fixed;
        uint8_t note;
        int offset;
        int step; // the list's first value, 0 for no list
        const char *note_text;
    } cases[] = {
        {"nothing", false, 0, 0, 0, ""},
        {"offset up", false, 0, 7, 7, ""},
        {"offset up at the largest step", false, 0, 100, 100, ""},
        {"offset up too far", false, 0, 120, 0, "sounds 120 semitones higher in its bank"},
        {"offset down", false, 0, -12, 0, "sounds 12 semitones lower in its bank"},
        {"offset down by one", false, 0, -1, 0, "sounds 1 semitone lower in its bank"},
        // MIDI 60 is our C-4, note 49: the absolute step 99 + 49.
        {"fixed", true, 60, 0, 148, ""},
        {"fixed with an offset", true, 60, -12, 136, ""},
        {"fixed at our highest", true, 107, 0, 195, ""},
        {"fixed at the lowest absolute step", true, 13, 0, 101, ""},
        {"fixed too low", true, 12, 0, 101, "fixed note out of reach: plays at C#0"},
        {"fixed too high", true, 127, 0, 195, "fixed note out of reach: plays at B-7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BankEntry e = entry_with(0);
        e.fixed_note = c.fixed;
        e.note = c.note;
        e.note_offset = c.offset;
        ImportedInstrument m = import_bank_entry(e);
        EXPECT_EQ(joined_notes(m.notes), c.note_text);
        if (c.step == 0) {
            EXPECT_TRUE(m.list_values.empty());
            EXPECT_EQ(m.record[11], 0);
            continue;
        }
        EXPECT_EQ(m.list_values, (std::vector<uint8_t>{static_cast<uint8_t>(c.step), 0}));
        EXPECT_EQ(m.list_commands, (std::vector<uint8_t>{0, 255}));
        EXPECT_EQ(m.record[11], 1);
        EXPECT_EQ(m.record[12], 1);
    }
}

TEST(BankImport, SecondVoiceRhythmDrumsAndFourOperatorEntries) {
    BankEntry e = entry_with(0);
    e.second_voice = true;
    e.rhythm = rhythm_voice::snare;
    ImportedInstrument m = import_bank_entry(e);
    EXPECT_EQ(joined_notes(m.notes), "second voice not taken");
    EXPECT_TRUE(m.rhythm);
    EXPECT_EQ(m.refusal, "");
    e.kind = BankKind::four_op;
    EXPECT_EQ(import_bank_entry(e).refusal, "4-op entry: the OPL2 cannot play it");
}

class BankTake : public testing::Test {
  protected:
    void SetUp() override { fresh_song(); }
};

TEST_F(BankTake, TheListGoesToTheFreeEndOfTheTableOrIsLeftOut) {
    BankEntry e = entry_with(0x10);
    e.fixed_note = true;
    e.note = 60;
    e.name = "A drum with a name of 20";
    ImportedInstrument m = import_bank_entry(e);
    arpeggio[1] = 5;
    acommands[3] = 255; // positions 1..3 used
    std::vector<std::string> notes;
    take_imported(m, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(std::memcmp(work_instrument, m.record, 11), 0);
    EXPECT_EQ(work_instrument[11], 4);
    EXPECT_EQ(work_instrument[12], 1);
    EXPECT_EQ(arpeggio[4], 148);
    EXPECT_EQ(acommands[4], 0);
    EXPECT_EQ(acommands[5], 255);
    EXPECT_EQ(work_name.str(), "A drum with a na"); // 16 characters, the 16th kept too

    // A table with one free position cannot hold the two of the list.
    for (int p = 1; p <= 253; ++p) acommands[p] = 1;
    a_type before;
    std::memcpy(before, acommands, sizeof before);
    take_imported(m, notes);
    EXPECT_EQ(joined_notes(notes), "arpeggio table full: fixed note not taken");
    EXPECT_EQ(work_instrument[11], 0);
    EXPECT_EQ(std::memcmp(before, acommands, sizeof before), 0);
    notes.clear();
    e.fixed_note = false;
    e.note_offset = 5;
    take_imported(import_bank_entry(e), notes);
    EXPECT_EQ(joined_notes(notes), "arpeggio table full: note offset not taken");
}

TEST_F(BankTake, AnImportedEntryIsAnInstrumentFileThatLoadsAsTaken) {
    BankEntry e = entry_with(0x20);
    e.note_offset = 12;
    ImportedInstrument m = import_bank_entry(e);
    std::vector<uint8_t> image = imported_ins_image(m);
    ASSERT_EQ(image.size(), 32u + 2 * 2);
    arpeggio[9] = 1; // used up to 9
    ASSERT_TRUE(load_instrument_image(image.data(), image.size()));
    EXPECT_EQ(std::memcmp(work_instrument, m.record, 11), 0);
    EXPECT_EQ(work_instrument[11], 10);
    EXPECT_EQ(arpeggio[10], 12);
    EXPECT_EQ(acommands[11], 255);
}

// Our records through the writers and readers and back: the same register bytes and names
// (an IBK keeps 8 characters of a name).
TEST_F(BankTake, RecordsThroughSbiAndIbkFilesComeBackTheSame) {
    std::mt19937 random(23);
    std::vector<BankEntry> entries;
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 31; ++i) {
        std::vector<uint8_t> r(15, 0);
        for (int b = 0; b < 11; ++b) r[b] = static_cast<uint8_t>(random());
        r[0] &= 0x0F;
        r[7] &= 3;
        r[8] &= 3;
        records.push_back(r);
        entries.push_back(
            bank_entry_of_record(r.data(), "Instrument " + std::to_string(i) + "   "));
    }
    for (int i = 0; i < 31; ++i) {
        std::vector<uint8_t> f = write_sbi(entries[i]);
        Bank b = read_bank("x.sbi", f.data(), f.size());
        ASSERT_EQ(b.error, "");
        ImportedInstrument m = import_bank_entry(b.entries[0]);
        EXPECT_EQ(std::memcmp(m.record, records[i].data(), 15), 0) << i;
        EXPECT_EQ(m.name.str().substr(0, 13),
                  ("Instrument " + std::to_string(i) + "   ").substr(0, 13));
    }
    std::vector<uint8_t> f = write_ibk(entries);
    Bank b = read_bank("x.ibk", f.data(), f.size());
    ASSERT_EQ(b.error, "");
    for (int i = 0; i < 31; ++i) {
        ImportedInstrument m = import_bank_entry(b.entries[i]);
        EXPECT_EQ(std::memcmp(m.record, records[i].data(), 15), 0) << i;
        EXPECT_EQ(m.name.str(), "Instrume        ");
    }
}

} // namespace
