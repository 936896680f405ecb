// make_starter_instruments OUTDIR [TOUR.VM2]: writes the starter instruments into OUTDIR, one
// instrument file each, and, when a song file is named, the tour song: every starter
// instrument in turn (a short phrase and a chord, or a beat for the drums), then a groove that
// uses several of them together. The song holds all the instruments, so loading it is the
// quickest way to have them all at hand.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/song_model.h"
#include "files/instrument_file.h"
#include "files/song_file.h"
#include "platform/files/file_replace.h"
#include "tools/starter_instruments.h"

using namespace vemo;

namespace {
pattern tour_patterns[kMaxPatterns];

void put(int p, int row, int ch, int note, int ins, int effect = 0, int param = 0) {
    tour_patterns[p][row][ch] = cell_of(note, ins, effect, param);
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    return replace_file(path, bytes.data(), bytes.size(), replace_exact_name);
}

// Instrument i (1-based) on rows `at`..`at` + 31 of pattern p. The last row silences the
// voices it used, so that a long release does not ring into the next instrument.
void showcase(int p, int at, int i, const StarterInstrument &ins) {
    int n = note_number(ins.note);
    if (ins.envelope == Envelope::drum && !ins.arp.empty()) {
        // A drum: four hits, then eighth notes.
        for (int r = 0; r < 16; r += 4) put(p, at + r, 0, n, i);
        for (int r = 16; r < 30; r += 2) put(p, at + r, 0, n, i);
    } else {
        const int steps[4] = {0, 4, 7, 12};
        for (int k = 0; k < 4; ++k) put(p, at + 4 * k, 0, n + steps[k], i);
        // The chord, held, then released.
        for (int k = 0; k < 3; ++k) {
            put(p, at + 16, k, n + steps[k], i);
            put(p, at + 28, k, 0, 0, 8, 0);
        }
    }
    for (int k = 0; k < 3; ++k) put(p, at + 31, k, 0, 0, 0xC, 0x00);
}

// The groove: C, A minor, F, G, four rows a beat.
void groove(int p, int first_ins) {
    auto ins = [&](const char *file) {
        const auto &all = starter_instruments();
        for (size_t k = 0; k < all.size(); ++k)
            if (std::strcmp(all[k].file, file) == 0) return first_ins + static_cast<int>(k);
        return 0;
    };
    const int roots[4] = {note_number("C-2"), note_number("A-1"), note_number("F-1"),
                          note_number("G-1")};
    const int thirds[4] = {4, 3, 4, 4};
    for (int bar = 0; bar < 4; ++bar) {
        int r = 16 * bar, root = roots[bar];
        for (int k = 0; k < 16; k += 4) put(p, r + k, 0, root, ins("finger_bass.ins"));
        put(p, r + 6, 0, root + 12, ins("finger_bass.ins"));
        put(p, r + 14, 0, root + 7, ins("finger_bass.ins"));
        put(p, r, 1, root + 24, ins("electric_piano.ins"));
        put(p, r, 2, root + 24 + thirds[bar], ins("electric_piano.ins"));
        put(p, r, 3, root + 31, ins("electric_piano.ins"));
        put(p, r, 4, root + 36, ins("warm_pad.ins"), 0xC, 0x20);
        put(p, r + 0, 5, note_number("C-3"), ins("kick.ins"));
        put(p, r + 8, 5, note_number("C-3"), ins("kick.ins"));
        put(p, r + 10, 5, note_number("C-3"), ins("kick.ins"));
        put(p, r + 4, 6, note_number("C-4"), ins("snare.ins"));
        put(p, r + 12, 6, note_number("C-4"), ins(bar == 3 ? "clap.ins" : "snare.ins"));
        for (int k = 0; k < 16; k += 2)
            put(p, r + k, 7, note_number("C-6"),
                ins(k == 14 ? "open_hihat.ins" : "closed_hihat.ins"));
    }
    // A lead answer in the second half.
    const char *lead[6] = {"E-4", "G-4", "A-4", "C-5", "B-4", "G-4"};
    const int rows[6] = {32, 36, 40, 44, 48, 56};
    for (int k = 0; k < 6; ++k) put(p, rows[k], 8, note_number(lead[k]), ins("square_lead.ins"));
    put(p, 49, 8, 0, 0, 0x4, 0x34);
    for (int row = 50; row < 56; ++row) put(p, row, 8, 0, 0, 0x4, 0x00);
    put(p, 62, 8, 0, 0, 8, 0);
}

bool write_tour(const std::string &path) {
    clear_instruments();
    const auto &all = starter_instruments();
    // Each instrument is loaded as the instrument editor loads a file: its list goes to the
    // free end of the song's arpeggio table.
    for (size_t k = 0; k < all.size() && k < 31; ++k) {
        a_type values, commands;
        std::memcpy(values, arpeggio, sizeof values);
        std::memcpy(commands, acommands, sizeof commands);
        std::vector<uint8_t> image = starter_file_image(all[k]);
        std::memcpy(arpeggio, values, sizeof values);
        std::memcpy(acommands, commands, sizeof commands);
        load_instrument_image(image.data(), image.size());
        std::memcpy(Instrument[k + 1], work_instrument, inssize);
        Ins_names[k + 1] = work_name;
    }
    int count = static_cast<int>(all.size() < 31 ? all.size() : 31);
    for (int k = 0; k < count; ++k) showcase(k / 2, 32 * (k % 2), k + 1, all[k]);
    int last = (count + 1) / 2;
    groove(last, 1);
    for (int p = 0; p <= last; ++p) {
        patterns[p] = &tour_patterns[p];
        PatternList[p] = static_cast<uint8_t>(p);
    }
    PattCount = static_cast<uint16_t>(last + 1);
    PLength = static_cast<uint8_t>(last + 1);
    PRestart = static_cast<uint8_t>(last);
    Current_BPM = 125;
    for (bool &on : channel_active) on = true;
    SongSaveStatus status = write_song_file(path);
    if (status != SongSaveStatus::ok) {
        std::fprintf(stderr, "make_starter_instruments: %s: %s\n", path.c_str(),
                     song_save_message(status));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_starter_instruments OUTDIR [TOUR.VM2]\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    for (const StarterInstrument &ins : starter_instruments()) {
        std::string path = std::string(argv[1]) + "/" + ins.file;
        if (!write_file(path, starter_file_image(ins))) {
            std::fprintf(stderr, "make_starter_instruments: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (argc == 3 && !write_tour(argv[2])) return 1;
    return 0;
}
