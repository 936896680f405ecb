// Undo and redo through the keys: every kind of change of the song taken back with Ctrl+Z
// and made again with Ctrl+Y, in the main screen and in the editors; a long random session
// undone to its start and redone to its end; Ctrl+Z and Ctrl+Y entering nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/block_operations.h"
#include "editor/key_tables.h"
#include "editor/main_program.h"
#include "editor/order_editor.h"
#include "editor/pattern_editing.h"
#include "editor/undo_keys.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/instrument_file.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_file.h"
#include "files/song_history.h"
#include "platform/scan_codes.h"
#include "tests/support/bank_images.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/keep.h"
#include "tests/support/song_state.h"

using namespace vemo;

namespace {
// Keys of the main loop's tables, as in the editor fixture.
void ext(uint8_t code) {
    ch = static_cast<char>(code);
    dispatch_extended_key();
}
void key_char(char c) {
    ch = c;
    dispatch_char_key();
}
void note(uint8_t scan, char c) {
    key_condition_table[kLastScanCode] = scan;
    key_char(c);
}

// The cursor on row `line`, channel `chan`, column `mode` of the cell.
void at(int line, int chan, int mode) {
    static const int offset[6] = {0, 3, 4, 5, 6, 7};
    Current_line = static_cast<uint16_t>(line);
    Current_Chan = static_cast<uint16_t>(chan);
    Current_mode = static_cast<uint8_t>(mode);
    Current_pos = static_cast<uint16_t>(9 * chan + offset[mode]);
}

// A file chosen in the requester: the mask as offered, then the name.
void choose(const std::string &name) {
    keys("enter");
    type(name);
    keys("enter");
}

std::string repeat(const char *key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(key) + " ";
    return s;
}

class Undo : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        workdir = songdir = moddir = insdir = base;
        savename = "start.vm2";
    }
    Keep<std::string, std::string, std::string, std::string, std::string> keep{
        workdir, songdir, moddir, insdir, savename};

    // A song with something in every part: three patterns, five instruments with names and
    // arpeggio lists, an order list; a block marked from row 0 channel 0 to row 3 channel 2;
    // saved, nothing to undo.
    static void rich_song() {
        while (PattCount < 3) ASSERT_TRUE(New_pattern());
        for (int t = 0; t < 3; ++t)
            for (int r = 0; r < 48; r += 1 + t)
                for (int c = 0; c < 9; ++c)
                    (*patterns[t])[r][c] = {uint8_t(20 + (r + c + t) % 60), uint8_t(1 + c % 5),
                                            uint8_t(c % 4), uint8_t(r % 16), uint8_t(t)};
        (*patterns[0])[10][3] = {30, 5, 0, 0, 0};
        load_work_pattern();
        for (int i = 1; i <= 5; ++i) {
            for (int b = 0; b < 11; ++b) Instrument[i][b] = uint8_t(17 * i + b);
            Instrument[i][11] = uint8_t(i);
            Instrument[i][12] = 2;
            Ins_names[i].set("Sound " + std::to_string(i));
        }
        for (int p = 1; p <= 10; ++p) {
            arpeggio[p] = uint8_t(p * 3);
            acommands[p] = p == 10 ? 255 : 0;
        }
        const uint8_t order[] = {0, 1, 2, 1};
        std::memcpy(PatternList, order, sizeof order);
        PLength = 4;
        at(0, 0, 0);
        mark_block_begin();
        at(3, 2, 0);
        mark_block_end();
        at(10, 3, 0);
        Current_ins = 2;
        song_changes_saved();
        history_clear();
    }

    // A song file other than the rich song, an instrument file and a module to load.
    void files_to_load() {
        reset();
        work_pattern[7][7] = {50, 9, 1, 2, 3};
        Ins_names[9].set("Other");
        store_work_pattern();
        ASSERT_EQ(write_song_file(base + "/other.vm2"), SongSaveStatus::ok);
        std::memset(work_instrument, 0x21, inssize);
        work_instrument[11] = 1;
        work_name.set("Bell");
        std::vector<uint8_t> ins = instrument_file_image();
        std::ofstream(base + "/bell.ins", std::ios::binary)
            .write(reinterpret_cast<const char *>(ins.data()), std::streamsize(ins.size()));
        std::vector<bank_images::Entry> entries;
        for (int i = 0; i < 128; ++i) entries.push_back(bank_images::sample(i));
        std::vector<uint8_t> bank = bank_images::ibk(entries);
        std::ofstream(base + "/bank.ibk", std::ios::binary)
            .write(reinterpret_cast<const char *>(bank.data()), std::streamsize(bank.size()));
        std::vector<uint8_t> mod(1084 + 2 * 256 * 4, 0);
        mod[950] = 2;
        mod[951] = 127;
        mod[953] = 1;
        std::memcpy(&mod[1080], "M.K.", 4);
        mod[1085] = 214; // period 214, sample 1: pattern 0, row 0, channel 0
        mod[1086] = 0x10;
        std::ofstream(base + "/tune.mod", std::ios::binary)
            .write(reinterpret_cast<const char *>(mod.data()), std::streamsize(mod.size()));
        reset();
    }

    // The message row begins with `text`.
    static void expect_message(const std::string &text) {
        EXPECT_EQ(row(4).substr(0, text.size() + 1), text + " ");
    }
};

