// IBK banks (SBTimbre): "IBK" 1Ah, 128 records of 16 bytes, then 128 names of 9 bytes.
#include <cstring>
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
constexpr size_t kRecords = 4;
constexpr size_t kRecord = 16;
constexpr size_t kNames = kRecords + kIbkEntries * kRecord; // 0x804
constexpr size_t kNameSize = 9;
constexpr size_t kFile = kNames + kIbkEntries * kNameSize; // 3204

// Record bytes 11..13: the rhythm-mode drum (older files have padding here: anything but a
// drum number is melodic), a transpose, and the pitch a drum sounds at.
constexpr size_t kRhythm = 11, kTranspose = 12, kDrumPitch = 13;
} // namespace

Bank read_ibk_bank(const uint8_t *data, size_t size) {
    if (size < 4 || std::memcmp(data, "IBK\x1A", 4) != 0)
        return bank_bytes::refused("IBK", "no IBK signature");
    if (size < kFile) return bank_bytes::cut_short("IBK", size, kFile);
    Bank b;
    b.format = "IBK";
    for (size_t i = 0; i < kIbkEntries; ++i) {
        const uint8_t *r = data + kRecords + i * kRecord;
        BankEntry e;
        bank_bytes::take_sbi_order(r, e);
        e.name = bank_bytes::text(data + kNames + i * kNameSize, kNameSize - 1);
        e.note_offset = static_cast<int8_t>(r[kTranspose]);
        if (r[kRhythm] >= rhythm_voice::bass_drum && r[kRhythm] <= rhythm_voice::hi_hat) {
            e.kind = BankKind::percussion;
            e.rhythm = r[kRhythm];
            // A pitch of 0 is taken as none given: the drum plays at the pattern's note.
            e.note = r[kDrumPitch] & 0x7F;
            e.fixed_note = e.note != 0;
        }
        b.entries.push_back(e);
    }
    return b;
}

std::vector<uint8_t> write_ibk(const std::vector<BankEntry> &entries) {
    std::vector<uint8_t> out(kFile, 0);
    std::memcpy(out.data(), "IBK\x1A", 4);
    for (size_t i = 0; i < kIbkEntries; ++i) {
        uint8_t *r = out.data() + kRecords + i * kRecord;
        if (i >= entries.size()) {
            // A silent entry: both operators at the softest level, nothing sustained.
            r[2] = r[3] = 0x3F;
            continue;
        }
        const BankEntry &e = entries[i];
        bank_bytes::put_sbi_order(e, r);
        std::memcpy(out.data() + kNames + i * kNameSize, e.name.data(),
                    e.name.size() < kNameSize - 1 ? e.name.size() : kNameSize - 1);
    }
    return out;
}

} // namespace vemo
