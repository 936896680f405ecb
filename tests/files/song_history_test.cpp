// The undo history on its own: what a step keeps, undo and redo of every part of the song,
// the dropping of redo steps, the depth and memory bounds, the revisions, and the pattern
// blocks an undo needs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_history.h"
#include "files/song_view.h"
#include "platform/heap.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/song_state.h"

using namespace vemo;

namespace {
class SongHistory : public Dialogs {
  protected:
    void TearDown() override {
        history_set_limits(kHistorySteps, kHistoryBytes);
        instrument_in_work = false;
        Dialogs::TearDown();
    }
    // `change` framed as one action of the main screen.
    static void step(const std::function<void()> &change, const char *label = "change") {
        history_begin(label, HistoryScope::main);
        change();
        history_end();
    }
    static HistoryResult undo() {
        HistoryEntry e;
        return history_undo(e);
    }
    static HistoryResult redo() {
        HistoryEntry e;
        return history_redo(e);
    }
    // What a step that changes one byte takes.
    static size_t one_byte_step() {
        history_clear();
        step([] { arpeggio[77] ^= 1; });
        size_t n = history_bytes();
        undo();
        history_clear();
        return n;
    }
    // Every cell of every pattern filled: the largest song.
    static void full_song() {
        while (PattCount < kMaxPatterns) ASSERT_TRUE(New_pattern());
        for (int t = 0; t < kMaxPatterns; ++t)
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 9; ++c)
                    (*patterns[t])[r][c] = {uint8_t(1 + (t + r + c) % 90), uint8_t(1 + c), 3, 4, 5};
        load_work_pattern();
    }
};

struct Change {
    const char *what;
    std::function<void()> act;
    size_t changed_bytes; // bytes of the song it changes
};

// Each part of the song: the step keeps little more than the bytes that changed, and undo
// and redo give the states before and after it.
TEST_F(SongHistory, EachPartIsUndoneAndRedone) {
    const Change changes[] = {
        {"note", [] { work_pattern[10][4].note = 30; }, 1},
        {"cell",
         [] {
             work_pattern[63][8] = {96, 31, 15, 15, 15};
         },
         5},
        {"channel cleared",
         [] {
             for (auto &row : work_pattern) row[2] = data_type{};
         },
         64 * 5},
        {"order entry", [] { PatternList[127] = 63; }, 1},
        {"order list shifted", [] { std::memmove(PatternList + 1, PatternList, 127); }, 127},
        {"song length", [] { PLength = 200; }, 1},
        {"restart", [] { PRestart = 5; }, 1},
        {"tempo", [] { Current_BPM = 255; }, 1},
        {"instrument byte", [] { Instrument[31][14] = 0x55; }, 1},
        {"instrument record", [] { std::memset(Instrument[7], 0x3C, inssize); }, inssize},
        {"instrument name", [] { Ins_names[9].set("Fat Bass"); }, 9},
        {"arpeggio value", [] { arpeggio[255] = 200; }, 1},
        {"arpeggio command", [] { acommands[1] = 0xFF; }, 1},
    };
    const size_t one_byte = one_byte_step();
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        reset();
        // Something in every part first, so that a change is made over content.
        for (int r = 0; r < 64; ++r)
            for (int ch = 0; ch < 9; ++ch) work_pattern[r][ch] = {uint8_t(1 + r), 1, 2, 3, 4};
        for (int i = 0; i < 128; ++i) PatternList[i] = uint8_t(i % 7);
        for (int i = 1; i <= 31; ++i) std::memset(Instrument[i], i, inssize);
        for (int i = 0; i < 256; ++i) arpeggio[i] = acommands[i] = uint8_t(i);
        song_changes_check();
        const SongState before = song_state();
        step(c.act);
        const SongState after = song_state();
        ASSERT_NE(song_difference(before, after), "");
        ASSERT_EQ(history_undo_steps(), 1u);
        // The bytes before and after, and a few for where they go.
        EXPECT_LE(history_bytes(), one_byte + 3 * c.changed_bytes + 16);
        EXPECT_EQ(undo(), HistoryResult::done);
        EXPECT_EQ(song_difference(before, song_state()), "");
        EXPECT_EQ(redo(), HistoryResult::done);
        EXPECT_EQ(song_difference(after, song_state()), "");
        EXPECT_EQ(redo(), HistoryResult::nothing);
    }
}

// A step costs the same on the largest song as on the smallest: it keeps what changed.
TEST_F(SongHistory, StepCostsTheSameOnAFullSong) {
    auto note_step = [] {
        history_clear();
        step([] { work_pattern[5][5].note = 77; });
        return history_bytes();
    };
    const size_t small = note_step();
    full_song();
    EXPECT_EQ(note_step(), small);
    EXPECT_LT(small, 256u);
}

