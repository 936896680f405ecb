// make_demo_song OUT.VM2: writes the demo song of examples/ ("Arpeggio Street": A minor,
// Am F C G, bass, lead with vibrato and a slide, an echo voice, arpeggio chords, a bell
// counter-melody and three drums whose pitch falls through the instruments' arpeggio lists).
// The song is built in the song model and written by the tracker's own song file writer.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/effect_numbers.h"
#include "engine/song_model.h"
#include "files/song_file.h"

using namespace vemo;

namespace {
enum Ch { kBass, kLead, kChords, kKick, kSnare, kHat, kBell, kEcho };
enum Ins { iBass = 1, iLead, iPad, iKick, iSnare, iHat, iBell };

pattern song_patterns[4];

// Effect 0 with parameter 00 is no effect: the note plays as it is.
constexpr int kPlain = effect::arpeggio;

// "A-2" -> note number 1..96.
int N(const char *name) {
    static const char *names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int s = 0; s < 12; ++s)
        if (std::strncmp(name, names[s], 2) == 0) return (name[2] - '0') * 12 + s + 1;
    return 0;
}

void put(int p, int row, int ch, int note, int ins, int effect = kPlain, int param = 0) {
    song_patterns[p][row][ch] = cell_of(note, ins, effect, param);
}

void effect_only(int p, int row, int ch, int effect, int param) {
    data_type &c = song_patterns[p][row][ch];
    c.effect = static_cast<uint8_t>(effect);
    c.p1 = static_cast<uint8_t>(param >> 4);
    c.p2 = static_cast<uint8_t>(param & 15);
}

void instrument(int i, const char *name, std::initializer_list<int> bytes) {
    int k = 0;
    for (int b : bytes) Instrument[i][k++] = static_cast<uint8_t>(b);
    Ins_names[i].set(name);
}

// The chord roots of the four bars and whether each chord is minor.
const char *kRoot1[4] = {"A-1", "F-1", "C-2", "G-1"};
const char *kRoot2[4] = {"A-2", "F-2", "C-3", "G-2"};
const char *kFifth1[4] = {"E-2", "C-2", "G-2", "D-2"};
const char *kChordRoot[4] = {"A-3", "F-3", "C-4", "G-3"};
const int kChordArp[4] = {0x37, 0x47, 0x47, 0x47};

void bass(int p) {
    for (int bar = 0; bar < 4; ++bar) {
        int r = 16 * bar;
        put(p, r + 0, kBass, N(kRoot1[bar]), iBass);
        put(p, r + 3, kBass, N(kRoot1[bar]), iBass);
        put(p, r + 6, kBass, N(kRoot2[bar]), iBass);
        put(p, r + 8, kBass, N(kRoot1[bar]), iBass);
        put(p, r + 10, kBass, N(kRoot2[bar]), iBass);
        put(p, r + 11, kBass, N(kRoot1[bar]), iBass);
        put(p, r + 14, kBass, N(kFifth1[bar]), iBass);
    }
}

// The chord of each bar as a fast arpeggio, held for the whole bar.
void chords(int p, int volume_param) {
    for (int bar = 0; bar < 4; ++bar) {
        int r = 16 * bar;
        put(p, r, kChords, N(kChordRoot[bar]), iPad, effect::arpeggio, kChordArp[bar]);
        for (int k = 1; k < 16; ++k)
            effect_only(p, r + k, kChords, effect::arpeggio, kChordArp[bar]);
        if (volume_param >= 0) {
            // Volume set on the row after the note, so the arpeggio on the note's row stays.
            effect_only(p, r + 1, kChords, effect::set_volume, volume_param);
        }
    }
}

