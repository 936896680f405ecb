// The note entry at the cursor and what a note event does on the main screen, called directly
// as another note source than the keyboard will call them: the cell, the instrument, the
// step, the undo step and the unsaved mark, the level, and the same state as the note key.
#include "editor/note_entry.h"

#include <cstring>
#include <vector>

#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/undo_keys.h"
#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "files/song_changes.h"
#include "files/song_history.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/note_events.h"

using namespace vemo;

namespace {
class NoteEntry : public Editor {
  protected:
    void SetUp() override {
        Editor::SetUp();
        Current_ins = 3;
        Current_Chan = 2;
        Current_line = 5;
        show_page(5);
    }
};

bool key_on(int voice) {
    return (register_bypass[0xB0 + voice] & 0x20) != 0;
}

TEST_F(NoteEntry, ANoteEntersAtTheCursorWithTheInstrumentAndTheStepAsOneUndoStep) {
    work_pattern[5][2] = {0, 0, 10, 2, 3};
    ASSERT_FALSE(song_unsaved());
    enter_note(37, 2, kNoLevel, true);
    const data_type &cell = work_pattern[5][2];
    EXPECT_EQ(cell.note, 37);
    EXPECT_EQ(cell.ins, 3);
    EXPECT_EQ(cell.effect, 10); // the effect stays
    EXPECT_EQ(Current_line, 6);
    EXPECT_EQ(channel_ins[2], 3);
    EXPECT_EQ(channel_note[2], 37);
    EXPECT_TRUE(key_on(2));
    EXPECT_TRUE(play_mode);
    EXPECT_TRUE(song_unsaved());
    HistoryEntry e;
    ASSERT_TRUE(history_next_undo(e));
    EXPECT_STREQ(e.label, "note entry");
    EXPECT_EQ(history_undo_steps(), 1u);
    undo_key();
    EXPECT_EQ(work_pattern[5][2].note, 0);
    EXPECT_EQ(Current_line, 5);
    EXPECT_FALSE(song_unsaved());
    redo_key();
    EXPECT_EQ(work_pattern[5][2].note, 37);
    EXPECT_EQ(Current_line, 5); // where the change was
    EXPECT_TRUE(song_unsaved());
}

// The note key and the entry point leave the same song, voices, chip and screen.
TEST_F(NoteEntry, TheNoteKeyIsTheEntryPointWithTheNoteOfItsPosition) {
    struct State {
        std::vector<uint8_t> pattern, chip, screen;
        uint16_t line;
    };
    auto state = [] {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(work_pattern);
        std::vector<uint8_t> screen;
        for (int y = 1; y <= 30; ++y)
            for (int x = 1; x <= 90; ++x) screen.push_back(chr(x, y)), screen.push_back(attr(x, y));
        return State{{p, p + sizeof work_pattern},
                     {register_bypass, register_bypass + sizeof register_bypass},
                     screen,
                     Current_line};
    };
    note_key(0x10, 'q'); // C-3 at the octave of the start
    const State by_key = state();
    SetUp();
    enter_note(37, 2, kNoLevel, true);
    const State by_entry = state();
    EXPECT_EQ(by_key.pattern, by_entry.pattern);
    EXPECT_EQ(by_key.chip, by_entry.chip);
    EXPECT_EQ(by_key.screen, by_entry.screen);
    EXPECT_EQ(by_key.line, by_entry.line);
}

TEST_F(NoteEntry, ALevelBecomesEffectCUnlessTheCellHasAnEffect) {
    struct Case {
        data_type before;
        int level;
        data_type after;
    } cases[] = {
        {{}, 40, {37, 3, 0xC, 2, 8}},
        {{}, 0, {37, 3, 0xC, 0, 0}},
        {{}, 63, {37, 3, 0xC, 3, 15}},
        {{}, kNoLevel, {37, 3, 0, 0, 0}},
        {{0, 0, 10, 2, 3}, 40, {37, 3, 10, 2, 3}}, // a volume slide stays
        {{0, 0, 0, 3, 7}, 40, {37, 3, 0, 3, 7}},   // so does an arpeggio 037
    };
    for (const Case &c : cases) {
        work_pattern[5][2] = c.before;
        Current_line = 5;
        enter_note(37, 2, c.level, true);
        const data_type &got = work_pattern[5][2];
        EXPECT_TRUE(std::memcmp(&got, &c.after, sizeof got) == 0)
            << c.level << ": " << int(got.effect) << " " << int(got.p1) << " " << int(got.p2);
    }
}

// Entries without the step: notes on the same row in other voices, the cursor staying, each
// entry its own step (a chord from a note source is one step: tests/editor/midi_keyboard_test).
TEST_F(NoteEntry, WithoutTheStepTheCursorStaysAndOtherVoicesTakeTheirNotes) {
    enter_note(37, 2, kNoLevel, false);
    enter_note(41, 3, kNoLevel, false);
    enter_note(44, 4, kNoLevel, false);
    EXPECT_EQ(Current_line, 5);
    EXPECT_EQ(work_pattern[5][2].note, 37);
    EXPECT_EQ(work_pattern[5][3].note, 41);
    EXPECT_EQ(work_pattern[5][4].note, 44);
    EXPECT_EQ(work_pattern[5][4].ins, 3);
    for (int v = 2; v <= 4; ++v) EXPECT_TRUE(key_on(v)) << v;
    EXPECT_EQ(history_undo_steps(), 3u);
    // Nothing outside the notes and voices.
    enter_note(0, 2, kNoLevel, true);
    enter_note(97, 2, kNoLevel, true);
    enter_note(37, 9, kNoLevel, true);
    EXPECT_EQ(history_undo_steps(), 3u);
    EXPECT_EQ(Current_line, 5);
}

// A chord in edit mode is one step from its first note-on to its last note-off, the song
// unsaved from its first note. Another action that begins a step while the chord is held ends
// the chord's step there, and the notes after it go into a step of their own.
TEST_F(NoteEntry, AChordIsOneStepUntilAnotherActionComesBetween) {
    TestNoteSource source;
    queue_note_events({note_on(37), note_on(41)});
    take_note_events(main_screen_note);
    song_changes_check();
    EXPECT_TRUE(song_unsaved());
    history_begin("tempo up", HistoryScope::main);
    ++Current_BPM;
    history_end();
    queue_note_events({note_on(44), note_off(37), note_off(41), note_off(44)});
    take_note_events(main_screen_note);
    EXPECT_EQ(work_pattern[5][4].note, 44);
    EXPECT_EQ(Current_line, 6) << "one step of the cursor, at the last note-off";
    ASSERT_EQ(history_undo_steps(), 3u);
    undo_key();
    EXPECT_EQ(work_pattern[5][4].note, 0);
    EXPECT_EQ(work_pattern[5][3].note, 41);
    undo_key(); // the tempo
    undo_key();
    EXPECT_EQ(work_pattern[5][2].note, 0);
    EXPECT_EQ(work_pattern[5][3].note, 0);
    EXPECT_EQ(Current_line, 5);
    EXPECT_FALSE(song_unsaved());
}

TEST_F(NoteEntry, ANoteOnTheMainScreenDoesWhatTheNoteKeyOfItsPitchDoes) {
    // Edit mode: entered at the cursor, in whichever column the cursor is; the cursor moves by
    // the step when the key goes up (the last key of a chord: tests/editor/midi_keyboard_test).
    Current_mode = 3;
    EXPECT_EQ(main_screen_note(note_on(49)), 2);
    EXPECT_EQ(work_pattern[5][2].note, 49);
    EXPECT_EQ(Current_line, 5);
    EXPECT_EQ(main_screen_note(note_off(49)), kNoVoice);
    EXPECT_EQ(Current_line, 6);
    // Jam mode: sounded on the cursor's voice, nothing stored, the cursor stays.
    edit = false;
    EXPECT_EQ(main_screen_note(note_on(50, 63)), 2);
    EXPECT_EQ(work_pattern[6][2].note, 0);
    EXPECT_EQ(Current_line, 6);
    EXPECT_EQ(channel_note[2], 50);
    EXPECT_EQ(channel_vol[2], 0);
    // While a song plays the jam is the same, and edit mode takes no note.
    EXPECT_EQ(playing_note(note_on(51)), 2);
    EXPECT_EQ(channel_note[2], 51);
    edit = true;
    EXPECT_EQ(playing_note(note_on(52)), kNoVoice);
    EXPECT_EQ(channel_note[2], 51);
    // A voice switched off takes no note, as the note keys ignore it.
    channel_active[2] = false;
    EXPECT_EQ(main_screen_note(note_on(49)), kNoVoice);
    edit = false;
    EXPECT_EQ(main_screen_note(note_on(49)), kNoVoice);
    EXPECT_EQ(playing_note(note_on(49)), kNoVoice);
    channel_active[2] = true;
    EXPECT_EQ(work_pattern[6][2].note, 0);
    EXPECT_EQ(channel_note[2], 51);
}
} // namespace
