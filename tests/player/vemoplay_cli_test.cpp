// vemoplay as a program: its messages byte for byte, exit codes, keys, Ctrl-C, and the
// offline renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/player_test_support.h"

namespace {
struct Outcome {
    int code = -1; // exit code, or 128 + signal
    std::string out, err;
};

std::string slurp(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

// Starts vemoplay with `args`; `input` is written to its standard input, which is then closed
// unless `keep_open`. The child's pid is returned through `pid_out` when given.
struct Child {
    pid_t pid;
    int in, out, err;
};

Child start(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(VEMOPLAY_BIN));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(VEMOPLAY_BIN, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    return Child{pid, in[1], out[0], err[0]};
}

Outcome finish(Child c) {
    close(c.in);
    Outcome r;
    std::string err;
    std::thread e([&] { err = slurp(c.err); });
    r.out = slurp(c.out);
    e.join();
    r.err = err;
    int status = 0;
    waitpid(c.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(c.out);
    close(c.err);
    return r;
}

Outcome run(const std::vector<std::string> &args, const std::string &input = "",
            const std::vector<std::string> &env = {}) {
    Child c = start(args, env);
    if (!input.empty()) {
        EXPECT_EQ(write(c.in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    }
    return finish(c);
}

// True once the process has its own SIGINT handler installed (it then stops cleanly).
bool catches_sigint(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "SigCgt:") == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    }
    return false;
}

std::string demo() {
    return std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2";
}

std::string song_file(const std::string &name) {
    TestSong s = new_song();
    for (int row = 0; row < 64; row += 4) cell(s, 0, row, 0, 37 + row / 4, 1);
    std::vector<uint8_t> image = image_of(s);
    std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), static_cast<long>(image.size()));
    return path;
}

size_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}
} // namespace

TEST(Vemoplay, MessagesAndExitCodesOfTheErrorEnds) {
    std::string big = temp_path("big.vm2");
    std::ofstream(big, std::ios::binary) << std::string(700 * 1024, 'x');
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string out;
        int code;
    };
    const Case cases[] = {
        {{}, {}, "Usage: vemoplay <filename>\r\n", 1},
        {{"no such.vm2"}, {}, "\aError! Can't find the file 'no such.vm2'\r\n", 2},
        {{"no", "such.vm2"}, {}, "\aError! Can't find the file 'no such.vm2'\r\n", 2},
        {{"/"}, {}, "\aError! Can't find the file '/'\r\n", 2},
        {{big}, {}, "\aSorry dude! Your machine hasn't got enough memory.", 3},
        {{demo()}, {"VEMO_CHIP=none"}, "\aNo Adlib found!", 4},
    };
    for (const Case &c : cases) {
        Outcome r = run(c.args, "", c.env);
        EXPECT_EQ(r.out, c.out) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "" : c.args[0]);
    }
    EXPECT_EQ(run({"--wav", "/no/such/dir/x.wav", demo()}).code, 5);
    EXPECT_EQ(run({"--trace", "/no/such/dir/x.txt", demo()}).code, 5);
}

