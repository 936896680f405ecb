// The bank browser of the instrument editor (Alt+B) and the bank exports (SBI by the save
// prompt's name, IBK with Alt+K), driven through the main screen's key, the file requester and
// the list: the panel, the audition of each entry on the cursor's voice, Enter, Alt+A and Esc,
// the notes on the message line, undo, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/key_tables.h"
#include "engine/chip_driver.h"
#include "engine/note_input.h"
#include "engine/song_model.h"
#include "files/banks/bank_entry.h"
#include "files/banks/bank_import.h"
#include "files/config_file.h"
#include "files/song_changes.h"
#include "files/song_history.h"
#include "instrument/bank_browser.h"
#include "instrument/instrument_editor.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "tests/support/bank_images.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/files_test_support.h"
#include "tests/support/keep.h"
#include "tests/support/note_events.h"
#include "tests/support/song_state.h"

using namespace vemo;
namespace bi = bank_images;

namespace {

std::vector<bi::Entry> samples(int n) {
    std::vector<bi::Entry> v;
    for (int i = 0; i < n; ++i) v.push_back(bi::sample(i));
    return v;
}

class BankBrowser : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        workdir = insdir = base;
        instrument_editor::note = 0; // no note key played yet: the audition plays C-4
        mainvol = 64;                // as the program starts: the levels as the records hold them
        std::vector<bi::Entry> es = samples(128);
        es[1].transpose = -12;
        es[2].drum = 6;
        es[2].pitch = 72; // our C-5, note 61
        bank = bi::ibk(es);
        write_file(base + "/bank.ibk", bank);
        Bank b = read_bank("bank.ibk", bank.data(), bank.size());
        for (const BankEntry &e : b.entries) imported.push_back(import_bank_entry(e));
    }
    Keep<std::string, std::string> keep{workdir, insdir};

    // Runs the instrument editor (the main screen's Alt+I) on the keys queued so far and
    // `words`; the editor is left with Esc at the end.
    static void in_editor(const std::string &words = "") {
        keys(words + " esc");
        extended(bios_key::alt_i);
        EXPECT_TRUE(keys_used());
    }
    // Queues Alt+B, the file's name typed into the requester, then `list` in the bank's list.
    static void browse(const std::string &file, const std::string &list) {
        keys("alt+b");
        type(file);
        keys("enter " + list);
    }
    std::vector<uint8_t> bank;
    std::vector<ImportedInstrument> imported;
};

TEST_F(BankBrowser, TheListShowsNumberNameAndKindInTheRequestersPlace) {
    browse("bank.ibk", "down down @snap esc");
    in_editor();
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<std::string> &s = snapshots[0];
    // The panel's window is columns 20..60, rows 5..20.
    EXPECT_EQ(s[4].substr(21, 28), " bank.ibk: IBK, 128 entries ");
    EXPECT_EQ(s[6].substr(21, 35), "  1 Sample 0                melodic");
    EXPECT_EQ(s[8].substr(21, 35), "  3 Sample 2             percussion");
    EXPECT_EQ(s[15].substr(21, 35), " 10 Sample 9                melodic");
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots[0][8][22]), 0x1F); // the highlighted line
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots[0][7][22]), 0x0F);
    EXPECT_EQ(s[18].substr(21, 37), " Enter take  Alt+A take from here \xC4\xC4\xC4");
    // The second entry's note is shown when it is highlighted.
    snapshots.clear();
    browse("bank.ibk", "down @snap esc");
    in_editor();
    EXPECT_EQ(snapshots[0][17].substr(20, 37), "sounds 12 semitones lower in its bank");
}