void drums(int p, bool fill) {
    for (int bar = 0; bar < 4; ++bar) {
        int r = 16 * bar;
        put(p, r + 0, kKick, N("C-3"), iKick);
        put(p, r + 8, kKick, N("C-3"), iKick);
        if (bar == 3 || (bar == 1 && fill)) put(p, r + 10, kKick, N("C-3"), iKick);
        put(p, r + 4, kSnare, N("C-4"), iSnare);
        put(p, r + 12, kSnare, N("C-4"), iSnare);
        if (fill && bar == 3) {
            put(p, r + 14, kSnare, N("C-4"), iSnare, effect::set_volume, 0x28);
            put(p, r + 15, kSnare, N("C-4"), iSnare, effect::set_volume, 0x30);
        }
        for (int k = 0; k < 16; k += 2)
            put(p, r + k, kHat, N("C-6"), iHat, k % 4 == 2 ? effect::set_volume : kPlain,
                k % 4 == 2 ? 0x2C : 0);
    }
}

struct Step {
    int row;
    const char *note;
    int effect, param; // 0, 0: the note alone
};

// A melody on the lead, and three rows later the same notes softer on the echo voice.
void melody(int p, const Step *steps, int n) {
    for (int k = 0; k < n; ++k) {
        const Step &s = steps[k];
        if (s.note != nullptr) {
            put(p, s.row, kLead, N(s.note), iLead, s.effect, s.param);
            if (s.row + 3 < 64 && s.effect != effect::portamento)
                put(p, s.row + 3, kEcho, N(s.note), iLead, effect::set_volume, 0x1C);
        } else {
            effect_only(p, s.row, kLead, s.effect, s.param);
        }
    }
}

// Vibrato over the held rows of a note.
void vibrato(int p, int from, int to, int param) {
    for (int row = from; row <= to; ++row)
        effect_only(p, row, kLead, effect::vibrato, row == from ? param : 0);
}

