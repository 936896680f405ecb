// The headless driver, end to end through the probe program.
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// exit_code stays -1 unless the probe ended by a normal exit, so a test that expects 0 or 2 also
// fails on a crash. The two streams are kept apart: tests match the probe's lines in out and the
// driver's complaints in err.
struct ProbeRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Within one process the same name gives the same path, so a second run_probe overwrites the
// script and stderr files of the first.
std::string temp(const std::string &name) {
    // CTest runs the tests of this file side by side: each process gets its own files.
    return ::testing::TempDir() + "headless_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty string rather than a failure, so callers must check
// the size or the contents.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the probe through a shell: the script goes in as a file, stdout comes back through the pipe
// and stderr through a file. extra is put on the command line unquoted, so the shell splits it
// into arguments at its spaces.
ProbeRun run_probe(const std::string &script, const std::string &extra = "") {
    std::string script_path = temp("script.txt");
    // The temporary stream dies at the end of this statement, which flushes and closes the script
    // before the probe opens it.
    std::ofstream(script_path) << script;
    std::string err_path = temp("stderr.txt");
    std::string cmd = std::string(HEADLESS_PROBE) + " --headless --script " + script_path + " " +
                      extra + " 2>" + err_path;
    ProbeRun r;
    FILE *p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the command to end, so the stderr file is complete when it is read below.
    // The pipe has been read to its end first; otherwise a probe with much output could block on a
    // full pipe.
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = read_file(err_path);
    return r;
}

// rfind with position 0 matches at the start of a line only. An empty prefix matches every line,
// which is how the dump tests split a screen into rows.
std::vector<std::string> lines_with(const std::string &text, const std::string &prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

// Machine time at the end of the run, taken from the last exit line: "exit ms=1020" gives 1020, as
// stoll stops at the first character that is not a digit. Without an exit line the result is -1.
long long exit_ms(const ProbeRun &r) {
    auto l = lines_with(r.out, "exit ");
    if (l.empty()) return -1;
    return std::stoll(l.back().substr(l.back().find("ms=") + 3));
}
} // namespace

TEST(Headless, EmptyScriptEndsThroughTheExitChainAfterTheEnterBreak) {
    ProbeRun r = run_probe("# nothing to do\n\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // 9C is the release of Enter: make code 1C plus 80h. It comes even though the script presses
    // nothing, so the expected int09 lists of the other tests start with it too.
    EXPECT_EQ(lines_with(r.out, "int09"), (std::vector<std::string>{"int09 9C"}));
    EXPECT_EQ(lines_with(r.out, "exit").size(), 1u);
    EXPECT_EQ(lines_with(r.out, "skip_title"), (std::vector<std::string>{"skip_title 1"}));
}

// The counterpart of the check above: without the option the probe reports skip_title 1, with it
// 0.
TEST(Headless, TitleOptionStopsAtTheTitle) {
    ProbeRun r = run_probe("", "--title");
    EXPECT_EQ(lines_with(r.out, "skip_title"), (std::vector<std::string>{"skip_title 0"}));
}

TEST(Headless, KeysWithModifiersGiveMakeAndBreakCodesInOrder) {
    ProbeRun r = run_probe("key a shift+a\nkey ctrl+q alt+p\nkey shift+tab ctrl+pgdn\nkey f11\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Ctrl+Q gives 11h, the control code of Q. Keys without a character show as 00 and a second
    // code, which need not be the make code: Ctrl+PgDn is made with 51 but reads as 76. F11 sends
    // its codes below and yet gives no key line.
    EXPECT_EQ(lines_with(r.out, "key"),
              (std::vector<std::string>{"key 61", "key 41", "key 11", "key 00 19", "key 00 0F",
                                        "key 00 76"}));
    // A modifier is made before its key and released after it. A release is the make code plus
    // 80h, so 1E becomes 9E. PgDn is a grey key, so E0 stands before both its make and its
    // release.
    EXPECT_EQ(lines_with(r.out, "int09"),
              (std::vector<std::string>{"int09 9C", "int09 1E", "int09 9E",             // a
                                        "int09 2A", "int09 1E", "int09 9E", "int09 AA", // shift+a
                                        "int09 1D", "int09 10", "int09 90", "int09 9D", // ctrl+q
                                        "int09 38", "int09 19", "int09 99", "int09 B8", // alt+p
                                        "int09 2A", "int09 0F", "int09 8F", "int09 AA", // shift+tab
                                        "int09 1D", "int09 E0", "int09 51", "int09 E0",
                                        "int09 D1",                            // ctrl+pgdn
                                        "int09 9D", "int09 57", "int09 D7"})); // f11
}

// Each key of a `key` line, and each character of a `type` line, reaches the program at a
// poll point of its own: the program has read one key before the next one's codes come.
TEST(Headless, EachKeyOfALineComesAtItsOwnPollPoint) {
    ProbeRun r = run_probe("key a shift+b\ntype cd\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Both kinds of line are gathered in one list because the order between them is what is
    // tested; two calls of lines_with would lose it.
    std::vector<std::string> order;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("int09", 0) == 0 || l.rfind("key", 0) == 0) order.push_back(l);
    // For shift+b all four codes, the releases included, come before the key line: one poll point
    // takes the whole combination, not one code.
    EXPECT_EQ(order, (std::vector<std::string>{"int09 9C", "int09 1E", "int09 9E", "key 61", // a
                                               "int09 2A", "int09 30", "int09 B0", "int09 AA",
                                               "key 42",                            // shift+b
                                               "int09 2E", "int09 AE", "key 63",    // c
                                               "int09 20", "int09 A0", "key 64"})); // d
}

TEST(Headless, PressAndReleaseHoldAKeyAcrossAWait) {
    ProbeRun r = run_probe("press f12\nwait 100\nrelease f12\npress ctrl+up\nrelease ctrl+up\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // press sends makes only and release sends breaks only. F12 shows a single 58 despite the 100
    // ms between them, so a held key is not repeated. For ctrl+up the release order is reversed:
    // E0 C8 for the arrow, then 9D for Ctrl.
    EXPECT_EQ(lines_with(r.out, "int09"),
              (std::vector<std::string>{"int09 9C", "int09 58", "int09 D8", "int09 1D", "int09 E0",
                                        "int09 48", "int09 E0", "int09 C8", "int09 9D"}));
}

TEST(Headless, TypeUsesTheUsLayout) {
    ProbeRun r = run_probe("type Hi, 5!\n");
    // The text after the command is typed as it stands, with its inner space (20) and comma (2C).
    // The H and the exclamation mark need Shift, and the driver adds it by itself.
    EXPECT_EQ(lines_with(r.out, "key"), (std::vector<std::string>{"key 48", "key 69", "key 2C",
                                                                  "key 20", "key 35", "key 21"}));
}

TEST(Headless, WaitLetsMachineTimePassTickByTick) {
    ProbeRun r = run_probe("wait 1000\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    long long ms = exit_ms(r);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 1000 + 55); // the script ends at the first poll after the wait
    // Ticks are about 54.9 ms apart: the 18th falls at 988 ms and the 19th would come at 1043 ms,
    // after the script has ended.
    auto ticks = lines_with(r.out, "exit").back();
    EXPECT_NE(ticks.find("ticks=18"), std::string::npos) << ticks; // 18.2 per second
}

TEST(Headless, RunsAreDeterministic) {
    std::string script = "key a\nwait 300\ntype xyz\nwait 77\n";
    ProbeRun a = run_probe(script);
    ProbeRun b = run_probe(script);
    // The whole output is compared, the ms= and ticks= of the exit line included, so machine time
    // must not depend on how fast the host runs.
    EXPECT_EQ(a.out, b.out);
}

TEST(Headless, ScreenDumpShowsTheStateAfterThePreviousKeys) {
    std::string screen = temp("screen.txt"), attrs = temp("attrs.txt");
    // The dump lines follow the type line, so both letters must have been read and drawn by the
    // probe before the screen is written.
    ProbeRun r = run_probe("type ab\nscreen " + screen + "\nattrs " + attrs + "\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string s = read_file(screen);
    std::vector<std::string> rows = lines_with(s, "");
    ASSERT_EQ(rows.size(), 25u);
    // "probe:" and the two letters take 8 cells; 72 blanks fill the row to 80 columns, as trailing
    // blanks are not trimmed.
    EXPECT_EQ(rows[0], "probe:ab" + std::string(72, ' '));
    std::string a = read_file(attrs);
    // Each cell is two hex digits: the 8 cells of text have attribute 1E, and the next two are the
    // plain 07.
    EXPECT_EQ(a.substr(0, 20), "1E1E1E1E1E1E1E1E0707");
    // 80 cells of two digits with no separators put the first line end at 160.
    EXPECT_EQ(a.find('\n'), 160u);
}

TEST(Headless, ScreenDumpFollowsTheGeometry) {
    std::string screen = temp("screen90.txt");
    run_probe("screen " + screen + "\n", "90");
    std::vector<std::string> rows = lines_with(read_file(screen), "");
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0].size(), 90u);
    // The same path is used again, so this dump must replace the earlier one: rows appended to it
    // would make 62 instead of 32.
    run_probe("screen " + screen + "\n", "90debug");
    rows = lines_with(read_file(screen), "");
    EXPECT_EQ(rows.size(), 32u);
}

TEST(Headless, ScreenDumpIsUtf8CodePage437WithCodeZeroBlank) {
    std::string screen = temp("screen437.txt");
    // Alt + keypad 2 0 1 gives code 201 (a double corner); Alt + keypad 0 gives code 0, blank.
    run_probe("key alt+kp2+kp0+kp1\nscreen " + screen + "\n");
    std::string row = lines_with(read_file(screen), "")[0];
    // Nine bytes are seven characters here: six of "probe:" and the corner, U+2554, which takes
    // three bytes in UTF-8.
    EXPECT_EQ(row.substr(0, 9), "probe:\xE2\x95\x94");
}

TEST(Headless, ExtensionCommandsRunInTurn) {
    ProbeRun r = run_probe("probe-echo one two\nkey a\nprobe-echo three\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> order;
    // The echo and key lines are kept in one list to show that the key is read before the second
    // echo command runs.
    for (std::string l; std::getline(in, l);)
        if (l.rfind("echo", 0) == 0 || l.rfind("key", 0) == 0) order.push_back(l);
    EXPECT_EQ(order, (std::vector<std::string>{"echo one two", "key 61", "echo three"}));
}

TEST(Headless, BadLinesEndWithExitCodeTwoNamingTheLine) {
    struct Case {
        std::string script, message;
    } cases[] = {
        {"key a\nkey nosuchkey\n", ":2: unknown key \"nosuchkey\""},
        {"wait soon\n", ":1: wait takes a number of milliseconds"},
        {"# c\nfrobnicate\n", ":2: unknown command \"frobnicate\""},
        {"probe-echo bad\n", ":1: probe-echo: bad line"},
        {"type caf\xC3\xA9\n", ":1: no key types"},
        {"press\n", ":1: press takes one key name"},
        // More scan codes than the keyboard queue holds: the rest would be lost unseen.
        {"type " + std::string(2049, 'a') + "\n", ":1: type: more keys than the keyboard queue"},
        {"type " + std::string(1025, 'A') + "\n", ":1: type: more keys than the keyboard queue"},
        {"key" + std::string(1025, ' ') + "\n", ":1: key needs at least one key name"},
        {[] {
             std::string s = "key";
             for (int i = 0; i < 1025; ++i) s += " up"; // E0h prefix: 4 bytes each
             return s + "\n";
         }(),
         ":1: key: more keys than the keyboard queue"},
    };
    for (const Case &c : cases) {
        ProbeRun r = run_probe(c.script);
        EXPECT_EQ(r.exit_code, 2) << c.script;
        // The messages begin at the colon before the line number, so whatever stands in front of
        // it may vary.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << r.err;
    }
}

TEST(Headless, KeyLineThatFillsTheKeyboardQueueExactlyIsTaken) {
    // 2048 letters of two codes each are 4096 bytes, the most one line may queue; one letter more
    // is refused in the test above.
    ProbeRun r = run_probe("type " + std::string(2048, 'a') + "\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Headless, KeyErrorsAreFoundBeforeTheProgramRuns) {
    ProbeRun r = run_probe("key a\nkey ctrl+banana\n");
    EXPECT_EQ(r.exit_code, 2);
    // The first line is good, yet its key is never read: the whole script is checked before the
    // program starts.
    EXPECT_TRUE(lines_with(r.out, "key").empty());
}

TEST(Headless, MissingScriptFileIsAnError) {
    // run_probe cannot be used, as it writes the script it names. Here stderr is joined to stdout,
    // so the message comes through the pipe.
    std::string cmd = std::string(HEADLESS_PROBE) + " --headless --script /nonexistent/x.txt 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    char buf[512] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(std::string(buf, n).find("cannot read the script"), std::string::npos);
}

TEST(Headless, WavCapturesTheChipFromThatMomentOn) {
    std::string wav = temp("tone.wav");
    // A file left from an earlier run could otherwise pass the checks below even if nothing were
    // captured.
    std::remove(wav.c_str());
    // The tone is programmed before the capture starts; the capture still hears it.
    ProbeRun r = run_probe("wait 100\nwav " + wav + "\nwait 500\n", "tone");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string data = read_file(wav);
    // The samples start after a 44-byte header. This has to stop the test, because the unsigned
    // subtraction below would wrap on a shorter file.
    ASSERT_GT(data.size(), 44u);
    EXPECT_EQ(data.substr(0, 4), "RIFF");
    EXPECT_EQ(data.substr(8, 4), "WAVE");
    // About half a second at 48 kHz, 16-bit mono, and clearly not silent.
    size_t samples = (data.size() - 44) / 2;
    // 0.5 s at 48000 samples per second is 24000; the margin of 1200 is 25 ms.
    EXPECT_NEAR(static_cast<double>(samples), 24000.0, 1200.0);
    int peak = 0;
    for (size_t i = 44; i + 1 < data.size(); i += 2) {
        // Samples are little-endian. The low byte goes through uint8_t so that its sign does not
        // spread over the high byte: F0 FF gives 240 | -256 = -16.
        int v = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | data[i + 1] << 8);
        if (v < 0) v = -v;
        if (v > peak) peak = v;
    }
    EXPECT_GT(peak, 1000);
}

// The capture and the trace go where the script names them the safe way: onto /dev/null and a
// FIFO in place (the device stays a device, the FIFO's reader gets the sound); a link planted
// beside the file is never followed.
TEST(Headless, CaptureAndTraceOntoSpecialFiles) {
    ProbeRun r = run_probe("wav /dev/null\ntrace /dev/null\nwait 100\n", "tone");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Had the output been put in place by renaming a file over the name, /dev/null would now be a
    // regular file.
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string fifo = temp("capture.pipe");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a reader the probe's opening of the FIFO for writing could block; O_NONBLOCK lets
    // this end open although no writer is there yet.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // there first; 0.2 s fits its buffer
    ASSERT_GE(reader, 0);
    r = run_probe("wav " + fifo + "\nwait 200\n", "tone");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string got;
    char buf[4096];
    // The probe has ended, so no writer is left and read returns 0 once the buffer is empty.
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(reader);
    EXPECT_EQ(got.substr(0, 4), "RIFF");
    // 200 ms at 48 kHz are 9600 samples of two bytes; 9000 leaves room for a slightly shorter
    // capture.
    EXPECT_GT(got.size(), 44u + 2 * 9000);
    // The comma makes stat fill st before the mode is read from it.
    EXPECT_TRUE(S_ISFIFO((stat(fifo.c_str(), &st), st.st_mode)));
    std::remove(fifo.c_str());

    const std::string wav = temp("planted.wav"), victim = temp("victim");
    std::ofstream(victim) << "victim";
    // symlink fails if the name exists, so a link left by an earlier run has to go first.
    std::remove((wav + ".tmp").c_str());
    ASSERT_EQ(symlink(victim.c_str(), (wav + ".tmp").c_str()), 0);
    r = run_probe("wav " + wav + "\nwait 100\n", "tone");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Writing through the link would have changed this text; the capture must still arrive under
    // its own name, as the next line checks.
    EXPECT_EQ(read_file(victim), "victim");
    EXPECT_EQ(read_file(wav).substr(0, 4), "RIFF");
    std::remove((wav + ".tmp").c_str());
}

// The capture runs beside the script: the wav line does not hold back the key that follows it.
TEST(Headless, ScriptGoesOnAfterTheWavLine) {
    ProbeRun r = run_probe("wav " + temp("x.wav") + "\nkey a\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(lines_with(r.out, "key").size(), 1u);
}

// The live window under a virtual X server: it opens with the console font, draws, and closing
// it gives the program its quit key.
TEST(Window, ClosingTheWindowSendsTheQuitKey) {
    if (!have_program("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XServer x;
    std::string why;
    ASSERT_TRUE(x.start(1024, 768, why)) << why;
    std::string out_path = temp("window.txt");
    // There is no --headless here, so a real window opens on the virtual display. SDL's dummy
    // audio driver removes the need for a sound device.
    std::string cmd = "DISPLAY=" + x.display + " SDL_AUDIODRIVER=dummy " +
                      std::string(HEADLESS_PROBE) + " --scale 1 close-window >" + out_path +
                      " 2>&1";
    int status = std::system(cmd.c_str());
    std::string out = read_file(out_path);
    // The font comes from the host, so its absence skips the test instead of failing it.
    if (out.find("cannot read the font") != std::string::npos) GTEST_SKIP() << out;
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("display 1"), std::string::npos) << out;
    // These are the codes of ctrl+q in an unbroken run, the same as a script's key line sends; key
    // 11 below is the character the program reads from them.
    EXPECT_NE(out.find("int09 1D\nint09 10\nint09 90\nint09 9D"), std::string::npos) << out;
    EXPECT_NE(out.find("key 11"), std::string::npos) << out;
    EXPECT_NE(out.find("exit"), std::string::npos) << out;
}

TEST(Headless, StopSignalEndsTheProgramThroughItsExitChain) {
    std::string script = temp("long.txt"), out_path = temp("stop.txt");
    // A wait this long is meant to be still running when the signal comes 0.3 s later.
    std::ofstream(script) << "wait 999999999\n";
    // The probe runs in the background so that the shell knows its process number; the shell then
    // waits for it and hands on its status.
    std::string cmd = "sh -c '" + std::string(HEADLESS_PROBE) + " --headless --script " + script +
                      " >" + out_path + " 2>&1 & pid=$!; sleep 0.3; kill -TERM $pid; wait $pid; " +
                      "exit $?'";
    int status = std::system(cmd.c_str());
    std::string out = read_file(out_path);
    EXPECT_EQ(WEXITSTATUS(status), 128 + 15) << out;
    // The status alone proves little, since the shell also reports 128 + 15 = 143 for a process
    // that SIGTERM killed outright. The exit line shows that the exit chain ran.
    EXPECT_NE(out.find("exit ms="), std::string::npos) << out;
}
