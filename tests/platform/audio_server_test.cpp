// Through a real audio server: a PulseAudio server of the test's own (a null sink, in a folder of
// its own), the player and the tracker playing a held sine tone through SDL's pulseaudio driver,
// the sink's monitor recorded. The recording must hold the tone without a single break. The
// tests also print how long a key takes to sound through the server (not checked: it is this
// machine's timing, not the program's behaviour).
//
// The programs are given a server buffer with room to spare (kRoomMs): these tests are about the
// chain (the chip kept ahead, the resampler steered by the device's clock, the device parked and
// woken), which breaks the tone at any buffer when it is wrong. At the default 8 ms a machine
// that is held up for longer than that breaks the tone whatever the program does; on a virtual
// machine with two cores beside 15 busy processes that happened once a minute, and a stall of
// the whole machine is counted by the program as an underrun while the null sink, stalled with
// it, records no break. The default's figures are measured by scripts/key_to_sound.py (README).
#include "tests/platform/tone_breaks.h"
#include "tests/support/child_process.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string g_dir; // the server's folder, the recordings and the song
pid_t g_server = 0;
std::string g_skip;         // why the server is not there
constexpr int kRoomMs = 40; // the server buffer the programs are given (see the top)

// The server and the recorder run at a real-time priority where the system allows it, as a
// desktop gives a sound server: on a loaded machine a few milliseconds without the processor
// would otherwise break the tone whatever the program does. The programs themselves start at
// the normal priority, as a user starts them: their audio thread asks for real-time scheduling
// on its own. (A whole program at real-time priority would also meet the limit SDL puts on a
// real-time thread's time without a pause when it asks RealtimeKit: the leak check at the exit
// of a sanitizer build was killed by SIGXCPU.)
std::vector<std::string> g_realtime;

// Starts `args` as child_process's spawn does, at the real-time priority where the system
// grants it (g_realtime) when `realtime`.
pid_t start(std::vector<std::string> args, int in_fd, int out_fd, const std::string &err_path,
            bool realtime = true) {
    if (realtime) args.insert(args.begin(), g_realtime.begin(), g_realtime.end());
    return spawn(args, in_fd, out_fd, err_path);
}

double wall_s() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Records the null sink's monitor (mono, 48000 Hz) through a pipe. Each read is stamped with
// the wall clock, so that the moment a sample was played can be told (to within the read size).
struct Recorder {
    pid_t pid = 0;
    int fd = -1;
    std::thread reader;
    std::mutex mu;
    std::vector<int16_t> samples;
    std::vector<std::pair<size_t, double>> stamps; // samples so far, wall time of the read
    std::atomic<bool> done{false};

    bool begin(const std::string &name, int latency_ms) {
        int p[2];
        if (pipe(p) != 0) return false;
        std::vector<std::string> args = {"parec",          "-d",           "vemo_null.monitor",
                                         "--format=s16le", "--rate=48000", "--channels=1",
                                         "--raw"};
        if (latency_ms > 0) args.push_back("--latency-msec=" + std::to_string(latency_ms));
        pid = start(args, -1, p[1], g_dir + "/" + name + ".err");
        close(p[1]);
        fd = p[0];
        reader = std::thread([this] {
            std::vector<char> buf(4096);
            std::vector<char> odd;
            for (;;) {
                ssize_t n = read(fd, buf.data(), buf.size());
                if (n <= 0) break;
                double at = wall_s();
                odd.insert(odd.end(), buf.begin(), buf.begin() + n);
                std::lock_guard<std::mutex> lock(mu);
                size_t whole = odd.size() / 2;
                for (size_t i = 0; i < whole; i++)
                    samples.push_back(
                        int16_t(uint8_t(odd[2 * i]) | (uint8_t(odd[2 * i + 1]) << 8)));
                odd.erase(odd.begin(), odd.begin() + std::ptrdiff_t(whole * 2));
                stamps.push_back({samples.size(), at});
            }
            done = true;
        });
        return pid != 0;
    }
    // Seconds of sound (above the noise) recorded since the tone began.
    double tone_seconds() {
        std::lock_guard<std::mutex> lock(mu);
        for (size_t i = 0; i < samples.size(); i++)
            if (std::abs(int(samples[i])) > 500) return double(samples.size() - i) / 48000;
        return 0;
    }
    void end() {
        if (pid) kill(pid, SIGTERM);
        if (pid) finish(pid);
        if (reader.joinable()) reader.join();
        if (fd >= 0) close(fd);
        pid = 0;
        fd = -1;
    }
    // Wall time the first sample above the noise was played (as it reached the recorder, less
    // the part of its read that came after it).
    double onset_wall() {
        std::lock_guard<std::mutex> lock(mu);
        for (size_t i = 0; i < samples.size(); i++) {
            if (std::abs(int(samples[i])) <= 500) continue;
            for (const auto &s : stamps)
                if (s.first > i) return s.second - double(s.first - i) / 48000;
        }
        return 0;
    }
    ~Recorder() { end(); }
};

