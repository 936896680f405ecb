// The starter instruments, defined as the instrument editor shows them.
//
// A few things about the OPL2 that the definitions rely on. With Freq. Modulation on,
// operator 1 (the editor's left column) only colours operator 2 (the right column), which is
// what is heard: operator 1's Volume is the brightness, its Multiplier picks the overtones
// (ratio 1 all harmonics, 2 odd ones only, non-whole ratios such as 7:2 metallic), its
// Feedback turns a sine into a saw (and at 7, on a high multiplier, into noise). With it off
// both operators are heard, as two drawbars. Sustain 15 holds the level after the attack,
// lower values let Decay take it down by 3 dB a step first; without Sustaining Sound the
// level keeps falling at the Release rate while the note is held, as a plucked string does.
// Each Decay or Release step doubles the speed: around C-4, 1 takes about 14 s for 48 dB, 5
// about 0.9 s, 8 about 0.1 s. Scaling makes high notes decay faster, Level Scaling makes them
// softer. Wave Form 1 (half sine) adds the even harmonics; 2 and 3 repeat twice a period and
// sound an octave up; Freq. Multiplier 0 is one half (an octave down).
//
// Every instrument's record has a spectrum of its own, the drums' too (their arpeggio lists
// only set the pitch): the test measures each at A-4 and wants every pair clearly apart, so a
// change here that makes two alike fails there.
#include "tools/starter_instruments.h"

#include <cstring>

#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "files/instrument_file.h"

using namespace vemo;

namespace {
// Arpeggio list commands.
constexpr uint8_t kNote = 0;            // value 0..100: the played note plus value
constexpr uint8_t kVolumeRestart = 251; // value = volume 0..63 (63 loudest), note restarts
constexpr uint8_t kVolume = 252;
constexpr uint8_t kJump = 254; // value = position to go on at
constexpr uint8_t kEnd = 255;

// A note step to a fixed pitch, whatever note was played: "E-3".
constexpr ArpStep at(const char *name) {
    const char *names = "C-C#D-D#E-F-F#G-G#A-A#B-";
    int semitone = 0;
    while (semitone < 12 && !(names[2 * semitone] == name[0] && names[2 * semitone + 1] == name[1]))
        ++semitone;
    return {kNote, static_cast<uint8_t>(99 + (name[2] - '0') * 12 + semitone + 1)};
}
// A note step relative to the played note.
constexpr ArpStep up(int semitones) {
    return {kNote, static_cast<uint8_t>(semitones)};
}
// The played note itself, as a step that puts operator 2 on wave form `wave` (0..3): a
// step of 0 without a command would be an empty position, which ends a list when the
// instrument is saved.
constexpr ArpStep played(int wave) {
    return {static_cast<uint8_t>(10 * (wave + 1)), 0};
}
constexpr ArpStep end{kEnd, 0};

using E = Envelope;

// One operator's bytes from the editor's fields (sustain and volume count up to loud).
void set_operator(uint8_t *r, int op, const StarterOp &o) {
    using namespace ins_record;
    set_character(r, op, o.tremolo, o.vibrato, o.sustaining, o.scaling, o.multiplier);
    set_attack_decay(r, op, o.attack, o.decay);
    set_sustain_release(r, op, 15 - o.sustain, o.release);
    set_wave(r, op, o.wave);
    set_level(r, op, o.level_scaling, 63 - o.volume);
}
} // namespace

