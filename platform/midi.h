#pragma once
// MIDI input as the program sees it: one input port, `vemo` (ALSA: client "vemo", port "in";
// JACK: vemo:in), connected at start-up to the keyboards present, and the events of what they
// play, taken by the program's loops where they take keys. The platform's midi room
// (platform/midi/) does the rest: RtMidi, the sequencers, the queue from RtMidi's thread, the
// parser.
//
// The events are parsed on the main thread at its input poll points, before the program's idle
// task (machine_set_idle_task) runs there; they wait until the program takes them. The
// tracker takes them in the loops that play notes (the main loop, playback, the instrument
// editor), and its idle task takes them at once at every other wait (a dialog), so that
// nothing played into a dialog comes out after it closes and no release waits for it.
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