// Waits until `cond` holds or the process `pid` has ended; gives up after a minute (something
// is stuck: the checks that follow then say what is missing).
template <class F> void wait_until(F cond, pid_t pid) {
    for (int i = 0; i < 3000 && !cond(); i++) {
        siginfo_t info{};
        if (pid && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return; // it ended (left for finish() to collect)
        usleep(20000);
    }
}

// What the program said of underruns, shown rather than checked: a late callback that the
// machine's stall covered is counted by the program but not heard (see the top); a break that is
// heard fails expect_clean.
void say_underruns(const char *who, const std::string &err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.find("underrun") != std::string::npos)
            std::printf("%s said: %s\n", who, line.c_str());
}

class AudioServer : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!have_program("pulseaudio") || !have_program("parec") || !have_program("pactl")) {
            g_skip = "PulseAudio (pulseaudio, pulseaudio-utils) is not installed; "
                     "scripts/install-deps.sh installs it";
            return;
        }
        if (std::system("chrt -r 5 true >/dev/null 2>&1") == 0) g_realtime = {"chrt", "-r", "5"};
        char tmpl[] = "/tmp/vemo_audio_server_XXXXXX";
        if (!mkdtemp(tmpl)) {
            g_skip = "no temporary folder";
            return;
        }
        g_dir = tmpl;
        // The server and its clients find each other in this folder only.
        setenv("XDG_RUNTIME_DIR", g_dir.c_str(), 1);
        setenv("HOME", g_dir.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + g_dir + "/native").c_str(), 1);
        setenv("PULSE_LATENCY_MSEC", std::to_string(kRoomMs).c_str(), 1);
        // In a sanitizer build, the leak check at exit would count what the PulseAudio client
        // library keeps to the end: not the program's.
        std::ofstream(g_dir + "/lsan.supp") << "leak:libpulse.so\n";
        const char *lsan = std::getenv("LSAN_OPTIONS");
        setenv("LSAN_OPTIONS",
               ((lsan ? std::string(lsan) + ":" : "") + "suppressions=" + g_dir + "/lsan.supp")
                   .c_str(),
               1);
        g_server =
            start({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--disable-shm=yes", "--log-target=stderr", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + g_dir + "/native", "-L",
                   "module-null-sink sink_name=vemo_null rate=48000"},
                  -1, -1, g_dir + "/server.log");
        // Ready when it answers (a few tries: it starts in well under a second).
        for (int i = 0; i < 100 && g_server; i++) {
            if (std::system("pactl info >/dev/null 2>&1") == 0) return;
            if (waitpid(g_server, nullptr, WNOHANG) == g_server) break;
            usleep(100000);
        }
        g_skip = "the audio server does not start: " + read_text(g_dir + "/server.log");
        if (g_server) kill(g_server, SIGTERM);
        g_server = 0;
    }
    static void TearDownTestSuite() {
        if (g_server) {
            kill(g_server, SIGTERM);
            finish(g_server);
        }
        g_server = 0;
        if (!g_dir.empty()) std::system(("rm -rf " + g_dir).c_str());
    }
    void SetUp() override {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        ASSERT_EQ(std::system((std::string(MAKE_TONE_SONG) + " " + g_dir + "/tone.vm2").c_str()),
                  0);
    }
    // The recording's tone: long enough, and not a break in it.
    static void expect_clean(const std::vector<int16_t> &rec, const std::string &who) {
        ToneBreaks b = find_tone_breaks(rec, 48000);
        EXPECT_GT(b.seconds, 3.0) << who << ": the tone is missing or short in the recording";
        EXPECT_TRUE(b.at.empty()) << who << ": " << b.at.size() << " breaks in " << b.seconds
                                  << " s of tone, the first at " << (b.at.empty() ? 0.0 : b.at[0])
                                  << " s (worst " << b.worst << ", scatter " << b.scatter << ")";
        std::printf("%s: %.1f s of %.1f Hz tone, no break: %s\n", who.c_str(), b.seconds, b.freq,
                    b.at.empty() ? "yes" : "no");
    }
};

} // namespace

