// The recovery files as real processes see them: vemo runs headless with XDG_STATE_HOME in a
// folder of the test's own, is stopped or killed at a known point of its script (`hold`), and
// the folder is looked at afterwards. Each running tracker has its own file; the offer at
// start-up, the autosave on the virtual clock in every loop that waits for a key, what a save
// does to the file, the failures that are told, and the leftovers cleared at start-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/recovery_layout.h"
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

// A tracker running beside the test.
struct Instance {
    pid_t pid = -1;
    int err = -1;
    std::string text; // its standard error so far
};

struct RunOptions {
    std::vector<std::string> args;  // after the script
    std::function<void()> in_child; // run in the child just before vemo starts
    std::string state;              // XDG_STATE_HOME; "" for the test's state folder
};

// A process number no process has: a child that has ended.
pid_t dead_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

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
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(state()))
            fs::permissions(state(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    fs::path state() const { return dir / "state" / "vemo"; }

    // The recovery files in the state folder, and every other name there.
    std::vector<fs::path> recoveries() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state(), ec))
            if (e.path().extension() == ".vmr") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> state_names() const {
        std::vector<std::string> n;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state(), ec))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

    Instance start(const std::string &script, const RunOptions &o = {}) {
        static int scripts = 0;
        fs::path path = dir / ("script" + std::to_string(++scripts) + ".txt");
        std::ofstream(path) << script;
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        Instance in;
        in.pid = fork();
        if (in.pid == 0) {
            std::string st = o.state.empty() ? (dir / "state").string() : o.state;
            setenv("XDG_STATE_HOME", st.c_str(), 1);
            if (chdir(dir.c_str()) != 0) _exit(99);
            dup2(err[1], 2);
            FILE *null = std::fopen("/dev/null", "w");
            if (null) dup2(fileno(null), 1);
            close(err[0]);
            if (o.in_child) o.in_child();
            std::vector<const char *> argv = {"vemo", "--headless", "--script", path.c_str()};
            for (const std::string &a : o.args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execv(VEMO_BIN, const_cast<char **>(argv.data()));
            _exit(98);
        }
        close(err[1]);
        in.err = err[0];
        return in;
    }
    // Reads the instance's standard error until `text` shows (or it ends).
    static void wait_for(Instance &in, const std::string &text) {
        char buf[512];
        while (in.text.find(text) == std::string::npos) {
            ssize_t n = read(in.err, buf, sizeof buf);
            if (n <= 0) return;
            in.text.append(buf, static_cast<size_t>(n));
        }
    }
    static VemoRun finish(Instance &in, int sig = 0) {
        if (sig != 0) kill(in.pid, sig);
        wait_for(in, std::string(1, '\0')); // to its end
        close(in.err);
        VemoRun r;
        r.err = in.text;
        waitpid(in.pid, &r.status, 0);
        return r;
    }
    // Runs vemo on `script` in `dir`; with `sig`, sends it once the script reaches `hold`.
    VemoRun run(const std::string &script, int sig = 0, const RunOptions &o = {}) {
        Instance in = start(script, o);
        if (sig != 0) wait_for(in, "hold: waiting");
        return finish(in, sig);
    }

    // The song of a recovery file (status io_error when there is none or it is damaged).
    struct Read {
        SongLoadStatus status = SongLoadStatus::io_error;
        SongData song;
        std::string savename, folder;
    };
    static Read read_recovery(const fs::path &path) {
        Read r;
        std::vector<uint8_t> bytes = read_file(path.string());
        r.status = read_recovery_image(bytes.data(), bytes.size(), r.song, r.savename, r.folder);
        return r;
    }
    // The note at row 0, channel 0 of pattern 0 of the one recovery file (-1: none, or more).
    int recovered_note() const {
        std::vector<fs::path> files = recoveries();
        if (files.size() != 1) return -1;
        Read r = read_recovery(files[0]);
        return r.status == SongLoadStatus::ok ? r.song.patterns[0][0][0].note : -1;
    }
    std::vector<std::string> screen(const std::string &name) const {
        std::vector<std::string> rows;
        std::ifstream in(dir / name);
        for (std::string l; std::getline(in, l);) rows.push_back(l);
        return rows;
    }
    std::string message_row(const std::string &name) const {
        std::vector<std::string> rows = screen(name);
        return rows.size() >= 4 ? rows[3] : "";
    }
    // A recovery file of a program that is gone, holding the note `note` and the save name
    // `name`, written at `seconds` past 2027-01-03 16:00 local time.
    fs::path plant(int note, const std::string &name, int seconds) {
        fresh_song();
        (*patterns[0])[0][0].note = static_cast<uint8_t>(note);
        load_work_pattern();
        std::vector<uint8_t> image(kRecoveryLargest);
        size_t len = 0;
        std::string folder = dir.string();
        EXPECT_TRUE(build_recovery_image(image.data(), image.size(), len, true, name,
                                         RecoveryFolder{&folder, nullptr}));
        image.resize(len);
        fs::create_directories(state());
        fs::path p = state() / ("recovery-" + std::to_string(dead_pid()) + ".vmr");
        write_file(p.string(), image);
        std::tm t{};
        t.tm_year = 127;
        t.tm_mon = 0;
        t.tm_mday = 3;
        t.tm_hour = 16;
        t.tm_sec = seconds;
        t.tm_isdst = -1;
        timespec when[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
        utimensat(AT_FDCWD, p.c_str(), when, 0);
        return p;
    }

    fs::path dir;
};

// A note entered (Q in edit mode: C-3 with the start octave), then the script waits.
const char *const kChangeThenHold = "key q\nhold\n";

// Every way the program can be ended from outside: the stop signals end it through the exit
// chain (SIGQUIT as the others), the fatal ones through the error report; each writes the
// unsaved song aside first, and gives back its lock.
TEST_F(Recovery, StopAndFatalSignalsWriteTheUnsavedSong) {
    struct Case {
        int sig;
        int exit_code;
    };
    const Case cases[] = {{SIGTERM, 128 + SIGTERM},
                          {SIGHUP, 128 + SIGHUP},
                          {SIGINT, 128 + SIGINT},
                          {SIGQUIT, 128 + SIGQUIT},
                          {SIGSEGV, 216},
                          {SIGABRT, 217},
                          {SIGFPE, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        fs::remove_all(state());
        VemoRun r =
            run(std::string("key alt+s\ntype tune.vm2\nkey enter\n") + kChangeThenHold, c.sig);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
        EXPECT_EQ(WEXITSTATUS(r.status), c.exit_code) << r.err;
        EXPECT_EQ(recovered_note(), 37);
        std::vector<fs::path> files = recoveries();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(read_recovery(files[0]).savename, "tune.vm2");
        EXPECT_EQ(state_names().size(), 1u) << "the lock is given back";
        EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A change in the instrument editor is unsaved at once; the song written aside while the
// editor runs holds the instrument as it is being edited.
TEST_F(Recovery, InstrumentBeingEditedIsWrittenAside) {
    for (const char *wait : {"", "wait 61000\n"}) {
        SCOPED_TRACE(wait);
        fs::remove_all(state());
        VemoRun r = run(std::string("key alt+i\nkey A\nkey 9\nkey enter\n") + wait + "hold\n",
                        *wait != 0 ? SIGKILL : SIGTERM);
        std::vector<fs::path> files = recoveries();
        ASSERT_EQ(files.size(), 1u) << r.err;
        Read read = read_recovery(files[0]);
        ASSERT_EQ(read.status, SongLoadStatus::ok);
        EXPECT_EQ(read.song.instruments[1][3] >> 4, 9); // the attack of instrument 1
    }
}

// Nothing unsaved, nothing written; a script that reaches its end ends cleanly and writes none.
// Either way no lock is left behind.
TEST_F(Recovery, NothingIsWrittenWithoutUnsavedChangesOrAtTheEndOfAScript) {
    VemoRun r = run("hold\n", SIGTERM);
    EXPECT_EQ(WEXITSTATUS(r.status), 128 + SIGTERM);
    EXPECT_TRUE(state_names().empty());
    r = run("key q\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_TRUE(state_names().empty());
}

// Quitting with y while the song has unsaved changes keeps them aside.
TEST_F(Recovery, QuitWithUnsavedChangesWritesTheSong) {
    VemoRun r = run("key q\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(recovered_note(), 37);
}

// Every 60 seconds of machine time while there are unsaved changes, also while a dialog waits
// for its answer (the quit prompt, the instrument editor's file requester); SIGKILL, which
// nothing can catch, then loses nothing written before it.
TEST_F(Recovery, AutosaveEverySixtySecondsWhereverTheProgramWaits) {
    VemoRun r = run("key q\nwait 30000\nhold\n", SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(r.status));
    EXPECT_TRUE(recoveries().empty());
    for (const char *dialog : {"", "key ctrl+q\n", "key alt+i\nkey alt+l\n"}) {
        SCOPED_TRACE(dialog);
        fs::remove_all(state());
        r = run(std::string("key q\n") + dialog + "wait 61000\nhold\n", SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(r.status));
        EXPECT_EQ(recovered_note(), 37) << r.err;
    }
}

// A song of more distinct tracks than a song file can number (the editor holds it; Alt+S says
// "Song too big") is written aside whole, and comes back whole.
TEST_F(Recovery, SongTooBigForASongFileIsWrittenAndBroughtBack) {
    // A version 6 file stores its patterns as they are in memory: 29 patterns of 9 distinct
    // columns, 261 tracks.
    constexpr int kPatterns = 29;
    std::vector<uint8_t> v6(1612 + kPatterns * 2880, 0);
    std::memcpy(v6.data(), "Vemo", 4);
    v6[4] = 6;
    put16(v6, 1094, kPatterns);
    v6[1096] = 1;
    put16(v6, 1098, 50); // timer calls per second: 125 BPM
    for (int p = 0; p < kPatterns; ++p)
        for (int c = 0; c < 9; ++c) {
            const int k = 9 * p + c;
            uint8_t *cell = &v6[1612 + p * 2880 + 5 * c];
            cell[0] = static_cast<uint8_t>(1 + k % 96);
            cell[1] = static_cast<uint8_t>(1 + k / 96);
        }
    write_file((dir / "big.vm2").string(), v6);
    VemoRun r = run("load big.vm2\nkey alt+s\nkey enter\nscreen big.txt\nkey space\nkey q\nhold\n",
                    SIGTERM);
    EXPECT_EQ(message_row("big.txt").substr(0, 31), "Song too big: more than 255 dif") << r.err;
    std::vector<fs::path> files = recoveries();
    ASSERT_EQ(files.size(), 1u) << r.err;
    Read read = read_recovery(files[0]);
    ASSERT_EQ(read.status, SongLoadStatus::ok);
    ASSERT_EQ(read.song.patterns.size(), size_t(kPatterns));
    EXPECT_EQ(read.song.patterns[28][0][8].note, 1 + 260 % 96);
    EXPECT_EQ(read.song.patterns[28][0][8].ins, 1 + 260 / 96);
    EXPECT_EQ(read.song.patterns[0][0][0].note, 37); // the change after the load

    // Back at the next start: y, then the song is in memory again, all of it.
    r = run("key y\nkey alt+s\nkey enter\nscreen again.txt\nkey space\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(message_row("again.txt").substr(0, 31), "Song too big: more than 255 dif") << r.err;
    files = recoveries();
    ASSERT_EQ(files.size(), 1u);
    read = read_recovery(files[0]);
    ASSERT_EQ(read.status, SongLoadStatus::ok);
    EXPECT_EQ(read.song.patterns[28][0][8].note, 1 + 260 % 96);
}

// Two trackers: each writes its own file; a save of one leaves the other's alone, and neither
// is offered the other's while that one runs. Once it has gone, its file is offered.
TEST_F(Recovery, EachRunningTrackerKeepsItsOwnFile) {
    Instance first = start("key q\nwait 61000\nhold\n");
    wait_for(first, "hold: waiting");
    ASSERT_EQ(recovered_note(), 37) << first.text;
    const fs::path firsts = recoveries()[0];

    VemoRun second = run("screen start.txt\nkey w\nwait 61000\nkey alt+s\ntype b.vm2\nkey enter\n"
                         "key ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(second.status), 0) << second.err;
    EXPECT_EQ(message_row("start.txt").find("Recover"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "b.vm2"));
    EXPECT_EQ(recoveries(), std::vector<fs::path>{firsts});
    EXPECT_EQ(recovered_note(), 37);

    VemoRun ended = finish(first, SIGTERM);
    EXPECT_EQ(WEXITSTATUS(ended.status), 128 + SIGTERM);
    EXPECT_EQ(recovered_note(), 37);
    run("screen offer.txt\nkey n\n");
    EXPECT_EQ(message_row("offer.txt").substr(0, 26), "Recover unsaved song from ");
    EXPECT_TRUE(recoveries().empty());
    EXPECT_TRUE(state_names().empty());
}

// At start-up the files whose program is gone are offered newest first, each by its song's
// name and time: n removes that one and offers the next, y brings the song back (its name, its
// folder, still unsaved) and keeps the rest for the next start.
TEST_F(Recovery, StartUpOffersTheFilesOfProgramsGoneNewestFirst) {
    const fs::path older = plant(40, "older.vm2", 0);
    const fs::path middle = plant(41, "middle.vm2", 30);
    const fs::path newest = plant(42, "newest.vm2", 59);
    VemoRun r = run("screen first.txt\nkey n\nscreen second.txt\nkey y\n"
                    "key alt+s\nscreen prompt.txt\nkey enter\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(message_row("first.txt").substr(0, 60),
              "Recover unsaved song newest.vm2 from 2027-01-03 16:00? (y/n)");
    EXPECT_EQ(message_row("second.txt").substr(0, 60),
              "Recover unsaved song middle.vm2 from 2027-01-03 16:00? (y/n)");
    EXPECT_EQ(message_row("prompt.txt").substr(0, 20), "Filename: middle.vm2");
    EXPECT_FALSE(fs::exists(newest));
    EXPECT_FALSE(fs::exists(middle));
    EXPECT_TRUE(fs::exists(older)) << "not offered yet: kept";
    // The recovered song was saved where it came from.
    SongData song;
    ASSERT_EQ(read_song_file((dir / "middle.vm2").string(), song).status, SongLoadStatus::ok);
    EXPECT_EQ(song.patterns[0][0][0].note, 41);
    EXPECT_EQ(recoveries(), std::vector<fs::path>{older}) << "saved: nothing left to recover";
}

// The recovered song keeps its folder: Alt+S saves where the song was loaded from, not in the
// start folder.
TEST_F(Recovery, RecoveredSongSavesInItsFolder) {
    fs::create_directories(dir / "songs");
    write_file((dir / "songs" / "tune.vm2").string(), fixture());
    RunOptions o;
    o.args = {"songs/tune.vm2"};
    VemoRun r = run(kChangeThenHold, SIGTERM, o);
    ASSERT_EQ(recoveries().size(), 1u) << r.err;
    EXPECT_EQ(read_recovery(recoveries()[0]).folder, (dir / "songs").string());
    r = run("key y\nkey alt+s\nkey enter\nkey ctrl+q\nkey y\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    SongData song;
    ASSERT_EQ(read_song_file((dir / "songs" / "tune.vm2").string(), song).status,
              SongLoadStatus::ok);
    EXPECT_EQ(song.patterns[0][0][0].note, 37);
    EXPECT_FALSE(fs::exists(dir / "tune.VM2"));
    EXPECT_TRUE(recoveries().empty());
}

// Only regular files are offered: a directory, a FIFO or a link of a recovery file's name is
// left as it is, and nothing is asked.
TEST_F(Recovery, OnlyRegularFilesAreOffered) {
    fs::create_directories(state());
    const std::string pid = std::to_string(dead_pid());
    fs::create_directories(state() / ("recovery-" + pid + "1.vmr"));
    ASSERT_EQ(mkfifo((state() / ("recovery-" + pid + "2.vmr")).c_str(), 0600), 0);
    const fs::path real = plant(40, "x.vm2", 0);
    fs::rename(real, dir / "elsewhere.vmr");
    fs::create_symlink(dir / "elsewhere.vmr", state() / ("recovery-" + pid + "3.vmr"));
    VemoRun r = run("screen start.txt\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(message_row("start.txt").find("Recover"), std::string::npos);
    EXPECT_EQ(state_names().size(), 3u);
    EXPECT_TRUE(fs::is_directory(state() / ("recovery-" + pid + "1.vmr")));
}

// A damaged recovery file (cut short, or bytes changed) is offered, and answering y says so and
// keeps it: what cannot be read now is not thrown away.
TEST_F(Recovery, DamagedFileIsReportedAndKept) {
    const fs::path p = plant(40, "x.vm2", 0);
    std::vector<uint8_t> bytes = read_file(p.string());
    bytes[bytes.size() / 2] ^= 0x40;
    write_file(p.string(), bytes);
    VemoRun r = run("key y\nscreen error.txt\nkey space\n");
    EXPECT_EQ(message_row("error.txt").substr(0, 25), "I/O Error! - press a key.") << r.err;
    EXPECT_TRUE(fs::exists(p));
}

// When the autosave cannot write, it says so once, on standard error and on the message row,
// and goes on trying.
TEST_F(Recovery, AutosaveFailureIsToldOnce) {
    struct Case {
        const char *what;
        std::function<void(RunOptions &)> set_up;
        const char *reason;
    };
    const Case cases[] = {
        {"the state folder is a file",
         [&](RunOptions &o) {
             write_file((dir / "state_file").string(), {1});
             o.state = (dir / "state_file").string();
         },
         "Not a directory"},
        {"its recovery file is a directory",
         [&](RunOptions &o) {
             o.in_child = [this] {
                 fs::create_directories(state() /
                                        ("recovery-" + std::to_string(getpid()) + ".vmr"));
             };
         },
         "Is a directory"},
        {"the disk is full (no file may grow past 4 KB)",
         [](RunOptions &o) {
             o.in_child = [] {
                 signal(SIGXFSZ, SIG_IGN);
                 rlimit limit{4096, 4096};
                 setrlimit(RLIMIT_FSIZE, &limit);
             };
         },
         "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(state());
        RunOptions o;
        c.set_up(o);
        VemoRun r = run("key q\nwait 61000\nscreen told.txt\nkey w\nwait 61000\nkey e\n"
                        "wait 61000\n",
                        0, o);
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
        const std::string told = "vemo: cannot write the recovery file";
        const size_t first = r.err.find(told);
        ASSERT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(told, first + 1), std::string::npos) << "said once: " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(message_row("told.txt").substr(0, 33), "Recovery file cannot be written: ");
        EXPECT_NE(message_row("told.txt").find(c.reason), std::string::npos);
    }
}

// At start-up the temporaries that killed programs left in the folders this one writes to are
// removed: the start folder, the song and instrument folders of VEMO.cfg and the state folder.
// Those of a program still running, files of other names and links stay.
TEST_F(Recovery, LeftoverTemporariesAreRemovedAtStartUp) {
    fs::create_directories(dir / "songs");
    fs::create_directories(dir / "ins");
    fs::create_directories(state());
    std::ofstream(dir / "VEMO.cfg") << "songs\r\nins\r\n\r\n";
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(getpid());
    const std::string gone = ".vemo-save-" + dead + "-3.tmp";
    for (const fs::path &folder : {dir, dir / "songs", dir / "ins", state()})
        write_file((folder / gone).string(), {1, 2, 3});
    const std::vector<std::string> kept = {".vemo-save-" + live + "-1.tmp", ".vemo-save-x-1.tmp",
                                           ".vemo-save-" + dead + ".tmp", "tune.vm2.tmp"};
    for (const std::string &name : kept) write_file((dir / "songs" / name).string(), {1});
    fs::create_symlink(dir / "VEMO.cfg", dir / "songs" / (".vemo-save-" + dead + "-4.tmp"));
    VemoRun r = run("key q\n");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    for (const fs::path &folder : {dir, dir / "songs", dir / "ins", state()})
        EXPECT_FALSE(fs::exists(folder / gone)) << folder;
    for (const std::string &name : kept) EXPECT_TRUE(fs::exists(dir / "songs" / name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / "songs" / (".vemo-save-" + dead + "-4.tmp")));
}

// A save of the song removes its recovery file.
TEST_F(Recovery, SaveRemovesTheFile) {
    VemoRun r = run("key q\nwait 61000\nkey alt+s\ntype a.vm2\nkey enter\nhold\n", SIGKILL);
    EXPECT_TRUE(fs::exists(dir / "a.vm2")) << r.err;
    EXPECT_TRUE(recoveries().empty());
}

// The single recovery file of earlier versions is offered once too.
TEST_F(Recovery, EarlierSingleFileIsOffered) {
    fresh_song();
    (*patterns[0])[0][0].note = 44;
    fs::create_directories(state());
    ASSERT_EQ(write_song_file((state() / "recovery.vm2").string()), SongSaveStatus::ok);
    std::ofstream(state() / "recovery.name") << "old.vm2";
    VemoRun r = run("screen offer.txt\nkey y\nkey alt+s\nscreen prompt.txt\nkey esc\n"
                    "key ctrl+q\nkey y\n");
    EXPECT_EQ(message_row("offer.txt").substr(0, 29), "Recover unsaved song old.vm2 ") << r.err;
    EXPECT_EQ(message_row("prompt.txt").substr(0, 17), "Filename: old.vm2");
    EXPECT_FALSE(fs::exists(state() / "recovery.vm2"));
    EXPECT_FALSE(fs::exists(state() / "recovery.name"));
    EXPECT_EQ(recovered_note(), 44);
}
} // namespace
