// Names that are not regular files are refused at once by every reader: the helper itself,
// and the programs given such a name for their song, font and script.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/regular_file.h"
#include "platform/window/psf_font.h"

namespace fs = std::filesystem;

namespace {
class SpecialFiles : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vemo_special_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
        fifo = (dir / "fifo").string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        socket_path = (dir / "sock").string();
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(s);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The names no reader may take: a FIFO without a writer, a directory, a device, a socket.
    std::vector<std::string> specials() const {
        return {fifo, (dir / "folder").string(), "/dev/null", socket_path};
    }
    fs::path dir;
    std::string fifo, socket_path;
};

// Runs a program with a time limit of its own; the output of both streams is returned.
int run(const std::string &command, std::string &out) {
    std::string path =
        (fs::temp_directory_path() / ("vemo_special_out_" + std::to_string(getpid()))).string();
    int status = std::system(("timeout 20 " + command + " >" + path + " 2>&1 </dev/null").c_str());
    std::ifstream in(path);
    out.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST_F(SpecialFiles, HelperRefusesAllButRegularFiles) {
    for (const std::string &name : specials()) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> data{1, 2, 3};
        EXPECT_FALSE(read_regular_file(name, data, 100));
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(open_regular_file(name), -1);
    }
    std::ofstream(dir / "plain") << "hello";
    std::string text;
    EXPECT_TRUE(read_regular_file((dir / "plain").string(), text, 100));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(read_regular_file((dir / "plain").string(), text, 3));
    EXPECT_EQ(text, "hel");
    EXPECT_FALSE(read_regular_file((dir / "missing").string(), text, 3));
}

TEST_F(SpecialFiles, FontReaderRefusesThemWithItsMessage) {
    for (const std::string &name : specials()) {
        SCOPED_TRACE(name);
        uint8_t glyphs[256 * 16];
        std::string error;
        EXPECT_FALSE(psf_load_cp437(name, glyphs, error));
        EXPECT_EQ(error, "cannot read the font " + name);
    }
}

// Each program, given such a name where it reads a file, ends at once with the message it
// gives for a file it cannot read.
TEST_F(SpecialFiles, ProgramsRefuseThemAtOnce) {
    struct Case {
        std::string command; // NAME stands for the special file
        int exit_code;
        std::string message;
    };
    const Case cases[] = {
        {std::string(VEMOPLAY_BIN) + " --seconds 1 --wav " + (dir / "o.wav").string() + " NAME", 2,
         "Can't find the file"},
        {std::string(VEMO_BIN) + " --headless --script NAME", 2, "cannot read the script"},
        {std::string(OPLRENDER_BIN) + " NAME " + (dir / "o.s16").string(), 1, "cannot open"},
    };
    for (const std::string &name : specials()) {
        for (const Case &c : cases) {
            std::string command = c.command;
            command.replace(command.find("NAME"), 4, name);
            SCOPED_TRACE(command);
            std::string out;
            int code = run(command, out);
            EXPECT_NE(code, 124) << "timed out: it blocked";
            EXPECT_EQ(code, c.exit_code) << out;
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
}
