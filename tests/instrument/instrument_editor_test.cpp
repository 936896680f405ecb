// The instrument editor: record packing, field entry, switching instruments, audition notes,
// undo and redo.
#include "instrument/instrument_editor.h"

#include <cstring>
#include <vector>

#include "editor/keyboard_input.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "instrument/instrument_fields.h"
#include "instrument/instrument_screen.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "tests/support/keyed_editor.h"
#include "tests/support/note_events.h"
#include "tests/support/queued_keys.h"

using namespace vemo;

namespace {
using namespace instrument_editor;

using InstrumentEditor = KeyedEditor;

// One field at a time is set on zeroed fields, so an expected byte also holds what its neighbours'
// zeros pack to. Position 15 at 1 expects 127, its own bit 64 plus the 63 of volume 0. Position 25
// at 7 expects 15, 7 shifted up by one plus the bit that fm 0 sets.
TEST(InstrumentFields, PackingOfEveryFieldIntoItsRecordBits) {
    struct Case {
        int pos;
        uint8_t value;
        int byte;
        uint8_t expected;
    };
    // Everything else zero: fm 0 sets bit 0 of byte 0, sustain 0 gives F0h, volume 0 gives 63.
    const Case cases[] = {
        {0, 15, 3, 0xF0}, {3, 7, 4, 0x07},  {4, 15, 5, 0x00}, {5, 0, 6, 0xF0},
        {6, 9, 5, 0xF9},  {9, 3, 8, 3},     {10, 63, 9, 0},   {11, 0, 10, 63},
        {12, 5, 1, 5},    {15, 1, 10, 127}, {16, 1, 1, 128},  {19, 1, 2, 64},
        {20, 1, 1, 32},   {23, 1, 2, 16},   {24, 1, 0, 0},    {25, 7, 0, 15},
    };
    for (const Case &c : cases) {
        std::memset(&fields, 0, sizeof fields);
        field(c.pos) = c.value;
        uint8_t r[inssize] = {};
        zusammenbauen(r);
        EXPECT_EQ(r[c.byte], c.expected) << "pos " << c.pos;
        // And back: the field comes out as it went in.
        std::memset(&fields, 0xAA, sizeof fields);
        // The AAh filling wipes out the value set above; without it a field that zerlegen failed
        // to write would still hold its old value and pass.
        zerlegen(r);
        EXPECT_EQ(field(c.pos), c.value) << "pos " << c.pos;
    }
}

TEST(InstrumentFields, RecordsSurviveTakingApartAndBuilding) {
    const uint8_t records[][inssize] = {
        {1, 0, 0, 0, 0, 240, 240, 0, 0, 63, 63, 0, 0, 0, 0},
        {0x0E, 0xF1, 0x31, 0xA5, 0x5A, 0x37, 0x73, 3, 2, 0x9F, 0x40, 9, 9, 9, 9},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
    };
    for (const auto &rec : records) {
        zerlegen(rec);
        uint8_t out[inssize] = {};
        zusammenbauen(out);
        // The comparison stops at byte 10. Bytes 11 and 12 hold the arpeggio start and speed,
        // which the editor tests check on the working instrument itself, so the 9s ending the
        // second record need not come back.
        EXPECT_EQ(0, std::memcmp(out, rec, 11));
    }
}

TEST_F(InstrumentEditor, NumberEntryIsLimitedAndEscKeepsTheValue) {
    open_editor();
    run_keys("A 2 0 enter");
    // An attack has four bits, so 20 is cut to 15 before it goes into the high half of byte 3.
    EXPECT_EQ(fields.ar, 15);
    EXPECT_EQ(work_instrument[3] >> 4, 15);
    EXPECT_EQ(row(3).substr(29, 2), "15");
    run_keys("A 3 esc");
    EXPECT_EQ(fields.ar, 15);
    EXPECT_EQ(row(3).substr(29, 2), "15");
    // An empty entry rings and asks again; the next number is taken.
    run_keys("ctrl+v enter 4 0 enter");
    EXPECT_EQ(fields.v2, 40);
    // Volume is stored upside down, 63 - 40 = 23; the mask leaves out the two upper bits, which
    // are not part of it.
    EXPECT_EQ(work_instrument[10] & 63, 23);
    // The key has moved the cursor to the field it edits: the highlight 1Fh is on the volume cell,
    // and the attack cell left behind is back at 07h.
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(attr(43, 8), 0x1F);
    EXPECT_EQ(attr(28, 3), 0x07);
}

// The scaling sits in the top two bits of byte 9, above the volume. L takes 2 to 3 and back to 2,
// and the lower bits must stay as they were: 80h + 10 becomes C0h + 10. The record is filled
// before open_editor, which takes it over as the working instrument.
TEST_F(InstrumentEditor, LevelScalingFromARecordTogglesBetweenThreeAndTwo) {
    Instrument[1][9] = 0x80 | 10; // key scale level 2
    open_editor();
    EXPECT_EQ(row(10).substr(29, 3), "On ");
    run_keys("L");
    EXPECT_EQ(fields.ksl, 3);
    EXPECT_EQ(work_instrument[9], 0xC0 | 10);
    run_keys("L");
    EXPECT_EQ(fields.ksl, 2);
    EXPECT_EQ(row(10).substr(29, 3), "On ");
}

TEST_F(InstrumentEditor, NameArpeggioStartAndSpeed) {
    open_editor();
    queue_text("NBas");
    run_keys("enter");
    // A short name is filled up with blanks to the full 16 characters, here 3 letters and 13
    // blanks.
    EXPECT_EQ(work_name.length, 16);
    EXPECT_EQ(work_name.str(), "Bas             ");
    run_keys("E 2 5 5 enter P 0 enter");
    EXPECT_EQ(work_instrument[11], 255);
    // The speed is limited at both ends, to 1..32: 0 is raised to 1 here, and 99 is cut to 32
    // below. The arpeggio start takes 255 unchanged.
    EXPECT_EQ(work_instrument[12], 1);
    EXPECT_EQ(row(18).substr(14, 3), "255");
    EXPECT_EQ(row(18).substr(38, 2), " 1");
    run_keys("P 9 9 enter");
    EXPECT_EQ(work_instrument[12], 32);
}

TEST_F(InstrumentEditor, AControlCharacterInTheNameShowsAsItsGlyphWhenDrawnAgain) {
    const struct {
        const char *key;
        char code;
    } cases[] = {{"ctrl+g", 7}, {"ctrl+j", 10}, {"ctrl+a", 1}, {"ctrl+z", 26}};
    for (const auto &c : cases) {
        // The fixture is set up by hand for each key, since the framework does it once per test
        // and the cases would otherwise edit each other's name.
        SetUp();
        open_editor();
        run_keys(std::string("N a ") + c.key + " b enter");
        const std::string shown = std::string("a") + c.code + "b";
        EXPECT_EQ(work_name.str().substr(0, 3), shown) << c.key;
        EXPECT_EQ(row(20).substr(27, 4), shown + " ") << c.key << ": after the entry";
        // The row under the name must be untouched: a code such as 10 must be drawn as a
        // character, not acted on as a line feed.
        EXPECT_EQ(row(21).substr(0, 10), in_cp437("│ [@L]oad ")) << c.key;
        run_keys("+ -"); // away to instrument 2 and back: the whole window drawn again
        EXPECT_EQ(row(20).substr(27, 4), shown + " ") << c.key << ": after a redraw";
    }
}

TEST_F(InstrumentEditor, CursorMovesByTheTables) {
    struct Case {
        int from;
        const char *key;
        int to;
    };
    // Equal numbers mark a key that leads nowhere from that field. The way back need not be the
    // way there: down goes from 29 to 31, but up from 31 goes to 28.
    const Case cases[] = {
        {0, "right", 1},   {1, "right", 0},   {27, "right", 28}, {29, "right", 27},
        {32, "right", 33}, {33, "right", 33}, {27, "left", 29},  {28, "left", 27},
        {33, "left", 32},  {21, "down", 23},  {22, "down", 24},  {23, "down", 23},
        {24, "down", 25},  {25, "down", 33},  {26, "down", 28},  {29, "down", 31},
        {32, "down", 26},  {31, "down", 31},  {2, "up", 0},      {24, "up", 22},
        {25, "up", 24},    {26, "up", 33},    {27, "up", 26},    {31, "up", 28},
        {33, "up", 25},    {0, "up", 0},
    };
    open_editor();
    for (const Case &c : cases) {
        off();
        pos = c.from;
        run_keys(c.key);
        // The position is set directly before each key, so one wrong move does not spoil the cases
        // after it.
        EXPECT_EQ(pos, c.to) << c.from << " " << c.key;
    }
}

TEST_F(InstrumentEditor, SwitchingStoresTheWorkingInstrumentAndStopsAtTheEnds) {
    Current_ins = 31;
    open_editor();
    run_keys("+");
    EXPECT_EQ(Current_ins, 31);
    run_keys("A 9 enter -");
    EXPECT_EQ(Current_ins, 30);
    // The change was made only in the working instrument; leaving 31 must store it there, attack 9
    // in the high half of byte 3, before 30 takes its place.
    EXPECT_EQ(Instrument[31][3], 0x90);
    EXPECT_EQ(row(20).substr(15, 2), "1E");
    Current_ins = 1;
    new_instrument();
    run_keys("-");
    EXPECT_EQ(Current_ins, 1);
}

TEST_F(InstrumentEditor, NoteKeysSoundTheWorkingInstrumentOnTheCursorChannel) {
    Current_Chan = 4;
    work_instrument[11] = 0;
    open_editor();
    run_keys("ctrl+a 1 2 enter");
    // An upper-case letter that is no field key plays its key's note.
    key_condition_table[128] = 0x2C; // Z: value 1
    // The note comes from the scan code in entry 128, not from the letter, so the entry has to be
    // filled before this call. Value 1 and two octaves of 12 make note 25, shown as C-2.
    handle_key('Z', false);
    EXPECT_EQ(note, 25);
    EXPECT_TRUE(play_mode);
    EXPECT_EQ(row(23).substr(2, 3), "C-2");
    EXPECT_EQ(register_bypass[0x60 + Register_map[4] + 3], 0xC0); // op2: attack 12
    EXPECT_EQ(register_bypass[0xB4] & 0x20, 0x20);                // key on
    // While notes are playing, the song's instrument follows each change.
    run_keys("D 5 enter");
    // D changes the low half of byte 3, while Ctrl+A above went to the other operator's byte 4, so
    // the attack half here is still 0.
    EXPECT_EQ(Instrument[1][3], 0x05);
    EXPECT_EQ(row(23).substr(2, 3), "   ");
    close_editor();
    // No voice holds an instrument of the table any more: the next note in the pattern
    // editor loads the current one again.
    for (uint8_t i : channel_ins) EXPECT_NE(i, Current_ins);
    EXPECT_FALSE(play_mode);
    EXPECT_EQ(Instrument[1][4], 0xC0);
}

// The audition entry point on any voice: the working record loaded there afresh, the list of
// the working record, a level, the note's name; the note key is the same call on the cursor's
// voice.
TEST_F(InstrumentEditor, AuditionSoundsTheWorkingInstrumentOnTheVoiceGiven) {
    Current_Chan = 4;
    work_instrument[11] = 0;
    open_editor();
    run_keys("ctrl+a 1 2 enter"); // op2 attack 12
    work_instrument[11] = 7;
    work_instrument[12] = 2;
    play_mode = false;
    audition_note(37, 6, kNoLevel);
    EXPECT_EQ(note, 37);
    EXPECT_EQ(row(23).substr(2, 3), "C-3");
    EXPECT_EQ(register_bypass[0x60 + Register_map[6] + 3], 0xC0);
    EXPECT_EQ(register_bypass[0xB6] & 0x20, 0x20);
    EXPECT_EQ(channel_note[6], 37);
    EXPECT_EQ(channel_acurpos[6], 7);
    EXPECT_EQ(channel_aspeed[6], 2);
    EXPECT_EQ(channel_note[4], 0); // the cursor's voice is left alone
    EXPECT_TRUE(play_mode);
    for (uint8_t i : channel_ins) EXPECT_EQ(i, 32);
    audition_note(49, 6, 63); // the loudest level
    EXPECT_EQ(channel_vol2[6], 0);
    EXPECT_EQ(channel_vol[6], 0);
    audition_note(0, 6, kNoLevel); // no note: only the name goes
    EXPECT_EQ(row(23).substr(2, 3), "   ");
    EXPECT_EQ(channel_note[6], 49);
    // The note key: the same on the cursor's voice, with the note of its position.
    key_condition_table[128] = 0x10; // Q
    handle_key('q', false);
    std::vector<uint8_t> by_key(register_bypass, register_bypass + sizeof register_bypass);
    audition_note(37, 4, kNoLevel);
    EXPECT_EQ(std::vector<uint8_t>(register_bypass, register_bypass + sizeof register_bypass),
              by_key);
    EXPECT_EQ(channel_note[4], 37);
    close_editor();
}

// While the editor waits for its keys, note events audition; its note focus ends with it.
TEST_F(InstrumentEditor, NoteEventsAuditionWhileTheEditorWaitsForAKey) {
    TestNoteSource source;
    Current_Chan = 1;
    queue_note_events({note_on(40), note_on(45), note_off(40)});
    queue_keys("esc");
    note = 0;
    define_instrument();
    EXPECT_EQ(note_events_waiting(), 0u);
    EXPECT_EQ(note, 45);
    EXPECT_EQ(note_focus, nullptr);
    // Outside the editor the dialogs' key reader takes no note.
    queue_note_events({note_on(50)});
    queue_keys("x");
    EXPECT_EQ(ReadKey2(), 'x');
    EXPECT_EQ(note_events_waiting(), 0u);
    EXPECT_EQ(note, 45);
    EXPECT_EQ(register_bypass[0xB1] & 0x20, 0);
}

TEST_F(InstrumentEditor, CopyAndPasteAndTheWorkPatternComesBack) {
    work_pattern[3][2].note = 50;
    open_editor();
    run_keys("A 7 enter f2 A 1 enter");
    // The pattern is changed while the editor is open, so the 50 expected at the end can only come
    // from what was kept at opening.
    work_pattern[3][2].note = 0;
    run_keys("f4");
    EXPECT_EQ(fields.ar, 7);
    EXPECT_EQ(row(3).substr(29, 2), " 7");
    run_keys("esc");
    close_editor();
    EXPECT_EQ(work_pattern[3][2].note, 50);
    EXPECT_EQ(Instrument[1][3], 0x70);
}
// Ctrl+Z and Ctrl+Y take back and make again a change of the editor, and play no note: not
// the note of their key's position, which the last scan code names.
TEST_F(InstrumentEditor, CtrlZAndCtrlYUndoAndRedoAndPlayNoNote) {
    open_editor();
    ins_type before, after;
    std::memcpy(before, work_instrument, inssize);
    const uint8_t attack = field(0);
    run_keys("A 9 enter");
    std::memcpy(after, work_instrument, inssize);
    // If the entry had changed nothing, the comparison after the undo would hold without any undo.
    ASSERT_NE(std::memcmp(before, after, inssize), 0);
    note = 0;
    run_keys("ctrl+z");
    EXPECT_EQ(std::memcmp(work_instrument, before, inssize), 0);
    EXPECT_EQ(field(0), attack);
    EXPECT_EQ(row(23).substr(2, 20), "Undo: carrier attack");
    run_keys("ctrl+y");
    EXPECT_EQ(std::memcmp(work_instrument, after, inssize), 0);
    EXPECT_EQ(field(0), 9);
    EXPECT_EQ(row(23).substr(2, 20), "Redo: carrier attack");
    // The first key finds nothing left to redo, the second undoes the one entry, and the third
    // finds nothing to undo. The blank ending the expected text shows that the longer message
    // before it was overwritten.
    run_keys("ctrl+y ctrl+z ctrl+z");
    EXPECT_EQ(row(23).substr(2, 16), "Nothing to undo ");
    EXPECT_EQ(note, 0);
    EXPECT_FALSE(play_mode);
    close_editor();
}
} // namespace