// A numeric option out of its range, or no number at all, ends the program before anything
// is played or written: one line naming the option and its range, exit code 1.
TEST(Vemoplay, NumbersOutOfRangeAreRefusedWithOneLine) {
    std::string wav = temp_path("refused.wav");
    std::remove(wav.c_str());
    const std::vector<std::vector<std::string>> cases = {
        {"--rate", "1e10", "--wav", wav}, {"--loops", "1e10", "--wav", wav},
        {"--audio-rate", "1e12"},         {"--audio-frames", "0"},
        {"--audio-frames", "32"}, // once played silently: the device takes no such buffer
        {"--audio-frames", "16384"},      {"--seconds", "1e300", "--wav", wav},
        {"--wav", wav, "--seconds"},
    };
    for (std::vector<std::string> args : cases) {
        const std::string option = args[0] == "--wav" ? args[2] : args[0];
        args.push_back(demo());
        Outcome r = run(args);
        EXPECT_EQ(r.code, 1) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err.rfind("vemoplay: " + option, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(" to "), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(file_size(wav), 0u) << option;
    }
}

// --help and --version print and end with 0; an unknown option is named on standard error,
// then the usage with every option follows, and nothing plays (exit code 1).
TEST(Vemoplay, HelpVersionAndUnknownOptions) {
    const char *options[] = {"--wav FILE",       "--trace FILE", "--vgm FILE",    "--seconds S",
                             "--loops N",        "--rate HZ",    "--no-progress", "--audio-rate HZ",
                             "--audio-frames N", "--help",       "--version"};
    Outcome help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: vemoplay <filename>\n", 0), 0u) << help.out;
    for (const char *o : options) EXPECT_NE(help.out.find(o), std::string::npos) << o;
    // The device's ranges, as the options are read with them.
    EXPECT_NE(help.out.find("buffer, 64..8192 (default 512)"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("rate, 8000..192000 (default 48000)"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "vemoplay 1.0\n");

    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--frobnicate", "x.vm2"}, {demo(), "--help-me"}}) {
        Outcome bad = run(args);
        const std::string &option = args[0] == "--frobnicate" ? args[0] : args[1];
        EXPECT_EQ(bad.code, 1) << option;
        EXPECT_EQ(bad.err, "vemoplay: unknown option " + option + "\n");
        EXPECT_EQ(bad.out, help.out) << option;
    }
}

// Options may follow the file name, and the file name's words are joined by blanks wherever
// they stand, as --help says.
TEST(Vemoplay, OptionsStandBeforeOrAfterTheFileName) {
    Outcome help = run({"--help"});
    EXPECT_NE(help.out.find("vemoplay [OPTION]... <filename> [OPTION]..."), std::string::npos);
    EXPECT_NE(help.out.find("Options may stand before or after the file name."), std::string::npos);
    std::string dir = temp_path("two words");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(demo(), dir + "/my song.vm2",
                               std::filesystem::copy_options::overwrite_existing);
    std::string before = temp_path("before.txt"), after = temp_path("after.txt");
    EXPECT_EQ(run({"--seconds", "1", "--trace", before, dir + "/my", "song.vm2"}).code, 0);
    Outcome r = run({dir + "/my", "--trace", after, "song.vm2", "--seconds", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(read_lines(after).empty());
    EXPECT_EQ(read_lines(after), read_lines(before));
}

// The file is opened for reading only: a read-only song plays.
TEST(Vemoplay, ReadOnlySongPlays) {
    std::string path = song_file("readonly.vm2");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::string trace = temp_path("readonly.txt");
    Outcome r = run({"--trace", trace, "--seconds", "1", path});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_GT(read_lines(trace).size(), 248u);
}

// Live play, keys from standard input: "+" and "-" change the volume, anything else stops with
// exit code 0, and so does the end of the input.
TEST(Vemoplay, KeysStopPlayback) {
    const char *inputs[] = {"x", "+-+--+\x1b[A", "\r", "", "-----q"};
    for (const char *input : inputs) {
        Outcome r = run({demo()}, input);
        EXPECT_EQ(r.code, 0) << input;
        EXPECT_EQ(r.out, "") << input;
    }
}

TEST(Vemoplay, CtrlCStopsCleanly) {
    Child c = start({demo()});
    for (int k = 0; k < 100000 && !catches_sigint(c.pid); ++k) std::this_thread::yield();
    ASSERT_TRUE(catches_sigint(c.pid));
    kill(c.pid, SIGINT);
    Outcome r = finish(c);
    EXPECT_EQ(r.code, 130);
    EXPECT_EQ(r.out, "");
}

TEST(Vemoplay, RendersSoundFilesAndTraces) {
    std::string wav = temp_path("two.wav"), flac = temp_path("two.flac"),
                trace = temp_path("two.txt");
    Outcome r = run({"--wav", wav, "--seconds", "2", "--trace", trace, demo()});
    EXPECT_EQ(r.code, 0) << r.err;
    // 16-bit mono at 48000 Hz: 2 s of sound is 96000 samples behind the 44-byte header.
    EXPECT_EQ(file_size(wav), 44u + 2 * 96000);
    std::ifstream w(wav, std::ios::binary);
    char header[44];
    w.read(header, 44);
    EXPECT_EQ(std::string(header, 4), "RIFF");
    uint32_t rate;
    std::memcpy(&rate, header + 24, 4);
    EXPECT_EQ(rate, 48000u);
    std::vector<std::string> lines = read_lines(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0 01 00");
    // The first tick comes one period after the chip reset; 2 s hold 99 of them, then
    // function 10.
    EXPECT_EQ(lines.back(), "99 BD C0");

    EXPECT_EQ(run({"--wav", flac, "--seconds", "1", "--rate", "44100", demo()}).code, 0);
    std::ifstream f(flac, std::ios::binary);
    char magic[4];
    f.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "fLaC");

    // The same render twice is the same.
    std::string trace2 = temp_path("two_again.txt");
    run({"--trace", trace2, "--seconds", "2", demo()});
    EXPECT_EQ(read_lines(trace2), lines);
}

// Without a length the demo plays once round its order list: 5 patterns of 64 rows at speed 6
// and 50 ticks per second are 38.4 s.
TEST(Vemoplay, LoopsBoundTheRender) {
    std::string wav = temp_path("loop.wav"), trace = temp_path("loop.txt");
    EXPECT_EQ(run({"--wav", wav, "--trace", trace, demo()}).code, 0);
    // The sound runs from the start through the period of the last tick: the chip reset, then
    // 1920 + 1 timer periods of 23863 / 1193180 s.
    double seconds = (file_size(wav) - 44) / 2 / 48000.0;
    EXPECT_NEAR(seconds, 0.0087 + 1921 * 23863 / 1193180.0, 0.001);
    EXPECT_EQ(read_lines(trace).back(), "1920 BD C0");
    // Twice round: the second time starts at the restart position (4 of the 5 patterns).
    EXPECT_EQ(run({"--trace", trace, "--loops", "2", demo()}).code, 0);
    EXPECT_EQ(read_lines(trace).back(), std::to_string(1920 + 4 * 64 * 6) + " BD C0");
}
