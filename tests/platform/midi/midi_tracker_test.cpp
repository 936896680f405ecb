// The tracker played from a MIDI keyboard end to end: a JACK server of the test's own, the
// test's sender as the keyboard, the tracker in its window under Xvfb with openbox, started
// with `--midi` naming the sender, its sound captured by SDL's disk audio driver. The notes
// must sound, land in the pattern, and be in the song file it saves (read back by the
// tracker itself, headless).
#include "tests/platform/midi/jack_server.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
std::string g_dir;
std::string g_shm;

bool have(const char *program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The loudest sample of the raw 16-bit sound the disk driver has written so far.
int loudest(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int most = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int v = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        most = std::max(most, std::abs(v));
    }
    return most;
}

class MidiTracker : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string why;
        g_shm = enter_private_shm(why) ? "a private /dev/shm" : "the machine's (" + why + ")";
        char tmpl[] = "/tmp/vemo_midi_tracker_XXXXXX";
        if (mkdtemp(tmpl)) g_dir = tmpl;
    }
    static void TearDownTestSuite() {
        if (!g_dir.empty()) std::system(("rm -rf " + g_dir).c_str());
    }
};
} // namespace

TEST_F(MidiTracker, NotesFromAKeyboardSoundAndAreSavedInThePattern) {
    for (const char *p : {"jackd", "Xvfb", "openbox", "xdotool", "xprop"})
        if (!have(p))
            GTEST_SKIP() << p << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_FALSE(g_dir.empty());
    std::string why;
    JackServer server;
    ASSERT_TRUE(server.start(g_dir, why)) << why << " (on " << g_shm << ")";
    XServer x;
    ASSERT_TRUE(x.start(1024, 768, why) && x.start_window_manager(why)) << why;
    setenv("DISPLAY", x.display.c_str(), 1);
    MidiSender keys;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    ASSERT_EQ(std::system((std::string(MAKE_TONE_SONG) + " " + g_dir + "/song.vm2").c_str()), 0);

    // The tracker, in its folder, its recovery file and configuration there too.
    const std::string sound = g_dir + "/sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
    setenv("XDG_STATE_HOME", (g_dir + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_dir + "/config").c_str(), 1);
    ASSERT_EQ(chdir(g_dir.c_str()), 0);
    pid_t vemo = spawn({VEMO_BIN, "--scale", "1", "--midi", "keys", "song.vm2"}, -1, -1,
                       g_dir + "/vemo.err");
    ASSERT_NE(vemo, 0);
    std::string window;
    ASSERT_TRUE(wait_for(
        [&] {
            window = command_output("xdotool search --name '^vemo' 2>/dev/null | head -n 1");
            while (!window.empty() && window.back() == '\n') window.pop_back();
            return !window.empty() || !running(vemo);
        },
        60))
        << read_text(g_dir + "/vemo.err");
    ASSERT_FALSE(window.empty()) << "no window: " << read_text(g_dir + "/vemo.err");
    EXPECT_TRUE(wait_for([] {
        return command_output("jack_lsp -c 2>/dev/null").find("keys:out\n   vemo:in") !=
               std::string::npos;
    })) << "the tracker connects itself to the source --midi names";
    auto key = [&](const std::string &k) {
        // (The window may be gone by the last key: that is no failure of this test.)
        std::system(("xdotool key --window " + window + " " + k + " 2>/dev/null").c_str());
    };
    key("space"); // past the title page

    // Edit mode, the cursor on row 0 of the first voice. The note is struck until it is
    // heard: the title page takes no notes, and a note struck again while held is entered
    // again into the same cell (the cursor moves only when the key goes up).
    EXPECT_TRUE(wait_for(
        [&] {
            keys.send("90 3C 64"); // C-4
            return wait_for([&] { return loudest(sound) > 1000; }, 0.2) || !running(vemo);
        },
        60))
        << "the note was not heard";
    ASSERT_TRUE(keys.send("80 3C 00"));
    // A chord on row 1 (running status, a note-on of velocity 0 as the note-off), a note on
    // row 2 after a program change to instrument 3.
    for (const char *m :
         {"90 40 64", "43 64", "47 64", "40 00", "43 00", "47 00", "C0 02", "90 48 64", "80 48 00"})
        ASSERT_TRUE(keys.send(m));
    key("alt+s Return"); // saved under its name
    key("ctrl+q y");
    EXPECT_TRUE(wait_for([&] { return !running(vemo); }, 60));
    EXPECT_EQ(finish(vemo), 0) << read_text(g_dir + "/vemo.err");

    // Read back by the tracker itself.
    std::ofstream(g_dir + "/read.txt") << "screen rows.txt\n";
    ASSERT_EQ(std::system((std::string(VEMO_BIN) + " --headless --script read.txt song.vm2 " +
                           ">/dev/null 2>&1")
                              .c_str()),
              0);
    std::string rows = read_text(g_dir + "/rows.txt");
    EXPECT_NE(rows.find("0  C-401000 ---00000"), std::string::npos) << rows;
    EXPECT_NE(rows.find("1 ║E-401000│G-401000│B-401000│---00000"), std::string::npos) << rows;
    EXPECT_NE(rows.find("2 ║C-503000│---00000"), std::string::npos) << rows;
}
