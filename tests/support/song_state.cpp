/*
 * Copies the song's global tables into one flat byte list and, for two such lists, names the first
 * byte that differs. The add() calls in song_state() and the sizes in kParts describe the same
 * layout, so both must change together.
 */
#include "tests/support/song_state.h"

#include <cstring>

#include "engine/song_model.h"
#include "files/song_view.h"

using namespace vemo;

namespace {
// The parts in the order song_state() lays them out.
struct Part {
    const char *name;
    size_t size;
};
const Part kParts[] = {{"pattern", 64 * sizeof(pattern)},
                       {"instrument", 31 * inssize},
                       {"name", 31 * sizeof(PascalString<16>)},
                       {"arpeggio", 256},
                       {"acommands", 256},
                       {"order list", 128},
                       {"length, restart, tempo", 4}};

void add(std::vector<uint8_t> &out, const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    out.insert(out.end(), b, b + n);
}
} // namespace

SongState song_state() {
    SongState s;
    // Makes a pattern without a block compare equal to one whose cells are all zero.
    const pattern empty{};
    for (int t = 0; t < 64; ++t) {
        const pattern *p = song_pattern(t);
        add(s.bytes, p != nullptr ? p : &empty, sizeof(pattern));
    }
    for (int i = 1; i <= 31; ++i) add(s.bytes, song_instrument(i), inssize);
    for (int i = 1; i <= 31; ++i) add(s.bytes, &song_instrument_name(i), sizeof(PascalString<16>));
    add(s.bytes, arpeggio, 256);
    add(s.bytes, acommands, 256);
    add(s.bytes, PatternList, 128);
    // The tempo goes low byte first: 125 is 7D 00.
    const uint8_t header[4] = {PLength, PRestart, static_cast<uint8_t>(Current_BPM & 0xFF),
                               static_cast<uint8_t>(Current_BPM >> 8)};
    add(s.bytes, header, 4);
    return s;
}

std::string song_difference(const SongState &want, const SongState &got) {
    if (want.bytes.size() != got.bytes.size()) return "sizes differ";
    size_t at = 0;
    for (const Part &part : kParts) {
        for (size_t i = 0; i < part.size; ++i) {
            if (want.bytes[at + i] == got.bytes[at + i]) continue;
            std::string where = std::string(part.name) + " byte " + std::to_string(i);
            if (part.size == 64 * sizeof(pattern)) {
                // A cell is five bytes and a row nine cells: byte 52 of a pattern is in cell 10,
                // which is row 1, channel 1, field 2.
                size_t t = i / sizeof(pattern), cell = i % sizeof(pattern) / 5;
                where = "pattern " + std::to_string(t) + " row " + std::to_string(cell / 9) +
                        " channel " + std::to_string(cell % 9) + " field " + std::to_string(i % 5);
            }
            return where + ": want " + std::to_string(want.bytes[at + i]) + ", got " +
                   std::to_string(got.bytes[at + i]);
        }
        // Moves to the start of the next part, so that i counts from each part's own first byte.
        at += part.size;
    }
    return "";
}