TEST_F(AudioServer, PlayerHoldsATone) {
    Recorder rec;
    ASSERT_TRUE(rec.begin("player_rec", 0));
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    pid_t player =
        start({VEMOPLAY_BIN, g_dir + "/tone.vm2"}, in[0], -1, g_dir + "/player.err", false);
    unsetenv("SDL_AUDIODRIVER");
    close(in[0]);
    ASSERT_NE(player, 0);
    wait_until([&] { return rec.tone_seconds() > 8; }, player);
    ASSERT_EQ(write(in[1], "q", 1), 1); // any key stops it
    close(in[1]);
    EXPECT_EQ(finish(player), 0);
    rec.end();
    std::string err = read_text(g_dir + "/player.err");
    EXPECT_EQ(err.find("no audio device"), std::string::npos) << err;
    say_underruns("player", err);
    expect_clean(rec.samples, "player");
}

namespace {
// Runs tracker_keys.sh (`how`: "play" or "note") until `rec` holds 8 s of tone; returns the wall
// time of the key.
double run_tracker(const char *how, Recorder &rec) {
    std::remove((g_dir + "/stop").c_str());
    XServer x;
    std::string why;
    EXPECT_TRUE(x.start(1024, 768, why)) << why;
    if (x.display.empty()) return 0;
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("DISPLAY", x.display.c_str(), 1);
    pid_t run = start({"bash", TRACKER_KEYS, VEMO_BIN, g_dir, how}, -1, -1,
                      g_dir + "/tracker_run.err", false);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("DISPLAY");
    EXPECT_NE(run, 0);
    if (run == 0) return 0;
    // The script goes on until this file appears, then quits.
    wait_until([&] { return rec.tone_seconds() > 8; }, run);
    // What the server says of its own part (the stream's buffer and the sink).
    std::system(
        ("pactl list sink-inputs 2>/dev/null | grep -i latency >" + g_dir + "/server_latency.txt")
            .c_str());
    std::string said = read_text(g_dir + "/server_latency.txt");
    for (size_t at = 0; (at = said.find('\t')) != std::string::npos;) said.erase(at, 1);
    std::printf("tracker (%s): the server reports\n%s", how, said.c_str());
    std::ofstream(g_dir + "/stop").put('\n');
    EXPECT_EQ(finish(run), 0) << read_text(g_dir + "/tracker_run.err");
    std::ifstream key_at(g_dir + "/key_time");
    double key = 0;
    key_at >> key;
    std::string err = read_text(g_dir + "/vemo.err");
    EXPECT_EQ(err.find("no audio device"), std::string::npos) << err;
    say_underruns("tracker", err);
    return key;
}
} // namespace

TEST_F(AudioServer, TrackerHoldsATone) {
    if (!have_program("Xvfb") || !have_program("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
    // The tracker in its window under a virtual X server: the keys load the song and play it
    // with Alt+P (tracker_keys.sh).
    Recorder rec;
    ASSERT_TRUE(rec.begin("tracker_rec", 0));
    run_tracker("play", rec);
    rec.end();
    expect_clean(rec.samples, "tracker");
}

TEST_F(AudioServer, TrackerNoteKeySounds) {
    if (!have_program("Xvfb") || !have_program("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
    // A note key in jam mode: the note is heard, and this is how long it took through the
    // server, as this machine ran it. The recorder reads in small pieces (5 ms) to tell when.
    Recorder quick;
    ASSERT_TRUE(quick.begin("tracker_quick", 5));
    double key = run_tracker("note", quick);
    quick.end();
    double onset = quick.onset_wall();
    ASSERT_GT(onset, 0) << "the note was not heard";
    if (key > 0)
        std::printf("tracker: note key to its sound in the server's monitor, at a %d ms server "
                    "buffer: %.1f ms\n",
                    kRoomMs, (onset - key) * 1000);
}
