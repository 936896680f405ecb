#pragma once
// The numbers of the effect commands in a pattern cell and of the commands in an
// instrument's arpeggio list, named once for both engines (the tracker's and vemoplay's),
// the help pages and the tools. Constants only: including this links nothing.
#include <cstdint>

namespace effect {
constexpr uint8_t arpeggio = 0x0;                // 0xy: x and y semitones added in turn
constexpr uint8_t slide_up = 0x1;                // 1xx: pitch up by xx per tick
constexpr uint8_t slide_down = 0x2;              // 2xx: pitch down by xx per tick
constexpr uint8_t portamento = 0x3;              // 3xx: slide to the cell's note at speed xx
constexpr uint8_t vibrato = 0x4;                 // 4xy: speed x, depth y
constexpr uint8_t portamento_volume_slide = 0x5; // 5xy: portamento going on, volume up x, down y
constexpr uint8_t vibrato_volume_slide = 0x6;    // 6xy: vibrato going on, volume up x, down y
constexpr uint8_t unused_7 = 0x7;                // nothing (the Amiga's tremolo)
constexpr uint8_t release_note = 0x8;            // 8: key-off of a sustaining sound
constexpr uint8_t internal_9 = 0x9;              // nothing (reserved)
constexpr uint8_t volume_slide = 0xA;            // Axy: volume up x, down y per tick
constexpr uint8_t position_jump = 0xB;           // Bxx: next row plays order position xx
constexpr uint8_t set_volume = 0xC;              // Cxx: volume xx, 00..3F
constexpr uint8_t pattern_break = 0xD;           // Dxy: next position starts at row x*10+y
constexpr uint8_t unused_E = 0xE;                // nothing
constexpr uint8_t set_speed = 0xF;               // Fxx: speed 1..31 ticks a row, tempo above
} // namespace effect

// A step of an arpeggio list is a note (its value in arpeggio) unless acommands holds one of
// these; 1..44 choose the wave forms of both operators (units digit op1, tens digit op2).
namespace arp_command {
constexpr uint8_t wave_first = 1;
constexpr uint8_t wave_last = 44;
constexpr uint8_t volume_restart = 251; // volume := the step's value, then the note restarts
constexpr uint8_t volume = 252;         // volume := the step's value
constexpr uint8_t release = 253;        // key-off, then the step's note
constexpr uint8_t jump = 254;           // go on at the position the step's value names
constexpr uint8_t end = 255;            // the list stops
} // namespace arp_command
