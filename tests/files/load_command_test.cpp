// The headless script command `load FILE`: the tracker holds the song as after Alt+L.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    std::string command = "XDG_STATE_HOME=" + temp_path("state") + " " + std::string(VEMO_BIN) +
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

// `vemo FILE` loads the song at start-up as Alt+L does: the song, the save prompt's name, and
// the song directory, so that Alt+S saves beside the file; a file that cannot be loaded shows
// its message, then the empty song.
TEST(LoadCommand, SongFileNamedOnTheCommandLineIsLoadedAtStartUp) {
    std::string dir = temp_path("startup_load");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/songs");
    std::filesystem::create_directories(dir + "/start");
    std::filesystem::copy_file(std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2",
                               dir + "/songs/street.vm2");
    std::string script = dir + "/script.txt", loaded = dir + "/loaded.txt",
                prompt = dir + "/prompt.txt";
    std::ofstream(script) << "screen " << loaded << "\nkey alt+s\nscreen " << prompt
                          << "\nkey enter\n";
    // Named relative to the directory the tracker starts in.
    // Its recovery file goes to a folder of its own, never the user's or another test's.
    const std::string state = "XDG_STATE_HOME=" + dir + "/state ";
    std::string command = "cd " + dir + "/start && " + state + VEMO_BIN + " --headless --script " +
                          script + " ../songs/street.vm2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<std::string> screen = lines_of(loaded);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[1].substr(0, 20), "L[@E]ngth          5");
    EXPECT_NE(screen[5].find("Instrument: 01 (Pluck bass"), std::string::npos);
    EXPECT_NE(screen[18].find("A-1"), std::string::npos);
    EXPECT_EQ(screen[3], std::string(90, ' '));
    screen = lines_of(prompt);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[3].substr(0, 20), "Filename: street.VM2");
    // The offered street.VM2 replaces street.vm2 beside it (names match regardless of case).
    EXPECT_TRUE(std::filesystem::exists(dir + "/songs/street.vm2"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/songs"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/start/street.VM2"));

    std::string missing = dir + "/missing.txt", after = dir + "/after.txt";
    std::ofstream(script) << "screen " << missing << "\nkey esc\nscreen " << after << "\n";
    command = state + VEMO_BIN + " --headless --script " + script + " " + dir +
              "/no_such.vm2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    screen = lines_of(missing);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[3].substr(0, 25), "I/O Error! - press a key.");
    screen = lines_of(after);
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[3], std::string(90, ' '));
    EXPECT_EQ(screen[1].substr(0, 20), "L[@E]ngth          1");
    EXPECT_NE(screen[18].find("---00000"), std::string::npos);
}

// A song named on the command line that cannot be loaded is named on standard error with the
// reason, besides the message on the message row.
TEST(LoadCommand, SongFileThatCannotBeLoadedIsNamedOnStandardError) {
    std::string dir = temp_path("startup_reasons");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/folder.vm2");
    std::ofstream(dir + "/text.vm2") << "hello, not a song";
    std::ofstream(dir + "/short.vm2") << "Vem";
    ASSERT_EQ(mkfifo((dir + "/pipe.vm2").c_str(), 0600), 0);
    struct Case {
        const char *file, *reason, *message;
    } cases[] = {
        {"nothere.vm2", "not found", "I/O Error! - press a key."},
        {"text.vm2", "not a song", "Unknown File Type (111)"},
        {"short.vm2", "not a song", "I/O Error! - press a key."},
        {"folder.vm2", "not a song", "I/O Error! - press a key."},
        {"pipe.vm2", "unreadable", "I/O Error! - press a key."},
    };
    std::string script = dir + "/script.txt", shown = dir + "/shown.txt", err = dir + "/err.txt";
    std::ofstream(script) << "screen " << shown << "\nkey esc\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string command = "cd " + dir + " && XDG_STATE_HOME=" + dir + " " + VEMO_BIN +
                              " --headless --script " + script + " " + c.file + " >/dev/null 2>" +
                              err;
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<std::string> lines = lines_of(err);
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             std::string("vemo: ") + c.file + ": " + c.reason),
                  1);
        std::vector<std::string> screen = lines_of(shown);
        ASSERT_GE(screen.size(), 30u);
        EXPECT_EQ(screen[3].substr(0, std::strlen(c.message)), c.message);
    }
}
