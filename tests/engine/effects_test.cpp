// Row reading and the effect commands, checked on the chip writes they make tick by tick.
// Instrument 1 (kPlain) has levels 16/0; instrument 2 (kLevels) 10/20 with key scale bits.
// Notes: 48 B-3 = 2E87h, 49 C-4 = 3157h, 53 E-4 = 31B0h, 54 F-4 = 31CAh, 56 G-4 = 3202h.
#include <gtest/gtest.h>

#include "engine/song_model.h"
#include "tests/support/engine_test_support.h"

using namespace vemo;

using Lines = std::vector<std::string>;

namespace {
class Effects : public testing::Test {
  protected:
    void SetUp() override { engine_reset(); }
};

// Lines from tick `from` on.
Lines from_tick(const Lines &lines, int from) {
    Lines out;
    for (const std::string &line : lines)
        if (std::stoi(line) >= from) out.push_back(line);
    return out;
}

TEST_F(Effects, NoteStartLoadsTheInstrumentAndKeysOn) {
    set_cell(0, 0, 0, 49, 1, 0, 0x00);
    start_pattern(0);
    Lines t = play_ticks(6);
    EXPECT_EQ(t,
              (Lines{"0 40 10", "0 20 01", "0 23 01", "0 60 F0", "0 63 F0", "0 A0 57", "0 B0 31"}));
    EXPECT_EQ(channel_note[0], 49);
    EXPECT_EQ(channel_note2[0], 49);
    EXPECT_EQ(ausschlag[49], 64 - (16 + 0) / 2);
    EXPECT_EQ(channel_barsd[0], 56);
}

TEST_F(Effects, InstrumentAloneSetsLevelsAndTheNextNoteKeepsThem) {
    set_cell(0, 0, 0, 49, 1, 0, 0x00);
    set_cell(0, 1, 0, 0, 2, 0, 0x00);  // instrument 2 without a note
    set_cell(0, 2, 0, 53, 0, 0, 0x00); // a note without an instrument number
    start_pattern(0);
    Lines t = from_tick(play_ticks(18), 6);
    EXPECT_EQ(t, (Lines{"6 40 0A", "6 43 14",                  // levels only
                        "12 40 4A", "12 43 94",                // key scale bits of 2
                        "12 B0 11", "12 A0 B0", "12 B0 31"})); // key off, pitch, key on
}

TEST_F(Effects, ArpeggioStepsThroughNoteAndTwoOffsets) {
    set_cell(0, 0, 0, 49, 1, 0x0, 0x37);
    set_cell(0, 1, 0, 0, 0, 0x0, 0x00);  // 000 is no effect at all
    set_cell(0, 2, 0, 95, 0, 0x0, 0x12); // offsets stop at B-7
    start_pattern(0);
    Lines t = from_tick(only(play_ticks(16), {0xA0, 0xB0}), 1);
    EXPECT_EQ(
        t, (Lines{"1 A0 98",                                                           // D#4
                  "2 A0 02", "2 B0 32",                                                // G-4
                  "3 A0 57", "3 B0 31",                                                // C-4
                  "4 A0 98", "5 A0 02", "5 B0 32", "12 B0 12", "12 A0 63", "12 B0 3E", // A#7 starts
                  "13 A0 87", // B-7; tick 14 is B-7 again
                  "15 A0 63"}));
}

TEST_F(Effects, SlidesAccumulateOverRowsFromTheNoteAndCrossBlocks) {
    set_cell(0, 0, 0, 48, 1, 0x1, 0x10);
    set_cell(0, 2, 0, 0, 0, 0x2, 0x08);
    start_pattern(0);
    Lines t = only(play_ticks(18), {0xA0, 0xB0});
    // B-3 starts, then 647 + 16 per tick moves to block 4: 331, 339 ... 371 (96 in the row).
    EXPECT_EQ(t, (Lines{"0 A0 87", "0 B0 2E", "0 A0 4B", "0 B0 31", "1 A0 53", "2 A0 5B", "3 A0 63",
                        "4 A0 6B", "5 A0 73",
                        // the slide offset carries over; 2 08 takes it back from 96
                        "12 A0 6F", "13 A0 6B", "14 A0 67", "15 A0 63", "16 A0 5F", "17 A0 5B"}));
    EXPECT_EQ(channel_fshift[0], 48);
}

TEST_F(Effects, SlideDownCrossesIntoTheBlockBelow) {
    set_cell(0, 0, 0, 49, 1, 0x2, 0x01);
    start_pattern(0);
    Lines t = from_tick(only(play_ticks(2), {0xA0, 0xB0}), 0);
    EXPECT_EQ(t, (Lines{"0 A0 57", "0 B0 31", "0 A0 AC", "0 B0 2E", "1 A0 AA"}));
}

TEST_F(Effects, PortamentoSlidesToTheTargetAndParameterZeroKeepsTheSpeed) {
    set_cell(0, 0, 0, 49, 1, 0x0, 0x00);
    set_cell(0, 1, 0, 53, 0, 0x3, 0x20); // to E-4, 32 per tick; the note does not restart
    set_cell(0, 2, 0, 49, 0, 0x3, 0x00); // back to C-4 at the same speed
    start_pattern(0);
    Lines t = from_tick(only(play_ticks(18), {0xA0, 0xB0}), 1);
    EXPECT_EQ(t, (Lines{"6 A0 77", "7 A0 97", "8 A0 B0", // 375, 407, then the target 432
                        "12 A0 90", "13 A0 70",          // 400, 368
                        "14 A0 57"}));                   // 336 would pass C-4: the target
    EXPECT_EQ(channel_note[0], 49);
    EXPECT_EQ(channel_freq[0], 0x3157);
}

TEST_F(Effects, PortamentoWithVolumeSlideStartsTheNoteAndKeepsTheOldTarget) {
    set_cell(0, 0, 0, 49, 1, 0x0, 0x00);
    set_cell(0, 1, 0, 53, 0, 0x3, 0x10); // target E-4, speed 16
    set_cell(0, 2, 0, 56, 1, 0x5, 0x00); // G-4 starts, then slides down to E-4
    start_pattern(0);
    Lines t = from_tick(only(play_ticks(18), {0xA0, 0xB0}), 6);
    EXPECT_EQ(t, (Lines{"6 A0 67", "7 A0 77", "8 A0 87", "9 A0 97", "10 A0 A7", "11 A0 B0",
                        "12 B0 11", "12 A0 02", "12 B0 32", "12 A0 F2", "12 B0 31", "13 A0 E2",
                        "14 A0 D2", "15 A0 C2", "16 A0 B2", "17 A0 B0"}));
}

TEST_F(Effects, PortamentoOnAReleasedVoiceSlidesUpToTheTopBlock) {
    set_cell(0, 0, 0, 53, 1, 0x0, 0x00);
    set_cell(0, 1, 0, 0, 0, 0x8, 0x00);  // release
    set_cell(0, 2, 0, 49, 0, 0x3, 0xFF); // down to C-4, but the key-on bit is off
    start_pattern(0);
    Lines t = from_tick(only(play_ticks(18), {0xA0, 0xB0}), 6);
    EXPECT_EQ(t, (Lines{"6 B0 11", "12 A0 57", "12 B0 15", "13 A0 56", "13 B0 16", "14 A0 AA",
                        "14 B0 19", "15 A0 54", "15 B0 1D", "16 A0 53", "16 B0 1E"}));
}

TEST_F(Effects, VibratoSwingsAroundTheBaseFrequency) {
    set_cell(0, 0, 0, 54, 1, 0x4, 0x88); // speed 8, depth 8
    set_cell(0, 1, 0, 0, 0, 0x4, 0x00);  // 400 keeps speed and depth
    start_pattern(0);
    Lines t = only(play_ticks(9), {0xA0, 0xB0});
    // F-4 is 458; depth 8 gives 11, 15, 11, 0 below and above.
    EXPECT_EQ(t, (Lines{"0 A0 CA", "0 B0 31", "0 A0 BF", "1 A0 BB", "2 A0 BF", "3 A0 CA", "4 A0 D5",
                        "5 A0 D9", "6 A0 D5", "7 A0 CA", "8 A0 BF"}));
    EXPECT_EQ(channel_freq[0], 0x31CA);
    EXPECT_EQ(channel_vpos[0], 72);
}

TEST_F(Effects, VolumeSlidesAndSetVolume) {
    set_cell(0, 0, 0, 49, 2, 0xA, 0x04); // softer by a level per tick
    set_cell(0, 1, 0, 0, 0, 0xA, 0x12);  // high digit wins: louder by a quarter per tick
    set_cell(0, 2, 0, 0, 0, 0xC, 0x40);  // loudest
    set_cell(0, 3, 0, 0, 0, 0xC, 0x00);  // silent
    set_cell(0, 4, 0, 0, 0, 0xA, 0x0F);  // softer than 63 stays 63
    set_cell(0, 5, 0, 0, 0, 0x6, 0xF0);  // vibrato (none set) with a slide of -15 quarters
    start_pattern(0);
    Lines t = only(play_ticks(32), {0x40, 0x43});
    EXPECT_EQ(t, (Lines{"0 40 0A",  "0 43 14",  "0 40 4A",  "0 43 94",  "0 40 4B",  "0 43 95",
                        "1 40 4C",  "1 43 96",  "2 40 4D",  "2 43 97",  "3 40 4E",  "3 43 98",
                        "4 40 4F",  "4 43 99",  "5 40 50",  "5 43 9A",  "6 40 4F",  "6 43 99",
                        "10 40 4E", "10 43 98", "12 40 40", "12 43 80", "18 40 7F", "18 43 BF",
                        "30 40 7B", "30 43 BB", "31 40 77", "31 43 B7"}));
}

TEST_F(Effects, VolumeSlideOfFourStepsRaisesBothLevelsBySixInARow) {
    set_cell(0, 0, 0, 49, 2, 0xA, 0x04);
    start_pattern(0);
    play_ticks(6);
    EXPECT_EQ(channel_vol2[0], 16);
    EXPECT_EQ(channel_vol[0], 26);
}

TEST_F(Effects, ReleaseActsOnceAndOnlyOnAKeyedVoice) {
    set_cell(0, 0, 0, 49, 1, 0x0, 0x00);
    set_cell(0, 1, 0, 0, 0, 0x8, 0x00);
    set_cell(0, 2, 0, 0, 0, 0x8, 0x00);
    start_pattern(0);
    Lines t = from_tick(play_ticks(18), 1);
    EXPECT_EQ(t, Lines{"6 B0 11"});
    EXPECT_EQ(channel_eff[0], 0);
}

TEST_F(Effects, EffectsSevenNineAndEDoNothing) {
    set_cell(0, 0, 0, 49, 1, 0x0, 0x00);
    set_cell(0, 1, 0, 0, 0, 0x7, 0x55);
    set_cell(0, 2, 0, 0, 0, 0x9, 0x55);
    set_cell(0, 3, 0, 0, 0, 0xE, 0x55);
    start_pattern(0);
    EXPECT_EQ(from_tick(play_ticks(24), 1), Lines{});
}
} // namespace
