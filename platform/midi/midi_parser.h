#pragma once
// MIDI bytes to the events the program acts on. The bytes come as the wire sends them, in any
// pieces: running status, note-on with velocity 0 as note-off, system exclusive messages of any
// length (skipped), real-time bytes anywhere (even inside another message). Only what a keyboard
// plays into a tracker comes out; everything else is skipped.
#include "platform/midi.h"

#include <cstdint>

struct MidiParser {
    uint8_t status = 0; // running status (a channel message's status byte), 0 = none
    uint8_t data[2]{};  // data bytes of the message being read
    uint8_t have = 0;   // data bytes read so far
    uint8_t need = 0;   // data bytes the message being read takes
    bool sysex = false; // inside a system exclusive message
    uint8_t common = 0; // data bytes of a system common message still to skip
};

// Takes one byte; true when it completes an event, which is then in `event`.
bool midi_parse_byte(MidiParser &parser, uint8_t byte, MidiEvent &event);
// Forgets the message being read and the running status (bytes were lost in between).
void midi_parser_resync(MidiParser &parser);