struct Op {
    const char *label;
    std::function<void()> act;
    bool marks_saved = false; // the action makes the song count as saved (load, clear all)
};

// Every kind of change, each as the user makes it.
std::vector<Op> operations() {
    using namespace bios_key;
    auto key = [](uint8_t code) { return [code] { ext(code); }; };
    auto clear = [](int choice, bool saved) {
        return Op{nullptr,
                  [choice] {
                      keys(repeat("down", choice - 1) + "enter y");
                      ext(alt_a);
                  },
                  saved};
    };
    std::vector<Op> ops = {
        {"note entry", [] { note(scan_code::t, 't'); }},
        {"instrument entry",
         [] {
             at(10, 3, 1);
             key_char('1');
         }},
        {"instrument entry",
         [] {
             at(10, 3, 2);
             key_char('a');
         }},
        {"effect entry",
         [] {
             at(10, 3, 3);
             key_char('c');
         }},
        {"parameter entry",
         [] {
             at(10, 3, 4);
             key_char('7');
         }},
        {"parameter entry",
         [] {
             at(10, 3, 5);
             key_char('F');
         }},
        {"insert row in channel", key(shift_f5)},
        {"insert row", key(ctrl_f5)},
        {"delete row in channel", key(shift_f6)},
        {"delete row", key(ctrl_f6)},
        {"transpose channel up", key(shift_f7)},
        {"transpose channel down", key(shift_f8)},
        {"transpose pattern up", key(ctrl_f7)},
        {"transpose pattern down", key(ctrl_f8)},
        {"transpose note up", key(alt_f7)},
        {"transpose note down", key(alt_f8)},
        {"paste block", key(f4)},
        {"paste commands", key(shift_f4)},
        {"paste notes", key(ctrl_f4)},
        {"song length",
         [] {
             keys("7 enter");
             ext(alt_e);
         }},
        {"restart position",
         [] {
             keys("2 enter");
             ext(alt_r);
         }},
        {"tempo",
         [] {
             keys("1 5 0 enter");
             ext(alt_b);
         }},
        {"tempo down",
         [] {
             key_condition_table[scan_code::f11] = 1; // any extended key while F11 is held
             ext(home);
             key_condition_table[scan_code::f11] = 0;
         }},
        {"insert order position",
         [] {
             keys("down f5 esc");
             ext(alt_o);
         }},
        {"delete order position",
         [] {
             keys("f6 esc");
             ext(alt_o);
         }},
        {"order entry",
         [] {
             keys("down down 9 enter esc");
             ext(alt_o);
         }},
        {"carrier attack",
         [] {
             keys("A 9 enter esc");
             ext(alt_i);
         }},
        {"connector volume",
         [] {
             keys("ctrl+v 2 0 enter esc");
             ext(alt_i);
         }},
        {"carrier tremolo",
         [] {
             keys("I esc");
             ext(alt_i);
         }},
        {"feedback",
         [] {
             keys("down " + repeat("down", 12) + "enter 5 enter esc");
             ext(alt_i);
         }},
        {"instrument name",
         [] {
             keys("N");
             type("Pad");
             keys("enter esc");
             ext(alt_i);
         }},
        {"arpeggio start",
         [] {
             keys("E 9 enter esc");
             ext(alt_i);
         }},
        {"arpeggio speed",
         [] {
             keys("P 5 enter esc");
             ext(alt_i);
         }},
        {"paste instrument",
         [] {
             keys("f2 + f4 esc");
             ext(alt_i);
         }},
        {"load instrument",
         [] {
             keys("alt+l");
             choose("bell");
             keys("esc");
             ext(alt_i);
         }},
        {"arpeggio value",
         [] {
             keys("alt+e down 7 enter esc esc");
             ext(alt_i);
         }},
        {"arpeggio command",
         [] {
             keys("alt+e left 2 5 4 enter esc esc");
             ext(alt_i);
         }},
        {"load song",
         [] {
             choose("other");
             ext(alt_l);
         },
         true},
        {"import module",
         [] {
             choose("tune");
             key_char(12); // Ctrl+L
         },
         true},
    };
    const char *const clears[] = {"clear pattern data", "clear pattern",     "clear channel",
                                  "clear order list",   "clear instruments", "clear arpeggio list",
                                  "clear all"};
    for (int c = 1; c <= 7; ++c) {
        Op op = clear(c, c == 7);
        op.label = clears[c - 1];
        ops.push_back(op);
    }
    return ops;
}

