// What vemoplay writes, and what it never writes over: an output that names the song or another
// output is refused before the render; devices and FIFOs are written in place with their
// errors reported; a planted link is never followed; a render that fails leaves every old file
// whole and no new file. Each test in a folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/player_test_support.h"

namespace fs = std::filesystem;

namespace {
std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// No file may grow past 40 KB: a disk that is full once a render has begun.
void small_disk() {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{40000, 40000};
    setrlimit(RLIMIT_FSIZE, &limit);
}

class VemoplayOutputs : public testing::Test {
  protected:
    void SetUp() override {
        dir = temp_path(std::string("outputs_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        TestSong s = new_song();
        for (int row = 0; row < 64; row += 4) cell(s, 0, row, 0, 40 + row / 4, 1);
        cell(s, 0, 0, 4, 50, 1);
        song = at("song.vm2");
        write_song_file(song, image_of(s));
        song_bytes = read_all(song);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string &name) const { return dir + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto &e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    // vemoplay on the song with `args` and one second to render.
    int play(std::vector<std::string> args, std::string *err = nullptr,
             void (*in_child)() = nullptr) {
        args.insert(args.end(), {"--seconds", "1", "--no-progress", song});
        std::string e;
        int code = run_program(VEMOPLAY_BIN, args, &e, in_child);
        if (err != nullptr) *err = e;
        return code;
    }
    std::string dir, song, song_bytes;
};

// Refused before anything is rendered: exit code 1, one line naming both, nothing written.
TEST_F(VemoplayOutputs, AnOutputOverTheSongOrAnotherOutputIsRefused) {
    fs::create_symlink("song.vm2", at("link.vm2"));
    ASSERT_EQ(link(song.c_str(), at("hard.vm2").c_str()), 0);
    fs::create_symlink("t.txt", at("to_t.txt")); // a link to a file not yet made
    fs::create_directories(at("stems"));
    struct Case {
        std::vector<std::string> args;
        std::string first, second; // the names the line gives
    };
    const std::vector<Case> cases = {
        {{"--wav", song}, song, song},
        {{"--vgm", song}, song, song},
        {{"--trace", song}, song, song},
        {{"--wav", at("link.vm2")}, at("link.vm2"), song},
        {{"--vgm", at("hard.vm2")}, at("hard.vm2"), song},
        {{"--wav", at("x.wav"), "--vgm", at("x.wav")}, at("x.wav"), at("x.wav")},
        {{"--trace", at("t.txt"), "--vgm", at("to_t.txt")}, at("to_t.txt"), at("t.txt")},
        {{"--wav", at("stems/song-voice1.wav"), "--stems", at("stems")},
         "song-voice1.wav",
         at("stems/song-voice1.wav")},
    };
    const std::vector<std::string> before = names();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::string err;
        EXPECT_EQ(play(c.args, &err), 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.first), std::string::npos) << err;
        EXPECT_NE(err.find(c.second), std::string::npos) << err;
        EXPECT_EQ(err.find("rendered"), std::string::npos) << err;
        EXPECT_EQ(read_all(song), song_bytes);
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(fs::is_empty(at("stems")));
    }
    // Devices may take several outputs.
    EXPECT_EQ(play({"--wav", "/dev/null", "--vgm", "/dev/null", "--trace", "/dev/null"}), 0);
}

// /dev/null takes every output and stays the device; /dev/full makes each one fail with exit
// code 5 and a line naming it.
TEST_F(VemoplayOutputs, DevicesAreWrittenInPlaceWithTheirErrorsReported) {
    EXPECT_EQ(play({"--wav", "/dev/null", "--vgm", "/dev/null", "--trace", "/dev/null"}), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const char *option : {"--wav", "--vgm", "--trace"}) {
        SCOPED_TRACE(option);
        std::string err;
        EXPECT_EQ(play({option, "/dev/full"}, &err), 5);
        EXPECT_NE(err.find("cannot write /dev/full"), std::string::npos) << err;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"song.vm2"});
}

// A FIFO is written into, never replaced: the reader gets the whole file (a WAV as a stream,
// its lengths unknown), and the FIFO is still a FIFO.
TEST_F(VemoplayOutputs, AFifoGetsTheWholeFile) {
    const std::string fifo = at("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char *option;
        std::string starts;
    };
    const Case cases[] = {
        {"--wav", "RIFF\xFF\xFF\xFF\xFFWAVE"}, {"--vgm", "Vgm "}, {"--trace", "0 "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        // The reader is there first; a fifth of a second fits in the pipe's buffer.
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(run_program(VEMOPLAY_BIN, {c.option, fifo, "--seconds", "0.2", "--rate", "8000",
                                             "--no-progress", song}),
                  0);
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        close(reader);
        EXPECT_EQ(got.substr(0, c.starts.size()), c.starts);
        if (std::string(c.option) == "--wav") {
            EXPECT_EQ(got.size(), 44u + 2 * 1600);
        }
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    }
}

// A link planted where a temporary file could be made is never followed, and a name as long
// as a file name may be is written like any other.
TEST_F(VemoplayOutputs, PlantedLinksAreNotFollowedAndLongNamesWork) {
    std::ofstream(at("victim")) << "victim";
    fs::create_symlink("victim", at("out.vgm.tmp"));
    fs::create_symlink("victim", at("out.wav.tmp"));
    const std::string long_name = std::string(248, 'n') + ".vgm"; // 252 characters
    EXPECT_EQ(play({"--vgm", at("out.vgm"), "--wav", at("out.wav"), "--trace", at(long_name)}), 0);
    EXPECT_EQ(read_all(at("victim")), "victim");
    EXPECT_TRUE(fs::is_symlink(at("out.vgm.tmp")));
    EXPECT_EQ(read_all(at("out.vgm")).substr(0, 4), "Vgm ");
    EXPECT_EQ(read_all(at("out.wav")).substr(0, 4), "RIFF");
    EXPECT_FALSE(read_all(at(long_name)).empty());
    EXPECT_EQ(names().size(), 7u); // nothing else is left
}

// A render that fails, at the start or part way, leaves the old files whole, makes no new file
// and leaves no temporary file; the line names the file that failed.
TEST_F(VemoplayOutputs, AFailedRenderLeavesOldFilesWholeAndNoNewFile) {
    std::ofstream(at("old.wav")) << "old";
    fs::create_directories(at("stems"));
    std::ofstream(at("stems/song-voice1.wav")) << "old stem";
    fs::create_directories(at("stems/song-voice5.wav")); // a stem that cannot be written
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string named;
        void (*in_child)();
    };
    const std::vector<Case> cases = {
        {"another output cannot be made",
         {"--wav", at("old.wav"), "--vgm", "/nonexistent/x.vgm"},
         "/nonexistent/x.vgm",
         nullptr},
        {"the trace fails", {"--wav", at("new.wav"), "--trace", "/dev/full"}, "/dev/full", nullptr},
        {"the disk is full part way", {"--wav", at("old.wav")}, at("old.wav"), small_disk},
        {"the disk is full for a new file", {"--wav", at("new.wav")}, at("new.wav"), small_disk},
        {"a stem cannot be made", {"--stems", at("stems")}, at("stems/song-voice5.wav"), nullptr},
    };
    const std::vector<std::string> before = names();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(play(c.args, &err, c.in_child), 5);
        EXPECT_NE(err.find("cannot write " + c.named), std::string::npos) << err;
        EXPECT_EQ(read_all(at("old.wav")), "old");
        EXPECT_EQ(read_all(at("stems/song-voice1.wav")), "old stem");
        EXPECT_EQ(names(), before);
        size_t stems = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(at("stems"))) ++stems;
        EXPECT_EQ(stems, 2u);
    }
    // Stems part way onto a full disk: the same.
    fs::remove(at("stems/song-voice5.wav"));
    std::string err;
    EXPECT_EQ(play({"--stems", at("stems")}, &err, small_disk), 5);
    EXPECT_NE(err.find("cannot write " + at("stems/song-voice")), std::string::npos) << err;
    EXPECT_EQ(read_all(at("stems/song-voice1.wav")), "old stem");
    size_t stems = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(at("stems"))) ++stems;
    EXPECT_EQ(stems, 1u);
}
} // namespace