TEST_F(SongHistory, ActionWithoutChangeIsNoStep) {
    step([] { work_pattern[0][0].note = 5; });
    step([] {});
    step([] { Current_line = 40; }); // the cursor is not the song
    step([] {
        work_pattern[1][1].ins = 2;
        work_pattern[1][1].ins = 0;
    });
    EXPECT_EQ(history_undo_steps(), 1u);
    history_end(); // an end without a begin does nothing
    EXPECT_EQ(history_undo_steps(), 1u);
}

TEST_F(SongHistory, NewChangeAfterUndoDropsTheRedoSteps) {
    for (int n = 1; n <= 4; ++n) step([n] { work_pattern[n][0].note = uint8_t(n); });
    undo();
    undo();
    EXPECT_EQ(history_redo_steps(), 2u);
    // Moving around and actions that change nothing keep what can be redone.
    step([] { Current_Chan = 4; });
    EXPECT_EQ(history_redo_steps(), 2u);
    step([] { work_pattern[9][0].note = 9; });
    EXPECT_EQ(history_redo_steps(), 0u);
    EXPECT_EQ(history_undo_steps(), 3u);
    EXPECT_EQ(redo(), HistoryResult::nothing);
    EXPECT_EQ(work_pattern[3][0].note, 0);
    undo();
    undo();
    undo();
    EXPECT_EQ(undo(), HistoryResult::nothing);
    for (int r = 0; r < 64; ++r) EXPECT_EQ(work_pattern[r][0].note, 0) << r;
}

// The oldest steps go first, by count and by memory; what is left still undoes exactly.
TEST_F(SongHistory, OldestStepsGoBeyondTheBounds) {
    struct Bound {
        const char *what;
        size_t steps, bytes;
    };
    const size_t per_step = one_byte_step();
    for (const Bound &b : {Bound{"steps", 5, kHistoryBytes}, Bound{"bytes", 1000, 5 * per_step}}) {
        SCOPED_TRACE(b.what);
        reset();
        history_set_limits(b.steps, b.bytes);
        std::vector<SongState> states{song_state()};
        for (int n = 1; n <= 8; ++n) {
            step([n] { arpeggio[n] = uint8_t(n); });
            states.push_back(song_state());
        }
        EXPECT_EQ(history_undo_steps(), 5u);
        EXPECT_LE(history_bytes(), 5 * per_step);
        for (int n = 7; n >= 3; --n) {
            ASSERT_EQ(undo(), HistoryResult::done);
            EXPECT_EQ(song_difference(states[n], song_state()), "") << n;
        }
        EXPECT_EQ(undo(), HistoryResult::nothing);
        EXPECT_EQ(song_difference(states[3], song_state()), "");
        history_set_limits(kHistorySteps, kHistoryBytes);
    }
}

// With the bounds the program runs with, a long session keeps well over a thousand steps.
TEST_F(SongHistory, ThousandsOfStepsAreKept) {
    const SongState start = song_state();
    for (int n = 0; n < 3000; ++n)
        step([n] { work_pattern[n % 64][n % 9].note = uint8_t(1 + n % 95); });
    EXPECT_EQ(history_undo_steps(), 3000u);
    EXPECT_LT(history_bytes(), size_t(1) << 20);
    while (undo() == HistoryResult::done) {
    }
    EXPECT_EQ(song_difference(start, song_state()), "");
}

// Undo back to the saved state clears the unsaved mark; a save keeps the history.
TEST_F(SongHistory, UnsavedMarkFollowsUndoAndRedo) {
    EXPECT_FALSE(song_unsaved());
    step([] { work_pattern[0][0].note = 40; });
    song_changes_check();
    EXPECT_TRUE(song_unsaved());
    undo();
    EXPECT_FALSE(song_unsaved());
    redo();
    EXPECT_TRUE(song_unsaved());
    song_changes_saved(); // as after Alt+S
    step([] { work_pattern[1][0].note = 41; });
    EXPECT_TRUE(song_unsaved());
    undo();
    EXPECT_FALSE(song_unsaved());
    undo();
    EXPECT_TRUE(song_unsaved());
    EXPECT_EQ(work_pattern[0][0].note, 0);
    redo();
    EXPECT_FALSE(song_unsaved());
    redo();
    EXPECT_TRUE(song_unsaved());
}

// A step of the main screen puts the cursor back where it was made, on that pattern.
TEST_F(SongHistory, UndoPutsTheCursorWhereTheChangeWas) {
    ASSERT_TRUE(New_pattern());
    store_work_pattern();
    Current_pattern = 1;
    load_work_pattern();
    Current_line = 33;
    Current_Chan = 6;
    Current_mode = 3;
    Current_pos = 6 * 9 + 4;
    Order = 7;
    step([] { work_pattern[33][6].effect = 0xC; }, "effect entry");
    store_work_pattern();
    Current_pattern = 0;
    load_work_pattern();
    Current_line = Current_Chan = Current_mode = Current_pos = Order = 0;
    HistoryEntry e;
    ASSERT_EQ(history_undo(e), HistoryResult::done);
    EXPECT_STREQ(e.label, "effect entry");
    EXPECT_EQ(Current_pattern, 1);
    EXPECT_EQ(Current_line, 33);
    EXPECT_EQ(Current_Chan, 6);
    EXPECT_EQ(Current_mode, 3);
    EXPECT_EQ(Current_pos, 6 * 9 + 4);
    EXPECT_EQ(Order, 7);
    EXPECT_EQ(work_pattern[33][6].effect, 0);
}

