// The two engines on one song, in one process: the tracker's engine, fed by loading the file
// as the load command does and ticked as song play ticks it, and vemoplay's own engine on the
// same file, ticked by its sound output. After every tick both have written the same to the
// chip; the first write in which they differ is named with its tick and row. The song uses every
// effect and arpeggio-list command but keeps clear of what the player does differently: every voice
// on, every voice's first cell names an instrument (the player starts the levels at 0, the tracker
// at 63), the master volume stays, and the instruments' register values are such that the tracker's
// silencing of all voices before play leaves nothing to skip that the player would write. The same
// song with its rows after the first filled at random from a few seeds reaches what a hand-made
// song does not (notes on top of the range, zero parameters, effects on every voice).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "engine/chip_driver.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "files/song_load.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/platform.h"
#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"

using namespace vemo;

namespace {
using Lines = std::vector<std::string>;
constexpr int kTicks = 3000;

std::string temp(const std::string &name) {
    return testing::TempDir() + "cross_" + std::to_string(getpid()) + "_" + name;
}

void set(int p, int row, int ch, int note, int ins, int effect = 0, int param = 0) {
    (*patterns[p])[row][ch] = cell_of(note, ins, effect, param);
}

void build_song() {
    const ins_type ins[5] = {
        {0x0A, 0x21, 0x01, 0xF2, 0xF4, 0x36, 0x1A, 0x01, 0x00, 0x54, 0x00, 0, 0, 0, 0},
        {0x04, 0x62, 0x21, 0xF1, 0xD2, 0x24, 0x15, 0x01, 0x02, 0x9C, 0x40, 1, 2, 0, 0},
        {0x01, 0x21, 0x22, 0x84, 0x83, 0x15, 0x14, 0x00, 0x00, 0x16, 0x0C, 20, 1, 0, 0},
        {0x0E, 0x0F, 0x02, 0xF6, 0xF7, 0x06, 0x08, 0x00, 0x00, 0x08, 0x02, 30, 3, 0, 0},
        {0x00, 0x07, 0x01, 0xF3, 0xF2, 0x45, 0x35, 0x03, 0x00, 0x1E, 0x04, 0, 0, 0, 0},
    };
    for (int i = 0; i < 5; ++i) std::memcpy(Instrument[i + 1], ins[i], inssize);
    // Lists: 1.. relative steps with wave changes and a jump back; 20.. volume commands and a
    // release; 30.. absolute notes, a jump to position 0 (which holds a step of its own).
    const uint8_t arp1[] = {0, 12, 7, 3, 1};
    const uint8_t cmd1[] = {0, 12, 21, 0, 254};
    for (int k = 0; k < 5; ++k) {
        arpeggio[1 + k] = arp1[k];
        acommands[1 + k] = cmd1[k];
    }
    const uint8_t arp2[] = {60, 0, 40, 0, 5, 0};
    const uint8_t cmd2[] = {252, 0, 251, 0, 253, 255};
    for (int k = 0; k < 6; ++k) {
        arpeggio[20 + k] = arp2[k];
        acommands[20 + k] = cmd2[k];
    }
    arpeggio[0] = 7;
    const uint8_t arp3[] = {150, 140, 0};
    const uint8_t cmd3[] = {0, 0, 254};
    for (int k = 0; k < 3; ++k) {
        arpeggio[30 + k] = arp3[k];
        acommands[30 + k] = cmd3[k];
    }

    while (PattCount < 3) ASSERT_TRUE(New_pattern());
    for (int p = 0; p < 3; ++p) {
        for (int c = 0; c < 9; ++c) set(p, 0, c, 25 + 7 * c + p, 1 + (c + p) % 5);
        for (int row = 4; row < 64; row += 4) {
            int c = (row / 4 + p) % 9;
            int e = (row / 4 + 2 * p) % 16;
            int param = (row * 11 + p * 37) & 0xFF;
            if (e == 0xB || e == 0xD || e == 0xF) e = 0x4; // jumps and speed come below
            set(p, row, c, 20 + (row + 5 * c) % 70, (row / 4) % 3 == 0 ? 1 + row % 5 : 0, e, param);
            set(p, row + 1, c, 0, 0, e == 3 ? 3 : (e == 5 || e == 6 ? e : 0xA), e == 3 ? 0 : 0x21);
            set(p, row + 2, (c + 4) % 9, 0, 0, 0x8);
            set(p, row + 3, (c + 2) % 9, 30 + row % 40, 0, 0x3, row % 8 == 0 ? 0 : 0x18);
        }
    }
    set(0, 10, 6, 0, 0, 0xF, 0x04); // speed 4
    set(0, 30, 7, 0, 0, 0xF, 0x90); // tempo 144 (only the timer rate)
    set(1, 50, 4, 0, 0, 0xF, 0x07); // speed 7
    set(1, 62, 2, 0, 0, 0xB, 0x02); // jump to position 2
    set(2, 40, 5, 0, 0, 0xD, 0x05); // break to row 5 of the next position
    set(2, 20, 8, 0, 0, 0xC, 0x25);
    PatternList[0] = 0;
    PatternList[1] = 1;
    PatternList[2] = 2;
    PatternList[3] = 1;
    PLength = 4;
    PRestart = 1;
    Current_BPM = 125;
    for (bool &on : channel_active) on = true;
}

// The three patterns after row 0 filled at random from a seed: about a third of the cells hold
// something, notes with and without instruments, every effect with any parameter (speeds
// only up to 40, jumps and breaks rare enough that most rows get played).
void fill_random(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int p = 0; p < 3; ++p)
        for (int row = 1; row < 64; ++row)
            for (int c = 0; c < 9; ++c) {
                if (pick(3) != 0) {
                    set(p, row, c, 0, 0);
                    continue;
                }
                int e = pick(16);
                if ((e == 0xB || e == 0xD) && pick(4) != 0) e = 0xA;
                int note = pick(2) != 0 ? pick(97) : 0;
                int ins = pick(3) == 0 ? 1 + pick(5) : 0;
                set(p, row, c, note, ins, e, e == 0xF ? 1 + pick(40) : pick(256));
            }
}

