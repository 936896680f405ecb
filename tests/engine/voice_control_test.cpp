// The operations on one voice: pitch arithmetic, the master volume, and the register writes
// of note start, release, restart and instrument loading.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "tests/support/engine_test_support.h"
#include "tests/support/keep.h"

using namespace vemo;

using Lines = std::vector<std::string>;

namespace {
class VoiceControl : public testing::Test {
  protected:
    void SetUp() override { engine_reset(); }
};

struct FreqCase {
    int amount;
    uint16_t word, expected;
};

TEST(CalcFreq, UpNormalisesIntoTheBlockAboveAndStopsAtTheTop) {
    const FreqCase cases[] = {
        {0, 0x2157, 0x2157},     // nothing to do
        {16, 0x3157, 0x3167},    // within the block
        {303, 0x2157, 0x2286},   // 646 stays below 647
        {304, 0x2157, 0x2543},   // 647 moves up: 323 in block 1
        {10, 0x2287, 0x2548},    // (647 + 10) div 2 = 328 in block 1
        {10, 0x0287, 0x0548},    // a released word stays released
        {2000, 0x2157, 0x2A49},  // two blocks at once: 585 in block 2
        {40000, 0x2157, 0x3A76}, // far beyond 16 bits signed: 630 in block 6
        {5, 0x3E87, 0x3E87},     // block 7: the given word comes back
        {2000, 0x3A87, 0x3A87},  // would need more than block 7
    };
    for (const FreqCase &c : cases)
        EXPECT_EQ(calc_freq_up(c.amount, c.word), c.expected)
            << "amount " << c.amount << " word " << std::hex << c.word;
}

TEST(CalcFreq, DownNormalisesIntoTheBlockBelowAndStopsAtTheBottom) {
    const FreqCase cases[] = {
        {0, 0x3158, 0x3158},    {0, 0x3157, 0x2EAE}, // 343 on entry is normalised: 686 in block 3
        {100, 0x3287, 0x3223},                       // 547 in block 4
        {1, 0x2558, 0x22AE},                         // 343 is not above 343: 686 in block 0
        {16, 0x3167, 0x2EAE},                        // down to 343: 686 in block 3
        {400, 0x3E87, 0x39EE},                       // 247 doubled: 494 in block 6
        {600, 0x3E87, 0x3178},                       // 47 doubled three times: 376 in block 4
        {5, 0x2157, 0x2157},                         // block 0: the given word comes back
        {2000, 0x3E87, 0x3E87}, // below zero: doubling never reaches the window
    };
    for (const FreqCase &c : cases)
        EXPECT_EQ(calc_freq_down(c.amount, c.word), c.expected)
            << "amount " << c.amount << " word " << std::hex << c.word;
}

TEST(CalcVol, ScalesTheLoudnessByTheMasterVolume) {
    struct Case {
        uint8_t mainvol, level, expected;
    };
    const Case cases[] = {
        {64, 0, 0},   {64, 10, 10}, {64, 63, 63}, {32, 0, 32}, {32, 10, 37},
        {32, 63, 63}, {1, 0, 63},   {0, 0, 63},   {0, 40, 63},
    };
    Keep<uint8_t> keep{mainvol};
    for (const Case &c : cases) {
        mainvol = c.mainvol;
        EXPECT_EQ(CalcVol(c.level), c.expected)
            << "mainvol " << int(c.mainvol) << " level " << int(c.level);
    }
}

TEST_F(VoiceControl, SetVolumeWritesOp1ThenOp2KeepingKeyScaleBits) {
    register_bypass[0x42] = 0xC5; // channel 2: op1 at 02h, op2 at 05h
    register_bypass[0x45] = 0x47;
    Lines w = record_writes([] { Set_Volume(2, 10, 20); });
    EXPECT_EQ(w, (Lines{"42 CA", "45 54"}));
    EXPECT_EQ(channel_vol2[2], 10);
    EXPECT_EQ(channel_vol[2], 20);
    // Levels are taken modulo 64.
    w = record_writes([] { Set_Volume(2, 70, 64); });
    EXPECT_EQ(w, (Lines{"42 C6", "45 40"}));
    EXPECT_EQ(channel_vol2[2], 6);
    EXPECT_EQ(channel_vol[2], 0);
}

TEST_F(VoiceControl, ReleaseAndRetrigger) {
    EXPECT_EQ(record_writes([] { Release_note(3); }), Lines{}); // keyed off: nothing
    EXPECT_EQ(record_writes([] { Retrig_note(3); }), Lines{"B3 20"});
    register_bypass[0xB3] = 0x31;
    EXPECT_EQ(record_writes([] { Retrig_note(3); }), (Lines{"B3 11", "B3 31"}));
    EXPECT_EQ(record_writes([] { Release_note(3); }), Lines{"B3 11"});
}

TEST_F(VoiceControl, PlayNoteRestartsEvenTheSameNote) {
    EXPECT_EQ(record_writes([] { Play_Note(0, 49); }), (Lines{"A0 57", "B0 31"}));
    EXPECT_EQ(channel_freq[0], 0x3157);
    EXPECT_EQ(record_writes([] { Play_Note(0, 49); }), (Lines{"B0 11", "B0 31"}));
    channel_fshift[0] = 40;
    EXPECT_EQ(record_writes([] { Play_Note2(0, 53); }), (Lines{"B0 11", "A0 B0", "B0 31"}));
    EXPECT_EQ(channel_fshift[0], 0);
}

TEST_F(VoiceControl, PitchOperationsKeepTheKeyState) {
    Play_Note(1, 49);
    Release_note(1); // B1 = 11h
    EXPECT_EQ(record_writes([] { Set_Freq(1, 0x3287); }), (Lines{"A1 87", "B1 12"}));
    EXPECT_EQ(channel_freq[1], 0x3287);
    // The vibrato operations sound an offset and leave channel_freq alone.
    EXPECT_EQ(record_writes([] { Frequenz_up2(1, 10); }), (Lines{"A1 48", "B1 15"}));
    EXPECT_EQ(record_writes([] { Frequenz_down2(1, 100); }), (Lines{"A1 23", "B1 12"}));
    EXPECT_EQ(channel_freq[1], 0x3287);
}

TEST_F(VoiceControl, InitInstrumentWritesTheRecordInRegisterOrder) {
    const ins_type r = {0x0E, 0x21, 0x22, 0x63, 0x64, 0x85, 0x86, 1, 2, 0x49, 0x8A, 7, 0, 0, 0};
    channel_acursp[4] = 5;
    Lines w = record_writes([&] { Init_Instrument(r, 4, 9); });
    // channel 4: op1 at 09h, op2 at 0Ch
    EXPECT_EQ(w, (Lines{"C4 0E", "29 21", "2C 22", "69 63", "6C 64", "89 85", "8C 86", "E9 01",
                        "EC 02", "49 49", "4C 8A"}));
    EXPECT_EQ(channel_ins[4], 9);
    EXPECT_EQ(channel_vol2[4], 9);
    EXPECT_EQ(channel_vol[4], 10);
    EXPECT_EQ(channel_acurpos[4], 7);
    EXPECT_EQ(channel_aspeed[4], 1); // speed 0 counts as 1
    EXPECT_EQ(channel_acursp[4], 0);
}

TEST_F(VoiceControl, InitInstrument2KeepsTheVoiceLevels) {
    Instrument[5][9] = 0x80 + 63;
    Instrument[5][10] = 0x40 + 0;
    channel_vol2[0] = 5;
    channel_vol[0] = 7;
    channel_ins[0] = 3;
    Lines w = record_writes([] { Init_Instrument2(0, 5); });
    // Instrument 5 is the default one apart from its levels: connection 1, sustain level 15.
    EXPECT_EQ(w, (Lines{"C0 01", "80 F0", "83 F0", "40 85", "43 47"}));
    EXPECT_EQ(channel_ins[0], 3); // the caller's business
    EXPECT_EQ(channel_vol2[0], 5);
    EXPECT_EQ(channel_vol[0], 7);
}

TEST_F(VoiceControl, KeyboardNoteFeedsTheAnalyzerAndRestartsTheList) {
    Instrument[2][11] = 20;
    Instrument[2][12] = 3;
    Current_Chan = 1;
    Init_Instrument(Instrument[2], 1, 2);
    channel_acursp[1] = 2;
    Lines w = record_writes([] { my_play(49, 1); });
    EXPECT_EQ(w, (Lines{"A1 57", "B1 31"}));
    EXPECT_EQ(ausschlag[49], 64 - (10 + 20) / 2);
    EXPECT_EQ(channel_note[1], 49);
    EXPECT_EQ(channel_freq[1], 0x3157);
    EXPECT_EQ(channel_acurpos[1], 20);
    EXPECT_EQ(channel_aspeed[1], 3);
    EXPECT_EQ(channel_acursp[1], 0);
    // While keyboard notes are sounding the analyzer is left to the display.
    play_mode = true;
    ausschlag[53] = 0;
    my_play(53, 1);
    EXPECT_EQ(ausschlag[53], 0);
    Current_Chan = 0;
}

TEST_F(VoiceControl, KeyboardNoteOnAVoiceWithoutTableInstrumentStillSounds) {
    // 32: the voice holds the instrument editor's working copy.
    Current_Chan = 2;
    channel_ins[2] = 32;
    channel_acurpos[2] = 9;
    std::memset(ausschlag, 0, sizeof ausschlag);
    Lines w = record_writes([] { my_play(49, 2); });
    EXPECT_EQ(w, (Lines{"A2 57", "B2 31"}));
    EXPECT_EQ(channel_acurpos[2], 0);
    EXPECT_EQ(ausschlag[49], 0);
    Current_Chan = 0;
}
} // namespace
