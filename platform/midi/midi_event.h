#pragma once
// What a MIDI keyboard plays, as the program sees it: the events of platform/midi/midi_input.h.
#include <cstdint>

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