// What play_pattern does as it starts a pattern: the pattern into work_pattern, from row
// break_pos, no jump pending.
void start_pattern(int p) {
    Position_jump = false;
    Current_line = 0;
    if (p < kMaxPatterns && patterns[p] != nullptr)
        std::memcpy(work_pattern, *patterns[p], sizeof(pattern));
    else
        std::memset(work_pattern, 0, sizeof(pattern));
    l = break_pos;
    break_pos = 0;
    pattern_break = false;
    count = 0;
}

// The chip writes of one tick of either engine, as "RR VV".
Lines tracker_writes, player_writes;

std::string write_text(uint8_t reg, uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", reg, value);
    return text;
}

void on_tracker_write(void *, int64_t, uint8_t reg, uint8_t value) {
    tracker_writes.push_back(write_text(reg, value));
}

void on_player_write(int64_t, int64_t, uint8_t reg, uint8_t value) {
    player_writes.push_back(write_text(reg, value));
}

// The tracker: the song loaded from the file as the load command loads it, then song play
// from position 0 as Alt+P starts it (chip and voices reset, every voice silenced), one
// engine tick per timer tick with the order walk of song play around it.
struct TrackerPlay {
    int pos = 0;
    void start(const std::string &song) {
        EXPECT_EQ(load_song_file(song).status, SongLoadStatus::ok);
        Init_Adlib_HW();
        init_adlib_Tables();
        clear_all_voices();
        play_ptr = 0;
        break_pos = new_position = 0;
        pos = 0;
        next_position();
        machine_wait_interrupt();
    }
    void next_position() {
        int p = PatternList[pos];
        pos = pos + 1 == PLength ? PRestart : pos + 1;
        start_pattern(p);
    }
    void tick() {
        uint16_t row = l, ptr = play_ptr;
        play_line();
        machine_wait_interrupt();
        bool pattern_ended = count == 0 && (play_ptr != ptr || l != row + 1);
        if (pattern_ended) {
            if (Position_jump) pos = new_position;
            next_position();
        }
    }
};

