#pragma once
// The arithmetic of the replay that holds no state, written once for both engines (the
// tracker's engine/ and vemoplay's player/): the notes' frequency words, the octave
// normalisation of a frequency slide, the steps of portamento, vibrato and volume slides, the
// arpeggio effect and the master volume law. Each engine keeps its own state and its own chip
// writes and calls these with its values.
//
// A frequency word: bit 13 key-on, bits 12..10 block, bits 9..0 F-number.
//
// Constants and inline functions only: including this links nothing (vemoplay includes it).
#include <algorithm>
#include <array>
#include <cstdint>

namespace replay_steps {

// --- notes ----------------------------------------------------------------------------------
// F-numbers of the twelve semitones of an octave, C to B.
inline constexpr uint16_t semitone_fnum[12] = {343, 363, 385, 408, 432, 458,
                                               485, 514, 544, 577, 611, 647};

// The frequency word of note n (1 = C-0 .. 96 = B-7) with key-on; 0 for no note.
constexpr uint16_t note_word(int n) {
    return n < 1 ? 0
                 : static_cast<uint16_t>(0x2000 | (((n - 1) / 12) << 10) |
                                         semitone_fnum[(n - 1) % 12]);
}

constexpr std::array<uint16_t, 97> make_note_tab() {
    std::array<uint16_t, 97> t{};
    for (int n = 1; n <= 96; ++n) t[n] = note_word(n);
    return t;
}
// The word of every note, entry 0 none.
inline constexpr std::array<uint16_t, 97> NoteTab = make_note_tab();

// --- frequency slides -------------------------------------------------------------------------
// Word w raised by a F-number units and normalised into the window 343..647 by moving the
// block; at the top block the given word comes back. Computed in int, so an accumulated slide
// of any size cannot overflow.
constexpr uint16_t calc_freq_up(int a, uint16_t w) {
    int f = (w & 0x3FF) + a;
    int keep = w & 0x3C00;
    if (f < 647) return static_cast<uint16_t>(f | keep);
    do {
        if ((keep & 0x1C00) == 0x1C00) return w;
        f /= 2;
        keep += 0x400;
    } while (f > 647);
    return static_cast<uint16_t>(f | keep);
}

// The same lowered by a; at the bottom block the given word comes back.
constexpr uint16_t calc_freq_down(int a, uint16_t w) {
    int f = (w & 0x3FF) - a;
    int keep = w & 0x3C00;
    if (f > 343) return static_cast<uint16_t>(f | keep);
    do {
        if ((keep & 0x1C00) == 0) return w;
        f *= 2;
        keep -= 0x400;
    } while (f < 343);
    return static_cast<uint16_t>(f | keep);
}

// Word w moved by a signed amount s (a slide's accumulated offset).
constexpr uint16_t shifted_word(int s, uint16_t w) {
    return s >= 0 ? calc_freq_up(s, w) : calc_freq_down(-s, w);
}

// Slide offsets accumulate over many rows; they stop at the ends of their 16 bits instead of
// wrapping round to the other direction.
constexpr int16_t saturate16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// --- portamento -----------------------------------------------------------------------------
// One tick from the sounding word `cur` (key-on bit included) towards `dest` (which always has
// key-on) by `speed`, never beyond it; the caller stops when cur already is dest. On a released
// voice the sounding word is below every target, so the portamento slides upward to the top
// block.
constexpr uint16_t portamento_step(uint16_t cur, uint16_t dest, uint16_t speed) {
    if (cur < dest) {
        uint16_t next = calc_freq_up(speed, cur);
        return (next & 0x3FFF) >= (dest & 0x3FFF) ? dest : next;
    }
    uint16_t next = calc_freq_down(speed, cur);
    return (next & 0x3FFF) <= (dest & 0x3FFF) ? dest : next;
}

// --- vibrato --------------------------------------------------------------------------------
// Half a sine wave in 32 steps: the vibrato's swing over one half of its period.
inline constexpr uint8_t Vibratotab[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                           224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                           212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// One vibrato tick: the phase advanced by the speed, and the offset to sound from the voice's
// base word. One period is 64 phase units: the first half lowers the pitch, the second raises
// it.
struct VibratoStep {
    uint8_t position;
    int amount;
    bool up;
};
constexpr VibratoStep vibrato_step(uint8_t position, uint8_t speed, uint8_t depth) {
    uint8_t p = static_cast<uint8_t>(position + speed);
    return {p, depth * Vibratotab[p % 32] / 128, (p & 0x20) != 0};
}

// --- volume slides --------------------------------------------------------------------------
// The signed step of a volume slide from its parameter on the row's first tick, in quarter
// levels: a non-zero high digit wins and slides down in attenuation (louder).
constexpr int8_t volume_slide_step(uint8_t p) {
    return p < 16 ? static_cast<int8_t>(p) : static_cast<int8_t>(-(p >> 4));
}

// One tick: the quarter levels kept from the last tick plus the step give whole levels to
// apply and quarters to keep.
struct VolumeSlideTick {
    int whole;
    int8_t rest;
};
constexpr VolumeSlideTick volume_slide_tick(int8_t rest, int8_t step) {
    int acc = rest + step;
    int whole = acc >> 2; // floor division by 4
    return {whole, static_cast<int8_t>(acc - 4 * whole)};
}

// A level moved by whole levels, within 0..63.
constexpr uint8_t slid_level(uint8_t level, int whole) {
    return static_cast<uint8_t>(std::clamp(level + whole, 0, 63));
}

// The level of a volume 0..63 (effect C, the arpeggio lists' volume commands); louder volumes
// count as 63.
constexpr uint8_t level_of_volume(uint8_t v) {
    return static_cast<uint8_t>(63 - std::min<uint8_t>(v, 63));
}

// --- the master volume ----------------------------------------------------------------------
// Level 0..63 (0 loudest) after the master volume 0..64: the loudness scales, 63 stays silent.
constexpr uint8_t scaled_level(uint8_t level, uint8_t mainvol) {
    return static_cast<uint8_t>(63 - (63 - level) * mainvol / 64);
}

// --- the arpeggio effect ---------------------------------------------------------------------
// Which of the note, +x and +y a tick of effect 0xy plays: 0, 1, 2 in turn from the row's start.
inline constexpr uint8_t arpeggio_table[32] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                               1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};

// The note that tick `count` of effect 0xy plays on base note `note`, at most B-7.
constexpr int arpeggio_note(int note, int count, uint8_t p) {
    int choice = arpeggio_table[count % 32];
    int offset = choice == 0 ? 0 : choice == 1 ? p >> 4 : p & 15;
    return std::min(note + offset, 96);
}

// The note of a step of an instrument's arpeggio list: up to 100 added to the voice's note,
// above that 101 = C-0 onwards; at most B-7.
constexpr int arpeggio_list_note(int note, uint8_t value) {
    return std::min(value <= 100 ? note + value : value - 99, 96);
}

} // namespace replay_steps
