#pragma once
// The starter instruments of examples/instruments/: each defined by the values its fields show
// in the instrument editor, and turned into an instrument file by the tracker's own writer.
#include <cstdint>
#include <string>
#include <vector>

// One operator, as the editor's fields show it: Attack, Decay, Sustain (15 = no decay),
// Release, Wave Form, Volume (63 = loudest), Freq. Multiplier, then the switches Level
// Scaling, Tremolo, Vibrato, Sustaining Sound and Scaling (0 = Off, 1 = On).
struct StarterOp {
    uint8_t attack, decay, sustain, release, wave, volume, multiplier;
    uint8_t level_scaling, tremolo, vibrato, sustaining, scaling;
};

// One position of an arpeggio list: the command (acommands) and the value (arpeggio).
struct ArpStep {
    uint8_t command, value;
};

// How a held note behaves, which the render test checks.
enum class Envelope {
    sustained, // keeps sounding while the note is held
    fading,    // dies away by itself over a second or more (pianos, bells, plucks)
    drum,      // gone within a second
};

struct StarterInstrument {
    const char *file; // file name in examples/instruments/
    const char *name; // the instrument's name, at most 15 characters
    Envelope envelope;
    const char *note; // a note it sounds good on, "C-4"
    uint8_t fm;       // Freq. Modulation: 1 = operator 1 modulates operator 2, 0 = both heard
    uint8_t feedback; // Mod. Feedback 0..7 (operator 1)
    StarterOp op1, op2;
    uint8_t arp_speed; // ticks per arpeggio step
    std::vector<ArpStep> arp;
};

const std::vector<StarterInstrument> &starter_instruments();

// "A-2" -> note number 1..96; 0 for anything else.
int note_number(const std::string &name);

// The instrument's file image, made by the instrument file writer from the working
// instrument with its list at position 1 of otherwise empty arpeggio tables. Leaves the
// working instrument and the tables set that way.
std::vector<uint8_t> starter_file_image(const StarterInstrument &ins);
