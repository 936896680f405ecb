// The instruments' arpeggio lists: note steps, jumps, the end, and the commands for wave
// forms, volume, restart and release. Instrument 3 is kPlain with a list; C-4 = 3157h.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/song_model.h"
#include "tests/support/engine_test_support.h"

using namespace vemo;

using Lines = std::vector<std::string>;

namespace {
class ArpeggioList : public testing::Test {
  protected:
    void SetUp() override { engine_reset(); }
    // Instrument 3 runs the list from `start` at `speed` ticks per step; C-4 plays it.
    void play_list(int start, int speed) {
        std::memcpy(Instrument[3], kPlain, inssize);
        Instrument[3][11] = static_cast<uint8_t>(start);
        Instrument[3][12] = static_cast<uint8_t>(speed);
        set_cell(0, 0, 0, 49, 3, 0x0, 0x00);
        start_pattern(0);
    }
    static void step(int pos, int cmd, int value) {
        acommands[pos] = static_cast<uint8_t>(cmd);
        arpeggio[pos] = static_cast<uint8_t>(value);
    }
};

TEST_F(ArpeggioList, JumpLoopsTheListForAsLongAsTheNoteLasts) {
    step(1, 0, 0);
    step(2, 0, 12);
    step(3, 254, 1);
    play_list(1, 1);
    Lines t = only(play_ticks(6), {0xB0});
    // note, note + 12, jump to 1: note, ...
    EXPECT_EQ(t, (Lines{"0 B0 31", "1 B0 35", "2 B0 31", "3 B0 35", "4 B0 31", "5 B0 35"}));
    EXPECT_EQ(channel_note2[0], 61);
    EXPECT_EQ(channel_note[0], 49);
}

TEST_F(ArpeggioList, SpeedSetsTicksPerStepAcrossRows) {
    step(1, 0, 0);
    step(2, 0, 12);
    step(3, 254, 1);
    play_list(1, 2);
    Lines t = only(play_ticks(7), {0xB0});
    EXPECT_EQ(t, (Lines{"0 B0 31", "2 B0 35", "4 B0 31", "6 B0 35"}));
}

TEST_F(ArpeggioList, ValuesAbove100AreAbsoluteNotes) {
    step(1, 0, 150); // note 51, D-4 = 3181h
    step(2, 255, 0);
    play_list(1, 1);
    Lines t = only(play_ticks(3), {0xA0, 0xB0});
    EXPECT_EQ(t, (Lines{"0 A0 57", "0 B0 31", "0 A0 81"}));
    EXPECT_EQ(channel_note2[0], 51);
    EXPECT_EQ(channel_acurpos[0], 0);
}

TEST_F(ArpeggioList, CommandsForWaveVolumeRestartAndRelease) {
    step(1, 34, 0);   // op1 wave 3, op2 wave 2, then the note
    step(2, 40, 12);  // op2 wave 3 only, then note + 12
    step(3, 252, 32); // both levels 63 - 32, no note step
    step(4, 251, 63); // both levels 0, key off and on again
    step(5, 253, 7);  // key off, then note + 7 (G-4 = 3202h) without key-on
    step(6, 255, 0);  // end
    play_list(1, 1);
    Lines t = play_ticks(7);
    EXPECT_EQ(only(on_tick(t, 0), {0xE0, 0xE3}), (Lines{"0 E0 03", "0 E3 02"}));
    EXPECT_EQ(on_tick(t, 1), (Lines{"1 E3 03", "1 B0 35"}));
    EXPECT_EQ(on_tick(t, 2), (Lines{"2 40 1F", "2 43 1F"}));
    EXPECT_EQ(on_tick(t, 3), (Lines{"3 40 00", "3 43 00", "3 B0 15", "3 B0 35"}));
    EXPECT_EQ(on_tick(t, 4), (Lines{"4 B0 15", "4 A0 02", "4 B0 12"}));
    EXPECT_EQ(on_tick(t, 5), Lines{});
    EXPECT_EQ(on_tick(t, 6), Lines{});
    EXPECT_EQ(channel_acurpos[0], 0);
}

TEST_F(ArpeggioList, AStepAtPosition255EndsTheList) {
    step(255, 0, 7);
    play_list(255, 1);
    Lines t = only(play_ticks(3), {0xA0, 0xB0});
    EXPECT_EQ(t, (Lines{"0 A0 57", "0 B0 31", "0 A0 02", "0 B0 32"}));
    EXPECT_EQ(channel_acurpos[0], 0);
}

TEST_F(ArpeggioList, AJumpTargetIsAlwaysAValue) {
    step(1, 254, 5);
    step(5, 255, 12); // at a jump target 255 does not end the list
    step(6, 0, 0);
    play_list(1, 1);
    Lines t = only(play_ticks(2), {0xB0});
    EXPECT_EQ(t, (Lines{"0 B0 31", "0 B0 35", "1 B0 31"}));
    EXPECT_EQ(channel_acurpos[0], 7);
}

// A jump to position 0 goes there: position 0 plays as a step of its own and the list goes
// on at position 1.
TEST_F(ArpeggioList, AJumpToPositionZeroPlaysItsStep) {
    step(0, 0, 7);
    step(1, 0, 12);
    step(2, 254, 0);
    play_list(1, 1);
    Lines t = only(play_ticks(4), {0xA0, 0xB0});
    EXPECT_EQ(t, (Lines{"0 A0 57", "0 B0 31", "0 B0 35", // C-4, then C-5
                        "1 A0 02", "1 B0 32",            // the jump: G-4 from position 0
                        "2 A0 57", "2 B0 35",            // position 1 again
                        "3 A0 02", "3 B0 32"}));
    EXPECT_EQ(channel_acurpos[0], 1);
}

TEST_F(ArpeggioList, StepsKeepTheRunningSlide) {
    step(1, 0, 0);
    step(2, 0, 12);
    step(3, 255, 0);
    play_list(1, 1);
    set_cell(0, 0, 0, 49, 3, 0x1, 0x08);
    start_pattern(0);
    Lines t = only(play_ticks(3), {0xA0, 0xB0});
    EXPECT_EQ(t, (Lines{"0 A0 57", "0 B0 31", "0 A0 5F", // slide 8 on C-4
                        "1 B0 35", "1 A0 67",            // C-5 with 8, then 16
                        "2 A0 6F"}));
}
} // namespace
