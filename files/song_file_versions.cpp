// The earlier song file layouts. Versions 1 to 7 store whole patterns (raw 2880-byte blocks
// or packed 1728-byte ones) behind a fixed part whose offsets moved from version to version;
// version 8 is version 9 without the voice mask.
#include "files/song_file_versions.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/song_model.h"
#include "platform/heap.h"

namespace vemo {

namespace {
enum class Cells { raw, packed };

struct OldLayout {
    int ins_bytes; // 11 or 15 bytes stored per instrument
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

// Raw cells are taken byte for byte: an instrument past 31 or a digit past 15 would index
// the instrument and character tables out of their bounds.
bool cell_in_range(const data_type &c) {
    return c.note <= 96 && c.ins <= 31 && c.effect <= 15 && c.p1 <= 15 && c.p2 <= 15;
}

SongLoadStatus read_layout(const OldLayout &l, std::istream &in) {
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
    const uint8_t *cells = at(l.patterns);
    for (int t = 0; t < count; ++t)
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 9; ++ch)
                if (!cell_in_range(cell_at(cells, l, t, row, ch))) return SongLoadStatus::io_error;

    // The file is sound: take it over.
    for (int i = 1; i <= 31; ++i) {
        std::memcpy(Instrument[i], at(5 + static_cast<size_t>(l.ins_bytes) * (i - 1)),
                    static_cast<size_t>(l.ins_bytes));
        if (l.ins_bytes == 11) {
            // No arpeggio settings in these versions.
            Instrument[i][11] = 0;
            Instrument[i][12] = 0;
        }
    }
    std::memcpy(reinterpret_cast<uint8_t *>(&Ins_names[1]), at(l.names), sf_names_size);
    for (int i = 1; i <= 31; ++i)
        if (Ins_names[i].length > 16) Ins_names[i].length = 16;
    if (Ins_names[30].length > 2) Ins_names[30].length = 2;
    Ins_names[31].set("");
    std::memcpy(PatternList, at(l.order), 128);
    PLength = *at(l.length);
    PRestart = *at(l.restart);
    if (l.timing_is_rate)
        current_frames = get16(at(l.timing));
    else
        Current_BPM = get16(at(l.timing));
    if (l.arpeggio != 0) {
        std::memcpy(arpeggio, at(l.arpeggio), 256);
        std::memcpy(acommands, at(l.arpeggio + 256), 256);
    } else {
        std::memset(arpeggio, 0, 256);
        std::memset(acommands, 0, 256);
    }

    return fill_pattern_blocks(count, [&](int t, pattern &block) {
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 9; ++ch) block[row][ch] = cell_at(cells, l, t, row, ch);
    });
}

// Version 8 is read by the version 9 reader with the voice mask put in: all voices on.
SongLoadStatus load_version_8(std::istream &in) {
    const size_t fixed = sf_voicemask - kFileStart;
    std::vector<char> data(fixed + sf_pool_buffer);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got < fixed) return SongLoadStatus::io_error;
    std::string image(data.data(), fixed);
    image += std::string("\x80\xFF", 2); // little-endian 0xFF80
    image.append(data.data() + fixed, got - fixed);
    std::istringstream v9(image);
    return load_version_9(v9);
}

template <int V> SongLoadStatus load_version(std::istream &in) {
    return read_layout(kLayouts[V - 1], in);
}
} // namespace

SongLoadStatus load_old_version(int version, std::istream &in) {
    SongVersionReader reader = old_version_reader(version);
    return reader != nullptr ? reader(in) : SongLoadStatus::unknown_version;
}

SongVersionReader old_version_reader(int version) {
    switch (version) {
    case 1:
        return load_version<1>;
    case 2:
        return load_version<2>;
    case 3:
        return load_version<3>;
    case 4:
        return load_version<4>;
    case 5:
        return load_version<5>;
    case 6:
        return load_version<6>;
    case 7:
        return load_version<7>;
    case 8:
        return load_version_8;
    default:
        return nullptr;
    }
}

} // namespace vemo
