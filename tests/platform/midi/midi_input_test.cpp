// The MIDI input between the threads: the byte queue that RtMidi's thread fills and the main
// thread empties (ThreadSanitizer runs these: scripts/tsan.sh), and the events that wait for
// the program's loops.
#include "platform/midi.h"
#include "platform/midi/midi_internal.h"
#include "platform/midi/midi_queue.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
class MidiInput : public testing::Test {
  protected:
    void SetUp() override { midi_input_reset(); }
    void TearDown() override { midi_input_reset(); }
};

void push(std::vector<uint8_t> bytes) {
    midi_queue_push(bytes.data(), bytes.size());
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

std::vector<MidiEvent> take_all() {
    std::vector<MidiEvent> out;
    for (MidiEvent e; midi_take_event(e);) out.push_back(e);
    return out;
}
} // namespace

TEST_F(MidiInput, EveryMessageFromAnotherThreadArrivesInOrder) {
    // As RtMidi's thread delivers: whole messages, while the main thread takes at its poll
    // points. Each note-on carries its number in key and velocity.
    constexpr int kMessages = 20000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) {
            uint8_t m[3] = {0x90, uint8_t(i % 128), uint8_t(1 + (i / 128) % 127)};
            midi_queue_push(m, 3);
            if (i % 64 == 0) std::this_thread::yield();
        }
        done = true;
    });
    std::vector<uint8_t> bytes;
    bool lost = false, lost_any = false;
    while (!done) {
        midi_queue_take(bytes, lost);
        lost_any = lost_any || lost;
    }
    sender.join();
    midi_queue_take(bytes, lost);
    ASSERT_FALSE(lost_any || lost) << "the queue was never full: nothing may be dropped";
    ASSERT_EQ(bytes.size(), size_t(3 * kMessages));
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(bytes[3 * i], 0x90);
        ASSERT_EQ(bytes[3 * i + 1], i % 128) << i;
        ASSERT_EQ(bytes[3 * i + 2], 1 + (i / 128) % 127) << i;
    }
}

TEST_F(MidiInput, AMessageThatDoesNotFitIsDroppedWholeAndTheLossMarked) {
    std::vector<uint8_t> big(kMidiQueueBytes - 2, 0x01);
    big[0] = 0xF0;
    push(big);
    push({0x90, 0x3C, 0x64}); // 3 bytes, 2 free: dropped
    push({0xFA});             // fits
    std::vector<uint8_t> got;
    bool lost = false;
    ASSERT_TRUE(midi_queue_take(got, lost));
    EXPECT_TRUE(lost);
    ASSERT_EQ(got.size(), kMidiQueueBytes - 1);
    EXPECT_EQ(got.back(), 0xFA);
    got.clear();
    EXPECT_FALSE(midi_queue_take(got, lost));
    EXPECT_FALSE(lost) << "the loss is told once";
}

TEST_F(MidiInput, TheWakeDescriptorIsReadableWhileBytesWait) {
    int fd = midi_queue_wake_fd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(readable(fd));
    push({0x90, 0x3C, 0x64});
    EXPECT_TRUE(readable(fd));
    EXPECT_TRUE(midi_input_poll(0));
    EXPECT_FALSE(readable(fd));
}

TEST_F(MidiInput, AfterALossTheRunningStatusIsForgotten) {
    push({0x90, 0x3C, 0x64});
    midi_input_poll(0);
    ASSERT_EQ(take_all().size(), 1u);
    // Clock bytes (which change nothing) fill the queue; the controller message that would
    // have ended the note-on's running status is dropped, and the data after it must not
    // become a note.
    push(std::vector<uint8_t>(kMidiQueueBytes - 2, 0xF8));
    push({0xB0, 0x07, 0x10});
    push({0x3E, 0x64});
    midi_input_poll(0);
    EXPECT_TRUE(take_all().empty());
    push({0x3E, 0x64}); // still no status of its own
    push({0x90, 0x3E, 0x64});
    midi_input_poll(0);
    EXPECT_EQ(take_all().size(), 1u);
}

TEST_F(MidiInput, EventsWaitUntilTheProgramTakesThem) {
    push({0x90, 0x3C, 0x64, 0x3C, 0x00});
    EXPECT_TRUE(midi_input_poll(0)) << "new events end the wait, as a key does";
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(midi_input_poll(i * 20000000)) << "nothing new";
    EXPECT_TRUE(midi_events_waiting()) << "however long the program waits";
    std::vector<MidiEvent> got = take_all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, MidiEventKind::note_on);
    EXPECT_EQ(got[0].key, 0x3C);
    EXPECT_EQ(got[0].velocity, 0x64);
    EXPECT_EQ(got[1].kind, MidiEventKind::note_off);
    EXPECT_FALSE(midi_events_waiting());
}

TEST_F(MidiInput, AFloodDropsNewNotesButKeepsTheirReleases) {
    // A program that takes nothing for long: beyond 256 waiting events new note-ons go, but a
    // note-off is kept, or its note would sound on.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 300; ++i) bytes.insert(bytes.end(), {0x90, uint8_t(i % 100), 0x64});
    bytes.insert(bytes.end(), {0x80, 0x3C, 0x00, 0x90, 0x3D, 0x64});
    push(bytes);
    midi_input_poll(0);
    std::vector<MidiEvent> got = take_all();
    ASSERT_EQ(got.size(), 257u);
    EXPECT_EQ(got[255].kind, MidiEventKind::note_on);
    EXPECT_EQ(got[256].kind, MidiEventKind::note_off);
    EXPECT_EQ(got[256].key, 0x3C);
}

TEST_F(MidiInput, ANoticeIsSaidOnce) {
    testing::internal::CaptureStderr();
    midi_notice("MIDI: sender:out went away");
    midi_notice("MIDI: sender:out went away");
    midi_notice("MIDI: the JACK server stopped: no MIDI input");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vemo: MIDI: sender:out went away\n"
                   "vemo: MIDI: the JACK server stopped: no MIDI input\n");
    std::string text;
    ASSERT_TRUE(midi_take_notice(text));
    EXPECT_EQ(text, "MIDI: sender:out went away");
    ASSERT_TRUE(midi_take_notice(text));
    EXPECT_FALSE(midi_take_notice(text));
}
