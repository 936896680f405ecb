// The sound output under the engine: ticks counted in chip samples, writes placed at their
// bus time, the trace, and volume changes that never land inside a tick.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/opl2/opl2.h"
#include "player/player_engine.h"
#include "player/player_host.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "tests/support/player_test_support.h"

using namespace vemoplay;

namespace {
struct Seen {
    int64_t ns, sample;
    uint8_t reg, val;
    uint64_t tick;
};
std::mutex g_seen_lock;
std::vector<Seen> g_seen;

void observe(int64_t ns, int64_t sample, uint8_t reg, uint8_t val) {
    std::lock_guard<std::mutex> hold(g_seen_lock);
    g_seen.push_back(Seen{ns, sample, reg, val, output_tick_count()});
}

// Which thread writes, and whether a tick is running meanwhile.
std::atomic<bool> g_in_tick{false};
std::atomic<std::thread::id> g_key_thread; // set by the key thread, read by the renderer
std::atomic<int> g_key_writes{0}, g_key_writes_in_tick{0};

void watched_tick() {
    g_in_tick = true;
    player_timer_handler();
    g_in_tick = false;
}

void observe_threads(int64_t, int64_t, uint8_t, uint8_t) {
    if (std::this_thread::get_id() != g_key_thread) return;
    ++g_key_writes;
    if (g_in_tick) ++g_key_writes_in_tick;
}

std::vector<uint8_t> busy_song() {
    TestSong s = new_song();
    for (int row = 0; row < 64; ++row)
        for (int c = 0; c < 9; ++c) cell(s, 0, row, c, 13 + (row + c) % 60, 1, 0x4, 0x37);
    return image_of(s);
}
} // namespace

// Tick k comes exactly k * divisor / 1193180 s after the timer was programmed, and runs before
// the first sample at or after that instant; its writes follow 35 us apart.
TEST(PlayerOutput, TicksAndWritesFallOnTheirSamples) {
    TestSong s = new_song();
    for (int row = 0; row < 64; ++row) cell(s, 0, row, 0, 13 + row, 1);
    g_seen.clear();
    output_observe_writes(observe);
    play(image_of(s), 1201);
    output_observe_writes(nullptr);
    // The first write of each row start (tick 6k) is its A0h write at the tick's own time.
    std::vector<Seen> starts;
    for (const Seen &w : g_seen)
        if (w.reg == 0xA0 && w.tick % 6 == 0 && w.tick > 0) starts.push_back(w);
    ASSERT_EQ(starts.size(), 200u);
    const double period_ns = 23863 * 1e9 / 1193180;
    for (const Seen &w : starts) {
        double expected = starts[0].ns + (w.tick - starts[0].tick) * period_ns;
        EXPECT_NEAR(static_cast<double>(w.ns), expected, 1.0) << w.tick;
        EXPECT_EQ(w.sample, opl2_samples_before(w.ns));
    }
    // Writes within one tick: 35 us apart.
    for (size_t k = 1; k < g_seen.size(); ++k) {
        if (g_seen[k].tick == g_seen[k - 1].tick && g_seen[k].tick > 0) {
            EXPECT_EQ(g_seen[k].ns - g_seen[k - 1].ns, 35000);
        }
    }
    // 1201 ticks at 50 per second: the render has made 24 s of sound, to the sample.
    int64_t due = opl2_samples_before(
        static_cast<int64_t>(starts[0].ns - starts[0].tick * period_ns + 1200 * period_ns));
    EXPECT_LE(output_sample_count() - due, 1100);
    EXPECT_GE(output_sample_count(), due);
}

TEST(PlayerOutput, TraceCountsCompletedTicks) {
    TestSong s = new_song();
    cell(s, 0, 0, 0, 49, 1);
    cell(s, 0, 1, 0, 50, 1);
    std::vector<uint8_t> image = image_of(s);
    output_reset();
    pe = PlayerEngine{};
    std::string path = temp_path("count.txt");
    ASSERT_TRUE(output_trace_begin(path));
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{image.data(), image.size()};
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);
    run_ticks(7);
    player_dispatch(Stop_Player);
    output_trace_end();
    std::vector<std::string> lines = read_lines(path);
    ASSERT_GT(lines.size(), 248u);
    EXPECT_EQ(lines[0], "0 01 00");
    EXPECT_EQ(lines[244], "0 F5 00");
    EXPECT_EQ(lines[245], "0 01 20");
    EXPECT_EQ(lines[246], "0 08 40");
    EXPECT_EQ(lines[247], "0 BD C0");
    EXPECT_EQ(lines[248], "0 40 10"); // the first tick's writes: still 0 ticks completed
    EXPECT_EQ(only(lines, {0xB0})[2], "6 B0 11"); // after the reset and the first note
    EXPECT_EQ(lines.back(), "7 BD C0");           // function 10 ends with the chip reset
    EXPECT_EQ(output_timer_divisor(), 65536u);
}

// Volume changes from another thread while the song renders: none of their writes lands
// while a tick is running.
TEST(PlayerOutput, VolumeChangesNeverLandInsideATick) {
    std::vector<uint8_t> image = busy_song();
    play(image, 0);
    host_set_timer_vector(watched_tick);
    g_key_writes_in_tick = 0;
    g_key_writes = 0;
    std::atomic<bool> done{false};
    std::thread keys([&] {
        g_key_thread = std::this_thread::get_id();
        for (int k = 0; !done; ++k) {
            PlayerArgs v;
            v.volume = 64 - k % 65;
            player_dispatch(Set_Master_Volume, v);
            std::this_thread::yield();
        }
    });
    output_observe_writes(observe_threads);
    // Render until the key thread has changed the volume often (the song never ends), however
    // long a loaded machine keeps that thread waiting.
    while (g_key_writes < 2000) run_ticks(5);
    done = true;
    keys.join();
    output_observe_writes(nullptr);
    EXPECT_GE(g_key_writes, 2000);
    EXPECT_EQ(g_key_writes_in_tick, 0);
}
