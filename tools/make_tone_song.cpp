// make_tone_song OUT.VM2 [NOTE]: writes a song that keys on one sustaining sine note (default
// C-5) on voice 1 and holds it for as long as it plays (the order list goes round an empty
// pattern, so the note is never struck again): the tone the audio tests listen to for breaks. The
// song is built in the song model and written by the tracker's own song file writer.
#include <cstdio>
#include <cstring>

#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "files/song_file.h"

using namespace vemo;

namespace {
pattern tone_pattern, empty_pattern;

// "C-5" -> note number 1..96; 0 for anything else.
int note_number(const char *name) {
    static const char *names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    if (std::strlen(name) != 3 || name[2] < '0' || name[2] > '7') return 0;
    for (int s = 0; s < 12; ++s)
        if (std::strncmp(name, names[s], 2) == 0) return (name[2] - '0') * 12 + s + 1;
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    int note = note_number(argc == 3 ? argv[2] : "C-5");
    if (argc < 2 || argc > 3 || note == 0) {
        std::fprintf(stderr, "usage: make_tone_song OUT.VM2 [NOTE, e.g. C-5]\n");
        return 1;
    }
    clear_instruments();
    // The carrier alone (additive, the modulator silent): a sine at full level, instant attack,
    // no decay, held. Registers 20h, 40h, 60h, 80h, E0h of each operator, then C0h.
    ins_record::build_from_registers(Instrument[1], {0x21, 0x3F, 0xF0, 0x0F, 0x00},
                                     {0x21, 0x00, 0xF0, 0x0F, 0x00}, 0x01);
    Ins_names[1].set("Held sine");
    data_type &cell = tone_pattern[0][0];
    cell.note = static_cast<uint8_t>(note);
    cell.ins = 1;
    PatternList[0] = 0;
    PatternList[1] = 1;
    PLength = 2;
    PRestart = 1;
    Current_BPM = 125;
    patterns[0] = &tone_pattern;
    patterns[1] = &empty_pattern;
    PattCount = 2;
    for (bool &on : channel_active) on = true;
    SongSaveStatus status = write_song_file(argv[1]);
    if (status != SongSaveStatus::ok) {
        std::fprintf(stderr, "make_tone_song: %s: %s\n", argv[1], song_save_message(status));
        return 1;
    }
    return 0;
}
