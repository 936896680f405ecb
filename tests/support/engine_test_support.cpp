/*
 * Plays songs held in memory and returns the chip writes as text lines for tests to compare.
 * engine_reset comes first; set_cell fills test_patterns, start_pattern copies one of them into
 * work_pattern, and play_ticks runs the player while a trace file collects the writes.
 * record_writes traces a single piece of code in the same way. only and on_tick then pick lines
 * out of what play_ticks returned.
 */
#include "tests/support/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

const ins_type kPlain = {0x00, 0x01, 0x01, 0xF0, 0xF0, 0x00, 0x00, 0, 0, 0x10, 0x00, 0, 0, 0, 0};
// The level bytes hold the level in the low six bits and the key scale in the top two: 0x4A is 01
// and 10, 0x94 is 10 and 20.
const ins_type kLevels = {0x00, 0x01, 0x01, 0xF0, 0xF0, 0x00, 0x00, 0, 0, 0x4A, 0x94, 0, 0, 0, 0};

pattern test_patterns[4];

namespace {
// Test processes run side by side: each traces into a file of its own.
std::string trace_path(const char *name) {
    return testing::TempDir() + name + std::to_string(getpid()) + ".txt";
}
} // namespace

void engine_reset() {
    start_headless_machine();
    mainvol = 64;
    for (uint8_t &r : register_bypass) r = 0;
    Init_Adlib_HW();
    init_adlib_Tables();
    init_adlib_first();
    init_outs();
    init_max();
    clear_instruments();
    std::memcpy(Instrument[1], kPlain, inssize);
    std::memcpy(Instrument[2], kLevels, inssize);
    std::memset(test_patterns, 0, sizeof test_patterns);
    for (auto &p : patterns) p = nullptr;
    // The song points straight at the static array, so what set_cell writes is in the song at
    // once, with no heap block involved.
    for (int n = 0; n < 4; ++n) patterns[n] = &test_patterns[n];
    PattCount = 4;
    std::memset(PatternList, 0, sizeof PatternList);
    PLength = 1;
    PRestart = 0;
    Current_speed = 6;
    Current_BPM = 125;
    Set_BPM(125);
    play_mode = false;
    l = count = play_ptr = 0;
    pattern_break = Position_jump = false;
    break_pos = new_position = 0;
    std::memset(work_pattern, 0, sizeof work_pattern);
    std::memset(ausschlag, 0, sizeof ausschlag);
    std::memset(channel_barsd, 0, sizeof channel_barsd);
    // Start the test on a tick boundary, with the reset's writes behind it.
    machine_wait_interrupt();
}

void set_cell(int pattern_no, int row, int ch, int note, int ins, int effect, int param) {
    test_patterns[pattern_no][row][ch] = cell_of(note, ins, effect, param);
}

void start_pattern(int n, int row) {
    // This is a copy: cells set after this call do not reach work_pattern, so the pattern has to
    // be filled first.
    std::memcpy(work_pattern, test_patterns[n], sizeof(pattern));
    l = static_cast<uint16_t>(row);
    count = 0;
}

std::vector<std::string> play_ticks(int ticks) {
    std::string path = trace_path("engine_trace_");
    EXPECT_TRUE(chip_trace_begin(path));
    for (int t = 0; t < ticks; ++t) {
        // Plays before it waits, so the writes of pass t belong to tick t: three ticks are
        // numbered 0, 1 and 2.
        play_line();
        machine_wait_interrupt();
    }
    chip_trace_end();
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    // The lines are in memory by now; removing the file keeps the temporary directory from filling
    // up.
    std::remove(path.c_str());
    return lines;
}

std::vector<std::string> record_writes(const std::function<void()> &body) {
    std::string path = trace_path("engine_writes_");
    EXPECT_TRUE(chip_trace_begin(path));
    body();
    chip_trace_end();
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto space = line.find(' ');
        // Drops the tick in front, so "0 A0 41" becomes "A0 41".
        if (space != std::string::npos) lines.push_back(line.substr(space + 1));
    }
    std::remove(path.c_str());
    return lines;
}

namespace {
int reg_of(const std::string &line) {
    unsigned tick, reg, val;
    // Needs all three fields. Lines from record_writes have lost their tick, so they give -1 and
    // only finds no register in them.
    if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) != 3) return -1;
    return static_cast<int>(reg);
}
} // namespace

std::vector<std::string> only(const std::vector<std::string> &lines,
                              std::initializer_list<int> regs) {
    std::vector<std::string> out;
    // Keeps the order of the writes. A register named twice in regs would return its lines twice.
    for (const std::string &line : lines)
        for (int r : regs)
            if (reg_of(line) == r) out.push_back(line);
    return out;
}

std::vector<std::string> on_tick(const std::vector<std::string> &lines, int t) {
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        unsigned tick = 0;
        if (std::sscanf(line.c_str(), "%u", &tick) == 1 && static_cast<int>(tick) == t)
            out.push_back(line);
    }
    return out;
}
