// The MIDI input through a real JACK server: a server of the test's own (dummy driver, private
// name, private /dev/shm as root), the test's sender program as the keyboard, the platform's
// port opened in this process. Connections, what arrives, sources that go and come back, the
// server stopping, and `vemo --midi list`.
#include "platform/midi.h"
#include "platform/midi/midi_internal.h"
#include "tests/platform/midi/jack_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
std::string g_dir;
std::string g_shm; // how /dev/shm is private, or why not

class MidiServer : public testing::Test {
  protected:
    JackServer server;
    static void SetUpTestSuite() {
        std::string why;
        g_shm =
            enter_private_shm(why) ? "a private /dev/shm" : "the machine's /dev/shm (" + why + ")";
        char tmpl[] = "/tmp/vemo_midi_server_XXXXXX";
        if (mkdtemp(tmpl)) g_dir = tmpl;
    }
    static void TearDownTestSuite() {
        if (!g_dir.empty()) std::system(("rm -rf " + g_dir).c_str());
    }
    void SetUp() override {
        if (std::system("command -v jackd >/dev/null && command -v jack_lsp >/dev/null") != 0)
            GTEST_SKIP() << "jackd2 is not installed (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(g_dir.empty());
        std::string why;
        ASSERT_TRUE(server.start(g_dir, why)) << why << " (on " << g_shm << ")";
        midi_input_reset();
    }
    void TearDown() override {
        // What the server and the senders said, where a test failed.
        if (HasFailure())
            std::system(("tail -n 30 " + server.log + " " + g_dir + "/sender_*.err").c_str());
        midi_close();
        midi_input_reset();
    }
    // The connections to our port, as the server lists them.
    static std::string connected() {
        std::string out = "\n" + command_output("jack_lsp -c 2>/dev/null");
        size_t at = out.find("\nvemo:in\n");
        if (at == std::string::npos) return "(no vemo:in)";
        std::string list;
        for (size_t p = at + 9; p < out.size() && out[p] == ' ';) {
            size_t end = out.find('\n', p);
            list += out.substr(p + 3, end - p - 3) + ";";
            p = end + 1;
        }
        return list;
    }
    // Waits for `count` events (taken as the program's loops take them).
    static std::vector<MidiEvent> events(size_t count) {
        std::vector<MidiEvent> got;
        wait_for([&] {
            midi_input_poll(0);
            for (MidiEvent e; midi_take_event(e);) got.push_back(e);
            return got.size() >= count;
        });
        return got;
    }
    static bool notice_said(const std::string &text) {
        return wait_for([&] {
            midi_input_poll(0);
            for (std::string t; midi_take_notice(t);)
                if (t == text) return true;
            return false;
        });
    }
};
} // namespace

TEST_F(MidiServer, ConnectsEveryKeyboardButTheLoopBack) {
    MidiSender keys, seq, through;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    ASSERT_TRUE(seq.start("jack", "seq", g_dir));
    ASSERT_TRUE(through.start("jack", "Midi Through", g_dir));
    midi_open("");
    EXPECT_EQ(connected(), "keys:out;seq:out;");
    // What each plays arrives, in order, running status across messages included (JACK
    // keeps the order of one source; two sources' messages of one period may mix).
    ASSERT_TRUE(keys.send("90 3C 64"));
    ASSERT_TRUE(keys.send("3E 50"));
    ASSERT_TRUE(keys.send("80 3C 00"));
    std::vector<MidiEvent> got = events(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, MidiEventKind::note_on);
    EXPECT_EQ(got[0].key, 0x3C);
    EXPECT_EQ(got[1].key, 0x3E);
    EXPECT_EQ(got[1].velocity, 0x50);
    EXPECT_EQ(got[2].kind, MidiEventKind::note_off);
    ASSERT_TRUE(seq.send("C0 05"));
    got = events(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MidiEventKind::program_change);
    EXPECT_EQ(got[0].key, 5);
}

TEST_F(MidiServer, ANamedPortConnectsOnlyTheSourcesWhoseNameHoldsIt) {
    MidiSender keys, seq, through;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    ASSERT_TRUE(seq.start("jack", "seq", g_dir));
    ASSERT_TRUE(through.start("jack", "Midi Through", g_dir));
    midi_open("Through"); // named, even the loop-back is connected
    EXPECT_EQ(connected(), "Midi Through:out;");
    ASSERT_TRUE(through.send("FA"));
    ASSERT_TRUE(keys.send("FC")); // not connected: never arrives
    ASSERT_TRUE(through.send("FB"));
    std::vector<MidiEvent> got = events(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, MidiEventKind::start);
    EXPECT_EQ(got[1].kind, MidiEventKind::resume);
}

