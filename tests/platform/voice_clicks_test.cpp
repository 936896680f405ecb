// Clicks on the window's scopes wait for the program in order, each with its voice and button;
// one the program has not taken within a quarter second of machine time (it was in a screen
// that takes none) is dropped, and the muted voices come from the program's own answer.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/start/start.h"

#include <gtest/gtest.h>

namespace {
TEST(VoiceClicks, TakenInOrderAndDroppedWhenStale) {
    machine_reset();
    VoiceClick c;
    EXPECT_FALSE(platform_take_voice_click(c));
    voice_click_push(2, false);
    voice_click_push(8, true);
    voice_click_push(9, false); // no such voice
    ASSERT_TRUE(platform_take_voice_click(c));
    EXPECT_EQ(c.voice, 2);
    EXPECT_FALSE(c.solo);
    ASSERT_TRUE(platform_take_voice_click(c));
    EXPECT_EQ(c.voice, 8);
    EXPECT_TRUE(c.solo);
    EXPECT_FALSE(platform_take_voice_click(c));

    voice_click_push(4, false);
    clock_advance_to(machine_time_ns() + 250000000); // a quarter second: still taken
    EXPECT_TRUE(platform_take_voice_click(c));
    voice_click_push(4, false);
    clock_advance_to(machine_time_ns() + 250000001);
    EXPECT_FALSE(platform_take_voice_click(c)) << "stale";
}

TEST(VoiceClicks, TheMutedVoicesAreTheProgramsAnswer) {
    machine_reset();
    platform_set_muted_voices(nullptr);
    EXPECT_EQ(platform_muted_voices(), 0);
    platform_set_muted_voices([]() -> uint16_t { return 0x104; });
    EXPECT_EQ(platform_muted_voices(), 0x104);
    platform_set_muted_voices(nullptr);
}
} // namespace
