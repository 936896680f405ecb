#pragma once
// The MIDI bytes on their way from the MIDI thread to the main thread: the queue beside the
// keyboard's. The thread that receives MIDI (RtMidi's, or the headless script on the main
// thread) only pushes whole messages here; the main thread takes the bytes at its poll points
// and parses them there (platform/midi/midi_input.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

// The queue holds at most this many bytes; a message that does not fit is dropped whole and
// the loss is marked, so a flood cannot grow it and the parser starts afresh after the gap.
constexpr size_t kMidiQueueBytes = 65536;

// Any thread: queues one message (any bytes: the parser makes sense of them).
void midi_queue_push(const uint8_t *bytes, size_t count);
// Main thread: moves every waiting byte to the end of `out`; `lost` tells whether messages were
// dropped since the last take (whether or not bytes wait). False when nothing waited.
bool midi_queue_take(std::vector<uint8_t> &out, bool &lost);
// A descriptor that is readable while bytes wait (-1 when none could be made), for the window's
// wait to poll beside the display's connection.
int midi_queue_wake_fd();
// Called on the pushing thread when bytes arrive at an empty queue: the window sets it to wake
// its wait for events (the wait then takes them at once, as it takes a key).
using MidiWakeHook = void (*)();
void midi_queue_set_wake_hook(MidiWakeHook hook);
// Empties the queue (tests, and the start of the machine).
void midi_queue_reset();
