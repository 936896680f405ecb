// The offline render recorded as a VGM file, read back by the tests' own reading of the layout
// and held against the writes the sound output saw, the trace and the sound file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "player/render_offline.h"
#include "tests/support/player_test_support.h"
#include "tests/support/vgm_test_reader.h"

using namespace vemoplay;

namespace {
constexpr long double kChipRate = 3579545.0L / 72.0L;
long double vgm_time(int64_t chip_sample) {
    return chip_sample * 44100.0L / kChipRate;
}
// Timer ticks in 44100 Hz samples at tempo 125 (divisor 2982950 / 125 = 23863).
long double ticks_time(int64_t ticks) {
    return ticks * 23863.0L / 1193180.0L * 44100.0L;
}

struct Seen {
    int64_t sample;
    uint8_t reg, val;
};
std::vector<Seen> seen;
void observe(int64_t, int64_t sample, uint8_t reg, uint8_t val) {
    seen.push_back({sample, reg, val});
}

struct Render {
    int code = -1;
    std::vector<Seen> writes; // every write the sound output saw, from function 1 on
    int64_t samples = 0;      // chip samples rendered
    uint64_t ticks = 0;       // timer ticks run
    VgmRead vgm;
    std::vector<std::string> trace;
};

// Renders as vemoplay does after its chip detection, with the options' outputs and a VGM file.
Render render(const std::vector<uint8_t> &image, RenderOptions o, const std::string &name) {
    static std::vector<uint8_t> held; // the engine reads the image in place
    held = image;
    output_reset();
    pe = PlayerEngine{};
    player_dispatch(Detect_Chip);
    o.vgm = temp_path(name + ".vgm");
    o.trace = temp_path(name + ".txt");
    o.file = name + ".vm2";
    o.progress = false;
    seen.clear();
    output_observe_writes(observe);
    Render r;
    r.code = render_offline(SongImage{held.data(), held.size()}, o);
    output_observe_writes(nullptr);
    r.writes = seen;
    r.samples = output_sample_count();
    r.ticks = output_tick_count();
    r.vgm = read_vgm_file(o.vgm);
    r.trace = read_lines(o.trace);
    return r;
}

std::vector<uint8_t> demo() {
    std::ifstream in(std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2",
                     std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The chip reset of function 1: registers 01h..F5h, then 01h, 08h and BDh.
constexpr size_t kChipResetWrites = 0xF5 + 3;

int trace_tick(const std::string &line) {
    return std::atoi(line.c_str());
}

// The writes of the file are the writes the sound output saw, in order, each within half a
// sample of the sample it was heard from; `closing` more follow in the trace.
void expect_same_writes(const Render &r, size_t closing) {
    ASSERT_TRUE(r.vgm.ok) << r.vgm.error;
    ASSERT_EQ(r.trace.size(), r.writes.size());
    for (size_t i = 0; i < r.writes.size(); ++i) {
        char want[16];
        std::snprintf(want, sizeof want, " %02X %02X", r.writes[i].reg, r.writes[i].val);
        ASSERT_NE(r.trace[i].find(want), std::string::npos) << i << ": " << r.trace[i];
    }
    ASSERT_EQ(r.vgm.writes.size() + closing, r.writes.size());
    long double worst = 0;
    for (size_t i = 0; i < r.vgm.writes.size(); ++i) {
        const VgmRead::Write &w = r.vgm.writes[i];
        ASSERT_EQ(w.reg, r.writes[i].reg) << i;
        ASSERT_EQ(w.val, r.writes[i].val) << i;
        long double truth = std::min(vgm_time(r.writes[i].sample), vgm_time(r.samples));
        worst = std::max(worst, std::fabs(w.at - truth));
    }
    EXPECT_LE(double(worst), 0.5);
    EXPECT_EQ(r.vgm.total, r.vgm.waited);
    EXPECT_LE(std::fabs(double(r.vgm.total - vgm_time(r.samples))), 0.5);
}
} // namespace

// Three times round the demo song, with the sound file and the trace in the same run: the same
// writes in all three, at their samples with no drift, and the file as long as the sound. The
// file loops, so the player's closing writes stay out of it; the sound is what it is without it.
TEST(VgmExport, SameWritesAsTraceAndSoundAtTheirSamples) {
    RenderOptions o;
    o.loops = 3;
    o.rate = 44100;
    o.wav = temp_path("three.wav");
    Render r = render(demo(), o, "three");
    ASSERT_EQ(r.code, 0);
    size_t closing = 0;
    while (closing < r.writes.size() && r.writes[r.writes.size() - 1 - closing].sample >= r.samples)
        ++closing;
    EXPECT_GT(closing, 9u); // the voices silenced, the chip reset
    expect_same_writes(r, closing);
    EXPECT_TRUE(r.vgm.looped);
    std::vector<uint8_t> wav = file_bytes(o.wav);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_NEAR(double((wav.size() - 44) / 2), double(r.vgm.total), 1.0);

    RenderOptions plain = o;
    plain.wav = temp_path("three_plain.wav");
    output_reset();
    pe = PlayerEngine{};
    player_dispatch(Detect_Chip);
    plain.progress = false;
    std::vector<uint8_t> image = demo();
    ASSERT_EQ(render_offline(SongImage{image.data(), image.size()}, plain), 0);
    EXPECT_EQ(file_bytes(plain.wav), wav);
}

// A render cut short by its length does not end where the song jumps back: no loop, and the
// player's closing writes end the file at its last sample, as they end the trace.
TEST(VgmExport, CutShortItHasNoLoopAndEndsSilenced) {
    RenderOptions o;
    o.seconds = 2;
    Render r = render(demo(), o, "short");
    ASSERT_EQ(r.code, 0);
    expect_same_writes(r, 0);
    EXPECT_FALSE(r.vgm.looped);
    EXPECT_EQ(r.vgm.loop_offset, 0u);
    EXPECT_EQ(r.vgm.loop_samples, 0u);
    EXPECT_NEAR(double(r.vgm.total), 88200.0, 1.0);
    ASSERT_FALSE(r.vgm.writes.empty());
    EXPECT_EQ(r.vgm.writes.back().at, r.vgm.total);
}

// The loop goes where the render first played the row the song jumps back to: the restart
// position at the end of the order list, or the target of a position jump (with the row of a
// pattern break beside it). A target row never played before gives no loop.
TEST(VgmExport, LoopStartsAtTheFirstPlayOfTheJumpTarget) {
    struct Case {
        const char *name;
        int restart;
        int jump;        // position 2, row 8: jump to position 1 (B01), when set
        int break_row;   // with the jump, a pattern break to this row (Dxx beside it), or -1
        bool early_exit; // position 1 breaks at row 4 to position 2 (D00)
        int loop_tick;   // the tick the target row was first played at; -1: no loop
    };
    const Case cases[] = {
        {"restart", 1, 0, -1, false, 64 * 6}, {"restart_0", 0, 0, -1, false, 0},
        {"jump", 0, 1, -1, false, 64 * 6},    {"jump_row", 0, 1, 16, false, 64 * 6 + 16 * 6},
        {"never_played", 0, 1, 32, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSong s = new_song();
        s.fixed[1096] = 3;
        s.fixed[1097] = static_cast<uint8_t>(c.restart);
        for (int p = 0; p < 3; ++p) {
            s.fixed[966 + p] = static_cast<uint8_t>(p);
            for (int row = 0; row < 64; row += 4) cell(s, p, row, 0, 30 + p * 12 + row / 8, 1);
        }
        int jump_row = c.early_exit ? 0 : 8;
        if (c.jump) cell(s, 2, jump_row, 1, 0, 0, 0xB, 1);
        if (c.break_row >= 0)
            cell(s, 2, jump_row, 2, 0, 0, 0xD, (c.break_row / 10) * 16 + c.break_row % 10);
        if (c.early_exit) cell(s, 1, 4, 1, 0, 0, 0xD, 0);
        Render r = render(image_of(s), RenderOptions{}, c.name);
        ASSERT_EQ(r.code, 0);
        ASSERT_TRUE(r.vgm.ok) << r.vgm.error;
        if (c.loop_tick < 0) {
            EXPECT_FALSE(r.vgm.looped);
            expect_same_writes(r, 0);
            continue;
        }
        ASSERT_TRUE(r.vgm.looped);
        // Writes before the target's tick: the trace counts them by tick, except that the
        // chip reset before the first tick is counted as tick 0 too.
        size_t before = 0;
        while (before < r.trace.size() && trace_tick(r.trace[before]) < c.loop_tick) ++before;
        if (c.loop_tick == 0) before = kChipResetWrites;
        EXPECT_EQ(r.vgm.loop_write, before);
        long double body = ticks_time(static_cast<int64_t>(r.ticks) - c.loop_tick);
        EXPECT_LE(std::fabs(double(r.vgm.loop_samples - body)), 2.0);
        EXPECT_EQ(r.vgm.loop_samples, r.vgm.total - r.vgm.loop_at);
    }
}

// With more trips round the order list the loop stays at the first play of the restart
// position, so the file holds whole loop bodies after it.
TEST(VgmExport, MoreLoopsKeepTheLoopPoint) {
    std::vector<uint32_t> loop_at, bodies;
    for (int loops : {1, 2}) {
        RenderOptions o;
        o.loops = loops;
        Render r = render(demo(), o, "loops" + std::to_string(loops));
        ASSERT_EQ(r.code, 0);
        ASSERT_TRUE(r.vgm.looped);
        loop_at.push_back(static_cast<uint32_t>(r.vgm.loop_at));
        bodies.push_back(r.vgm.loop_samples);
    }
    EXPECT_EQ(loop_at[0], loop_at[1]);
    // The demo song: positions 1 to 4 (4 x 64 rows of 6 ticks) after its restart.
    EXPECT_LE(std::fabs(double(bodies[0] - ticks_time(4 * 64 * 6))), 2.0);
    EXPECT_LE(std::fabs(double(bodies[1] - ticks_time(2 * 4 * 64 * 6))), 2.0);
}
