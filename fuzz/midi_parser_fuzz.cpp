// The MIDI byte parser on any bytes, as a keyboard, a sequencer or a broken cable may send
// them: once byte by byte, once with a clock byte (F8) after every byte, and once through the
// byte queue and the main thread's side in pieces whose size the first input byte chooses.
// Checks: every event is well formed (channel, key and velocity in range, a note-on never of
// velocity 0); real-time bytes anywhere change none of the other events; the queue's path
// gives exactly the parser's events.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/midi.h"
#include "platform/midi/midi_internal.h"
#include "platform/midi/midi_parser.h"
#include "platform/midi/midi_queue.h"

namespace {
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool same(const MidiEvent &a, const MidiEvent &b) {
    return a.kind == b.kind && a.channel == b.channel && a.key == b.key && a.velocity == b.velocity;
}

bool same(const std::vector<MidiEvent> &a, const std::vector<MidiEvent> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

std::vector<MidiEvent> parse(const std::vector<uint8_t> &bytes) {
    MidiParser p;
    std::vector<MidiEvent> out;
    MidiEvent e;
    for (uint8_t b : bytes)
        if (midi_parse_byte(p, b, e)) out.push_back(e);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 16;
    const std::vector<uint8_t> bytes(data + 1, data + size);

    std::vector<MidiEvent> events = parse(bytes);
    for (const MidiEvent &e : events) {
        if (e.channel > 15 || e.key > 127 || e.velocity > 127) fail("a value out of range");
        if (e.kind == MidiEventKind::note_on && e.velocity == 0) fail("a note-on of velocity 0");
        if (e.kind > MidiEventKind::program_change && (e.channel || e.key || e.velocity))
            fail("a real-time event with data");
    }

    // A clock byte after every byte: the same events, the clock itself being no event.
    std::vector<uint8_t> clocked;
    for (uint8_t b : bytes) {
        clocked.push_back(b);
        clocked.push_back(0xF8);
    }
    if (!same(parse(clocked), events)) fail("real-time bytes changed the other events");

    // The queue's path, in pieces, the events taken after each (as the loops do).
    midi_input_reset();
    std::vector<MidiEvent> queued;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
        midi_queue_push(bytes.data() + at, n);
        midi_input_poll(0);
        for (MidiEvent e; midi_take_event(e);) queued.push_back(e);
    }
    if (!same(queued, events)) fail("the queue's path gives other events than the parser");
    return 0;
}
