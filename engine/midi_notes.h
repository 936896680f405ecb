#pragma once
// A MIDI keyboard as a source of note events (engine/note_input.h): what the platform's MIDI
// input parsed (platform/midi.h) becomes the notes, program changes and transport
// of the program. MIDI note n is note n - 11 (MIDI 60, middle C, is C-4; 12..107 are
// C-0..B-7); notes outside are ignored, as are the other messages. Every channel counts.
#include <cstdint>

namespace vemo {

// The note of MIDI note `key`, 0 for one outside C-0..B-7.
uint8_t note_of_midi_key(uint8_t key);
// The level (0..63, as effect C) of a note-on's velocity 1..127: round(v x 63 / 127).
int level_of_velocity(uint8_t velocity);

// Off by default (--midi-velocity, Alt+V): whether a note-on's velocity sets its level.
extern bool midi_velocity;
// Alt+V: turns it on or off; returns the message-row note that says so.
const char *toggle_midi_velocity();

// Makes the MIDI input the note source.
void install_midi_notes();

} // namespace vemo