// An empty pattern at the end may have been freed since the step was made: undo gives it a
// block again.
TEST_F(SongHistory, UndoGivesBackFreedPatternBlocks) {
    ASSERT_TRUE(New_pattern());
    ASSERT_TRUE(New_pattern());
    store_work_pattern();
    Current_pattern = 2;
    load_work_pattern();
    step([] { work_pattern[4][4].note = 50; });
    step([] { work_pattern[4][4].note = 0; });
    // PgUp from the empty last pattern frees it.
    Current_pattern = 0;
    load_work_pattern();
    free_pattern(2);
    PattCount = 2;
    const int64_t free_before = heap_memavail();
    undo();
    EXPECT_EQ(PattCount, 3);
    EXPECT_EQ(Current_pattern, 2);
    EXPECT_EQ(work_pattern[4][4].note, 50);
    EXPECT_LT(heap_memavail(), free_before);
}

// A whole-song step (a load, a clear) brings back the pattern blocks and the song's name.
TEST_F(SongHistory, WholeSongStepBringsBackBlocksAndName) {
    savename = "first.vm2";
    while (PattCount < 6) ASSERT_TRUE(New_pattern());
    for (int t = 0; t < 6; ++t) (*patterns[t])[t][t].note = uint8_t(10 + t);
    load_work_pattern();
    Current_line = 12;
    const SongState before = song_state();
    const int64_t free_before = heap_memavail();
    history_begin_song("load song");
    clear_patterns();
    work_pattern[0][0].note = 2;
    savename = "second.vm2";
    history_end();
    const SongState after = song_state();
    EXPECT_EQ(PattCount, 1);
    HistoryEntry e;
    ASSERT_EQ(history_undo(e), HistoryResult::done);
    EXPECT_TRUE(e.whole_song);
    EXPECT_EQ(song_difference(before, song_state()), "");
    EXPECT_EQ(PattCount, 6);
    EXPECT_EQ(heap_memavail(), free_before);
    EXPECT_EQ(savename, "first.vm2");
    EXPECT_EQ(Current_line, 12);
    ASSERT_EQ(history_redo(e), HistoryResult::done);
    EXPECT_EQ(song_difference(after, song_state()), "");
    EXPECT_EQ(PattCount, 1);
    EXPECT_EQ(savename, "second.vm2");
    savename.clear();
}

// When the heap cannot hold the patterns a step needs, nothing changes.
TEST_F(SongHistory, UndoWithoutMemoryChangesNothing) {
    while (PattCount < 6) ASSERT_TRUE(New_pattern());
    for (int t = 0; t < 6; ++t) (*patterns[t])[0][0].note = uint8_t(10 + t);
    load_work_pattern();
    history_begin_song("clear pattern data");
    clear_patterns();
    history_end();
    const SongState cleared = song_state();
    std::vector<void *> taken;
    while (heap_maxavail() > static_cast<int64_t>(sizeof(pattern)))
        taken.push_back(heap_alloc(sizeof(pattern)));
    const int64_t free_before = heap_memavail();
    EXPECT_EQ(undo(), HistoryResult::out_of_memory);
    EXPECT_EQ(song_difference(cleared, song_state()), "");
    EXPECT_EQ(PattCount, 1);
    EXPECT_EQ(heap_memavail(), free_before);
    EXPECT_EQ(history_undo_steps(), 1u);
    for (void *p : taken) heap_free(p, sizeof(pattern));
    EXPECT_EQ(undo(), HistoryResult::done);
    EXPECT_EQ(PattCount, 6);
    EXPECT_EQ((*patterns[5])[0][0].note, 15);
}

// While the instrument editor runs, its working record is the current instrument: a change
// there is a step, and undo puts the record back there.
TEST_F(SongHistory, WorkingInstrumentStandsForTheCurrentOne) {
    Current_ins = 3;
    std::memcpy(work_instrument, Instrument[3], inssize);
    work_name = Ins_names[3];
    instrument_in_work = true;
    history_begin("carrier attack", HistoryScope::instrument, 0);
    work_instrument[3] = 0xF0;
    work_name.set("Bell");
    history_end();
    ASSERT_EQ(history_undo_steps(), 1u);
    song_changes_check();
    EXPECT_TRUE(song_unsaved());
    HistoryEntry e;
    ASSERT_EQ(history_undo(e), HistoryResult::done);
    EXPECT_EQ(e.place.scope, HistoryScope::instrument);
    EXPECT_EQ(e.place.ins, 3);
    EXPECT_EQ(std::memcmp(work_instrument, Instrument[3], inssize), 0);
    EXPECT_EQ(work_name.str(), "");
    EXPECT_FALSE(song_unsaved());
}
} // namespace
