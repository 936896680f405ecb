// The chip driver's shadow and counting rules, and the detection against both chip backends.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
// Checks the chip driver by its effects: the register writes that reach the chip, the shadow in
// register_bypass and the write counters in outs. A test passes its driver calls to chip_writes,
// which runs them under the platform's trace and returns the writes in order, so they can be
// compared as a list. The shadow, the counters and Current_Chan are globals shared by the tests,
// and the fixture puts them back before each one.
struct Write {
    int reg, val;
    bool operator==(const Write &) const = default;
};

// Records the chip writes made by `body` through the platform's trace.
template <class F> std::vector<Write> chip_writes(F body) {
    // Each test process traces into a file of its own: CTest runs them side by side.
    std::string path =
        testing::TempDir() + "chip_driver_trace_" + std::to_string(getpid()) + ".txt";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a vector.
    EXPECT_TRUE(chip_trace_begin(path));
    body();
    chip_trace_end();
    std::vector<Write> writes;
    std::ifstream in(path);
    unsigned tick, reg, val;
    std::string line;
    // The tick is parsed but dropped, so the tests compare order and not timing. Register and
    // value are read as hex, and a line without all three fields is skipped.
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) == 3)
            writes.push_back({static_cast<int>(reg), static_cast<int>(val)});
    return writes;
}

class ChipDriver : public testing::Test {
  protected:
    static void SetUpTestSuite() { start_headless_machine(); }
    void SetUp() override {
        // A shadow left by an earlier test would change which writes Fastwrite skips.
        for (uint8_t &r : register_bypass) r = 0;
        init_outs();
        Current_Chan = 0;
    }
};

TEST_F(ChipDriver, FastwriteSkipsWhatTheShadowHolds) {
    auto writes = chip_writes([] {
        Fastwrite(0x20, 0x21);
        Fastwrite(0x20, 0x21);
    });
    EXPECT_EQ(writes, (std::vector<Write>{{0x20, 0x21}}));
    EXPECT_EQ(outs[0], 1);
    EXPECT_EQ(register_bypass[0x20], 0x21);
}

TEST_F(ChipDriver, WriteThroughAlwaysWritesAndCountsUnderTheCurrentChannel) {
    // A channel other than 0 shows that the count follows Current_Chan: outs[4] gets both writes
    // and outs[0] stays at 0.
    Current_Chan = 4;
    auto writes = chip_writes([] {
        WriteThrough(0xB4, 0x31);
        WriteThrough(0xB4, 0x31);
    });
    EXPECT_EQ(writes, (std::vector<Write>{{0xB4, 0x31}, {0xB4, 0x31}}));
    EXPECT_EQ(outs[4], 2);
    EXPECT_EQ(outs[0], 0);
}

TEST_F(ChipDriver, AdwriteNeitherShadowsNorCounts) {
    auto writes = chip_writes([] { Adwrite(0x02, 0xFF); });
    EXPECT_EQ(writes, (std::vector<Write>{{0x02, 0xFF}}));
    EXPECT_EQ(register_bypass[0x02], 0);
    EXPECT_EQ(outs[0], 0);
}

TEST_F(ChipDriver, OneWriteTakesItsBusTime) {
    int64_t before = machine_time_ns();
    WriteThrough(0x40, 0x3F);
    // Two port writes and 6 + 35 settling reads, one microsecond each.
    EXPECT_EQ(machine_time_ns() - before, 43'000);
}

TEST_F(ChipDriver, InitAdlibHwLeavesTheShadowInItsResetState) {
    register_bypass[0x55] = 0x12;
    auto writes = chip_writes([] { Init_Adlib_HW(); });
    // Registers 01h to F5h are cleared first, 245 writes with F5h at index F4h; three more follow,
    // ending with BDh.
    ASSERT_EQ(writes.size(), 0xF5u + 3);
    EXPECT_EQ(writes.front(), (Write{0x01, 0}));
    EXPECT_EQ(writes[0xF4], (Write{0xF5, 0}));
    EXPECT_EQ(writes.back(), (Write{0xBD, 0xC0}));
    for (int r = 0; r <= 0xF5; ++r) {
        // The stale 12h in register 55h must be gone, and only 01h, 08h and BDh end up nonzero.
        int expected = r == 0x01 ? 0x20 : r == 0x08 ? 0x40 : r == 0xBD ? 0xC0 : 0;
        EXPECT_EQ(register_bypass[r], expected) << "register " << r;
    }
}

TEST_F(ChipDriver, SelectWaveWritesOnlyTheCodesGiven) {
    // Channel 4 has its operators at 09h and 0Ch. Code 0 leaves an operator alone and code n
    // writes n - 1, so 1 gives wave 0 and 4 gives wave 3. Starting from 2, both values differ from
    // the shadow.
    register_bypass[0xE0 + 0x09] = 2;
    register_bypass[0xE0 + 0x0C] = 2;
    EXPECT_TRUE(chip_writes([] { select_wave(4, 0, 0); }).empty());
    auto writes = chip_writes([] { select_wave(4, 1, 4); });
    EXPECT_EQ(writes, (std::vector<Write>{{0xE9, 0}, {0xEC, 3}}));
}

TEST_F(ChipDriver, MuteVoiceSendsOnlyWhatDiffers) {
    // Channel 2: op1 at 02h, op2 at 05h; already muted once.
    channel_ins[2] = 7;
    // The top bits survive the mute: 80h with the level bits at 3Fh gives BFh.
    register_bypass[0x42] = 0x80;
    auto first = chip_writes([] { Mute_voice(2); });
    EXPECT_EQ(first, (std::vector<Write>{{0x62, 0xFF},
                                         {0x65, 0xFF},
                                         {0x82, 0xFF},
                                         {0x85, 0xFF},
                                         {0xB2, 0x20},
                                         {0x42, 0xBF},
                                         {0xB2, 0x00}}));
    EXPECT_EQ(channel_ins[2], 0);
    // Muted and keyed off already: only the key-on/key-off pair differs from the shadow.
    auto second = chip_writes([] { Mute_voice(2); });
    // The shadow of B2h holds 00h, so 20h differs from it, and then 00h differs from that 20h.
    EXPECT_EQ(second, (std::vector<Write>{{0xB2, 0x20}, {0xB2, 0x00}}));
}

TEST_F(ChipDriver, ClearAllVoicesEndsKeyboardPlay) {
    play_mode = true;
    clear_all_voices();
    EXPECT_FALSE(play_mode);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(register_bypass[0xB0 + c], 0);
}

TEST_F(ChipDriver, InitTablesResetsEveryVoice) {
    // Each value starts away from its reset state, 63 for the volumes and 0 for the other two.
    channel_vol[3] = 5;
    channel_fshift[3] = -7;
    channel_acursp[8] = 3;
    init_adlib_Tables();
    EXPECT_EQ(channel_vol[3], 63);
    EXPECT_EQ(channel_vol2[3], 63);
    EXPECT_EQ(channel_fshift[3], 0);
    EXPECT_EQ(channel_acursp[8], 0);
}

TEST_F(ChipDriver, TestAdlibFindsTheEmulatedChip) {
    EXPECT_TRUE(TestAdlib());
}
} // namespace
