// A MIDI keyboard in the tracker, end to end on the virtual clock: the headless script's `midi`
// lines deliver the messages at poll points, and the screen dumps and the chip trace show what
// they did in each screen (edit mode, jam mode, playback, the instrument editor, a dialog).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Session {
    int exit_code = -1;
    std::string err;
    std::map<std::string, std::vector<std::string>> screens; // dump name (no .txt) -> rows
    // The voices whose key is on after each step of `steps` (as "0 4 8").
    std::vector<std::string> voices_on;
    bool recovery = false; // a quit (Ctrl+Q, Y) found unsaved changes and kept them aside
};

std::vector<std::string> read_lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Script lines whose effect on the chip is looked at: each is followed by a trace line that
// starts a new trace file, so the key-on state of the voices after each can be read (the
// program acts on a line before the next line runs).
std::string steps(const std::vector<std::string> &lines) {
    std::string script = "trace k000.log\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "k%03zu.log", i + 1);
        script += lines[i] + "\ntrace " + name + "\n";
    }
    return script;
}

// Runs vemo headless in a folder of its own; `screen NAME.txt` lines of the script are read
// back as screens["NAME"], the trace files of `steps` as voices_on.
Session run(const std::string &script, const std::string &args = "") {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = testing::TempDir() + "vemo_midi_" + test->name();
    for (char &c : dir)
        if (c == '/' && &c > &dir[testing::TempDir().size()]) c = '_';
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/script.txt") << script;
    std::string cmd = "cd " + dir + " && XDG_STATE_HOME=" + dir + "/state " + VEMO_BIN +
                      " --headless --script script.txt " + args + " >/dev/null 2>err.txt";
    Session s;
    int status = std::system(cmd.c_str());
    s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string &l : read_lines(dir + "/err.txt")) s.err += l + "\n";
    for (const auto &f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".txt" && f.path().stem() != "script" &&
            f.path().stem() != "err")
            s.screens[f.path().stem().string()] = read_lines(f.path().string());
    std::error_code none;
    for (const auto &f : std::filesystem::directory_iterator(dir + "/state/vemo", none))
        if (f.path().extension() == ".vmr") s.recovery = true; // the tracker's recovery file
    bool on[9] = {};
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/k%03d.log", i);
        if (!std::filesystem::exists(dir + name)) break;
        for (const std::string &l : read_lines(dir + name)) {
            unsigned tick, reg, value;
            if (std::sscanf(l.c_str(), "%u %x %x", &tick, &reg, &value) == 3 && reg >= 0xB0 &&
                reg <= 0xB8)
                on[reg - 0xB0] = (value & 0x20) != 0;
        }
        std::string voices;
        for (int v = 0; v < 9; ++v)
            if (on[v]) voices += (voices.empty() ? "" : " ") + std::to_string(v);
        s.voices_on.push_back(voices);
    }
    // The last file began after the last step.
    if (!s.voices_on.empty()) s.voices_on.pop_back();
    return s;
}

