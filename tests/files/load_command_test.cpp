// The headless script command `load FILE`: the tracker holds the song as after Alt+L.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/files_test_support.h"

namespace {
std::vector<std::string> lines_of(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
} // namespace

TEST(LoadCommand, LoadsASongIntoTheTrackerAndReportsFailures) {
    std::string demo = std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2";
    std::string script = temp_path("load.txt"), good = temp_path("good.txt"),
                bad = temp_path("bad.txt");
    std::ofstream(script) << "load " << demo << "\nscreen " << good << "\nload "
                          << temp_path("missing.vm2") << "\nscreen " << bad << "\n";
    std::string command = "XDG_STATE_HOME=" + testing::TempDir() + " " + std::string(VEMO_BIN) +
                          " --headless --script " + script + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<std::string> screen = lines_of(good);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[1].substr(0, 20), "L[@E]ngth          5");
    EXPECT_EQ(screen[2].substr(0, 20), "[@R]estart         1");
    EXPECT_NE(screen[5].find("Instrument: 01 (Pluck bass"), std::string::npos);
    EXPECT_NE(screen[18].find("A-1"), std::string::npos); // row 0, channel 1: the bass

    screen = lines_of(bad);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[3].substr(0, 25), "I/O Error! - press a key.");
    // The refused file leaves the song loaded before it.
    EXPECT_EQ(screen[1].substr(0, 20), "L[@E]ngth          5");
}
