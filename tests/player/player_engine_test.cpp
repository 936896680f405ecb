// The player engine: its functions, the cell and effect processing, and the readings where it
// differs from the tracker or where the rules could be read two ways.
#include <gtest/gtest.h>

#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "tests/support/player_test_support.h"

using namespace vemoplay;

namespace {
using Lines = std::vector<std::string>;

PlayerResult call(int function, int slot = 0, int volume = 0) {
    PlayerArgs a;
    a.slot = slot;
    a.volume = volume;
    return player_dispatch(function, a);
}

PlayerResult register_image(int slot, const std::vector<uint8_t> &image) {
    PlayerArgs a;
    a.slot = slot;
    a.song = SongImage{image.data(), image.size()};
    return player_dispatch(Register_Song, a);
}

Lines on_tick(const Lines &lines, int t) {
    Lines out;
    for (const std::string &l : lines)
        if (std::stoi(l) == t) out.push_back(l);
    return out;
}
} // namespace

TEST(PlayerEngine, NoteStartWritesTheInstrumentThenTheNote) {
    TestSong s = new_song();
    cell(s, 0, 0, 0, 49, 1); // C-4, instrument 1
    Lines lines = play(image_of(s), 1);
    EXPECT_EQ(lines,
              (Lines{"0 40 10", "0 20 01", "0 23 01", "0 60 F0", "0 63 F0", "0 A0 57", "0 B0 31"}));
}

TEST(PlayerEngine, FunctionsRefuseBadArgumentsAndChangeNothing) {
    TestSong s = new_song();
    put16(s.fixed, 2188, 0x8000); // voice 0 only
    std::vector<uint8_t> a = image_of(s), b = image_of(s);
    play(a, 0); // slot 0 registered and started with voice 0
    EXPECT_FALSE(call(11).ok);
    EXPECT_FALSE(call(-1).ok);
    EXPECT_TRUE(call(8).ok);
    EXPECT_TRUE(call(9).ok);
    EXPECT_FALSE(call(Set_Master_Volume, 0, 65).ok);
    EXPECT_EQ(pe.mainvol, 64);
    EXPECT_FALSE(register_image(9, b).ok);
    EXPECT_FALSE(register_image(0, b).ok); // slot taken
    EXPECT_FALSE(register_image(1, b).ok); // voice 0 is playing in slot 0
    EXPECT_EQ(pe.song_slot[1].song.data, nullptr);
    EXPECT_EQ(pe.channel_owner[0], 0);
    EXPECT_FALSE(call(Start_Song, 5).ok);
    EXPECT_FALSE(call(Release_Song, 5).ok);
    EXPECT_FALSE(call(Release_Song, 9).ok);
    EXPECT_FALSE(call(Start_Song, 9).ok);
    // After function 10 the slot keeps its song but its voices are off: releasing it frees the
    // slot and reports failure.
    call(Stop_Player);
    EXPECT_NE(pe.song_slot[0].song.data, nullptr);
    EXPECT_FALSE(call(Release_Song, 0).ok);
    EXPECT_EQ(pe.song_slot[0].song.data, nullptr);
}

TEST(PlayerEngine, DetectChip) {
    output_reset(true);
    EXPECT_TRUE(player_dispatch(Detect_Chip).ok);
    output_reset(false);
    PlayerResult r = player_dispatch(Detect_Chip);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 4);
    output_reset(true);
}

TEST(PlayerEngine, VolumeLaw) {
    const int cases[][3] = {{32, 0, 32}, {32, 10, 37}, {32, 63, 63}, {0, 0, 63},
                            {0, 20, 63}, {64, 0, 0},   {64, 41, 41}, {1, 0, 63}};
    for (const auto &c : cases) {
        pe.mainvol = static_cast<uint8_t>(c[0]);
        EXPECT_EQ(CalcVol(static_cast<uint8_t>(c[1])), c[2]) << c[0] << " " << c[1];
    }
    pe.mainvol = 64;
}