// The cell of `voice` on the pattern view's cursor row (screen row 19), as "C-401000", and
// on the rows above it (`above` rows up).
std::string cell(const Session &s, const std::string &screen, int voice, int above = 0) {
    const std::vector<std::string> &rows = s.screens.at(screen);
    const std::string &row = rows.at(size_t(18 - above));
    // Cells start at column 8, 9 columns apart; the rows are UTF-8 with the frame's
    // box-drawing characters of three bytes each before them.
    std::vector<std::string> chars;
    for (size_t i = 0; i < row.size();) {
        unsigned char c = static_cast<unsigned char>(row[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(row.substr(i, n));
        i += n;
    }
    std::string out;
    for (size_t i = 0; i < 8; ++i) out += chars.at(size_t(7 + 9 * voice) + i);
    return out;
}

// The row number the cursor row shows.
int cursor_row(const Session &s, const std::string &screen) {
    return std::atoi(s.screens.at(screen).at(18).substr(3, 5).c_str());
}

// The text of screen row `row` (1-based) from column `column`, `length` characters (ASCII rows).
std::string text(const Session &s, const std::string &screen, int row, int column, int length) {
    return s.screens.at(screen).at(size_t(row - 1)).substr(size_t(column - 1), size_t(length));
}

using Voices = std::vector<std::string>;
} // namespace

TEST(MidiKeyboard, NoteNumbersMapToTheTrackersNotes) {
    // MIDI n is note n - 11: 60 (middle C) is C-4, 12 is C-0, 107 is B-7; 11 and 108 are
    // outside and do nothing (the cursor stays).
    struct Case {
        const char *bytes;
        const char *cell;
        int rows_moved;
    } cases[] = {{"3C", "C-401000", 1}, {"0C", "C-001000", 1}, {"6B", "B-701000", 1},
                 {"3D", "C#401000", 1}, {"0B", "---00000", 0}, {"6C", "---00000", 0}};
    for (const Case &c : cases) {
        Session s = run(std::string("midi 90 ") + c.bytes + " 64\nmidi 80 " + c.bytes +
                        " 00\nscreen a.txt\n");
        ASSERT_EQ(s.exit_code, 0) << s.err;
        EXPECT_EQ(cell(s, "a", 0, c.rows_moved), c.cell) << c.bytes;
        EXPECT_EQ(cursor_row(s, "a"), c.rows_moved) << c.bytes;
    }
}

TEST(MidiKeyboard, EditModeEntersTheNoteWithTheInstrumentAsOneUndoStep) {
    Session s = run("key + +\n"       // instrument 03
                    "midi 90 3C 64\n" // held: entered and sounding, the cursor stays
                    "screen held.txt\n"
                    "midi 80 3C 40\n" // released: the cursor moves by the step
                    "screen released.txt\n"
                    "key ctrl+z\n"
                    "screen undone.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(cell(s, "held", 0), "C-403000");
    EXPECT_EQ(cell(s, "released", 0, 1), "C-403000");
    EXPECT_EQ(cell(s, "released", 0), "---00000");
    EXPECT_EQ(cell(s, "undone", 0), "---00000") << "one step undoes the entry";
    EXPECT_EQ(text(s, "undone", 4, 1, 16), "Undo: note entry");
}

TEST(MidiKeyboard, AChordInEditModeFillsOneRowAndStepsOnceWhenTheLastKeyIsUp) {
    // Voice 3 is switched off: the chord skips it. Keys go up in another order than down.
    Session s = run("key tab\n" // the cursor on voice 2
                    "key alt+3\n"
                    "midi 90 3C 64\nmidi 90 40 64\nmidi 90 43 64\n"
                    "midi 80 40 00\nscreen two_held.txt\n"
                    "midi 80 3C 00\nmidi 80 43 00\nscreen done.txt\n"
                    "midi 90 48 64\nmidi 80 48 00\nscreen next.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(cell(s, "two_held", 1), "C-401000");
    EXPECT_EQ(cell(s, "two_held", 2), "---00000") << "switched off: skipped";
    EXPECT_EQ(cell(s, "two_held", 3), "E-401000");
    EXPECT_EQ(cell(s, "two_held", 4), "G-401000");
    for (int v : {1, 3, 4}) EXPECT_NE(cell(s, "done", v, 1), "---00000") << v;
    EXPECT_EQ(cell(s, "done", 1), "---00000") << "the cursor moved one row, once";
    EXPECT_EQ(cell(s, "next", 1, 1), "C-501000") << "the next chord starts at the cursor";
    EXPECT_EQ(cell(s, "next", 1, 2), "C-401000");
}

// A chord is one step as a single note is: one Ctrl+Z takes the whole of it back and puts the
// cursor on its row, one Ctrl+Y makes it again, and the unsaved mark follows (a quit keeps
// unsaved changes aside in the recovery file).
TEST(MidiKeyboard, AChordInEditModeIsOneUndoStepAsASingleNoteIs) {
    const std::vector<std::string> chord = {"3C", "40", "43"}, single = {"3C"};
    for (const std::vector<std::string> *keys : {&chord, &single}) {
        for (bool redo : {false, true}) {
            SCOPED_TRACE(std::to_string(keys->size()) + " notes, redo " + std::to_string(redo));
            std::string script = "key down down tab\n"; // row 2, voice 1
            for (const std::string &k : *keys) script += "midi 90 " + k + " 64\n";
            for (const std::string &k : *keys) script += "midi 80 " + k + " 00\n";
            script += "screen entered.txt\nkey ctrl+z\nscreen undone.txt\n"
                      "key ctrl+z\nscreen nothing.txt\n";
            if (redo) script += "key ctrl+y\nscreen redone.txt\n";
            Session s = run(script + "key ctrl+q y\n");
            ASSERT_EQ(s.exit_code, 0) << s.err;
            const int n = static_cast<int>(keys->size());
            EXPECT_EQ(cursor_row(s, "entered"), 3);
            for (int v = 1; v <= n; ++v) EXPECT_NE(cell(s, "entered", v, 1), "---00000") << v;
            EXPECT_EQ(text(s, "undone", 4, 1, 16), "Undo: note entry");
            EXPECT_EQ(cursor_row(s, "undone"), 2) << "back on the row of the entry";
            for (int v = 1; v <= 3; ++v) EXPECT_EQ(cell(s, "undone", v), "---00000") << v;
            EXPECT_EQ(text(s, "nothing", 4, 1, 15), "Nothing to undo");
            if (redo) {
                EXPECT_EQ(text(s, "redone", 4, 1, 16), "Redo: note entry");
                EXPECT_EQ(cursor_row(s, "redone"), 2);
                for (int v = 1; v <= 3; ++v)
                    EXPECT_EQ(cell(s, "redone", v), v <= n ? cell(s, "entered", v, 1) : "---00000")
                        << v;
            }
            EXPECT_EQ(s.recovery, redo) << "unsaved after the redo only";
        }
    }
}

// A key between the notes of a chord ends its step: the notes before and after it are a step
// each, and undo and redo go through them in order.
TEST(MidiKeyboard, AKeyWhileAChordIsHeldEndsItsStep) {
    // C and E on row 0, the cursor down a row, G on row 1 in the next voice; up at row 2.
    Session moved = run("midi 90 3C 64\nmidi 90 40 64\nkey down\nmidi 90 43 64\n"
                        "midi 80 3C 00\nmidi 80 40 00\nmidi 80 43 00\nscreen done.txt\n"
                        "key ctrl+z\nscreen u1.txt\nkey ctrl+z\nscreen u2.txt\n"
                        "key ctrl+z\nscreen u3.txt\nkey ctrl+y ctrl+y\nscreen r2.txt\n"
                        "key ctrl+y\nscreen r3.txt\n");
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(cursor_row(moved, "done"), 2);
    EXPECT_EQ(cell(moved, "done", 0, 2), "C-401000");
    EXPECT_EQ(cell(moved, "done", 1, 2), "E-401000");
    EXPECT_EQ(cell(moved, "done", 2, 1), "G-401000");
    EXPECT_EQ(cursor_row(moved, "u1"), 1);
    EXPECT_EQ(cell(moved, "u1", 2), "---00000") << "G first";
    EXPECT_EQ(cell(moved, "u1", 1, 1), "E-401000");
    EXPECT_EQ(cursor_row(moved, "u2"), 0);
    EXPECT_EQ(cell(moved, "u2", 0), "---00000");
    EXPECT_EQ(cell(moved, "u2", 1), "---00000");
    EXPECT_EQ(text(moved, "u3", 4, 1, 15), "Nothing to undo");
    EXPECT_EQ(cursor_row(moved, "r2"), 1);
    EXPECT_EQ(cell(moved, "r2", 1, 1), "E-401000");
    EXPECT_EQ(cell(moved, "r2", 2), "G-401000");
    EXPECT_EQ(text(moved, "r3", 4, 1, 15), "Nothing to redo");

    // Ctrl+Z while C and E are held takes them back; G, struck after it, is a new step that
    // leaves nothing to redo, and the cursor moves once when the last key is up.
    Session undone = run("midi 90 3C 64\nmidi 90 40 64\nkey ctrl+z\nmidi 90 43 64\n"
                         "midi 80 3C 00\nmidi 80 40 00\nmidi 80 43 00\nscreen done.txt\n"
                         "key ctrl+y\nscreen redo.txt\nkey ctrl+z\nscreen u1.txt\n"
                         "key ctrl+z\nscreen u2.txt\n");
    ASSERT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(cursor_row(undone, "done"), 1);
    EXPECT_EQ(cell(undone, "done", 0, 1), "---00000");
    EXPECT_EQ(cell(undone, "done", 1, 1), "---00000");
    EXPECT_EQ(cell(undone, "done", 2, 1), "G-401000");
    EXPECT_EQ(text(undone, "redo", 4, 1, 15), "Nothing to redo");
    EXPECT_EQ(cursor_row(undone, "u1"), 0);
    EXPECT_EQ(cell(undone, "u1", 2), "---00000");
    EXPECT_EQ(text(undone, "u2", 4, 1, 15), "Nothing to undo");
}

TEST(MidiKeyboard, JamModeChordsTakeTheVoicesToTheRightAndReleaseWhatTheySounded) {
    // The cursor on the ninth voice: the chord wraps to the first; the second is switched off
    // and skipped. The cursor moves to the first voice before the releases: each note-off
    // still releases its own voice. Nothing is entered.
    Session s = run("key space\nkey shift+tab\nkey alt+2\n" +
                    steps({"midi 90 3C 64", "midi 90 40 64", "midi 90 43 64", "key tab",
                           "midi 80 40 00", "midi 80 3C 00", "midi 80 43 00"}) +
                    "screen a.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(s.voices_on, (Voices{"8", "0 8", "0 2 8", "0 2 8", "2 8", "2", ""}));
    for (int v = 0; v < 9; ++v) EXPECT_EQ(cell(s, "a", v), "---00000") << v;
}

TEST(MidiKeyboard, WhenEveryVoiceIsTakenTheOldestNoteGivesWay) {
    std::vector<std::string> lines;
    for (int n = 0; n < 10; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "midi 90 %02X 64", 0x30 + n);
        lines.push_back(line);
    }
    lines.push_back("midi 80 39 00"); // the tenth note's key: voice 0
    lines.push_back("midi 80 30 00"); // the first's: it sounds no more, so nothing is released
    Session s = run("key space\n" + steps(lines));
    ASSERT_EQ(s.exit_code, 0) << s.err;
    ASSERT_EQ(s.voices_on.size(), 12u);
    EXPECT_EQ(s.voices_on[8], "0 1 2 3 4 5 6 7 8");
    EXPECT_EQ(s.voices_on[9], "0 1 2 3 4 5 6 7 8") << "the tenth on the oldest's voice";
    EXPECT_EQ(s.voices_on[10], "1 2 3 4 5 6 7 8");
    EXPECT_EQ(s.voices_on[11], "1 2 3 4 5 6 7 8");
}

TEST(MidiKeyboard, JamWhilePlayingSoundsOnTheCursorVoiceAndPlayingGoesOn) {
    // A pattern playing (Alt+T) in jam mode: the note sounds on the cursor's voice (the
    // fifth), and the pattern plays on; in edit mode a note neither sounds nor stops it.
    for (bool jam : {true, false}) {
        Session s = run(std::string(jam ? "key space\n" : "") + "key tab tab tab tab\nkey alt+t\n" +
                        steps({"midi 90 3C 64", "wait 100", "midi 80 3C 00"}) +
                        "wait 1000\nscreen playing.txt\nkey x\nwait 200\n");
        ASSERT_EQ(s.exit_code, 0) << s.err;
        EXPECT_EQ(s.voices_on, jam ? (Voices{"4", "4", ""}) : (Voices{"", "", ""}));
        EXPECT_EQ(text(s, "playing", 6, 81, 5), "00:01") << "still playing";
    }
}

TEST(MidiKeyboard, TheInstrumentEditorAuditionsChordsAndTakesProgramChanges) {
    Session s = run("key alt+i\n" +
                    steps({"midi 90 3C 64", "midi 90 40 64", "midi 80 3C 00", "midi 80 40 00"}) +
                    "midi C0 06\n" // instrument 7
                    "key esc\nscreen main.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(s.voices_on, (Voices{"0", "0 1", "1", ""}));
    EXPECT_EQ(text(s, "main", 6, 13, 2), "07");
}

TEST(MidiKeyboard, ProgramChangesMakeTheInstrumentCurrentAsTheInstrumentKeysDo) {
    Session s = run("midi C0 04\nscreen five.txt\n"
                    "midi C3 1E\nscreen last.txt\n"    // program 30, any channel: 31
                    "midi C0 1F\nscreen ignored.txt\n" // 31 and above: no instrument
                    "midi 90 3C 64\nmidi 80 3C 00\nscreen entered.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(text(s, "five", 6, 13, 2), "05");
    EXPECT_EQ(text(s, "last", 6, 13, 2), "1F");
    EXPECT_EQ(text(s, "ignored", 6, 13, 2), "1F");
    EXPECT_EQ(cell(s, "entered", 0, 1), "C-41F000");
}

TEST(MidiKeyboard, VelocityGivesEffectCWhenOnAndAltVTurnsItOnAndOff) {
    // Off by default; --midi-velocity turns it on: velocity 64 gives C 20 (round(64 x 63 /
    // 127) = 32), velocity 127 C 3F, 1 C 00; a cell with an effect keeps it. Alt+V says so on
    // the message row.
    Session s = run("midi 90 3C 40\nmidi 80 3C 00\n"
                    "midi 90 3C 7F\nmidi 80 3C 00\n"
                    "midi 90 3C 01\nmidi 80 3C 00\n"
                    "key right right right 1 up left left left\n" // effect 1 on row 3
                    "midi 90 3C 40\nmidi 80 3C 00\n"
                    "key alt+v\nscreen off.txt\n"
                    "midi 90 3C 40\nmidi 80 3C 00\n"
                    "key alt+v\nscreen on.txt\n"
                    "screen rows.txt\n",
                    "--midi-velocity");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(cell(s, "rows", 0, 5), "C-401C20");
    EXPECT_EQ(cell(s, "rows", 0, 4), "C-401C3F");
    EXPECT_EQ(cell(s, "rows", 0, 3), "C-401C00");
    EXPECT_EQ(cell(s, "rows", 0, 2), "C-401100") << "the cell's own effect stays";
    EXPECT_EQ(cell(s, "rows", 0, 1), "C-401000") << "velocity off";
    EXPECT_EQ(text(s, "off", 4, 1, 42), "MIDI velocity off: the instrument's levels");
    EXPECT_EQ(text(s, "on", 4, 1, 41), "MIDI velocity on: each key sets its level");

    Session plain = run("midi 90 3C 40\nmidi 80 3C 00\nscreen a.txt\n");
    EXPECT_EQ(cell(plain, "a", 0, 1), "C-401000") << "off by default";
}

TEST(MidiKeyboard, StartContinueAndStopAreThePlayKeys) {
    // Start plays the song from its beginning (Ctrl+P), Stop stops at the end of the row,
    // Continue plays from the current order position (Alt+P); Start while playing starts
    // over. The play time shows each.
    Session s = run("midi FA\nwait 1500\nscreen playing.txt\n"
                    "midi FC\nwait 300\nscreen stopped.txt\nwait 500\nscreen still.txt\n"
                    "midi FB\nwait 300\nscreen resumed.txt\n"
                    "wait 1500\nmidi FA\nwait 300\nscreen again.txt\n"
                    "midi FC\nwait 300\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(text(s, "playing", 6, 81, 5), "00:01");
    EXPECT_EQ(text(s, "stopped", 6, 81, 5), "00:01");
    EXPECT_EQ(text(s, "still", 6, 81, 5), "00:01") << "stopped";
    EXPECT_EQ(text(s, "resumed", 6, 81, 5), "00:00") << "the clock starts again";
    EXPECT_EQ(text(s, "again", 6, 81, 5), "00:00") << "Start starts over";
}

TEST(MidiKeyboard, NotesPlayedIntoADialogAreDropped) {
    // The help pages take no notes: the note is gone when they close, and its note-off
    // leaves nothing hanging.
    Session s = run("key f1\nmidi 90 3C 64\nwait 200\nkey esc\nmidi 80 3C 00\n"
                    "screen a.txt\n");
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(cell(s, "a", 0), "---00000");
    EXPECT_EQ(cursor_row(s, "a"), 0);
}

// While F11 is held the main loop waits between its tempo steps: the notes struck and
// released meanwhile are taken as at any other time.
TEST(MidiKeyboard, NotesWhileATempoKeyIsHeldAreTakenAndReleased) {
    for (bool jam : {false, true}) {
        SCOPED_TRACE(jam ? "jam mode" : "edit mode");
        Session s = run(std::string(jam ? "key space\n" : "") + "press f11\n" +
                        steps({"midi 90 3C 64", "midi 80 3C 00"}) + "release f11\nscreen a.txt\n");
        ASSERT_EQ(s.exit_code, 0) << s.err;
        EXPECT_EQ(s.voices_on, (Voices{"0", ""}));
        EXPECT_LT(std::atoi(text(s, "a", 5, 35, 3).c_str()), 125) << "the tempo went down";
        EXPECT_EQ(cell(s, "a", 0, jam ? 0 : 1), jam ? "---00000" : "C-401000");
        EXPECT_EQ(cursor_row(s, "a"), jam ? 0 : 1);
    }
}

// The dialogs that take no notes: the quit question (which reads its answer itself) and the
// clear dialog (the dialogs' key reader).
struct Dialog {
    const char *open, *close;
} const kDialogs[] = {{"key ctrl+q", "key n"}, {"key alt+a", "key esc"}};

TEST(MidiKeyboard, AKeyReleasedWhileADialogIsOpenStopsItsNote) {
    for (const Dialog &d : kDialogs) {
        SCOPED_TRACE(d.open);
        Session s = run("key space\n" + steps({"midi 90 3C 64", d.open, "midi 80 3C 00", d.close}));
        ASSERT_EQ(s.exit_code, 0) << s.err;
        EXPECT_EQ(s.voices_on, (Voices{"0", "0", "", ""}));
    }
}

// A note struck into a dialog is dropped: it does not sound when the dialog closes, and its
// release afterwards leaves the chord held since before the dialog whole.
TEST(MidiKeyboard, ANoteStruckIntoADialogNeverSoundsAndItsReleaseChangesNothing) {
    for (const Dialog &d : kDialogs) {
        SCOPED_TRACE(d.open);
        Session s = run(steps({"midi 90 3C 64", d.open, "midi 90 40 64", d.close, "midi 80 40 00",
                               "midi 90 43 64", "midi 80 43 00", "midi 80 3C 00"}) +
                        "screen a.txt\n");
        ASSERT_EQ(s.exit_code, 0) << s.err;
        EXPECT_EQ(s.voices_on, (Voices{"0", "0", "0", "0", "0", "0 1", "0", ""}));
        EXPECT_EQ(cell(s, "a", 0, 1), "C-401000");
        EXPECT_EQ(cell(s, "a", 1, 1), "G-401000") << "the chord went on in the next voice";
        EXPECT_EQ(cell(s, "a", 2, 1), "---00000");
        EXPECT_EQ(cursor_row(s, "a"), 1) << "one step, when the chord's last key went up";
    }
}
