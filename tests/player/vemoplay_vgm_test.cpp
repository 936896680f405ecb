// vemoplay --vgm as a program: the option, its file beside the other outputs of the same run,
// the tag, and the failures.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "tests/support/player_test_support.h"
#include "tests/support/vgm_test_reader.h"

namespace {
// Runs vemoplay with `args` (no input); returns its exit code, its standard error in `err`.
int vemoplay(const std::vector<std::string> &args, std::string *err = nullptr) {
    return run_program(VEMOPLAY_BIN, args, err);
}

// A song file in a folder of its own, under its own name.
std::string song(const std::string &name) {
    std::string dir = temp_path("vgm_songs");
    mkdir(dir.c_str(), 0755);
    TestSong s = new_song();
    for (int row = 0; row < 64; row += 2) cell(s, 0, row, row % 9, 30 + row, 1);
    std::vector<uint8_t> image = image_of(s);
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), static_cast<long>(image.size()));
    return path;
}
} // namespace

// One run makes the sound, the trace and the VGM file (compressed by its name): the file holds
// the writes of the trace, and its tag names the track after the song file.
TEST(VemoplayVgm, WithTheOtherOutputsInOneRun) {
    std::string path = song("My Song.v2.vm2");
    std::string wav = temp_path("all.wav"), trace = temp_path("all.txt");
    std::string vgz = temp_path("all.vgz"), vgm = temp_path("all.vgm");
    ASSERT_EQ(vemoplay({"--wav", wav, "--trace", trace, "--vgm", vgz, "--seconds", "3",
                        "--no-progress", path}),
              0);
    VgmRead r = read_vgm_file(vgz);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.gzip);
    EXPECT_EQ(r.clock, 3579545u);
    EXPECT_NEAR(double(r.total), 3 * 44100.0, 1.0);
    std::vector<std::string> lines = read_lines(trace);
    ASSERT_EQ(r.writes.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        char want[16];
        std::snprintf(want, sizeof want, " %02X %02X", r.writes[i].reg, r.writes[i].val);
        ASSERT_NE(lines[i].find(want), std::string::npos) << i << ": " << lines[i];
    }
    ASSERT_EQ(r.gd3.size(), 11u);
    EXPECT_EQ(r.gd3[0], u"My Song.v2");
    EXPECT_EQ(r.gd3[4], u"IBM PC (AdLib)");
    EXPECT_EQ(r.gd3[9], u"vemoplay");

    // The same song to a plain .vgm: the same file, uncompressed.
    ASSERT_EQ(vemoplay({"--vgm", vgm, "--seconds", "3", "--no-progress", path}), 0);
    EXPECT_EQ(file_bytes(vgm), r.bytes);
}

TEST(VemoplayVgm, FailuresAreReported) {
    std::string path = song("fail.vm2");
    std::string err;
    EXPECT_EQ(vemoplay({"--vgm", "/no/such/dir/x.vgm", path}, &err), 5);
    EXPECT_NE(err.find("/no/such/dir/x.vgm"), std::string::npos) << err;
    EXPECT_EQ(err.find("rendered"), std::string::npos) << "nothing is rendered: " << err;
    EXPECT_EQ(vemoplay({path, "--vgm"}), 1); // no file name after it
}