// Voice 0's registers after each write of a chip trace, matched against each entry in turn.
TEST_F(BankBrowser, MovingThroughTheListAuditionsEachEntryOnTheCursorsVoice) {
    const std::string trace = base + "/trace.txt";
    std::map<int, int> voice; // what the chip holds: the shadow when the trace begins
    for (int r = 0; r < static_cast<int>(sizeof register_bypass); ++r)
        voice[r] = register_bypass[r];
    ASSERT_TRUE(chip_trace_begin(trace));
    browse("bank.ibk", "down down up esc");
    in_editor();
    chip_trace_end();
    auto wanted = [&](int i) {
        std::map<int, int> r;
        const uint8_t *rec = imported[i].record;
        const int regs[11] = {0xC0, 0x20, 0x23, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0x40, 0x43};
        for (int b = 0; b < 11; ++b) r[regs[b]] = rec[b];
        // The default audition note C-4; the drum at its own note, MIDI 72.
        const int note = i == 2 ? 72 - 11 : 49;
        r[0xA0] = NoteTab[note] & 0xFF;
        r[0xB0] = NoteTab[note] >> 8;
        return r;
    };
    const int order[] = {0, 1, 2, 1};
    size_t next = 0;
    std::ifstream in(trace);
    unsigned tick, reg, val;
    std::string line;
    while (std::getline(in, line) && next < 4) {
        if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) != 3) continue;
        voice[static_cast<int>(reg)] = static_cast<int>(val);
        std::map<int, int> want = wanted(order[next]), got;
        for (const auto &[r, v] : want) got[r] = voice[r];
        if (got == want) ++next;
    }
    EXPECT_EQ(next, 4u) << "the entries heard in turn, up to the " << next << "th";
}

// Note events from another source (a MIDI keyboard) play the highlighted entry while the list
// waits for a key; the list's note focus ends with it.
TEST_F(BankBrowser, NoteEventsPlayTheHighlightedEntry) {
    TestNoteSource source;
    instrument_editor::open_editor();
    // The requester reads its keys without taking note events: the list is the first to.
    queue_note_events({note_on(60), note_off(60), note_on(62)});
    browse("bank.ibk", "esc");
    instrument_editor::browse_bank();
    EXPECT_TRUE(keys_used());
    EXPECT_EQ(note_events_waiting(), 0u);
    EXPECT_EQ(instrument_editor::note, 62);
    EXPECT_EQ(channel_note[Current_Chan], 62);
    EXPECT_EQ(note_focus, nullptr);
    instrument_editor::close_editor();
}

TEST_F(BankBrowser, EnterTakesTheEntryAsOneUndoStep) {
    Current_ins = 4;
    const SongState before = song_state();
    snapshots.clear();
    browse("bank.ibk", "down down enter @snap");
    in_editor();
    // The rhythm drum is said on the message line until the next key.
    EXPECT_EQ(snapshots.at(0)[22].substr(2, 33), "rhythm drums taken as 2-op sounds");
    EXPECT_EQ(std::memcmp(Instrument[4], imported[2].record, 11), 0);
    EXPECT_EQ(Ins_names[4].str(), "Sample 2        ");
    // The drum's fixed note: a list behind the table's used part.
    EXPECT_EQ(Instrument[4][11], 1);
    EXPECT_EQ(arpeggio[1], 99 + 61);
    EXPECT_EQ(acommands[2], 255);
    EXPECT_TRUE(song_unsaved());
    EXPECT_EQ(history_undo_steps(), 1u);
    snapshots.clear();
    in_editor("ctrl+z @snap");
    EXPECT_EQ(snapshots.at(0)[22].substr(2, 28), "Undo: instrument from a bank");
    EXPECT_EQ(song_difference(before, song_state()), "");
}

TEST_F(BankBrowser, EscLeavesEverythingAsItWas) {
    Current_ins = 2;
    arpeggio[7] = 3; // a used table: the auditions' lists go behind it, and away again
    const SongState before = song_state();
    browse("bank.ibk", "down down down up esc");
    in_editor();
    EXPECT_EQ(song_difference(before, song_state()), "");
    EXPECT_EQ(history_undo_steps(), 0u);
    EXPECT_FALSE(song_unsaved());
    // The working instrument is in the voice again.
    EXPECT_EQ(register_bypass[0x20], Instrument[2][1]);
    EXPECT_EQ(register_bypass[0xC0], Instrument[2][0]);
}

