// Playback in time: the playback loops with their keys, the play-time clock, slow motion and
// fast forward, the view following the playing row, and one engine tick for every timer tick
// over a long song. Keys are pressed from the timer hook at chosen ticks, so every run is the
// same on the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

#include "editor/key_tables.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "platform/sound/sound_out.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/note_events.h"

using namespace vemo;

namespace {
// The timer hook of these tests: the program's own, then the keys due at this tick.
int hook_ticks = 0;
std::multimap<int, std::function<void()>> due_keys;
int64_t stop_at_ns = -1;   // Escape at the first tick at or after this machine time
int ticks_before_stop = 0; // ticks that came before that time

void press(uint8_t make, bool grey = false) {
    keyboard_push_key(make, grey, true);
    keyboard_push_key(make, grey, false);
}
void with(uint8_t modifier, uint8_t make, bool grey = false) {
    keyboard_push_key(modifier, false, true);
    press(make, grey);
    keyboard_push_key(modifier, false, false);
}
void escape() {
    press(0x01);
}

void test_hook() {
    New08();
    ++hook_ticks;
    auto [first, last] = due_keys.equal_range(hook_ticks);
    for (auto it = first; it != last; ++it) it->second();
    if (stop_at_ns >= 0 && machine_time_ns() >= stop_at_ns) {
        escape();
        stop_at_ns = -1;
        ticks_before_stop = hook_ticks - 1;
    }
}

class Playback : public Editor {
  protected:
    void SetUp() override {
        Editor::SetUp();
        set_intvec(0x1C, test_hook);
        hook_ticks = 0;
        due_keys.clear();
        stop_at_ns = -1;
        mainvol = 64;
        Current_BPM = 125;
        Set_BPM(125);
        show_bpm(); // current_frames = 50
        trace = false;
        std::memset(const_cast<uint8_t *>(key_condition_table), 0, sizeof key_condition_table);
        // Start on a tick boundary.
        machine_wait_interrupt();
        hook_ticks = 0;
        timer_flag = 0;
    }
    void TearDown() override {
        set_intvec(0x1C, New08);
        bios_key_flush();
        Editor::TearDown();
    }
    static void key_at(int tick, std::function<void()> push) { due_keys.emplace(tick, push); }
    static void note(int row, int ch, int n, int effect = 0, int param = 0) {
        data_type &c = work_pattern[row][ch];
        c = data_type{static_cast<uint8_t>(n), 1, static_cast<uint8_t>(effect),
                      static_cast<uint8_t>(param >> 4), static_cast<uint8_t>(param & 15)};
    }
};

TEST_F(Playback, AStopKeyLetsTheRowFinish) {
    struct Case {
        int key_tick, rows_played;
    };
    // Tick 1 is the second tick of row 0, tick 5 its last, tick 6 the first of row 1.
    const Case cases[] = {{1, 1}, {5, 1}, {6, 2}};
    for (const Case &c : cases) {
        SetUp();
        key_at(c.key_tick, escape);
        store_work_pattern();
        break_pos = 0;
        EXPECT_TRUE(play_pattern(0));
        EXPECT_EQ(l, c.rows_played) << "key at tick " << c.key_tick;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(hook_ticks, 6 * c.rows_played);
        EXPECT_EQ(Current_line, c.rows_played);
    }
}

TEST_F(Playback, TheSecondTickWaitsForTheTimerAfterAnIdleEditor) {
    note(0, 0, 49, 0x0, 0x37);
    timer_flag = 1; // set by the hook while the editor waited for keys
    key_at(1, escape);
    std::string path = testing::TempDir() + "first_ticks_" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(chip_trace_begin(path));
    play_song();
    chip_trace_end();
    std::ifstream in(path);
    std::vector<std::string> pitch;
    std::string line;
    while (std::getline(in, line))
        if (line.find(" A0 ") != std::string::npos) pitch.push_back(line);
    in.close();
    std::remove(path.c_str());
    ASSERT_GE(pitch.size(), 3u);
    EXPECT_EQ(pitch[0], "0 A0 57");
    EXPECT_EQ(pitch[1], "1 A0 98");
    EXPECT_EQ(pitch[2], "2 A0 02");
}

// What the start of each play key resets: slow motion, the keyboard's notes, the debug
// display's write counts and the meters always; the chip and every voice's engine state for
// all but Ctrl-P, which plays the song on the chip and the voices as they are.
TEST_F(Playback, EachPlayKeyResetsWhatItsStartResets) {
    struct Case {
        const char *name;
        std::function<void()> key;
        bool resets_chip;
    } cases[] = {
        {"Alt-T", [] { extended(bios_key::alt_t); }, true},
        {"Alt-P", [] { extended(bios_key::alt_p); }, true},
        {"Shift-F9", [] { extended(bios_key::shift_f9); }, true},
        {"Ctrl-P", [] { character(0x10); }, false},
    };
    const uint8_t wave8 = static_cast<uint8_t>(0xE0 + Register_map[8]); // voice 8 never plays
    for (const Case &c : cases) {
        SetUp();
        Instrument[1][9] = Instrument[1][10] = 0; // loud, for the note analyzer
        note(0, 0, 49);
        trace = true;
        play_mode = true;
        for (uint16_t &m : maxouts) m = 99;
        ausschlag[70] = 9;
        channel_vol[8] = 5;
        channel_vdepth[8] = 3;
        WriteThrough(wave8, 3);
        keyboard_push_key(0x01, false, true);
        keyboard_push_key(0x01, false, false);
        c.key();
        EXPECT_FALSE(trace) << c.name;
        EXPECT_FALSE(play_mode) << c.name;
        EXPECT_EQ(ausschlag[70], 0) << c.name;
        EXPECT_GT(ausschlag[49], 0) << c.name << ": the row's note kicks the analyzer";
        // The debug display's counts are those of the row that played.
        EXPECT_GT(maxouts[0], 0) << c.name;
        EXPECT_LT(maxouts[0], 99) << c.name;
        EXPECT_EQ(maxouts[8], 0) << c.name;
        EXPECT_EQ(channel_vol[8], c.resets_chip ? 63 : 5) << c.name;
        EXPECT_EQ(channel_vdepth[8], c.resets_chip ? 0 : 3) << c.name;
        EXPECT_EQ(register_bypass[wave8], c.resets_chip ? 0 : 3) << c.name;
    }
}

TEST_F(Playback, PositionKeysJumpAtTheEndOfTheRow) {
    struct Case {
        int from;
        uint8_t key;
        int to;
        int entry1; // pattern of order position 1
        int line;   // cursor row at the end: 1 after a jump, 2 when row 1 played on
    };
    const Case cases[] = {
        {2, 0x51, 0, 1, 1}, // Ctrl-PgDn on the last position: the first
        {0, 0x51, 1, 1, 1}, // Ctrl-PgDn: the next
        {0, 0x51, 0, 9, 1}, // Ctrl-PgDn to a position without a pattern: the first
        {2, 0x49, 1, 1, 1}, // Ctrl-PgUp: the previous
        {0, 0x49, 0, 1, 2}, // Ctrl-PgUp on the first position: nothing
    };
    for (const Case &c : cases) {
        SetUp();
        ASSERT_TRUE(New_pattern());
        ASSERT_TRUE(New_pattern());
        PLength = 3;
        PRestart = 1;
        PatternList[0] = 0;
        PatternList[1] = static_cast<uint8_t>(c.entry1);
        PatternList[2] = 2;
        Order = static_cast<uint16_t>(c.from);
        key_at(1, [k = c.key] { with(0x1D, k, true); });
        key_at(8, escape);
        play_song();
        EXPECT_EQ(Order, c.to) << "from " << c.from << " key " << std::hex << int(c.key);
        EXPECT_EQ(Current_line, c.line);
        EXPECT_EQ(hook_ticks, 12);
    }
}

TEST_F(Playback, PlaybackKeysChangeInstrumentChannelsAndSlowMotion) {
    Current_ins = 1;
    maxouts[9] = 99;
    key_at(1, [] { with(0x2A, 0x0D); }); // +
    key_at(2, [] { with(0x2A, 0x0D); }); // +
    key_at(3, [] { press(0x0C); });      // -
    key_at(4, [] { with(0x38, 0x02); }); // Alt-1
    key_at(5, [] { with(0x2A, 0x13); }); // R
    key_at(6, [] { with(0x2A, 0x14); }); // T: slow motion
    key_at(8, escape);
    store_work_pattern();
    break_pos = 0;
    EXPECT_TRUE(play_pattern(0));
    EXPECT_EQ(Current_ins, 2);
    EXPECT_FALSE(channel_active[0]);
    EXPECT_EQ(maxouts[9], 0);
    EXPECT_TRUE(trace);
    channel_active[0] = true;
}

// Note events from another source while the song plays: in jam mode they sound on the
// cursor's voice and their note-off releases it, in edit mode they are not taken; playback
// goes on either way, and the timer hook is not asked to step the lists (the engine does).
TEST_F(Playback, NoteEventsSoundInJamModeAndNeverStopPlayback) {
    for (bool jam : {true, false}) {
        SetUp();
        TestNoteSource source;
        edit = !jam;
        Current_Chan = 3;
        static bool sounding_at_5, sounding_at_10;
        sounding_at_5 = sounding_at_10 = true;
        auto sounding = [] { return (register_bypass[0xB3] & 0x20) != 0 && channel_note[3] == 49; };
        key_at(2, [] { queue_note_events({note_on(49)}); });
        key_at(5, [&] { sounding_at_5 = sounding(); });
        key_at(7, [] { queue_note_events({note_off(49)}); });
        key_at(10, [&] { sounding_at_10 = sounding(); });
        key_at(13, escape);
        store_work_pattern();
        break_pos = 0;
        EXPECT_TRUE(play_pattern(0));
        EXPECT_EQ(hook_ticks, 18) << jam; // stopped by the key only, at the end of row 2
        EXPECT_EQ(sounding_at_5, jam);
        EXPECT_FALSE(sounding_at_10) << jam;
        EXPECT_FALSE(play_mode) << jam;
        EXPECT_EQ(note_events_waiting(), 0u);
        edit = true;
    }
}

TEST_F(Playback, ClockShowsOneSecondAfterFiftyTicks) {
    playback.time = {0, 255, 50};
    do_time();
    EXPECT_EQ(row(6).substr(80, 5), "00:00");
    for (int t = 1; t < 50; ++t) {
        wait_tick();
        do_time();
    }
    EXPECT_EQ(row(6).substr(80, 5), "00:00");
    wait_tick();
    do_time();
    EXPECT_EQ(row(6).substr(80, 5), "00:01");
    EXPECT_EQ(playback.time.ticks, 0);
    EXPECT_EQ(hook_ticks, 50);
}

TEST_F(Playback, SlowMotionAndFastForwardTakeBusTimeAndStopTheClock) {
    struct Case {
        bool slow, alt_ctrl;
        int64_t ns_per_wait;
    };
    const Case cases[] = {{true, false, 10000 * 35 * 1000}, {false, true, 60 * 35 * 1000}};
    for (const Case &c : cases) {
        SetUp();
        playback.time = {0, 0, 7};
        trace = c.slow;
        key_condition_table[0x38] = c.alt_ctrl ? 1 : 0;
        key_condition_table[0x1D] = c.alt_ctrl ? 1 : 0;
        int64_t start = machine_time_ns();
        for (int i = 0; i < 10; ++i) {
            wait_tick();
            do_time();
        }
        int64_t elapsed = machine_time_ns() - start;
        EXPECT_EQ(playback.time.ticks, 7);
        EXPECT_EQ(playback.time.seconds, 0);
        // The end-of-interrupt writes of the ticks that pass meanwhile cost a little more.
        EXPECT_GE(elapsed, 10 * c.ns_per_wait);
        EXPECT_LT(elapsed, 10 * c.ns_per_wait + 1000000);
        trace = false;
    }
}

TEST_F(Playback, ViewFollowsThePlayingRow) {
    for (int r = 0; r < 12; ++r) note(r, r % 9, 37 + r);
    key_at(25, escape); // second tick of row 4
    store_work_pattern();
    break_pos = 0;
    EXPECT_TRUE(play_pattern(0));
    EXPECT_EQ(Current_line, 5);
    EXPECT_EQ(row(19).substr(2, 3), "  5");
    // What scrolled into view is what a fresh drawing of the page shows.
    std::vector<std::string> scrolled;
    for (int y = 8; y <= 30; ++y) scrolled.push_back(row(y));
    show_page(Current_line);
    for (int y = 8; y <= 30; ++y) EXPECT_EQ(scrolled[y - 8], row(y)) << "row " << y;
}

TEST_F(Playback, PlayingFromABreakRowPutsTheCursorThere) {
    note(20, 0, 49);
    store_work_pattern();
    break_pos = 20;
    key_at(1, escape);
    EXPECT_TRUE(play_pattern(0));
    EXPECT_EQ(Current_line, 21);
    EXPECT_EQ(row(19).substr(2, 3), " 21");
}

TEST_F(Playback, KeyPauseWaitsATwentiethOfTheTempoInTicks) {
    struct Case {
        uint16_t bpm;
        int ticks;
    };
    const Case cases[] = {{125, 6}, {50, 2}, {255, 12}, {19, 0}};
    for (const Case &c : cases) {
        SetUp();
        Current_BPM = c.bpm;
        key_pause();
        EXPECT_EQ(hook_ticks, c.ticks) << c.bpm;
    }
}

// A note key while nothing plays, through the live sound chain with the default device
// buffer: the chain is pulled by hand on an ideal device clock, each buffer heard from the
// moment its callback returns. Measured for several phases of the key against the callbacks.
int64_t device_now = 0;
int64_t key_on_at = -1;
void sink_to_sound(void *, int64_t now_ns, uint8_t reg, uint8_t val) {
    if (reg == 0xB0 && (val & 0x20) && key_on_at < 0) key_on_at = now_ns;
    sound_write(now_ns, reg, val);
}

TEST_F(Playback, ANoteKeySoundsWithinTwentyMilliseconds) {
    const ins_type loud = {0x01, 0x21, 0x21, 0xF0, 0xF0, 0x00, 0x00, 0, 0, 0x00, 0x00, 0, 0, 0, 0};
    const int rate = sound_default_rate, frames = sound_default_frames;
    const int64_t period = int64_t(frames) * 1000000000 / rate;
    InterruptHandler saved09 = get_intvec(9);
    old09 = saved09; // the keyboard handler passes every event on to the BIOS
    set_intvec(9, int_09h);
    first_int09 = 0;
    int64_t worst = 0, worst_write = 0;
    while (machine_time_ns() < 1000000000) machine_wait_interrupt();
    for (int phase = 0; phase < 8; ++phase) {
        Init_Adlib_HW();
        init_adlib_Tables();
        std::memcpy(Instrument[1], loud, inssize);
        Current_ins = 1;
        chip_set_write_sink(sink_to_sound, nullptr);
        sound_open_manual(rate, frames, [] { return device_now; });
        key_on_at = -1;
        int64_t key_at_ns = machine_time_ns();
        // Callbacks every buffer period, the first ones before the key.
        int64_t first = key_at_ns + phase * period / 8 - 12 * period;
        std::vector<int16_t> block(frames);
        int k = 0;
        for (; first + k * period < key_at_ns; ++k) {
            device_now = first + k * period;
            sound_live_pull(block.data(), frames);
        }
        press(0x10); // "q": a note on channel 0
        ASSERT_TRUE(KeyPressed());
        ch = ReadKey();
        dispatch_char_key();
        int64_t heard = -1;
        for (int n = 0; n < 12 && heard < 0; ++n, ++k) {
            device_now = first + k * period;
            sound_live_pull(block.data(), frames);
            for (int i = 0; i < frames; ++i)
                if (std::abs(block[i]) > 64) {
                    heard = device_now + int64_t(i) * 1000000000 / rate;
                    break;
                }
        }
        ASSERT_GE(key_on_at, key_at_ns);
        ASSERT_GE(heard, 0) << "phase " << phase;
        worst = std::max(worst, heard - key_at_ns);
        worst_write = std::max(worst_write, key_on_at - key_at_ns);
    }
    sound_close();
    chip_set_write_sink(nullptr, nullptr);
    set_intvec(9, saved09);
    std::printf("note key to key-on write: %.2f ms; key to sound: %.2f ms (worst of 8 phases)\n",
                worst_write / 1e6, worst / 1e6);
    EXPECT_LT(worst, 20000000);
}
// Ten minutes at tempo 125 are 30000 timer ticks, and every one of them runs the engine
// exactly once: an arpeggio on every row writes the pitch once per tick.
TEST_F(Playback, TenMinutesHoldExactlyOneEngineTickPerTimerTick) {
    note(0, 0, 49, 0x0, 0x37);
    for (int r = 1; r < 64; ++r) work_pattern[r][0] = data_type{0, 0, 0x0, 3, 7};
    store_work_pattern();
    std::string path = testing::TempDir() + "ten_minutes_" + std::to_string(getpid()) + ".txt";
    playback.time = {0, 255, 50};
    int64_t start = machine_time_ns();
    stop_at_ns = start + 600'000'000'000;
    ASSERT_TRUE(chip_trace_begin(path));
    bool stop = false;
    while (!stop) {
        break_pos = 0;
        stop = play_pattern(0);
    }
    chip_trace_end();
    std::vector<int> writes_per_tick(30000, 0);
    std::ifstream in(path);
    unsigned tick, reg, val;
    std::string line;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) == 3 && reg == 0xA0 &&
            tick < 30000)
            ++writes_per_tick[tick];
    in.close();
    std::remove(path.c_str());
    int wrong = 0;
    for (int t = 0; t < 30000; ++t)
        if (writes_per_tick[t] != 1 && wrong++ < 5)
            ADD_FAILURE() << "tick " << t << ": " << writes_per_tick[t];
    EXPECT_EQ(wrong, 0);
    // The play-time clock counted the same ticks.
    EXPECT_EQ(playback.time.minutes, 10);
    EXPECT_EQ(playback.time.seconds, 0);
    EXPECT_EQ(ticks_before_stop, 30000);
}
} // namespace
