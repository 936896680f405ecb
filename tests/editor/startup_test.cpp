// The tracker end to end through the headless driver: start-up paths, the quit prompt and
// the farewell banner.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
struct VemoRun {
    int exit_code;
    std::string out;
};

// Runs vemo headless with `script` and the given arguments; standard output is collected.
VemoRun run_vemo(const std::string &script, const std::string &args, const std::string &env = "") {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "vemo_" + test->name() + "_script.txt";
    for (char &c : path)
        if (c == '/' && &c > &path[testing::TempDir().size()]) c = '_';
    std::ofstream(path) << script;
    // Its recovery file goes to the temporary folder, never the user's.
    std::string state = testing::TempDir() + "vemo_state_" + test->name();
    std::string cmd = "XDG_STATE_HOME=" + state + " " + env + " " + VEMO_BIN +
                      " --headless --script " + path + " " + args + " 2>&1";
    VemoRun run{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    int status = pclose(p);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const char kNoChip[] = "No Adlib present!";
const char kBanner[] = "Thanks for tracking. Bye!";

TEST(Startup, QuitPromptAnsweredYesEndsWithTheBanner) {
    std::string screen = testing::TempDir() + "quit_prompt.txt";
    VemoRun r = run_vemo("key ctrl+q\nscreen " + screen + "\nkey y\n", "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(kBanner), std::string::npos) << r.out;
    std::ifstream in(screen);
    std::string row;
    for (int i = 0; i < 4; ++i) std::getline(in, row);
    EXPECT_EQ(row.rfind("Are you sure? (Unsaved changes will be LOST!!)   [Y] to quit", 0), 0u)
        << row;
}

TEST(Startup, QuitPromptAnsweredOtherwiseReturnsToTheEditor) {
    std::string screen = testing::TempDir() + "quit_no.txt";
    // Alt-W opens the prompt too; "n" keeps the editor and clears the message row.
    VemoRun r = run_vemo("key alt+w\nkey n\nscreen " + screen + "\n", "");
    EXPECT_EQ(r.exit_code, 0); // the script's end leaves through the exit procedure
    std::ifstream in(screen);
    std::string row;
    for (int i = 0; i < 4; ++i) std::getline(in, row);
    EXPECT_EQ(row, std::string(90, ' '));
}

// A damaged font stops the tracker before its window opens, with a message and exit code 1.
// The font's header has a width whose row size wraps to 0 in 32 bits.
TEST(Startup, DamagedFontIsRefusedWithAMessage) {
    std::string font = testing::TempDir() + "vemo_damaged_font.psf";
    {
        std::ofstream out(font, std::ios::binary);
        const uint32_t header[8] = {0x864AB572, 0, 32, 0, 8, 0, 14, 0xFFFFFFF9};
        for (uint32_t word : header)
            for (int i = 0; i < 4; ++i) out.put(static_cast<char>(word >> (8 * i)));
        out << std::string(200, '\0');
    }
    // A window in memory (SDL's dummy video driver): the font is read when the window opens.
    std::string cmd = "SDL_VIDEODRIVER=dummy XDG_STATE_HOME=" + testing::TempDir() +
                      "vemo_damaged_font_state " + VEMO_BIN + " --font " + font + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
    EXPECT_EQ(out, "vemo: " + font + " is not a PSF console font\n");
    std::remove(font.c_str());
}

struct StartCase {
    const char *name;
    std::string args;
    std::string env;
    bool no_chip_message;
};

void PrintTo(const StartCase &c, std::ostream *os) {
    *os << c.name;
}

class StartupPaths : public testing::TestWithParam<StartCase> {};

TEST_P(StartupPaths, OverrideOnlyAsFirstArgument) {
    const StartCase &c = GetParam();
    VemoRun r = run_vemo("", c.args, c.env);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out.find(kNoChip) != std::string::npos, c.no_chip_message) << r.out;
    // Without the chip the program ends before anything is installed: no banner.
    EXPECT_EQ(r.out.find(kBanner) != std::string::npos, !c.no_chip_message) << r.out;
    if (c.no_chip_message) {
        EXPECT_NE(r.out.find("To override the Adlib-detection, start VEMO with the -o option."),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupPaths,
    testing::Values(StartCase{"chip", "", "", false},
                    StartCase{"no_chip", "", "VEMO_CHIP=none", true},
                    StartCase{"no_chip_lower_o", "-o", "VEMO_CHIP=none", false},
                    StartCase{"no_chip_upper_o", "-O", "VEMO_CHIP=none", false},
                    StartCase{"no_chip_o_second", "x -o", "VEMO_CHIP=none", true},
                    StartCase{"no_chip_other_arg", "tune.vm2", "VEMO_CHIP=none", true},
                    StartCase{"chip_none_option", "--chip none", "", true}),
    [](const auto &info) { return std::string(info.param.name); });
} // namespace
