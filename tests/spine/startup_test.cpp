// The tracker end to end through the headless driver: start-up paths, the quit prompt and
// the farewell banner.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// An exit_code of -1 means that the program could not be started or did not end by a normal exit.
struct VemoRun {
    int exit_code;
    std::string out;
};

// Runs vemo headless with `script` and the given arguments; standard output is collected.
VemoRun run_vemo(const std::string &script, const std::string &args, const std::string &env = "") {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "vemo_" + test->name() + "_script.txt";
    // Names of parameterised tests contain a slash, as in OverrideOnlyAsFirstArgument/chip, which
    // would point into a directory that does not exist. Only characters behind the temporary
    // directory's own path are changed.
    for (char &c : path)
        if (c == '/' && &c > &path[testing::TempDir().size()]) c = '_';
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it.
    std::ofstream(path) << script;
    // The assignment in env stands before the command, so the shell sets it for this one run.
    // Error output is merged into the same pipe and ends up in out as well.
    std::string cmd = env + " " + VEMO_BIN + " --headless --script " + path + " " + args + " 2>&1";
    VemoRun run{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    // Called only after the pipe is read to its end; waiting for the program earlier could leave
    // it stuck on a full pipe.
    int status = pclose(p);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const char kNoChip[] = "No Adlib present!";
const char kBanner[] = "Thanks for tracking. Bye!";

TEST(Startup, QuitPromptAnsweredYesEndsWithTheBanner) {
    std::string screen = testing::TempDir() + "quit_prompt.txt";
    // The screen is written between the two keys, while the prompt is still open.
    VemoRun r = run_vemo("key ctrl+q\nscreen " + screen + "\nkey y\n", "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(kBanner), std::string::npos) << r.out;
    std::ifstream in(screen);
    std::string row;
    // Four reads leave the fourth screen row in the variable, the one that carries the prompt.
    for (int i = 0; i < 4; ++i) std::getline(in, row);
    // Searching backwards from position 0 can match only at the start of the row, so this is a
    // prefix test.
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

struct StartCase {
    const char *name;
    std::string args;
    std::string env;
    bool no_chip_message;
};

// The test framework finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const StartCase &c, std::ostream *os) {
    *os << c.name;
}

class StartupPaths : public testing::TestWithParam<StartCase> {};

TEST_P(StartupPaths, OverrideOnlyAsFirstArgument) {
    const StartCase &c = GetParam();
    // An empty script presses no key, so a run that gets past the chip check ends at once through
    // the normal exit.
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

// The override counts in either letter case but only as the first argument: "x -o" still ends with
// the message. The chip can be taken away through the environment or by option, and both must give
// the same result.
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
