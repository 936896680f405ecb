// Moving through rows, patterns and the order list: breaks, jumps, speed and tempo, switched-
// off channels, the write counts and their diagnostic line, and cells or order entries that
// name nothing that exists.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/song_model.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/engine_test_support.h"
#include "tests/support/keep.h"

using namespace vemo;

using Lines = std::vector<std::string>;

namespace {
// Starts at -1 because 0 is a valid row; a test can then tell a page drawn at row 0 from no call
// at all.
int shown_page = -1;
int bpm_shown = 0;

class Transport : public testing::Test {
  protected:
    // The two hooks only record their calls in the file-level variables, so those are cleared here
    // before each test.
    void SetUp() override {
        engine_reset();
        shown_page = -1;
        bpm_shown = 0;
        playback_hooks.show_page = [](int row) { shown_page = row; };
        playback_hooks.show_bpm = [] { ++bpm_shown; };
    }
    // Built together with the fixture, before SetUp runs, so it is given the hooks as they were
    // before the recording ones go in.
    Keep<PlaybackHooks> keep{playback_hooks};
};

// The parameter is a reference to an array, so sizeof covers the whole pattern; as a plain pointer
// it would compare only a few bytes.
bool work_pattern_is(const pattern &p) {
    return std::memcmp(work_pattern, p, sizeof p) == 0;
}

// At speed 6, row 0 takes ticks 0 to 5, so the note in row 12 of the next pattern has to sound on
// tick 6. That is why seven ticks are played.
TEST_F(Transport, PatternBreakStartsTheNextPositionAtItsRow) {
    PLength = 2;
    PatternList[1] = 1;
    set_cell(0, 0, 0, 0, 0, 0xD, 0x12);
    set_cell(1, 12, 1, 49, 1, 0x0, 0x00);
    start_pattern(0);
    Lines t = play_ticks(7);
    EXPECT_EQ(only(t, {0xA1, 0xB1}), (Lines{"6 A1 57", "6 B1 31"}));
    EXPECT_EQ(play_ptr, 1);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(Current_line, 12);
    EXPECT_EQ(shown_page, 12);
    EXPECT_EQ(break_pos, 12); // left for the playback loop, which takes it
    EXPECT_FALSE(pattern_break);
    EXPECT_TRUE(work_pattern_is(test_patterns[1]));
}

TEST_F(Transport, BreakRowIsReadAsTwoDecimalDigits) {
    struct Case {
        int param, row;
    };
    // The high digit counts tens: 0x12 is row 12 and 0x63 is row 63, the last one. 0x64 would be
    // row 64, past the end, so it falls back to row 0 like the larger values.
    const Case cases[] = {{0x00, 0}, {0x12, 12}, {0x63, 63}, {0x64, 0}, {0x99, 0}, {0xFF, 0}};
    for (const Case &c : cases) {
        engine_reset();
        set_cell(0, 5, 8, 0, 0, 0xD, c.param);
        start_pattern(0, 5);
        play_ticks(6);
        EXPECT_EQ(l, c.row) << "D" << std::hex << c.param;
        EXPECT_EQ(count, 0);
    }
}

TEST_F(Transport, PositionJumpGoesToItsPositionOrTheRestart) {
    struct Case {
        int param, position;
    };
    // With three positions, 0x02 is the last that exists. 0x03 is the first outside the song and
    // goes to PRestart, position 1, as do all larger values.
    const Case cases[] = {{0x00, 0}, {0x02, 2}, {0x03, 1}, {0x05, 1}, {0xFF, 1}};
    for (const Case &c : cases) {
        engine_reset();
        PLength = 3;
        PRestart = 1;
        PatternList[0] = 0;
        PatternList[1] = 2;
        PatternList[2] = 3;
        set_cell(0, 10, 3, 0, 0, 0xB, c.param);
        start_pattern(0, 10);
        play_ticks(6);
        EXPECT_EQ(play_ptr, c.position) << "B" << std::hex << c.param;
        EXPECT_EQ(l, 0);
        EXPECT_TRUE(work_pattern_is(test_patterns[PatternList[c.position]]));
    }
}

TEST_F(Transport, PatternEndAdvancesAndWrapsToTheRestart) {
    struct Case {
        int length, restart, from, to;
    };
    const Case cases[] = {
        {2, 0, 0, 1},     {2, 0, 1, 0},
        {3, 1, 2, 1},     {3, 5, 2, 0}, // a restart beyond the song starts it again from the top
        {200, 0, 127, 0},               // the order list has 128 entries, whatever the length says
    };
    for (const Case &c : cases) {
        engine_reset();
        PLength = static_cast<uint8_t>(c.length);
        PRestart = static_cast<uint8_t>(c.restart);
        play_ptr = static_cast<uint16_t>(c.from);
        // Starting on row 63 makes six ticks enough to cross the pattern end. The expected
        // positions also rely on start_pattern keeping the play_ptr set just before it.
        start_pattern(0, 63);
        play_ticks(6);
        EXPECT_EQ(play_ptr, c.to) << "length " << c.length << " from " << c.from;
        EXPECT_EQ(l, 0);
    }
}

TEST_F(Transport, AnOrderEntryWithoutPatternPlaysAsAnEmptyPattern) {
    for (int entry : {9, 200}) {
        engine_reset();
        PLength = 3;
        PatternList[1] = static_cast<uint8_t>(entry); // no such pattern
        PatternList[2] = 1;
        set_cell(0, 63, 0, 49, 1, 0x0, 0x00);
        set_cell(1, 0, 0, 53, 1, 0x0, 0x00);
        start_pattern(0, 63);
        // Six ticks for row 63, 64 * 6 = 384 for the empty pattern and one more for the next:
        // ticks 0 to 390. The second note therefore falls on tick 390, where B0 first gets 11, the
        // old value 31 without its key-on bit 20.
        Lines t = play_ticks(6 + 64 * 6 + 1);
        EXPECT_TRUE(work_pattern_is(test_patterns[1]));
        EXPECT_EQ(play_ptr, 2);
        // The note of row 63 rings through the empty pattern; the next one comes after it.
        EXPECT_EQ(only(t, {0xA0, 0xB0}),
                  (Lines{"0 A0 57", "0 B0 31", "390 B0 11", "390 A0 B0", "390 B0 31"}))
            << "entry " << entry;
    }
}

TEST_F(Transport, SpeedAndTempo) {
    struct Case {
        int param, speed, bpm;
        uint32_t divisor;
    };
    // Parameters below 0x20 set the speed, with 0 raised to 1; the others set the tempo, with 0x20
    // (32) raised to 50. The timer runs for a tempo 3 higher than the one stored: 0x80 stores 128,
    // but the rate is 131 * 0.4 = 52.4 per second, and 1193180 / 52.4 cut to a whole number is
    // 22770.
    const Case cases[] = {
        {0x00, 1, 125, 23863}, {0x03, 3, 125, 23863}, {0x1F, 31, 125, 23863},
        {0x20, 6, 50, 56282},  {0x80, 6, 128, 22770}, {0xFF, 6, 255, 11561},
    };
    for (const Case &c : cases) {
        engine_reset();
        set_cell(0, 0, 6, 0, 0, 0xF, c.param);
        start_pattern(0);
        // Cleared after start_pattern so that only calls made by the tick itself count.
        bpm_shown = 0;
        play_ticks(1);
        EXPECT_EQ(Current_speed, c.speed) << "F" << std::hex << c.param;
        EXPECT_EQ(Current_BPM, c.bpm) << "F" << std::hex << c.param;
        EXPECT_EQ(pit_divisor(), c.divisor) << "F" << std::hex << c.param;
        EXPECT_EQ(bpm_shown, 1);
        EXPECT_EQ(channel_eff[6], 0);
    }
}

TEST_F(Transport, TimerDivisorsForTempoAndRate) {
    struct Case {
        void (*set)(uint16_t);
        uint16_t value;
        uint32_t divisor;
    };
    // Set_BPM takes a tempo and Set_Clock_Ticks a rate in ticks per second, which is tempo * 0.4.
    // Tempo 46 gives 18.4 and divisor 64846; tempo 45 gives 18 and 66287, which no longer fits 16
    // bits, so the divisor becomes 0, which the timer counts as 65536.
    const Case cases[] = {
        {Set_BPM, 125, 23863},
        {Set_BPM, 50, 59659},
        {Set_BPM, 255, 11697},
        {Set_BPM, 46, 64846},
        {Set_BPM, 45, 0}, // too slow: 65536
        {Set_Clock_Ticks, 50, 23863},
        {Set_Clock_Ticks, 19, 62798},
        {Set_Clock_Ticks, 18, 0},
    };
    for (const Case &c : cases) {
        Set_BPM(125);
        c.set(c.value);
        EXPECT_EQ(pit_divisor(), c.divisor) << c.value;
    }
    Set_BPM(125);
    Set_BPM(0); // no such tempo: the timer stays as it is
    EXPECT_EQ(pit_divisor(), 23863u);
    Set_BPM(125);
    Reset_Clock_Ticks();
    EXPECT_EQ(pit_divisor(), 0u);
}

// The speed effect already counts for the row it stands in: row 0 lasts three ticks instead of
// six, and the note of row 1 comes on tick 3.
TEST_F(Transport, ANewSpeedShortensTheRowAtOnce) {
    set_cell(0, 0, 0, 0, 0, 0xF, 0x03);
    set_cell(0, 1, 0, 49, 1, 0x0, 0x00);
    start_pattern(0);
    Lines t = play_ticks(4);
    EXPECT_EQ(only(t, {0xA0, 0xB0}), (Lines{"3 A0 57", "3 B0 31"}));
}

TEST_F(Transport, TicksComeAtTheRateOfTheTempoEffect) {
    set_cell(0, 0, 0, 0, 0, 0xF, 0x80); // the timer runs at 131 * 0.4 ticks per second
    start_pattern(0);
    // The first tick carries out the tempo effect; measuring starts after it, so that the old rate
    // does not enter the result.
    play_ticks(1);
    int64_t start = machine_time_ns();
    uint64_t ticks = machine_tick_count();
    play_ticks(131);
    int64_t elapsed = machine_time_ns() - start;
    EXPECT_EQ(machine_tick_count() - ticks, 131u);
    // 131 periods of 22770 / 1193180 s: 2.5 s within one period.
    EXPECT_NEAR(static_cast<double>(elapsed), 131 * 22770 / 1193180.0 * 1e9,
                22770 / 1193180.0 * 1e9);
}

TEST_F(Transport, SwitchedOffChannelsAreSkippedWhileRowsGoOn) {
    channel_active[0] = false;
    set_cell(0, 0, 0, 49, 1, 0x1, 0x20);
    set_cell(0, 1, 1, 49, 1, 0x0, 0x00);
    start_pattern(0);
    Lines t = play_ticks(7);
    // Besides the pitch registers, 0x40 and 0x43 are the level registers of channel 0's two
    // operators. The zero in channel_ins shows that the cell's instrument was not taken over
    // either.
    EXPECT_EQ(only(t, {0xA0, 0xB0, 0x40, 0x43}), Lines{});
    EXPECT_EQ(only(t, {0xA1, 0xB1}), (Lines{"6 A1 57", "6 B1 31"}));
    EXPECT_EQ(channel_ins[0], 0);
}

TEST_F(Transport, WritesAreCountedPerChannelAndShownOnTheDiagnosticRow) {
    set_cell(0, 0, 4, 49, 1, 0x0, 0x00);
    start_pattern(0);
    // Deliberately not the channel that plays: the tick has to leave Current_Chan as it found it.
    Current_Chan = 5;
    play_ticks(1);
    EXPECT_EQ(Current_Chan, 5);
    EXPECT_EQ(outs[4], 7);
    EXPECT_EQ(outs[5], 0);
    EXPECT_EQ(maxouts[4], 7);
    // Entry 9 follows the nine channels and holds the largest total of one tick; here only channel
    // 4 writes, so both are 7.
    EXPECT_EQ(maxouts[9], 7);
    // The BIOS data area holds the number of text columns at 0x4A; 90 stands in when it is zero.
    int columns = bda_word(0x4A) != 0 ? bda_word(0x4A) : 90;
    // Reads n characters from column x, counted from 1, in row 31, counted from 0. Each cell is
    // two bytes, the character and then its colour, hence the step of 2.
    auto text_at = [&](int x, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(vga_text_memory()[(31 * columns + x - 1 + i) * 2]);
        return s;
    };
    EXPECT_EQ(text_at(3, 3), "  7"); // largest total
    // Each channel's field is nine columns wide, starting at column 9: channel 4 is at 9 + 4 * 9 =
    // 45, with its largest value four columns further on.
    EXPECT_EQ(text_at(45, 2), " 7"); // channel 4: this tick
    EXPECT_EQ(text_at(49, 2), " 7"); // channel 4: largest
    EXPECT_EQ(text_at(9, 2), " 0");  // channel 0
    // The odd byte is the colour of the cell at column 49; its low four bits are the foreground.
    EXPECT_EQ((vga_text_memory()[(31 * columns + 48) * 2 + 1] & 0x0F), 12);
    // The next tick writes nothing; the largest values stay.
    play_ticks(1);
    EXPECT_EQ(text_at(45, 2), " 0");
    EXPECT_EQ(text_at(49, 2), " 7");
}

TEST_F(Transport, ANoteWithoutAnyInstrumentIsIgnored) {
    set_cell(0, 0, 2, 49, 0, 0x0, 0x00); // channel 2 has had no instrument yet
    // The same channel with an instrument does sound, so the silence of row 0 comes from the
    // missing instrument alone.
    set_cell(0, 1, 2, 53, 1, 0x0, 0x00);
    start_pattern(0);
    Lines t = play_ticks(7);
    EXPECT_EQ(on_tick(t, 0), Lines{});
    EXPECT_EQ(only(t, {0xA2, 0xB2}), (Lines{"6 A2 B0", "6 B2 31"}));
}

TEST_F(Transport, CellNumbersOutsideTheTablesAreIgnored) {
    // Written straight into the pattern because the two parameter fields normally hold four bits
    // each, and 0xFF in both goes beyond what a one-byte parameter can express.
    data_type &c = test_patterns[0][0][3];
    c = data_type{200, 77, 0x1F, 0xFF, 0xFF};
    test_patterns[0][1][3] = data_type{97, 32, 0x0, 0x0, 0x0};
    start_pattern(0);
    // Twelve ticks cover both rows; neither may cause a chip write or leave a note or instrument
    // in the channel's state.
    Lines t = play_ticks(12);
    EXPECT_EQ(t, Lines{});
    EXPECT_EQ(channel_ins[3], 0);
    EXPECT_EQ(channel_note[3], 0);
}
} // namespace