// Each change, undone with Ctrl+Z in the main screen, gives back the whole song as it was;
// Ctrl+Y makes it again. The message row names it, and the unsaved mark follows.
TEST_F(Undo, EveryKindOfChangeIsUndoneAndRedone) {
    files_to_load();
    for (const Op &op : operations()) {
        SCOPED_TRACE(op.label);
        reset();
        rich_song();
        savename = "start.vm2";
        const SongState before = song_state();
        op.act();
        EXPECT_TRUE(keys_used());
        const SongState after = song_state();
        const std::string name_after = savename;
        ASSERT_NE(song_difference(before, after), "") << "the action changed nothing";
        ASSERT_EQ(history_undo_steps(), 1u);

        key_char(kUndoKey);
        EXPECT_EQ(song_difference(before, song_state()), "");
        expect_message("Undo: " + std::string(op.label));
        EXPECT_EQ(savename, "start.vm2");
        if (!op.marks_saved) {
            EXPECT_FALSE(song_unsaved());
        }

        key_char(kRedoKey);
        EXPECT_EQ(song_difference(after, song_state()), "");
        expect_message("Redo: " + std::string(op.label));
        EXPECT_EQ(savename, name_after);
        EXPECT_EQ(song_unsaved(), !op.marks_saved);
    }
}
} // namespace