const std::vector<StarterInstrument> &starter_instruments() {
    // clang-format off
    static const std::vector<StarterInstrument> all = {
        // file, name, kind, a good note, Freq. Modulation, Mod. Feedback,
        // operator 1 and operator 2 with the fields:
        //  A   D   S   R   W   V   F   L  I  J  U  C
        // arpeggio speed and list.
        {"grand_piano.ins", "Grand Piano", E::fading, "C-4", 1, 3,
         {15,  3,  9,  3,  0, 46,  1,  1,  0,  0,  0,  1},
         {15,  2, 12,  1, 0, 63,  1, 0, 0, 0, 0, 1},
         1, {}},
        {"bright_piano.ins", "Bright Piano", E::fading, "C-4", 1, 4,
         {15,  3, 10,  4, 0, 38,  3, 1, 0, 0, 0, 1},
         {15,  2, 12,  2, 0, 63,  1, 0, 0, 0, 0, 1},
         1, {}},
        {"harpsichord.ins", "Harpsichord", E::fading, "C-4", 1, 6,
         {15,  3, 11,  3, 0, 42,  4, 0, 0, 0, 0, 1},
         {15,  2, 12,  2, 0, 60,  2, 0, 0, 0, 0, 1},
         1, {}},
        {"electric_piano.ins", "E.Piano", E::fading, "C-4", 1, 0,
         {15,  5,  4,  5,  0, 22,  7,  0,  0,  0,  0,  0},
         {15,  2, 13,  3, 1, 63,  1, 0, 1, 0, 0, 0},
         1, {}},
        {"tine_piano.ins", "Tine E.Piano", E::fading, "C-4", 1, 0,
         {15,  6,  0,  6, 0, 36, 14, 0, 0, 0, 0, 1},
         {15,  3, 12,  4, 0, 63,  1, 0, 0, 0, 0, 0},
         1, {}},
        {"drawbar_organ.ins", "Drawbar Organ", E::sustained, "C-4", 0, 0,
         {14,  0, 15,  8, 0, 56,  2, 0, 0, 1, 1, 0},
         {14,  0, 15,  8, 1, 60,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"perc_organ.ins", "Perc. Organ", E::sustained, "C-4", 0, 0,
         {15,  5,  0,  5,  1, 60,  4,  0,  0,  0,  0,  0},
         {14,  0, 15,  8,  0, 58,  1,  0,  0,  1,  1,  0},
         1, {}},
        {"strings.ins", "Strings", E::sustained, "C-4", 1, 6,
         { 6,  2, 14,  6, 0, 36,  1, 0, 0, 1, 1, 0},
         { 6,  1, 14,  6, 0, 63,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"pizzicato.ins", "Pizzicato", E::drum, "C-4", 1, 3,
         {15,  7,  0,  7,  0, 30,  5,  0,  0,  0,  0,  0},
         {15,  6,  0,  6, 0, 63,  1, 0, 0, 0, 0, 0},
         1, {}},
        {"brass.ins", "Brass", E::sustained, "C-4", 1, 4,
         { 6,  2, 13,  6, 0, 50,  1, 0, 0, 0, 1, 0},
         { 8,  2, 14,  6, 0, 63,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"flute.ins", "Flute", E::sustained, "C-5", 1, 0,
         { 6,  0, 15,  7,  0,  8,  1,  0,  0,  1,  1,  0},
         { 7,  0, 15,  7, 0, 63,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"square_lead.ins", "Square Lead", E::sustained, "C-4", 1, 0,
         {15,  0, 15,  7, 0, 34,  2, 0, 0, 0, 1, 0},
         {15,  0, 15,  7, 0, 60,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"saw_lead.ins", "Saw Lead", E::sustained, "C-4", 1, 5,
         {15,  0, 15,  7, 0, 44,  1, 0, 0, 0, 1, 0},
         {15,  0, 15,  7, 0, 60,  1, 0, 0, 1, 1, 0},
         1, {}},
        {"chord_arp.ins", "Chord Arp", E::sustained, "C-4", 1, 2,
         {15,  0, 15,  7, 0, 36,  3, 0, 0, 0, 1, 0},
         {15,  0, 15,  7, 1, 60,  1, 0, 0, 0, 1, 0},
         2, {played(1), up(4), up(7), up(12), {kJump, 1}}},
        {"finger_bass.ins", "Finger Bass", E::fading, "C-2", 1, 2,
         {15,  5,  6,  5,  0, 38,  1,  0,  0,  0,  0,  0},
         {15,  3, 12,  4, 0, 63,  2, 0, 0, 0, 0, 0},
         1, {}},
        {"synth_bass.ins", "Synth Bass", E::sustained, "C-2", 1, 3,
         {15,  4,  9,  6,  0, 40,  2,  0,  0,  0,  1,  0},
         {15,  2, 13,  6,  1, 63,  1,  0,  0,  0,  1,  0},
         1, {}},
        {"warm_pad.ins", "Warm Pad", E::sustained, "C-4", 1, 3,
         { 4,  0, 15,  4, 0, 24,  2, 0, 1, 1, 1, 0},
         { 4,  0, 15,  4, 0, 63,  1, 0, 1, 1, 1, 0},
         1, {}},
        {"sweep_pad.ins", "Sweep Pad", E::sustained, "C-4", 1, 4,
         { 2,  0, 15,  4,  0, 40,  3,  0,  0,  1,  1,  0},
         { 5,  0, 15,  4,  0, 63,  1,  0,  0,  1,  1,  0},
         1, {}},
        {"tubular_bell.ins", "Tubular Bell", E::fading, "C-4", 1, 0,
         {15,  3,  8,  3, 0, 30,  7, 0, 0, 0, 0, 0},
         {15,  1, 13,  3, 0, 63,  2, 0, 0, 0, 0, 0},
         1, {}},
        {"glockenspiel.ins", "Glockenspiel", E::fading, "C-5", 1, 0,
         {15,  5,  0,  5, 0, 36, 10, 0, 0, 0, 0, 0},
         {15,  3, 11,  3, 0, 63,  4, 0, 0, 0, 0, 0},
         1, {}},
        {"vibraphone.ins", "Vibraphone", E::fading, "C-4", 0, 0,
         {15,  5,  0,  5,  0, 50, 10,  0,  0,  0,  0,  0},
         {15,  2, 13,  4, 0, 63,  1, 0, 1, 0, 0, 0},
         1, {}},
        {"marimba.ins", "Marimba", E::drum, "C-4", 1, 0,
         {15,  7,  0,  7, 0, 40,  3, 0, 0, 0, 0, 1},
         {15,  5,  0,  5, 2, 63,  1, 0, 0, 0, 0, 1},
         1, {}},
        {"kick.ins", "Kick Drum", E::drum, "C-3", 0, 0,
         {15,  6,  0,  6, 0, 63,  0, 0, 0, 0, 0, 0},
         {15,  7,  0,  7, 3, 40,  1, 0, 0, 0, 0, 0},
         1, {at("D#3"), at("G-2"), at("D-2"), at("A#1"), at("A-1"), at("G#1"), at("G-1"), end}},
        {"snare.ins", "Snare Drum", E::drum, "C-4", 0, 7,
         {15,  6,  0,  6,  0, 62, 15,  0,  0,  0,  0,  0},
         {15,  6,  0,  6,  0, 63,  1,  0,  0,  0,  0,  0},
         1, {at("C-4"), at("G-3"), end}},
        {"closed_hihat.ins", "Closed Hi-Hat", E::drum, "C-6", 1, 7,
         {15,  8,  0,  8, 0, 48, 15, 0, 0, 0, 0, 0},
         {15,  8,  0,  8, 0, 60, 15, 0, 0, 0, 0, 0},
         1, {at("C-6"), end}},
        {"open_hihat.ins", "Open Hi-Hat", E::drum, "C-6", 1, 7,
         {15,  5,  0,  5, 0, 40, 12, 0, 0, 0, 0, 0},
         {15,  5,  0,  5, 3, 54, 10, 0, 0, 0, 0, 0},
         1, {at("C-6"), end}},
        {"tom.ins", "Tom", E::drum, "C-3", 1, 0,
         {15,  7,  0,  7,  0, 28,  0,  0,  0,  0,  0,  0},
         {15,  5,  0,  5, 0, 63,  1, 0, 0, 0, 0, 0},
         1, {up(7), up(5), up(3), up(2), up(1), played(0), end}},
        {"clap.ins", "Hand Clap", E::drum, "C-5", 1, 7,
         {15,  6,  0,  6, 0, 44, 15, 0, 0, 0, 0, 0},
         {15,  6,  0,  6, 0, 63,  4, 0, 0, 0, 0, 0},
         1, {{kVolumeRestart, 63}, {kVolume, 63}, {kVolumeRestart, 63}, {kVolume, 63},
             {kVolumeRestart, 63}, end}},
        {"crash.ins", "Crash Cymbal", E::fading, "C-6", 1, 7,
         {15,  3,  0,  3,  0, 54, 15,  0,  0,  0,  0,  0},
         {15,  3,  0,  3, 0, 56, 11, 0, 0, 0, 0, 0},
         1, {at("C-6"), end}},
    };
    // clang-format on
    return all;
}

int note_number(const std::string &name) {
    static const char *names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    if (name.size() != 3 || name[2] < '0' || name[2] > '7') return 0;
    for (int s = 0; s < 12; ++s)
        if (name.compare(0, 2, names[s]) == 0) return (name[2] - '0') * 12 + s + 1;
    return 0;
}

std::vector<uint8_t> starter_file_image(const StarterInstrument &ins) {
    clear_arp();
    for (size_t k = 0; k < ins.arp.size(); ++k) {
        acommands[1 + k] = ins.arp[k].command;
        arpeggio[1 + k] = ins.arp[k].value;
    }
    // The record as the editor assembles it from its fields.
    uint8_t record[inssize] = {};
    ins_record::set_connection(record, ins.feedback, ins.fm ^ 1);
    set_operator(record, ins_record::op1, ins.op1);
    set_operator(record, ins_record::op2, ins.op2);
    ins_record::set_arpeggio(record, ins.arp.empty() ? 0 : 1, ins.arp_speed);
    std::memcpy(work_instrument, record, inssize);
    // The editor pads names to 16 characters.
    std::string name = ins.name;
    name.resize(16, ' ');
    work_name.set(name);
    return instrument_file_image();
}