TEST_F(MidiServer, NoSourceOfThatNameIsSaidAndThePortWaitsForAConnection) {
    MidiSender keys;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    testing::internal::CaptureStderr();
    midi_open("synth");
    std::string err = testing::internal::GetCapturedStderr();
    const std::string said =
        "MIDI: no source's name contains \"synth\"; vemo:in waits for a connection";
    EXPECT_EQ(err, "vemo: " + said + "\n");
    EXPECT_TRUE(notice_said(said));
    EXPECT_EQ(connected(), "");
    // A patchbay connects it.
    ASSERT_EQ(std::system("jack_connect keys:out vemo:in"), 0);
    ASSERT_TRUE(keys.send("90 40 7F"));
    EXPECT_EQ(events(1).size(), 1u);
}

TEST_F(MidiServer, ASysExOfAnyLengthPassesAndTheNotesAroundItArrive) {
    MidiSender keys;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    midi_open("keys");
    ASSERT_TRUE(keys.send("90 3C 64"));
    // (The parser's own tests take a megabyte, in pieces cut anywhere.)
    ASSERT_TRUE(keys.send("sysex 20000"));
    ASSERT_TRUE(keys.send("90 3E 64"));
    std::vector<MidiEvent> got = events(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].key, 0x3E);
}

TEST_F(MidiServer, AKeyboardThatGoesAwayIsSaidOnceAndTakenBackWhenItReturns) {
    MidiSender keys;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    midi_open("");
    ASSERT_EQ(connected(), "keys:out;");
    keys.quit();
    EXPECT_TRUE(notice_said("MIDI: keys:out went away"));
    MidiSender again;
    ASSERT_TRUE(again.start("jack", "keys", g_dir));
    EXPECT_TRUE(wait_for([] {
        midi_input_poll(0);
        return connected() == "keys:out;";
    }));
    ASSERT_TRUE(again.send("90 3C 64"));
    EXPECT_EQ(events(1).size(), 1u);
}

TEST_F(MidiServer, TheServerStoppingIsSaidAndNothingHangs) {
    MidiSender keys;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    midi_open("");
    ASSERT_EQ(connected(), "keys:out;");
    server.stop_server();
    EXPECT_TRUE(notice_said("MIDI: the JACK server stopped: no MIDI input"));
    midi_close(); // returns: nothing waits for the server that is gone
    keys.quit();
}

TEST_F(MidiServer, WithoutAServerThereIsNoInputAndThatIsSaid) {
    server.stop_server();
    testing::internal::CaptureStderr();
    midi_open("");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vemo: MIDI: no ALSA sequencer and no JACK server here: no MIDI input\n")
        << "said once, and nothing of the libraries' own chatter";
}

TEST_F(MidiServer, TheTrackerListsTheSourcesItSees) {
    MidiSender keys, through;
    ASSERT_TRUE(keys.start("jack", "keys", g_dir));
    ASSERT_TRUE(through.start("jack", "Midi Through", g_dir));
    std::string out = command_output(std::string(VEMO_BIN) + " --midi list 2>&1; echo rc=$?");
    EXPECT_EQ(out, "JACK keys:out\nJACK Midi Through:out\nrc=0\n");
    setenv("VEMO_MIDI", "list", 1);
    out = command_output(std::string(VEMO_BIN) + " 2>&1; echo rc=$?");
    unsetenv("VEMO_MIDI");
    EXPECT_EQ(out, "JACK keys:out\nJACK Midi Through:out\nrc=0\n") << "VEMO_MIDI says the same";
}

TEST_F(MidiServer, TheAlsaSequencerIsUsedWhereTheMachineHasOne) {
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "ALSA skipped: this machine has no /dev/snd/seq (no sequencer device), "
                        "so the ALSA path cannot be tried here; the tests go through JACK";
    MidiSender keys;
    ASSERT_TRUE(keys.start("alsa", "keys", g_dir));
    midi_open("keys");
    ASSERT_TRUE(keys.send("90 3C 64"));
    std::vector<MidiEvent> got = events(1);
    ASSERT_EQ(got.size(), 1u) << "the ALSA sequencer is chosen over JACK and connected";
    EXPECT_EQ(got[0].key, 0x3C);
}