namespace {
// A change made in an editor, and undone and redone there.
struct EditorOp {
    const char *label;
    uint8_t opener;     // the main screen's key of the editor
    const char *change; // keys that make the change
    const char *close;  // keys that leave
    int x, y;           // where the editor shows its messages
};

const EditorOp kEditorOps[] = {
    {"insert order position", bios_key::alt_o, "down f5", "esc", 22, 4},
    {"order entry", bios_key::alt_o, "down down 6 enter", "esc", 22, 4},
    {"carrier attack", bios_key::alt_i, "A 9 enter", "esc", 3, 23},
    {"instrument name", bios_key::alt_i, "N x enter", "esc", 3, 23},
    {"load instrument", bios_key::alt_i, "alt+l enter b e l l enter", "esc", 3, 23},
    // One entry of a bank, and a run of them into the instruments from the current one up.
    {"instrument from a bank", bios_key::alt_i, "alt+b b a n k . i b k enter down enter", "esc", 3,
     23},
    {"instrument from a bank", bios_key::alt_i, "alt+b b a n k . i b k enter down alt+a", "esc", 3,
     23},
    // An arpeggio step, undone in the instrument editor after the arpeggio editor closed.
    {"arpeggio value", bios_key::alt_i, "alt+e down 7 enter esc", "esc", 3, 23},
    {"arpeggio value", bios_key::alt_i, "alt+e down 7 enter", "esc esc", 30, 23},
    {"arpeggio command", bios_key::alt_i, "alt+e left 9 enter", "esc esc", 30, 23},
};

TEST_F(Undo, EditorsUndoAndRedoTheirOwnSteps) {
    files_to_load();
    for (const EditorOp &op : kEditorOps) {
        SCOPED_TRACE(std::string(op.label) + " / " + op.change);
        reset();
        rich_song();
        const SongState before = song_state();
        keys(std::string(op.change) + " " + op.close);
        ext(op.opener);
        const SongState after = song_state();
        ASSERT_NE(song_difference(before, after), "");

        for (const char *undo_keys : {"ctrl+z", "ctrl+z ctrl+y", "ctrl+z ctrl+z"}) {
            SCOPED_TRACE(undo_keys);
            reset();
            rich_song();
            snapshots.clear();
            keys(std::string(op.change) + " " + undo_keys + " @snap " + op.close);
            ext(op.opener);
            EXPECT_TRUE(keys_used());
            const bool redone = std::string(undo_keys) == "ctrl+z ctrl+y";
            EXPECT_EQ(song_difference(redone ? after : before, song_state()), "");
            ASSERT_EQ(snapshots.size(), 1u);
            const std::string shown = snapshots[0][op.y - 1].substr(op.x - 1, 30);
            // A second undo finds nothing more to take back in that editor.
            const std::string want = std::string(undo_keys) == "ctrl+z ctrl+z"
                                         ? "Nothing to undo"
                                         : std::string(redone ? "Redo: " : "Undo: ") + op.label;
            // The arpeggio editor has room for 20 characters.
            const size_t n = std::min<size_t>(want.size(), op.x == 30 ? 20 : 30);
            EXPECT_EQ(shown.substr(0, n), want.substr(0, n));
        }
    }
}

// Undo goes back to the field, the order position or the arpeggio entry of the change.
TEST_F(Undo, EditorsPutTheCursorOnTheChange) {
    rich_song();
    keys("down down f5 up up ctrl+z @snap esc");
    edit_pattern_order();
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots.at(0).at(2 + 3)[1]), 0x1F); // list line 2

    keys("A 9 enter down down ctrl+z @snap esc");
    ext(bios_key::alt_i);
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots.at(1).at(2)[27]), 0x1F); // the attack field

    keys("alt+e down down 7 enter up up ctrl+z @snap esc esc");
    ext(bios_key::alt_i);
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots.at(2).at(3 + 3 - 1)[19]), 0x1F); // position 3
    EXPECT_TRUE(keys_used());
}

// The instrument editor goes to the instrument the step was made on.
TEST_F(Undo, InstrumentEditorGoesToTheInstrumentOfTheStep) {
    rich_song();
    const SongState before = song_state();
    keys("A 9 enter + + ctrl+z esc");
    ext(bios_key::alt_i);
    EXPECT_EQ(Current_ins, 2);
    EXPECT_EQ(song_difference(before, song_state()), "");
}