// vemoplay's engine on the same file, started as vemoplay starts it (functions 1, 2, 4 and
// 6) and driven by its sound output one timer tick at a time.
struct PlayerPlay {
    std::vector<uint8_t> image;
    std::vector<int16_t> samples = std::vector<int16_t>(vemoplay::kMaxTickSamples);
    void start(const std::string &song) {
        std::ifstream in(song, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
        image.push_back(0); // the spare byte behind the file, as the player loads it
        vemoplay::output_reset();
        vemoplay::pe = vemoplay::PlayerEngine{};
        vemoplay::player_dispatch(vemoplay::Init_Player);
        vemoplay::PlayerArgs args;
        args.song = vemoplay::SongImage{image.data(), image.size() - 1};
        EXPECT_TRUE(vemoplay::player_dispatch(vemoplay::Register_Song, args).ok);
        EXPECT_TRUE(vemoplay::player_dispatch(vemoplay::Start_Song, args).ok);
        vemoplay::player_dispatch(vemoplay::Start_Timer);
    }
    void tick() {
        uint64_t until = vemoplay::output_tick_count() + 1;
        while (vemoplay::output_tick_count() < until)
            vemoplay::output_render_tick(samples.data(), samples.size());
    }
};

// The headless machine, started once for all the songs of this file; its script only lets
// machine time pass, for as long as play needs.
void start_machine() {
    static bool started = false;
    if (started) return;
    std::string script = temp("script.txt");
    std::ofstream(script) << "wait 36000000\n";
    PlatformOptions options;
    options.headless = true;
    options.script = script;
    ASSERT_TRUE(platform_start(options));
    heap_set_budget(kDefaultHeapBudget);
    started = true;
}

// Builds the song (with random cells when seeded), saves it, and plays it in both engines
// side by side, tick by tick; the first write in which they differ is named.
void compare_engines(unsigned seed) {
    start_machine();
    mainvol = 64;
    init_adlib_first();
    clear_instruments();
    Init_Patterns();
    build_song();
    if (seed != 0) fill_random(seed);
    std::string song = temp("song.vm2");
    ASSERT_EQ(write_song_file(song), SongSaveStatus::ok);

    TrackerPlay tracker;
    PlayerPlay player;
    tracker.start(song);
    player.start(song);
    chip_set_write_sink(on_tracker_write, nullptr);
    vemoplay::output_observe_writes(on_player_write);
    size_t writes = 0;
    bool same = true;
    for (int t = 0; t < kTicks && same; ++t) {
        tracker_writes.clear();
        player_writes.clear();
        int pos = play_ptr, row = l;
        tracker.tick();
        player.tick();
        writes += tracker_writes.size();
        if (tracker_writes == player_writes) continue;
        size_t k = 0;
        while (k < tracker_writes.size() && k < player_writes.size() &&
               tracker_writes[k] == player_writes[k])
            ++k;
        auto at = [k](const Lines &w) { return k < w.size() ? w[k] : std::string("nothing"); };
        ADD_FAILURE() << "first difference on tick " << t << " (play_ptr " << pos << ", row " << row
                      << "), write " << k << " of the tick: tracker " << at(tracker_writes)
                      << ", player " << at(player_writes);
        same = false;
    }
    chip_set_write_sink(nullptr, nullptr);
    vemoplay::output_observe_writes(nullptr);
    if (same) {
        EXPECT_GT(writes, 5000u);
    }
}
} // namespace

TEST(CrossCheck, BothEnginesWriteTheSameToTheChip) {
    compare_engines(0);
}

TEST(CrossCheck, BothEnginesAgreeOnRandomSongs) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        compare_engines(seed);
    }
}
