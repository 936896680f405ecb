// TMB banks (Apogee Sound System timbres): 256 records of 13 bytes and nothing else, no
// signature and no names. Records 0..127 are General MIDI programs, 128..255 the drums of the
// MIDI keys 0..127.
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
constexpr size_t kEntries = 256;
constexpr size_t kRecord = 13;
constexpr size_t kFile = kEntries * kRecord; // 3328
constexpr size_t kMelodic = 128;
// Byte 11: a melodic entry's transpose, a drum's key to play (both signed); byte 12 a
// velocity offset, not carried.
constexpr size_t kTransposeOrKey = 11;
} // namespace

Bank read_tmb_bank(const uint8_t *data, size_t size) {
    if (size != kFile)
        return bank_bytes::refused("TMB", std::to_string(size) + " bytes: a TMB bank is " +
                                              std::to_string(kFile));
    Bank b;
    b.format = "TMB";
    for (size_t i = 0; i < kEntries; ++i) {
        const uint8_t *r = data + i * kRecord;
        BankEntry e;
        bank_bytes::take_sbi_order(r, e);
        const int8_t value = static_cast<int8_t>(r[kTransposeOrKey]);
        if (i < kMelodic) {
            e.name = "Melodic " + std::to_string(i);
            e.note_offset = value;
        } else {
            e.name = "Percussion key " + std::to_string(i - kMelodic);
            e.kind = BankKind::percussion;
            e.fixed_note = true;
            // A key below 0 cannot be played: the lowest note stands for it.
            e.note = static_cast<uint8_t>(value < 0 ? 0 : value);
        }
        b.entries.push_back(e);
    }
    return b;
}

} // namespace vemo