// An editor leaves the steps of other screens to the main screen.
TEST_F(Undo, EditorsLeaveOtherStepsAlone) {
    rich_song();
    note(scan_code::t, 't');
    const SongState noted = song_state();
    keys("ctrl+z @snap esc");
    ext(bios_key::alt_o);
    keys("ctrl+y ctrl+z @snap esc");
    ext(bios_key::alt_i);
    EXPECT_EQ(song_difference(noted, song_state()), "");
    EXPECT_EQ(snapshots.at(0)[3].substr(21, 20), "Nothing to undo here");
    EXPECT_EQ(snapshots.at(1)[22].substr(2, 20), "Nothing to undo here");
    EXPECT_EQ(history_undo_steps(), 1u);
    key_char(kUndoKey);
    EXPECT_EQ(history_undo_steps(), 0u);
}

// Ctrl+Z and Ctrl+Y are keys of their own: in no column, in edit mode or jam mode, do they
// enter or sound the note of their key's position, whatever the last scan code.
TEST_F(Undo, CtrlZAndCtrlYEnterNothing) {
    for (bool edit_mode : {true, false}) {
        for (int mode = 0; mode < 6; ++mode) {
            for (uint8_t scan : {scan_code::z, scan_code::y, scan_code::q}) {
                for (char c : {kUndoKey, kRedoKey}) {
                    SCOPED_TRACE(std::to_string(edit_mode) + " column " + std::to_string(mode) +
                                 " scan " + std::to_string(scan) + " char " + std::to_string(c));
                    reset();
                    edit = edit_mode;
                    at(5, 4, mode);
                    const SongState before = song_state();
                    note(scan, c);
                    EXPECT_EQ(song_difference(before, song_state()), "");
                    EXPECT_EQ(Current_line, 5);
                    EXPECT_FALSE(play_mode); // no note sounded
                    expect_message(c == kUndoKey ? "Nothing to undo" : "Nothing to redo");
                }
            }
        }
    }
    edit = true;
    // Nor does the order editor take them for anything.
    reset();
    const SongState before = song_state();
    keys("ctrl+z ctrl+y esc");
    edit_pattern_order();
    EXPECT_EQ(song_difference(before, song_state()), "");
    EXPECT_TRUE(keys_used());
}

// Saving keeps the history; undo after it marks the song unsaved, redo back to the saved
// state clears the mark.
TEST_F(Undo, SavingKeepsTheHistory) {
    rich_song();
    note(scan_code::t, 't');
    type("kept.vm2");
    keys("enter");
    ext(bios_key::alt_s);
    EXPECT_FALSE(song_unsaved());
    EXPECT_EQ(history_undo_steps(), 1u);
    key_char(kUndoKey);
    EXPECT_TRUE(song_unsaved());
    key_char(kRedoKey);
    EXPECT_FALSE(song_unsaved());
}
} // namespace