// Function 7 rewrites the level registers of the active voices at once, keeping their key
// scale bits; the same volume again writes nothing.
TEST(PlayerEngine, MasterVolumeRewritesActiveVoices) {
    TestSong s = new_song();
    instrument(s, 2, {0x00, 0x01, 0x01, 0xF0, 0xF0, 0, 0, 0, 0, 0x4A, 0x94, 0, 0, 0, 0});
    cell(s, 0, 0, 3, 49, 2);
    put16(s.fixed, 2188, 0xFF00); // voice 8 off
    play(image_of(s), 2);
    std::string path = temp_path("volume.txt");
    ASSERT_TRUE(output_trace_begin(path));
    EXPECT_TRUE(call(Set_Master_Volume, 0, 32).ok);
    EXPECT_TRUE(call(Set_Master_Volume, 0, 32).ok);
    output_trace_end();
    Lines lines = read_lines(path);
    // Voice 3: op1 at 48h (level 10 -> 37, bits 40h), op2 at 4Bh (level 20 -> 42, bits 80h);
    // the other active voices have level 0 -> 32. Voice 8 is not touched.
    EXPECT_EQ(only(lines, {0x48, 0x4B}), (Lines{"0 48 65", "0 4B AA"}));
    EXPECT_EQ(only(lines, {0x40, 0x43}), (Lines{"0 40 20", "0 43 20"}));
    EXPECT_TRUE(only(lines, {0x52, 0x55}).empty());
    EXPECT_EQ(lines.size(), 16u);
}

TEST(PlayerEngine, StartTempo) {
    struct Case {
        int stored;
        uint32_t divisor;
        int speed;
    };
    const Case cases[] = {
        {125, 23863, 6}, {40, 59659, 6}, {50, 59659, 6},  {255, 11697, 6},
        {20, 65536, 20}, {0, 65536, 1},  {31, 65536, 31}, {0x012C, 59659, 6}, // 300: low byte 44
    };
    for (const Case &c : cases) {
        TestSong s = new_song();
        put16(s.fixed, 1098, static_cast<uint16_t>(c.stored));
        play(image_of(s), 0);
        EXPECT_EQ(output_timer_divisor(), c.divisor) << c.stored;
        EXPECT_EQ(pe.song_slot[0].Current_speed, c.speed) << c.stored;
    }
}

TEST(PlayerEngine, SetSpeedAndTempoEffect) {
    TestSong s = new_song();
    cell(s, 0, 0, 2, 0, 0, 0xF, 0x82);
    cell(s, 0, 1, 5, 0, 0, 0xF, 0x08);
    cell(s, 0, 2, 1, 0, 0, 0xF, 0x00);
    cell(s, 0, 3, 1, 0, 0, 0xF, 0x20);
    play(image_of(s), 1);
    EXPECT_EQ(output_timer_divisor(), 2982950u / 130); // 52 ticks per second
    run_ticks(6);
    EXPECT_EQ(pe.song_slot[0].Current_speed, 8);
    EXPECT_EQ(output_timer_divisor(), 2982950u / 130);
    run_ticks(8);
    EXPECT_EQ(pe.song_slot[0].Current_speed, 1);
    run_ticks(1);
    EXPECT_EQ(output_timer_divisor(), 2982950u / 50); // 32 counts as 50
}

TEST(PlayerEngine, VoiceMaskSilencesVoices) {
    TestSong s = new_song();
    for (int c = 0; c < 9; ++c) cell(s, 0, 0, c, 49, 1);
    put16(s.fixed, 2188, static_cast<uint16_t>(0xFF80 & ~(1 << 11))); // voice 4 off
    Lines lines = play(image_of(s), 12);
    EXPECT_TRUE(only(lines, {0xA4, 0xB4, 0xC4, 0x29, 0x2C, 0x49, 0x4C}).empty());
    EXPECT_EQ(only(lines, {0xB3}), (Lines{"0 B3 31"}));
    EXPECT_EQ(only(lines, {0xB5}), (Lines{"0 B5 31"}));
}