void build_song() {
    // Instruments: C0, 20/23, 60/63, 80/83, E0/E3, 40/43, arpeggio start, speed, 2 spare.
    instrument(iBass, "Pluck bass",
               {0x0A, 0x01, 0x01, 0xF2, 0xF4, 0x36, 0x1A, 0x00, 0x00, 0x54, 0x00, 0, 0, 0, 0});
    instrument(iLead, "Soft lead",
               {0x04, 0x22, 0x21, 0xF1, 0xD2, 0x24, 0x15, 0x01, 0x00, 0x1C, 0x00, 0, 0, 0, 0});
    instrument(iPad, "Organ pad",
               {0x01, 0x21, 0x22, 0x84, 0x83, 0x15, 0x14, 0x00, 0x00, 0x16, 0x0C, 0, 0, 0, 0});
    instrument(iKick, "Kick",
               {0x00, 0x00, 0x00, 0xF8, 0xF6, 0xFF, 0x08, 0x00, 0x00, 0x3F, 0x00, 1, 1, 0, 0});
    instrument(iSnare, "Snare",
               {0x0E, 0x0F, 0x00, 0xF6, 0xF7, 0x06, 0x08, 0x00, 0x00, 0x00, 0x02, 10, 1, 0, 0});
    instrument(iHat, "Hi-hat",
               {0x0E, 0x0F, 0x0F, 0xFA, 0xFA, 0x0A, 0x0B, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0});
    instrument(iBell, "Bell",
               {0x00, 0x07, 0x01, 0xF3, 0xF2, 0x45, 0x35, 0x00, 0x00, 0x1E, 0x04, 0, 0, 0, 0});

    // Arpeggio lists: the kick falls from E-3 in five steps, the snare from G-4 in two; each
    // list ends and the last pitch stays.
    const int kick[] = {140, 134, 128, 124, 121};
    for (int k = 0; k < 5; ++k) arpeggio[1 + k] = static_cast<uint8_t>(kick[k]);
    acommands[6] = arp_command::end;
    arpeggio[10] = 155;
    arpeggio[11] = 150;
    acommands[12] = arp_command::end;

    // Pattern 0: the groove alone.
    bass(0);
    chords(0, -1);
    drums(0, false);

    // Pattern 1: the tune.
    bass(1);
    chords(1, 0x30);
    drums(1, false);
    const Step a[] = {{0, "E-4", 0, 0},  {4, "D-4", 0, 0},  {8, "C-4", 0, 0},  {12, "D-4", 0, 0},
                      {14, "E-4", 0, 0}, {16, "F-4", 0, 0}, {22, "E-4", 0, 0}, {24, "C-4", 0, 0},
                      {28, "A-3", 0, 0}, {32, "G-4", 0, 0}, {36, "E-4", 0, 0}, {40, "C-4", 0, 0},
                      {44, "E-4", 0, 0}, {48, "D-4", 0, 0}, {56, "B-3", 0, 0}, {60, "D-4", 0, 0}};
    melody(1, a, sizeof a / sizeof a[0]);
    vibrato(1, 17, 21, 0x43);
    vibrato(1, 49, 55, 0x54);

    // Pattern 2: the tune higher, with a slide, and the bell answering.
    bass(2);
    chords(2, 0x30);
    drums(2, true);
    const Step b[] = {{0, "A-4", 0, 0},
                      {6, "G-4", 0, 0},
                      {8, "E-4", 0, 0},
                      {12, "C-4", 0, 0},
                      {14, "D-4", 0, 0},
                      {16, "C-5", 0, 0},
                      {20, "A-4", 0, 0},
                      {24, "F-4", 0, 0},
                      {28, "A-4", 0, 0},
                      {32, "G-4", 0, 0},
                      {38, "C-4", effect::portamento, 0x18},
                      {44, "E-4", 0, 0},
                      {48, "B-4", 0, 0},
                      {56, "A-4", 0, 0},
                      {60, "G-4", 0, 0},
                      {62, "B-4", 0, 0}};
    melody(2, b, sizeof b / sizeof b[0]);
    for (int row = 39; row <= 43; ++row) effect_only(2, row, kLead, effect::portamento, 0x00);
    vibrato(2, 1, 5, 0x44);
    vibrato(2, 49, 55, 0x64);
    const char *bell[8] = {"E-5", "C-5", "A-4", "C-5", "G-5", "E-5", "D-5", "B-4"};
    for (int k = 0; k < 8; ++k) put(2, 8 * k + 4, kBell, N(bell[k]), iBell);

    // Pattern 3: the groove fades out on a held A, then the song goes back to the tune.
    bass(3);
    chords(3, 0x30);
    drums(3, false);
    put(3, 0, kLead, N("A-4"), iLead, effect::vibrato, 0x33);
    for (int row = 1; row < 32; ++row) effect_only(3, row, kLead, effect::vibrato, 0);
    put(3, 32, kLead, N("E-4"), iLead, effect::vibrato, 0x44);
    for (int row = 33; row < 48; ++row) effect_only(3, row, kLead, effect::vibrato, 0);
    for (int row = 48; row < 64; ++row)
        effect_only(3, row, kLead, effect::vibrato_volume_slide, 0x02);
    for (int row = 48; row < 64; ++row) effect_only(3, row, kChords, effect::volume_slide, 0x02);
    effect_only(3, 62, kBass, effect::release_note, 0);

    PatternList[0] = 0;
    PatternList[1] = 1;
    PatternList[2] = 2;
    PatternList[3] = 1;
    PatternList[4] = 3;
    PLength = 5;
    PRestart = 1;
    Current_BPM = 125;
    for (int t = 0; t < 4; ++t) patterns[t] = &song_patterns[t];
    PattCount = 4;
    for (bool &on : channel_active) on = true;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_song OUT.VM2\n");
        return 1;
    }
    clear_instruments();
    build_song();
    SongSaveStatus status = write_song_file(argv[1]);
    if (status != SongSaveStatus::ok) {
        std::fprintf(stderr, "make_demo_song: %s: %s\n", argv[1], song_save_message(status));
        return 1;
    }
    return 0;
}
