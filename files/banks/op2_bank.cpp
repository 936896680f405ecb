// OP2 banks (DMX GENMIDI): "#OPL_II#", 175 records of 36 bytes (128 General MIDI programs,
// then the percussion keys 35..81), then 175 names of 32 bytes. The same bytes are the
// GENMIDI lump of a WAD file, found here through the WAD's directory.
#include <cstring>
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
constexpr size_t kEntries = 175;
constexpr size_t kPrograms = 128;
constexpr size_t kRecords = 8;
constexpr size_t kRecord = 36;
constexpr size_t kNames = kRecords + kEntries * kRecord; // 6308
constexpr size_t kNameSize = 32;
constexpr size_t kFile = kNames + kEntries * kNameSize; // 11908

constexpr uint16_t kFixedPitch = 0x01;
constexpr uint16_t kDoubleVoice = 0x04;
constexpr size_t kVoice1 = 4;

// A voice: the modulator's 20h, 60h, 80h, E0h, its KSL and TL apart, the connection, then the
// carrier's the same way, an unused byte and the note offset.
void take_voice(const uint8_t *v, BankEntry &e) {
    for (int k = 0; k < 2; ++k) {
        const uint8_t *o = v + 7 * k;
        BankOperator &op = e.op[k];
        op.character = o[0];
        op.attack_decay = o[1];
        op.sustain_release = o[2];
        op.wave = o[3];
        op.level = static_cast<uint8_t>((o[4] & 0xC0) | (o[5] & 0x3F));
    }
    e.connection = v[6];
    e.note_offset = static_cast<int16_t>(bank_bytes::u16(v + 14));
}

constexpr size_t kWadHeader = 12;
constexpr size_t kWadEntry = 16;
} // namespace

Bank read_op2_bank(const uint8_t *data, size_t size) {
    if (size < 8 || std::memcmp(data, "#OPL_II#", 8) != 0)
        return bank_bytes::refused("OP2", "no #OPL_II# signature");
    if (size < kFile) return bank_bytes::cut_short("OP2", size, kFile);
    Bank b;
    b.format = "OP2";
    for (size_t i = 0; i < kEntries; ++i) {
        const uint8_t *r = data + kRecords + i * kRecord;
        BankEntry e;
        uint16_t flags = bank_bytes::u16(r);
        take_voice(r + kVoice1, e);
        e.name = bank_bytes::text(data + kNames + i * kNameSize, kNameSize);
        e.kind = i < kPrograms ? BankKind::melodic : BankKind::percussion;
        e.fixed_note = (flags & kFixedPitch) != 0;
        e.note = r[3] & 0x7F;
        e.second_voice = (flags & kDoubleVoice) != 0;
        b.entries.push_back(e);
    }
    return b;
}

Bank read_wad_bank(const uint8_t *data, size_t size) {
    if (size < 4 || (std::memcmp(data, "IWAD", 4) != 0 && std::memcmp(data, "PWAD", 4) != 0))
        return bank_bytes::refused("WAD", "no IWAD or PWAD signature");
    if (size < kWadHeader) return bank_bytes::refused("WAD", "header cut short");
    uint64_t lumps = bank_bytes::u32(data + 4);
    uint64_t directory = bank_bytes::u32(data + 8);
    if (directory > size || lumps > (size - directory) / kWadEntry)
        return bank_bytes::refused("WAD", "its directory lies past the end of the file");
    for (uint64_t i = 0; i < lumps; ++i) {
        const uint8_t *d = data + directory + i * kWadEntry;
        if (std::memcmp(d + 8, "GENMIDI", 7) != 0 || d[15] != 0) continue;
        uint64_t at = bank_bytes::u32(d), length = bank_bytes::u32(d + 4);
        if (at > size || length > size - at)
            return bank_bytes::refused("WAD", "its GENMIDI lump lies past the end of the file");
        Bank b = read_op2_bank(data + at, length);
        b.format = "WAD";
        if (!b.error.empty()) b.error = "GENMIDI lump: " + b.error;
        return b;
    }
    return bank_bytes::refused("WAD", "no GENMIDI lump in its directory");
}

} // namespace vemo
