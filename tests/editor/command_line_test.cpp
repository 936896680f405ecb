// The tracker's command line as a user meets it: --help, --version, unknown options, and the
// start without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {
struct VemoRun {
    int code = -1;
    std::string out, err;
};

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `VEMO_BIN args` through the shell with `env` before it; standard input is empty.
VemoRun run(const std::string &args, const std::string &env = "") {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string base = testing::TempDir() + "vemo_cli_" + test->name();
    // A recovery file of the user's own would be offered at start-up: a state folder of its own.
    std::string cmd = "XDG_STATE_HOME=" + base + ".state " + env + " " + VEMO_BIN + " " + args +
                      " </dev/null >" + base + ".out 2>" + base + ".err";
    VemoRun r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_all(base + ".out");
    r.err = read_all(base + ".err");
    return r;
}

// Every option the tracker or its platform knows is in the usage.
void expect_every_option(const std::string &usage) {
    for (const char *option :
         {"-o, -O", "--scale N", "--font FILE", "--chip none|emulated", "--heap BYTES",
          "--audio-rate HZ", "--audio-frames N", "--headless", "--script FILE", "--title",
          "--midi PORT|none|list", "--midi-velocity", "-h, --help", "--version", "FILE"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, HelpPrintsTheUsageWithEveryOption) {
    for (const char *help : {"--help", "-h", "--scale 2 --help"}) {
        VemoRun r = run(help);
        EXPECT_EQ(r.code, 0) << help;
        EXPECT_EQ(r.out.rfind("Usage: vemo [-o] [OPTION]... [FILE]\n", 0), 0u) << r.out;
        expect_every_option(r.out);
        EXPECT_NE(r.out.find("buffer, 64..8192 frames (default 64)"), std::string::npos);
        EXPECT_EQ(r.err, "") << help;
    }
}

TEST(CommandLine, VersionPrintsTheVersion) {
    VemoRun r = run("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "vemo 1.0\n");
}

// A bad argument: one line naming it, the usage, exit code 1, and nothing started (no
// window, no banner on standard output).
TEST(CommandLine, BadArgumentsNameThemselvesAndEndWithTheUsage) {
    struct Case {
        std::string args, first_line;
    } cases[] = {
        {"--frobnicate", "vemo: unknown option \"--frobnicate\""},
        {"-x", "vemo: unknown option \"-x\""},
        {"tune.vm2 --helpme", "vemo: unknown option \"--helpme\""},
        {"a.vm2 b.vm2", "vemo: one song file at most (\"a.vm2\", then \"b.vm2\")"},
        {"--scale 0", "--scale: \"0\" is not a number from 1 to 16"},
        // A buffer the audio device cannot take (it once started with no sound).
        {"--audio-frames 32", "--audio-frames: \"32\" is not a number from 64 to 8192"},
        {"--audio-frames 16384", "--audio-frames: \"16384\" is not a number from 64 to 8192"},
        {"--chip opl3", "--chip: unknown backend \"opl3\" (none, emulated)"},
    };
    for (const Case &c : cases) {
        VemoRun r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << c.args;
        size_t usage = r.err.find('\n') + 1;
        EXPECT_EQ(r.err.compare(usage, 35, "Usage: vemo [-o] [OPTION]... [FILE]"), 0) << r.err;
        expect_every_option(r.err);
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// "-o" stays what it was: the override as the first argument; later it is no option of ours
// but changes nothing either, and "--" lets a file name start with "-".
TEST(CommandLine, OverrideAndDoubleDash) {
    const std::string empty = testing::TempDir() + "vemo_cli_empty_script.txt";
    std::ofstream{empty};
    const std::string script = "--headless --script " + empty;
    VemoRun first = run(script + " -o", "VEMO_CHIP=none");
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.out.find("No Adlib present!"), std::string::npos);
    VemoRun later = run(script + " x.vm2 -o", "VEMO_CHIP=none");
    EXPECT_EQ(later.code, 0);
    EXPECT_NE(later.out.find("No Adlib present!"), std::string::npos);
    VemoRun dash = run(script + " -- -tune.vm2", "VEMO_CHIP=none");
    EXPECT_EQ(dash.code, 0) << dash.err;
    EXPECT_NE(dash.out.find("No Adlib present!"), std::string::npos);
}

// Without a display the tracker says why on standard error and ends at once with exit code
// 1: before the audio device, the chip test or the title page.
TEST(CommandLine, NoDisplayEndsWithAMessage) {
    // A display number no X server has: neither its socket nor its lock file exists.
    int n = 4000;
    struct stat st;
    while (n < 5000 && (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0 ||
                        stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0))
        ++n;
    struct Case {
        std::string env, reason;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER",
         "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY=:" +
             std::to_string(n),
         "the X display \":" + std::to_string(n) + "\" cannot be reached"},
    };
    // With DISPLAY set, libdbus (through SDL's video start) keeps a buffer of its session bus
    // search to the end; a sanitizer build would report it after the message.
    std::string suppressions = testing::TempDir() + "vemo_cli_lsan.txt";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    for (const Case &c : cases) {
        // The time limit only keeps a broken build from hanging the test run.
        VemoRun r = run("", c.env + " LSAN_OPTIONS=suppressions=" + suppressions +
                                ":print_suppressions=0 timeout 120");
        EXPECT_EQ(r.code, 1) << c.env << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("vemo: cannot open a window: " + c.reason, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "") << c.env;
    }
}
} // namespace
