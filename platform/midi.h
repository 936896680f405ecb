#pragma once
// MIDI input as the program sees it: one input port, `vemo` (ALSA: client "vemo", port "in";
// JACK: vemo:in), connected at start-up to the keyboards present, and the events of what they
// play, taken by the program's loops where they take keys. The platform's midi room
// (platform/midi/) does the rest: RtMidi, the sequencers, the queue from RtMidi's thread, the
// parser.
//
// The events are parsed on the main thread at its poll points; the program takes them in the
// loops that play notes (the main loop, playback, the instrument editor), each of which takes
// every waiting event at least once a timer tick. A screen that takes none (a dialog) lets them
// go: an event still waiting two timer ticks after it arrived is dropped, so notes played into
// a dialog do not come out after it closes.
#include <cstdint>
#include <string>

enum class MidiEventKind : uint8_t {
    note_on,        // `key` 0..127 struck with `velocity` 1..127
    note_off,       // `key` released (also a note-on with velocity 0)
    program_change, // program `key` 0..127
    start,          // real-time Start: play from the beginning
    resume,         // real-time Continue: play on from where it stopped
    stop,           // real-time Stop
};

struct MidiEvent {
    MidiEventKind kind = MidiEventKind::note_on;
    uint8_t channel = 0; // 0..15, for the channel messages
    uint8_t key = 0;
    uint8_t velocity = 0;
};

// The next waiting event; false when none waits.
bool midi_take_event(MidiEvent &event);
// A message about the MIDI input for the program's message row (no server, a keyboard gone),
// each said once; it was written to standard error when it arose. False when none waits.
bool midi_take_notice(std::string &text);