// Where a break or jump leads: the next pattern's row, or the order position.
TEST(PlayerEngine, PatternBreakAndPositionJump) {
    struct Case {
        int effect, param, length, restart;
        int position, row; // after the row with the effect
    };
    const Case cases[] = {
        {0xD, 0x12, 3, 0, 1, 12}, {0xD, 0x99, 3, 0, 1, 0}, {0xD, 0x63, 3, 0, 1, 63},
        {0xB, 0x02, 3, 1, 2, 0},  {0xB, 0x05, 3, 1, 1, 0}, {0xB, 0x00, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TestSong s = new_song();
        s.fixed[1096] = static_cast<uint8_t>(c.length);
        s.fixed[1097] = static_cast<uint8_t>(c.restart);
        s.fixed[966 + 1] = 1;
        s.fixed[966 + 2] = 2;
        cell(s, 0, 4, 6, 0, 0, c.effect, c.param);
        play(image_of(s), 5 * 6);
        EXPECT_EQ(pe.song_slot[0].play_ptr, c.position) << c.effect << " " << c.param;
        EXPECT_EQ(pe.song_slot[0].Current_line, c.row) << c.effect << " " << c.param;
        EXPECT_EQ(pe.song_slot[0].pattern_row, 1612 + 9 * c.position);
        EXPECT_FALSE(pe.song_slot[0].pattern_break);
        EXPECT_EQ(pe.song_slot[0].break_pos, 0);
    }
}

// The key scale bits of the level registers come from the instrument record at a note start,
// as in the tracker; level changes keep what the register holds.
TEST(PlayerEngine, NoteStartTakesKeyScaleBitsFromTheRecord) {
    TestSong s = new_song();
    instrument(s, 2, {0x00, 0x01, 0x01, 0xF0, 0xF0, 0, 0, 0, 0, 0x8A, 0x54, 0, 0, 0, 0});
    cell(s, 0, 0, 0, 49, 2);
    cell(s, 0, 1, 0, 0, 0, 0xC, 0x30); // level 63 - 48 = 15
    Lines lines = play(image_of(s), 7);
    // do_volume first (bits from the reset shadow), then the instrument with its own bits,
    // then effect C keeping them.
    EXPECT_EQ(only(lines, {0x40, 0x43}),
              (Lines{"0 40 0A", "0 43 14", "0 40 8A", "0 43 54", "6 40 8F", "6 43 4F"}));
}

// Effect 3 with parameter 00 keeps the speed; the note of its cell still becomes the target.
TEST(PlayerEngine, PortamentoZeroKeepsSpeedTakesNewTarget) {
    TestSong s = new_song();
    cell(s, 0, 0, 0, 49, 1);            // C-4 = 3157h
    cell(s, 0, 1, 0, 51, 0, 0x3, 0x10); // D-4 = 3181h at speed 10h
    cell(s, 0, 2, 0, 53, 0, 0x3, 0x00); // E-4 = 31B0h, speed kept
    Lines lines = play(image_of(s), 6 * 3);
    EXPECT_EQ(pe.channel_pspeed[0], 0x10);
    EXPECT_EQ(pe.channel_pdest[0], 0x31B0);
    EXPECT_EQ(pe.channel_note[0], 53);
    // Row 1 slides 157h -> 181h in steps of 16 (reaching it on its third tick); row 2 goes on
    // at 16 per tick towards 1B0h.
    EXPECT_EQ(only(on_tick(lines, 6), {0xA0}), (Lines{"6 A0 67"}));
    EXPECT_EQ(only(on_tick(lines, 8), {0xA0}), (Lines{"8 A0 81"}));
    EXPECT_EQ(only(on_tick(lines, 12), {0xA0}), (Lines{"12 A0 91"}));
    EXPECT_EQ(only(on_tick(lines, 14), {0xA0}), (Lines{"14 A0 B0"}));
    EXPECT_TRUE(only(on_tick(lines, 15), {0xA0}).empty());
}

// An arpeggio jump to position 0 plays position 0 as a step.
TEST(PlayerEngine, ArpeggioJumpToPositionZero) {
    TestSong s = new_song();
    std::array<uint8_t, 15> ins = kPlain;
    ins[11] = 1; // list at position 1
    ins[12] = 1;
    instrument(s, 2, ins);
    s.fixed[1100 + 0] = 12; // position 0: +12
    s.fixed[1100 + 1] = 0;  // position 1: +0
    s.fixed[1100 + 2] = 0;  // position 2: jump to 0
    s.fixed[1356 + 2] = 254;
    cell(s, 0, 0, 0, 49, 2);
    play(image_of(s), 2);
    EXPECT_EQ(pe.channel_note2[0], 61); // tick 1 jumped and played position 0: C-5
    EXPECT_EQ(pe.channel_acurpos[0], 1);
}

// A note on a voice that has had no instrument number is ignored; its effect still runs.
TEST(PlayerEngine, NoteWithoutInstrumentIsIgnored) {
    TestSong s = new_song();
    cell(s, 0, 0, 0, 49, 0, 0xC, 0x3F);
    cell(s, 0, 1, 0, 50, 1);
    Lines lines = play(image_of(s), 7);
    EXPECT_TRUE(only(on_tick(lines, 0), {0xA0, 0xB0}).empty());
    EXPECT_EQ(only(on_tick(lines, 6), {0xB0}), (Lines{"6 B0 31"}));
}

// After the engine reset the levels are 0 (loudest) until a voice's first instrument number.
TEST(PlayerEngine, LevelsStartLoudest) {
    TestSong s = new_song();
    cell(s, 0, 0, 2, 0, 0, 0xA, 0x04); // slide softer by one level per tick
    Lines lines = play(image_of(s), 4);
    EXPECT_EQ(only(lines, {0x42, 0x45}), (Lines{"0 42 01", "0 45 01", "1 42 02", "1 45 02",
                                                "2 42 03", "2 45 03", "3 42 04", "3 45 04"}));
}

// Vibrato ends with its row; the next pattern's empty track stops it, while the instrument's
// arpeggio list goes on stepping every tick.
TEST(PlayerEngine, EmptyTrackEndsVibratoNotTheArpeggioList) {
    TestSong s = new_song();
    std::array<uint8_t, 15> ins = kPlain;
    ins[11] = 1;
    ins[12] = 1;
    instrument(s, 2, ins);
    for (int k = 1; k < 6; ++k) s.fixed[1100 + k] = static_cast<uint8_t>(k % 2 == 0 ? 12 : 0);
    s.fixed[1356 + 6] = 254; // jump back to 1
    s.fixed[1100 + 6] = 1;
    s.fixed[1096] = 2;
    s.fixed[966 + 1] = 1;
    cell(s, 0, 0, 0, 49, 2);
    cell(s, 0, 63, 0, 0, 0, 0x4, 0x88);
    cell(s, 1, 0, 1, 49, 1); // pattern 1 has a track for voice 1 only
    play(image_of(s), 64 * 6 + 3);
    EXPECT_EQ(pe.song_slot[0].play_ptr, 1);
    EXPECT_EQ(pe.channel_eff[0], 0);
    EXPECT_NE(pe.channel_acurpos[0], 0);
}

TEST(PlayerEngine, TwoSongsPlayOnTheirOwnVoicesAndTransports) {
    TestSong a = new_song(), b = new_song();
    put16(a.fixed, 2188, 0x8000); // voice 0
    put16(b.fixed, 2188, 0x4000); // voice 1
    cell(a, 0, 0, 0, 49, 1);
    cell(b, 0, 0, 1, 49, 1, 0xF, 0x03);
    cell(b, 0, 0, 0, 60, 1); // not in b's mask
    std::vector<uint8_t> ia = image_of(a), ib = image_of(b);
    play(ia, 0);
    ASSERT_TRUE(register_image(1, ib).ok);
    ASSERT_TRUE(call(Start_Song, 1).ok);
    std::string path = temp_path("two.txt");
    ASSERT_TRUE(output_trace_begin(path));
    run_ticks(6);
    output_trace_end();
    EXPECT_EQ(pe.song_slot[0].Current_line, 1);
    EXPECT_EQ(pe.song_slot[1].Current_line, 2);
    EXPECT_EQ(pe.channel_owner[1], 1);
    Lines lines = read_lines(path);
    EXPECT_EQ(only(lines, {0xB0, 0xB1}), (Lines{"0 B0 31", "0 B1 31"}));
    EXPECT_TRUE(call(Release_Song, 1).ok);
    EXPECT_FALSE(pe.channel_active[1]);
    EXPECT_TRUE(pe.channel_active[0]);
}