namespace {
// The keys that type the number n.
std::string digits(int n) {
    std::string s;
    for (char c : std::to_string(n)) s += std::string(1, c) + " ";
    return s;
}

// One random action of a session: cursor moves, pattern and order changes, entries in every
// column, the editing keys, the editors and dialogs, undo and redo.
void random_action(std::mt19937 &rng) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const uint8_t kNoteScans[] = {scan_code::z, scan_code::s,    scan_code::x,
                                         scan_code::q, scan_code::w,    scan_code::i,
                                         scan_code::p, scan_code::slash};
    static const char kNoteChars[] = {'z', 's', 'x', 'q', 'w', 'i', 'p', '/'};
    static const uint8_t kKeys[] = {
        bios_key::f4,       bios_key::shift_f4,  bios_key::ctrl_f4,   bios_key::shift_f5,
        bios_key::ctrl_f5,  bios_key::shift_f6,  bios_key::ctrl_f6,   bios_key::shift_f7,
        bios_key::shift_f8, bios_key::ctrl_f7,   bios_key::ctrl_f8,   bios_key::alt_f7,
        bios_key::alt_f8,   bios_key::f2,        bios_key::f3,        bios_key::pgup,
        bios_key::pgdn,     bios_key::ctrl_pgup, bios_key::ctrl_pgdn, bios_key::alt_3};
    static const char *const kFields[] = {"A", "D", "S", "R",      "W",
                                          "V", "F", "B", "ctrl+a", "ctrl+v"};
    switch (pick(14)) {
    case 0:
    case 1:
    case 2: { // a note, with the cursor somewhere
        at(pick(64), pick(9), 0);
        const int k = pick(8);
        note(kNoteScans[k], kNoteChars[k]);
        break;
    }
    case 3: // a digit in another column
        at(pick(64), pick(9), 1 + pick(5));
        key_char("0123456789ABCDEF"[pick(16)]);
        break;
    case 4:
    case 5: // an editing key, a block mark or a pattern change
        at(pick(64), pick(9), pick(6));
        ext(kKeys[pick(std::size(kKeys))]);
        break;
    case 6: // Space: jam mode, where note keys only sound
        key_char(' ');
        break;
    case 7:
        keys(digits(pick(4)) + "enter");
        ext(pick(2) ? bios_key::alt_e : bios_key::alt_r);
        break;
    case 8:
        keys(repeat("down", pick(6)) + (pick(2) ? "f5" : pick(2) ? "f6" : "3 enter") + " esc");
        ext(bios_key::alt_o);
        break;
    case 9:
        keys(std::string(kFields[pick(std::size(kFields))]) + " " + digits(pick(16)) + "enter " +
             (pick(2) ? "+ " : "") + "q esc");
        ext(bios_key::alt_i);
        break;
    case 10:
        keys("alt+e " + repeat("down", pick(4)) + digits(pick(256)) + "enter esc esc");
        ext(bios_key::alt_i);
        break;
    case 11: // the clear dialog: pattern data (every pattern), pattern, channel, order list
        keys(repeat("down", pick(4)) + "enter y");
        ext(bios_key::alt_a);
        break;
    case 12:
        key_char(kUndoKey);
        break;
    case 13:
        key_char(kRedoKey);
        break;
    }
}

// A long session undone to its start and redone to its end passes through the states it
// went through. Every action that changes the song is a step: one that makes no step changes
// nothing.
TEST_F(Undo, RandomSessionUndoneAndRedone) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        reset();
        rich_song();
        std::mt19937 rng(seed);
        std::vector<SongState> chain{song_state()}; // chain[k]: the song after k steps
        size_t done = 0;
        for (int n = 0; n < 400; ++n) {
            SCOPED_TRACE("action " + std::to_string(n));
            const size_t undo_before = history_undo_steps(), redo_before = history_redo_steps();
            random_action(rng);
            ASSERT_TRUE(keys_used());
            const size_t undos = history_undo_steps();
            if (undos == undo_before + 1 && history_redo_steps() == 0) {
                chain.resize(done + 1);
                chain.push_back(song_state());
                done = undos;
            } else if (undos + 1 == undo_before && history_redo_steps() == redo_before + 1) {
                done = undos; // an undo
            } else if (undos == undo_before + 1 && history_redo_steps() + 1 == redo_before) {
                done = undos; // a redo
            } else {
                ASSERT_EQ(undos, undo_before);
            }
            ASSERT_EQ(done, history_undo_steps());
            ASSERT_EQ(song_difference(chain[done], song_state()), "");
        }
        edit = true;
        while (done > 0) {
            key_char(kUndoKey);
            --done;
            ASSERT_EQ(song_difference(chain[done], song_state()), "") << "undo to " << done;
        }
        key_char(kUndoKey);
        expect_message("Nothing to undo");
        while (done + 1 < chain.size()) {
            key_char(kRedoKey);
            ++done;
            ASSERT_EQ(song_difference(chain[done], song_state()), "") << "redo to " << done;
        }
        key_char(kRedoKey);
        expect_message("Nothing to redo");
        EXPECT_GT(chain.size(), 100u);
    }
}
} // namespace
