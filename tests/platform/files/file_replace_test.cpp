// Replacing a file the way every save does: the file the user means, its identity kept, and
// nothing lost when the replacement cannot be made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/file_replace.h"

namespace fs = std::filesystem;

namespace {
class FileReplace : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vemo_replace_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string at(const std::string &name) const { return (dir / name).string(); }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string &name, const std::string &text) const {
        std::ofstream(at(name), std::ios::binary) << text;
    }
    bool replace(const std::string &name, const std::string &text) const {
        return replace_file(at(name), text.data(), text.size());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto &e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    fs::path dir;
};

// As on DOS, a name that matches an existing file regardless of case replaces that file, an
// exact match first; no second file appears.
TEST_F(FileReplace, NameMatchesRegardlessOfCase) {
    write("tune.vm2", "old");
    EXPECT_TRUE(replace("tune.VM2", "new"));
    EXPECT_EQ(read(at("tune.vm2")), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"tune.vm2"});
    write("Tune.VM2", "exact");
    EXPECT_TRUE(replace("Tune.VM2", "newer"));
    EXPECT_EQ(read(at("Tune.VM2")), "newer");
    EXPECT_EQ(read(at("tune.vm2")), "new");
    EXPECT_EQ(file_name_as_on_dos(at("TUNE.vm2")), at("Tune.VM2")); // the first in name order
    EXPECT_EQ(file_name_as_on_dos(at("other.vm2")), at("other.vm2"));
}

TEST_F(FileReplace, KeepsTheFilesIdentity) {
    // Through a link the target is replaced and the link stays a link.
    fs::create_directories(dir / "real");
    write("real/song.vm2", "old");
    fs::create_symlink("real/song.vm2", dir / "link.vm2");
    EXPECT_TRUE(replace("link.vm2", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.vm2"));
    EXPECT_EQ(read(at("real/song.vm2")), "new");
    // The replaced file keeps its permission bits.
    write("shared.vm2", "old");
    fs::permissions(at("shared.vm2"), fs::perms(0640));
    EXPECT_TRUE(replace("shared.vm2", "new"));
    EXPECT_EQ(fs::status(at("shared.vm2")).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(read(at("shared.vm2")), "new");
}

// Each way the replacement cannot be made leaves the old file (or nothing) as it was and no
// temporary file behind.
TEST_F(FileReplace, RefusalsLeaveEverythingAsItWas) {
    write("readonly.vm2", "old");
    fs::permissions(at("readonly.vm2"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(replace("readonly.vm2", "new"));
    EXPECT_EQ(read(at("readonly.vm2")), "old");
    fs::create_directories(dir / "folder.vm2");
    EXPECT_FALSE(replace("folder.vm2", "new"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.vm2"));
    EXPECT_FALSE(replace("missing/x.vm2", "new"));
    EXPECT_FALSE(replace_file("", "x", 1));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.vm2", "readonly.vm2"}));
}

// The temporary file is made exclusively: a file of the user's with any name is never
// touched, and nothing but the target is left.
TEST_F(FileReplace, TemporaryNameIsNeverAFileOfTheUsers) {
    write("tune.vm2.tmp~", "mine");
    write("tune.vm2.part", "mine too");
    for (int i = 0; i < 5; ++i) {
        write(".vemo-save-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp", "m");
    }
    EXPECT_TRUE(replace("tune.vm2", "song"));
    EXPECT_EQ(read(at("tune.vm2")), "song");
    EXPECT_EQ(read(at("tune.vm2.tmp~")), "mine");
    EXPECT_EQ(read(at("tune.vm2.part")), "mine too");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            read(at(".vemo-save-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp")),
            "m");
    EXPECT_EQ(names().size(), 8u);
}
} // namespace
