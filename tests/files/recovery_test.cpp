// The recovery file as real processes see it: vemo runs headless with XDG_STATE_HOME in a
// folder of the test's own, is stopped or killed at a known point of its script (`hold`), and
// the folder is looked at afterwards. Also the offer at start-up, the autosave on the virtual
// clock and what a save does to the file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/song_file.h"
#include "files/song_load.h"
#include "tests/support/files_test_support.h"

using namespace vemo;
namespace fs = std::filesystem;

namespace {
struct VemoRun {
    int status = -1; // as waitpid gives it
    std::string err;
};

class Recovery : public testing::Test {
  protected:
    void SetUp() override {
        fresh_song();
        dir = fs::path(
            temp_path("recovery_" +
                      std::string(testing::UnitTest::GetInstance()->current_test_info()->name())));
        fs::remove_all(dir);
        fs::create_directories(dir / "state");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path recovery() const { return dir / "state" / "vemo" / "recovery.vm2"; }

    // Runs vemo on `script` in `dir`; with `sig`, sends it once the script reaches `hold`.
    VemoRun run(const std::string &script, int sig = 0) {
        fs::path path = dir / "script.txt";
        std::ofstream(path) << script;
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
            if (chdir(dir.c_str()) != 0) _exit(99);
            dup2(err[1], 2);
            FILE *null = std::fopen("/dev/null", "w");
            if (null) dup2(fileno(null), 1);
            close(err[0]);
            const char *argv[] = {"vemo", "--headless", "--script", path.c_str(), nullptr};
            execv(VEMO_BIN, const_cast<char **>(argv));
            _exit(98);
        }
        close(err[1]);
        VemoRun r;
        char buf[512];
        bool signalled = false;
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) {
            r.err.append(buf, static_cast<size_t>(n));
            if (sig != 0 && !signalled && r.err.find("hold: waiting") != std::string::npos) {
                kill(pid, sig);
                signalled = true;
            }
        }
        close(err[0]);
        waitpid(pid, &r.status, 0);
        return r;
    }

    // The note at row 0, channel 0 of pattern 0 of the recovery file (-1: no such file).
    int recovered_note() {
        SongData song;
        if (read_song_file(recovery().string(), song).status != SongLoadStatus::ok) return -1;
        return song.patterns[0][0][0].note;
    }

    fs::path dir;
};

// A note entered (Q in edit mode: C-3 with the start octave), then the script waits.
const char *const kChangeThenHold = "key q\nhold\n";

// Every way the program can be ended from outside: the stop signals end it through the exit
// chain, the fatal ones through the error report; each writes the unsaved song aside first.
TEST_F(Recovery, StopAndFatalSignalsWriteTheUnsavedSong) {
    struct Case {
        int sig;
        int exit_code;
    };
    const Case cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 128 + SIGINT},
                          {SIGSEGV, 216},           {SIGABRT, 217},         {SIGFPE, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        fs::remove_all(dir / "state" / "vemo");
        VemoRun r = run(kChangeThenHold, c.sig);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
        EXPECT_EQ(WEXITSTATUS(r.status), c.exit_code) << r.err;
        EXPECT_EQ(recovered_note(), 37);
        EXPECT_TRUE(fs::exists(dir / "state" / "vemo" / "recovery.name"));
    }
}

// A change in the instrument editor is unsaved at once; the song written aside while the
// editor runs holds the instrument as it is being edited.
TEST_F(Recovery, InstrumentBeingEditedIsWrittenAside) {
    for (const char *wait : {"", "wait 61000\n"}) {
        SCOPED_TRACE(wait);
        fs::remove_all(dir / "state" / "vemo");
        VemoRun r = run(std::string("key alt+i\nkey A\nkey 9\nkey enter\n") + wait + "hold\n",
                        *wait != 0 ? SIGKILL : SIGTERM);
        SongData song;
        ASSERT_EQ(read_song_file(recovery().string(), song).status, SongLoadStatus::ok) << r.err;
        EXPECT_EQ(song.instruments[1][3] >> 4, 9); // the attack of instrument 1
    }
}

// Nothing unsaved, nothing written; a script that reaches its end ends cleanly and writes none.
TEST_F(Recovery, NothingIsWrittenWithoutUnsavedChangesOrAtTheEndOfAScript) {
    VemoRun r = run("hold\n", SIGTERM);
    EXPECT_EQ(WEXITSTATUS(r.status), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(recovery()));
    r = run("key q\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_FALSE(fs::exists(recovery()));
}

// Quitting with y while the song has unsaved changes keeps them aside.
TEST_F(Recovery, QuitWithUnsavedChangesWritesTheSong) {
    VemoRun r = run("key q\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(recovered_note(), 37);
}

// Every 60 seconds of machine time while there are unsaved changes; SIGKILL, which nothing
// can catch, then loses nothing written before it.
TEST_F(Recovery, AutosaveEverySixtySeconds) {
    VemoRun r = run("key q\nwait 30000\nhold\n", SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(r.status));
    EXPECT_FALSE(fs::exists(recovery()));
    r = run("key q\nwait 61000\nhold\n", SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(recovered_note(), 37);
}

// At start-up the message row offers the file; y brings the song back with unsaved changes
// and its save name, any other key removes it.
TEST_F(Recovery, StartUpOffersTheFile) {
    run("key q\nkey alt+s\ntype tune.vm2\nkey enter\n"
        "key down\nkey w\nkey ctrl+q\nkey y\n");
    ASSERT_TRUE(fs::exists(recovery()));
    EXPECT_TRUE(fs::exists(dir / "tune.vm2"));
    std::string name;
    std::getline(std::ifstream(dir / "state" / "vemo" / "recovery.name"), name);
    EXPECT_EQ(name, "tune.vm2");

    // n: the file goes; the program starts with the empty song.
    fs::copy_file(recovery(), dir / "keep.vm2");
    run("screen offer.txt\nkey n\nscreen after.txt\n");
    std::vector<std::string> rows;
    std::ifstream offer(dir / "offer.txt");
    for (std::string l; std::getline(offer, l);) rows.push_back(l);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3].substr(0, 26), "Recover unsaved song from ");
    EXPECT_NE(rows[3].find("? (y/n)"), std::string::npos);
    EXPECT_FALSE(fs::exists(recovery()));

    // y: the song is back, with its name, and still counts as unsaved: quitting keeps it.
    fs::create_directories(recovery().parent_path());
    fs::copy_file(dir / "keep.vm2", recovery());
    std::ofstream(dir / "state" / "vemo" / "recovery.name") << "tune.vm2";
    VemoRun r = run("key y\nkey alt+s\nscreen prompt.txt\nkey esc\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    std::ifstream prompt(dir / "prompt.txt");
    rows.clear();
    for (std::string l; std::getline(prompt, l);) rows.push_back(l);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3].substr(0, 18), "Filename: tune.vm2");
    EXPECT_EQ(recovered_note(), 37);
}

// A save of the song removes the recovery file.
TEST_F(Recovery, SaveRemovesTheFile) {
    VemoRun r = run("key q\nwait 61000\nkey alt+s\ntype a.vm2\nkey enter\nhold\n", SIGKILL);
    EXPECT_TRUE(fs::exists(dir / "a.vm2")) << r.err;
    EXPECT_FALSE(fs::exists(recovery()));
}
} // namespace