TEST_F(BankBrowser, AltATakesTheEntryAndTheOnesAfterItAsFarAsThirtyOne) {
    std::vector<bi::Entry> es = samples(6);
    write_file(base + "/set.sb", bi::patch_set(es, {false, false, true, false, false, false}));
    Current_ins = 29;
    Ins_names[28].set("Keep");
    const SongState before = song_state();
    snapshots.clear();
    browse("set.sb", "down alt+a @snap");
    in_editor();
    // Entries 2, 4 and 5 (entry 3 has four operators) into 29, 30 and 31.
    const int from[] = {1, 3, 4};
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> f = bi::sbi(es[from[k]]);
        Bank b = read_bank("x.sbi", f.data(), f.size());
        EXPECT_EQ(std::memcmp(Instrument[29 + k], import_bank_entry(b.entries[0]).record, 11), 0)
            << k;
        EXPECT_EQ(Ins_names[29 + k].str().substr(0, 8), es[from[k]].name);
    }
    EXPECT_EQ(Ins_names[28].str(), "Keep");
    EXPECT_EQ(snapshots[0][22].substr(2, 20), "Took 3 into 1D..1F; ");
    EXPECT_EQ(history_undo_steps(), 1u);
    in_editor("ctrl+z");
    EXPECT_EQ(song_difference(before, song_state()), "");
}

TEST_F(BankBrowser, AFourOperatorEntryIsNotTakenAndADamagedFileIsRefused) {
    write_file(base + "/set.sb", bi::patch_set(samples(2), {true, false}));
    write_file(base + "/cut.ibk", std::vector<uint8_t>(bank.begin(), bank.begin() + 500));
    const SongState before = song_state();
    snapshots.clear();
    browse("set.sb", "@snap enter esc");
    keys("alt+b");
    type("cut.ibk");
    keys("enter @snap enter");
    in_editor();
    EXPECT_EQ(snapshots[0][17].substr(20, 35), "4-op entry: the OPL2 cannot play it");
    EXPECT_EQ(snapshots[1][22].substr(2, 36), "cut.ibk: cut short: 500 of 3204 byte");
    EXPECT_EQ(song_difference(before, song_state()), "");
}

TEST_F(BankBrowser, ExportsTheWorkingInstrumentAsSbiAndTheSongsAsIbk) {
    Current_ins = 3;
    for (int i = 1; i <= 31; ++i) {
        for (int b = 0; b < 11; ++b) Instrument[i][b] = static_cast<uint8_t>(i + 7 * b);
        Instrument[i][0] &= 0x0F;
        Instrument[i][7] &= 3;
        Instrument[i][8] &= 3;
        Ins_names[i].set("Instrument " + std::to_string(i));
    }
    keys("A 9 enter alt+s");
    type("one.sbi");
    keys("enter alt+k");
    type("all.ibk");
    in_editor("enter");
    std::vector<uint8_t> sbi = read_file(base + "/one.sbi");
    ASSERT_EQ(sbi.size(), 52u);
    Bank b = read_bank("one.sbi", sbi.data(), sbi.size());
    EXPECT_EQ(std::memcmp(import_bank_entry(b.entries[0]).record, Instrument[3], 11), 0);
    EXPECT_EQ(Instrument[3][3] >> 4, 9); // the change made before the save
    EXPECT_EQ(b.entries[0].name, "Instrument 3");
    std::vector<uint8_t> ibk = read_file(base + "/all.ibk");
    b = read_bank("all.ibk", ibk.data(), ibk.size());
    ASSERT_EQ(b.error, "");
    for (int i = 1; i <= 31; ++i) {
        EXPECT_EQ(std::memcmp(import_bank_entry(b.entries[i - 1]).record, Instrument[i], 11), 0)
            << i;
        EXPECT_EQ(b.entries[i - 1].name, "Instrume");
    }
}

} // namespace
