/*
 * Builds song images in memory and runs the player on them, returning its register writes as text.
 * new_song, instrument and cell fill a TestSong, image_of joins its fixed part and tracks into one
 * image, and play starts the engine on that image and reads back the trace file. run_ticks
 * continues a song that play has started. run_program and write_song_file serve tests that start a
 * real program on a file instead.
 */
#include "tests/support/player_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"

using namespace vemoplay;

const std::array<uint8_t, 15> kPlain = {0x00, 0x01, 0x01, 0xF0, 0xF0, 0x00, 0x00, 0,
                                        0,    0x10, 0x00, 0,    0,    0,    0};

// Low byte first: 0xFF80 is stored as 80 FF. Both `at` and `at` + 1 must lie inside the vector.
void put16(std::vector<uint8_t> &f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v & 0xFF);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

TestSong new_song() {
    TestSong s;
    std::memcpy(s.fixed.data(), "Vemo", 4);
    s.fixed[4] = 9;
    put16(s.fixed, 1094, 4);
    s.fixed[1096] = 1;
    put16(s.fixed, 1098, 125);
    put16(s.fixed, 2188, 0xFF80);
    instrument(s, 1, kPlain);
    return s;
}

void instrument(TestSong &s, int i, const std::array<uint8_t, 15> &bytes) {
    // Instruments count from 1 and lie 15 bytes apart from offset 5, so instrument 2 fills bytes
    // 20 to 34.
    std::memcpy(&s.fixed[5 + 15 * (i - 1)], bytes.data(), 15);
}

void cell(TestSong &s, int p, int row, int ch, int note, int ins, int effect, int param) {
    // The first cell of a channel creates its track, filled with zeros. Its 192 bytes hold 64 rows
    // of 3 bytes, so `row` runs from 0 to 63.
    auto &t = s.tracks[{p, ch}];
    // The instrument number has five bits, and the top one shares a byte with the note. Note 40,
    // instrument 17 and effect 3 give 81 here and 0x13 in the next byte, where the cast drops the
    // bit already stored here. An effect above 15 would spill into the instrument.
    t[3 * row] = static_cast<uint8_t>(note * 2 + (ins >= 16 ? 1 : 0));
    t[3 * row + 1] = static_cast<uint8_t>(ins * 16 + effect);
    t[3 * row + 2] = static_cast<uint8_t>(param);
}

std::vector<uint8_t> image_of(const TestSong &s) {
    std::vector<uint8_t> f = s.fixed;
    int k = 0;
    for (const auto &[key, track] : s.tracks) {
        // Tracks are numbered from 1 in the order they are appended, and 0 stays where a channel
        // has none. With tracks for (0, 0) and (1, 2), byte 1612 becomes 1 and byte 1623 becomes
        // 2.
        f[1612 + 9 * key.first + key.second] = static_cast<uint8_t>(++k);
        f.insert(f.end(), track.begin(), track.end());
    }
    return f;
}

std::string temp_path(const std::string &name) {
    return testing::TempDir() + "player_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void run_ticks(int ticks) {
    // The goal is an absolute tick count, so it does not matter how many ticks or samples one
    // render call covers.
    uint64_t until = output_tick_count() + static_cast<uint64_t>(ticks);
    std::vector<int16_t> buffer(kMaxTickSamples);
    while (output_tick_count() < until) output_render_tick(buffer.data(), buffer.size());
}

std::vector<std::string> play(const std::vector<uint8_t> &image, int ticks) {
    static std::vector<uint8_t> held; // the engine reads the image in place while it plays
    // Copied before `args` takes the address, since the assignment may move the bytes. Being
    // static, the copy also outlives this call, for tests that go on with run_ticks.
    held = image;
    output_reset();
    pe = PlayerEngine{}; // a fresh program
    std::string path = temp_path("trace.txt");
    // The trace starts before Init_Player so that the chip reset is always in it and can be cut
    // off by its known length.
    EXPECT_TRUE(output_trace_begin(path));
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{held.data(), held.size()};
    EXPECT_TRUE(player_dispatch(Register_Song, args).ok);
    EXPECT_TRUE(player_dispatch(Start_Song, args).ok);
    player_dispatch(Start_Timer);
    run_ticks(ticks);
    output_trace_end();
    std::vector<std::string> lines = read_lines(path);
    std::remove(path.c_str());
    // The chip reset of function 1: registers 01h..F5h, then 01h, 08h and BDh.
    const size_t reset = 0xF5 + 3;
    // The reset is 245 registers and three more writes, 248 lines. A failed expectation does not
    // end the function, so the erase below is limited to the lines there are.
    EXPECT_GE(lines.size(), reset);
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(reset, lines.size())));
    return lines;
}

std::vector<std::string> only(const std::vector<std::string> &lines,
                              std::initializer_list<int> regs) {
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        unsigned tick, reg, val;
        // The tick is decimal, register and value are hexadecimal; a line without all three is
        // left out.
        if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) != 3) continue;
        for (int r : regs)
            if (static_cast<int>(reg) == r) out.push_back(line);
    }
    return out;
}

int run_program(const char *bin, const std::vector<std::string> &args, std::string *err) {
    return run_program(bin, args, err, nullptr);
}

int run_program(const char *bin, const std::vector<std::string> &args, std::string *err,
                void (*in_child)()) {
    std::string err_path = temp_path("program_stderr.txt");
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(null, 1);
        dup2(e, 2);
        // Runs after the redirection, so whatever it prints to standard error reaches `err`, and
        // before execv, which keeps resource limits and ignored signals.
        if (in_child != nullptr) in_child();
        std::vector<char *> argv{const_cast<char *>(bin)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin, argv.data());
        // Reached only when execv fails. _exit keeps the child from running the test program's
        // exit handlers or flushing its copied output buffers.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (err != nullptr) {
        std::ifstream in(err_path, std::ios::binary);
        err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void write_song_file(const std::string &path, const std::vector<uint8_t> &image) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), static_cast<long>(image.size()));
}
