// The earlier song file layouts. Versions 1 to 7 store whole patterns (raw 2880-byte blocks
// or packed 1728-byte ones) behind a fixed part whose offsets moved from version to version;
// version 8 is version 9 without the voice mask.
#include "files/song_file_versions.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "platform/heap.h"

namespace vemo {

namespace {
enum class Cells { raw, packed };

struct OldLayout {
    int ins_bytes; // bytes stored per instrument: the register bytes only, or the record
    size_t names;  // offsets counted from the start of the file
    size_t order;
    size_t pattcount;
    size_t length;
    size_t restart;
    size_t timing;
    bool timing_is_rate; // timer calls per second (else the tempo in BPM)
    size_t arpeggio;     // 0: no arpeggio tables
    size_t patterns;
    Cells cells;
    int shift; // added to every note that is not 0
};

constexpr size_t kRawSize = sizeof(pattern); // 2880
constexpr size_t kPackedSize = 64 * 9 * 3;   // 1728
constexpr size_t kFileStart = 5;             // identifier and version byte, already read

const OldLayout kLayouts[8] = {
    {11, 346, 842, 1097, 1099, 1100, 1101, true, 0, 1103, Cells::raw, 24},       // 1
    {11, 346, 842, 970, 972, 973, 974, true, 0, 976, Cells::raw, 24},            // 2
    {11, 346, 842, 970, 972, 973, 974, true, 0, 976, Cells::raw, 12},            // 3
    {15, 470, 966, 1094, 1096, 1097, 1098, true, 0, 1100, Cells::raw, 12},       // 4
    {15, 470, 966, 1094, 1096, 1097, 1098, true, 1100, 1612, Cells::raw, 12},    // 5
    {15, 470, 966, 1094, 1096, 1097, 1098, true, 1100, 1612, Cells::raw, 0},     // 6
    {15, 470, 966, 1094, 1096, 1097, 1098, false, 1100, 1612, Cells::packed, 0}, // 7
};

uint16_t get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

data_type cell_at(const uint8_t *patterns_data, const OldLayout &l, int t, int row, int ch) {
    data_type c;
    if (l.cells == Cells::raw) {
        std::memcpy(&c, patterns_data + kRawSize * t + sizeof(data_type) * (9 * row + ch),
                    sizeof(data_type));
    } else {
        c = unpack_cell(patterns_data + kPackedSize * t + 3 * (9 * row + ch));
    }
    if (c.note != 0) c.note = static_cast<uint8_t>(c.note + l.shift);
    return c;
}

SongLoadStatus read_layout(const OldLayout &l, std::istream &in, SongData &song) {
    const size_t fixed = l.patterns - kFileStart;
    const size_t size = l.cells == Cells::raw ? kRawSize : kPackedSize;
    std::vector<uint8_t> data(fixed + size * kMaxPatterns);
    in.read(reinterpret_cast<char *>(data.data()), static_cast<std::streamsize>(data.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got < fixed) return SongLoadStatus::io_error;
    auto at = [&](size_t file_offset) { return &data[file_offset - kFileStart]; };

    const uint16_t count = get16(at(l.pattcount));
    if (count < 1 || count > kMaxPatterns) return SongLoadStatus::io_error;
    if (got < fixed + size * count) return SongLoadStatus::io_error;

    for (int i = 1; i <= 31; ++i) {
        std::memcpy(song.instruments[i], at(5 + static_cast<size_t>(l.ins_bytes) * (i - 1)),
                    static_cast<size_t>(l.ins_bytes));
        // No arpeggio settings in the versions with register bytes only.
        if (l.ins_bytes == ins_record::register_bytes)
            ins_record::set_arpeggio(song.instruments[i], 0, 0);
    }
    std::memcpy(reinterpret_cast<uint8_t *>(&song.names[1]), at(l.names), sf_names_size);
    for (int i = 1; i <= 31; ++i)
        if (song.names[i].length > 16) song.names[i].length = 16;
    if (song.names[30].length > 2) song.names[30].length = 2;
    song.names[31].set("");
    std::memcpy(song.order, at(l.order), 128);
    song.length = *at(l.length);
    song.restart = *at(l.restart);
    if (l.timing_is_rate) {
        song.frames = get16(at(l.timing));
    } else {
        song.has_bpm = true;
        song.bpm = get16(at(l.timing));
    }
    if (l.arpeggio != 0) {
        std::memcpy(song.arp, at(l.arpeggio), 256);
        std::memcpy(song.acmd, at(l.arpeggio + 256), 256);
    }

    const uint8_t *cells = at(l.patterns);
    song.patterns.assign(count, PatternImage{});
    for (int t = 0; t < count; ++t)
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 9; ++ch) {
                data_type c = cell_at(cells, l, t, row, ch);
                if (clear_damaged_fields(c)) ++song.cleared_cells;
                song.patterns[t][row][ch] = c;
            }
    return SongLoadStatus::ok;
}

// Version 8 is read by the version 9 reader with the voice mask put in: all voices on.
SongLoadStatus read_version_8(std::istream &in, SongData &song) {
    const size_t fixed = sf_voicemask - kFileStart;
    std::vector<char> data(fixed + sf_pool_buffer);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got < fixed) return SongLoadStatus::io_error;
    std::string image(data.data(), fixed);
    image += std::string("\x80\xFF", 2); // little-endian 0xFF80
    image.append(data.data() + fixed, got - fixed);
    std::istringstream v9(image);
    return read_version_9(v9, song);
}

template <int V> SongLoadStatus read_version(std::istream &in, SongData &song) {
    return read_layout(kLayouts[V - 1], in, song);
}
} // namespace

SongReader song_reader(int version) {
    switch (version) {
    case 1:
        return read_version<1>;
    case 2:
        return read_version<2>;
    case 3:
        return read_version<3>;
    case 4:
        return read_version<4>;
    case 5:
        return read_version<5>;
    case 6:
        return read_version<6>;
    case 7:
        return read_version<7>;
    case 8:
        return read_version_8;
    case 9:
        return read_version_9;
    default:
        return nullptr;
    }
}

// Raw cells are taken byte for byte: a note up to 127 is kept as it is (the engine plays a note
// past B-7 as no note), what no cell can carry becomes 0.
bool clear_damaged_fields(data_type &c) {
    bool damaged = false;
    auto clear = [&](uint8_t &field, uint8_t most) {
        if (field > most) {
            field = 0;
            damaged = true;
        }
    };
    clear(c.note, 127);
    clear(c.ins, 31);
    clear(c.effect, 15);
    clear(c.p1, 15);
    clear(c.p2, 15);
    return damaged;
}

} // namespace vemo
