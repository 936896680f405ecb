// Replacing a file the way every save does: the file the user means, its identity kept, and
// nothing lost when the replacement cannot be made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The temporary file has the final permission bits from the moment it exists: a file that only
// its owner may read is never readable by others, not even while it is being written; a new
// file gets the usual bits.
TEST_F(FileReplace, TemporaryHasItsFinalModeFromTheStart) {
    const mode_t kept = umask(022);
    write("private.vm2", "old");
    fs::permissions(at("private.vm2"), fs::perms(0600));
    write("shared.vm2", "old");
    fs::permissions(at("shared.vm2"), fs::perms(0664)); // wider than the umask gives
    struct Case {
        const char *name;
        mode_t mode;
    };
    for (const Case &c :
         {Case{"private.vm2", 0600}, Case{"shared.vm2", 0664}, Case{"new.vm2", 0644}}) {
        SCOPED_TRACE(c.name);
        FileReplacement r;
        ASSERT_TRUE(replace_begin(r, at(c.name)));
        struct stat st;
        ASSERT_EQ(fstat(r.fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        ASSERT_TRUE(replace_write(r, "new", 3));
        ASSERT_TRUE(replace_commit(r));
        ASSERT_EQ(stat(at(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(read(at(c.name)), "new");
    }
    umask(kept);
}

// What is not a regular file is written in place, never replaced: /dev/null and a FIFO with a
// reader take the bytes and stay what they are; /dev/full reports its error; a FIFO without a
// reader is refused at once (unless asked to wait); a directory is refused.
TEST_F(FileReplace, DevicesAndFifosAreWrittenInPlace) {
    FileReplacement r;
    ASSERT_TRUE(replace_begin(r, "/dev/null"));
    EXPECT_TRUE(r.stream);
    EXPECT_TRUE(replace_write(r, "x", 1));
    EXPECT_TRUE(replace_commit(r));
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    ASSERT_TRUE(replace_begin(r, "/dev/full"));
    EXPECT_FALSE(replace_write(r, "x", 1));
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_FALSE(replace_commit(r));
    EXPECT_FALSE(replace_file("/dev/full", "x", 1));
    EXPECT_EQ(errno, ENOSPC);

    const std::string fifo = at("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(replace_begin(r, fifo));
    EXPECT_EQ(r.error, ENXIO);
    EXPECT_EQ(replace_error_text(r.error), "no program reads from it");
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(replace_file(fifo, "song", 4));
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_STREQ(got, "song");
    close(reader);
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

    fs::create_directories(dir / "folder");
    EXPECT_FALSE(replace_begin(r, at("folder")));
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "pipe"}));
}

// The temporary's name does not grow with the target's: a name as long as a file name may be
// is written; links planted beside the target are never followed.
TEST_F(FileReplace, LongNamesAndPlantedLinks) {
    const std::string name = std::string(251, 'n') + "x"; // 252 characters
    EXPECT_TRUE(replace(name, "song"));
    EXPECT_EQ(read(at(name)), "song");
    write("victim", "victim");
    fs::create_symlink("victim", dir / "out.vgm.tmp");
    EXPECT_TRUE(replace("out.vgm", "vgm"));
    EXPECT_EQ(read(at("victim")), "victim");
    EXPECT_EQ(read(at("out.vgm")), "vgm");
}

// A retarget before the commit puts the file in place under the new name; the first stays as
// it was.
TEST_F(FileReplace, RetargetRenamesToTheNewName) {
    write("first.wav", "first");
    FileReplacement r;
    ASSERT_TRUE(replace_begin(r, at("first.wav")));
    ASSERT_TRUE(replace_write(r, "sound", 5));
    ASSERT_TRUE(replace_retarget(r, at("second.wav")));
    ASSERT_TRUE(replace_commit(r));
    EXPECT_EQ(read(at("first.wav")), "first");
    EXPECT_EQ(read(at("second.wav")), "sound");
    EXPECT_EQ(names(), (std::vector<std::string>{"first.wav", "second.wav"}));
}

// The temporaries of programs that are gone are removed; those of a running program, other
// names and links stay.
TEST_F(FileReplace, LeftoversOfProgramsGoneAreRemoved) {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0); // a process number no process has now
    const std::string gone = ".vemo-save-" + std::to_string(pid) + "-7.tmp";
    const std::string parent = ".vemo-save-" + std::to_string(getppid()) + "-1.tmp";
    write(gone, "x");
    write(parent, "x");
    write(".vemo-save-1x-1.tmp", "x");
    fs::create_symlink("victim", dir / (".vemo-save-" + std::to_string(pid) + "-8.tmp"));
    EXPECT_EQ(remove_leftover_temporaries(dir.string()), 1);
    std::vector<std::string> kept = {".vemo-save-" + std::to_string(pid) + "-8.tmp", parent,
                                     ".vemo-save-1x-1.tmp"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(), kept);
}
} // namespace
