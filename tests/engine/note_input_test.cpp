// The note entry points of the voices, called directly: a note sounded on any voice with the
// current instrument and an optional level, released only while the voice still sounds it;
// and note events from another source given to a screen's handler, their note-offs
// releasing what their note-ons sounded.
#include "engine/note_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "tests/support/engine_test_support.h"
#include "tests/support/note_events.h"

using namespace vemo;

using Lines = std::vector<std::string>;

namespace {
class NoteInput : public testing::Test {
  protected:
    void SetUp() override {
        engine_reset();
        Current_ins = 1; // kPlain: levels op1 16, op2 0
        Current_Chan = 0;
        for (uint8_t &i : channel_ins) i = 0;
    }
    TestNoteSource source;
};

bool key_on(int voice) {
    return (register_bypass[0xB0 + voice] & 0x20) != 0;
}

size_t index_of(const Lines &w, const std::string &line) {
    return static_cast<size_t>(std::find(w.begin(), w.end(), line) - w.begin());
}

TEST_F(NoteInput, ANoteSoundsOnTheVoiceGivenWithTheCurrentInstrument) {
    Lines w = record_writes([] { sound_note(49, 3, kNoLevel); });
    EXPECT_EQ(channel_ins[3], 1);                          // programmed first
    EXPECT_LT(index_of(w, "28 01"), index_of(w, "B3 31")); // op1 multiplier 1
    EXPECT_EQ(w.back(), "B3 31");                          // C-4 keyed on
    EXPECT_EQ(channel_note[3], 49);
    EXPECT_EQ(channel_note[0], 0); // the cursor's voice is left alone
    EXPECT_TRUE(play_mode);        // the timer hook steps the note's list
    // The voice holds the instrument now: the same note again only restarts it.
    w = record_writes([] { sound_note(49, 3, kNoLevel); });
    EXPECT_EQ(w, (Lines{"B3 11", "B3 31"}));
    // No note, no voice: nothing.
    w = record_writes([] {
        sound_note(0, 3, kNoLevel);
        sound_note(97, 3, kNoLevel);
        sound_note(49, 9, kNoLevel);
        sound_note(49, -1, kNoLevel);
    });
    EXPECT_TRUE(w.empty());
}

TEST_F(NoteInput, ALevelSetsBothOperatorsBeforeTheKeyOn) {
    struct Case {
        int level;
        uint8_t attenuation;
    } cases[] = {{63, 0}, {0, 63}, {40, 23}, {100, 0}};
    for (const Case &c : cases) {
        Lines w = record_writes([&] { sound_note(37, 2, c.level); });
        EXPECT_EQ(channel_vol2[2], c.attenuation) << c.level;
        EXPECT_EQ(channel_vol[2], c.attenuation) << c.level;
        EXPECT_EQ(register_bypass[0x40 + Register_map[2]] & 0x3F, c.attenuation) << c.level;
        EXPECT_EQ(register_bypass[0x43 + Register_map[2]] & 0x3F, c.attenuation) << c.level;
        EXPECT_EQ(w.back(), "B2 2D") << c.level; // the key-on comes last
    }
}

TEST_F(NoteInput, AReleaseKeysOffOnlyTheNoteTheVoiceStillSounds) {
    sound_note(49, 4, kNoLevel);
    EXPECT_TRUE(record_writes([] { release_note_on(4, 50); }).empty());
    EXPECT_TRUE(key_on(4));
    EXPECT_EQ(record_writes([] { release_note_on(4, 49); }), (Lines{"B4 11"}));
    EXPECT_TRUE(record_writes([] { release_note_on(4, kAnyNote); }).empty()); // already off
    sound_note(25, 4, kNoLevel);
    EXPECT_EQ(record_writes([] { release_note_on(4, kAnyNote); }).size(), 1u);
    EXPECT_FALSE(key_on(4));
    EXPECT_TRUE(record_writes([] { release_note_on(9, kAnyNote); }).empty());
}

// A handler that sounds every note on voice 6 and remembers what it saw.
std::vector<NoteEvent> seen;
int on_voice_6(const NoteEvent &e) {
    seen.push_back(e);
    if (e.on) sound_note(e.note, 6, e.level);
    return e.on ? 6 : kNoVoice;
}

TEST_F(NoteInput, EventsReachTheHandlerAndANoteOffReleasesWhatItsNoteOnSounded) {
    seen.clear();
    queue_note_events({note_on(49, 20), note_on(0), note_on(97), note_off(120)});
    take_note_events(on_voice_6);
    EXPECT_EQ(note_events_waiting(), 0u);
    ASSERT_EQ(seen.size(), 1u); // notes outside C-0 .. B-7 are ignored
    EXPECT_EQ(seen[0].level, 20);
    EXPECT_TRUE(key_on(6));
    EXPECT_EQ(channel_vol[6], 43);
    // The note-off of another note releases nothing; its own releases the voice, also when no
    // screen takes notes any more (a dialog opened meanwhile).
    queue_note_events({note_off(50)});
    take_note_events(on_voice_6);
    EXPECT_TRUE(key_on(6));
    queue_note_events({note_off(49)});
    take_note_events(nullptr);
    EXPECT_FALSE(key_on(6));
    // A note-on that no screen takes sounds nothing, and its note-off releases nothing.
    queue_note_events({note_on(30)});
    take_note_events(nullptr);
    EXPECT_FALSE(key_on(6));
    // A voice that has gone on to another note keeps it when the old note is released.
    seen.clear();
    queue_note_events({note_on(40), note_on(41), note_off(40)});
    take_note_events(on_voice_6);
    EXPECT_EQ(seen.size(), 3u); // the handler sees the note-off too
    EXPECT_TRUE(key_on(6));
    EXPECT_EQ(channel_note[6], 41);
    queue_note_events({note_off(41)});
    take_note_events(on_voice_6);
    EXPECT_FALSE(key_on(6));
}

TEST_F(NoteInput, WithoutASourceNothingIsTaken) {
    queue_note_events({note_on(49)});
    note_source = nullptr;
    seen.clear();
    take_note_events(on_voice_6);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(key_on(6));
}
} // namespace
