// The headless script's `midi` line, through the probe program: one MIDI message delivered at a
// poll point, taken by the program before the next line runs, as a key line's key is.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct ProbeMidiRun {
    int exit_code = -1;
    std::vector<std::string> lines; // the probe's midi, key and exit lines, in order
    std::string err;
};

std::string temp(const std::string &name) {
    return ::testing::TempDir() + "headless_midi_" + std::to_string(getpid()) + "_" + name;
}

ProbeMidiRun run_probe(const std::string &script, const std::string &extra = "") {
    std::string script_path = temp("script.txt"), err_path = temp("stderr.txt");
    std::ofstream(script_path) << script;
    std::string cmd = std::string(HEADLESS_PROBE) + " --headless --script " + script_path + " " +
                      extra + " 2>" + err_path;
    ProbeMidiRun r;
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("midi", 0) == 0 || l.rfind("key", 0) == 0 || l.rfind("exit", 0) == 0)
            r.lines.push_back(l);
    std::ifstream e(err_path);
    std::stringstream s;
    s << e.rdbuf();
    r.err = s.str();
    return r;
}
} // namespace

// Kinds: 0 note on, 1 note off, 2 program change, 3 start, 4 continue, 5 stop.
TEST(HeadlessMidi, EachLineIsOneMessageTakenBeforeTheNextLine) {
    ProbeMidiRun r =
        run_probe("midi 90 3C 64\nkey a\nmidi 3E 7F 3C 00\nmidi c3 05\nmidi FA\nmidi fb\n"
                  "midi FC\nmidi F0 01 02 03 F7\nkey b\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 10u) << r.err;
    std::vector<std::string> without_ticks;
    for (const std::string &l : r.lines) without_ticks.push_back(l.substr(0, l.find(" tick=")));
    EXPECT_EQ(without_ticks,
              (std::vector<std::string>{"midi 0 0 60 100", "key 61",
                                        "midi 0 0 62 127", // running status across lines
                                        "midi 1 0 60 0",   // velocity 0: note off
                                        "midi 2 3 5 0", "midi 3 0 0 0", "midi 4 0 0 0",
                                        "midi 5 0 0 0", "key 62", without_ticks.back()}));
}

TEST(HeadlessMidi, AScreenThatTakesNoMidiLetsItGoAtOnce) {
    // The probe takes no MIDI until the key m (its waits drop what arrives): the first note is
    // dropped and the script goes on in the same tick; the second is taken.
    ProbeMidiRun r = run_probe("midi 90 3C 64\nkey m\nmidi 90 3E 64\n", "midi-deaf");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 3u) << r.err;
    EXPECT_EQ(r.lines[0], "key 6D");
    EXPECT_EQ(r.lines[1].substr(0, r.lines[1].find(" tick=")), "midi 0 0 62 100");
    int ticks = std::stoi(r.lines[2].substr(r.lines[2].find("ticks=") + 6));
    EXPECT_LE(ticks, 1) << "the dropped note held up nothing";
}

TEST(HeadlessMidi, BadMidiLinesAreRefusedBeforeTheProgramRuns) {
    for (const char *line :
         {"midi\n", "midi 9\n", "midi 90 3C 100\n", "midi 90 xx\n", "midi 0x90\n"}) {
        ProbeMidiRun r = run_probe(std::string("key a\n") + line);
        EXPECT_EQ(r.exit_code, 2) << line;
        EXPECT_NE(r.err.find(":2: midi takes bytes as pairs of hex digits"), std::string::npos)
            << line << r.err;
        EXPECT_TRUE(r.lines.empty()) << line << "the program did not start";
    }
}
