// AdLib BNK banks (Visual Composer): a header with "ADLIB-", a list of named entries that
// point into a data section of 30-byte records. A record keeps each operator parameter in a
// byte of its own; they are packed into the chip's register bytes here.
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
constexpr size_t kHeader = 28;
constexpr size_t kNameEntry = 12;
constexpr size_t kRecord = 30;

// The 13 parameters of an operator, in the order the record keeps them.
enum Param { ksl, mult, fb, ar, sl, eg, dr, rr, tl, am, vib, ksr, con };

uint8_t bit(uint8_t v) {
    return v != 0 ? 1 : 0;
}

BankOperator pack(const uint8_t *p, uint8_t wave) {
    BankOperator o;
    o.character = static_cast<uint8_t>(bit(p[am]) << 7 | bit(p[vib]) << 6 | bit(p[eg]) << 5 |
                                       bit(p[ksr]) << 4 | (p[mult] & 0x0F));
    o.level = static_cast<uint8_t>((p[ksl] & 3) << 6 | (p[tl] & 0x3F));
    o.attack_decay = static_cast<uint8_t>((p[ar] & 0x0F) << 4 | (p[dr] & 0x0F));
    o.sustain_release = static_cast<uint8_t>((p[sl] & 0x0F) << 4 | (p[rr] & 0x0F));
    o.wave = wave;
    return o;
}
} // namespace

Bank read_bnk_bank(const uint8_t *data, size_t size) {
    if (size < 8 || std::string(reinterpret_cast<const char *>(data + 2), 6) != "ADLIB-")
        return bank_bytes::refused("BNK", "no ADLIB- signature");
    if (size < kHeader) return bank_bytes::refused("BNK", "header cut short");
    const uint64_t count = bank_bytes::u16(data + 10);
    const uint64_t names = bank_bytes::u32(data + 12);
    const uint64_t records = bank_bytes::u32(data + 16);
    if (names > size || count > (size - names) / kNameEntry)
        return bank_bytes::refused("BNK", "its name list lies past the end of the file");
    Bank b;
    b.format = "BNK";
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *n = data + names + i * kNameEntry;
        if (n[2] == 0) continue; // an entry not in use
        const uint64_t at = records + uint64_t(bank_bytes::u16(n)) * kRecord;
        if (records > size || at > size || size - at < kRecord)
            return bank_bytes::refused("BNK", "entry " + std::to_string(i + 1) +
                                                  ": its data lies past the end of the file");
        const uint8_t *r = data + at;
        BankEntry e;
        e.name = bank_bytes::text(n + 3, 9);
        e.op[0] = pack(r + 2, r[28]);
        e.op[1] = pack(r + 15, r[29]);
        // Feedback and connection are the modulator's; the parameter is the FM switch, so 1
        // means frequency modulation, the register's connection bit clear.
        e.connection = static_cast<uint8_t>((r[2 + fb] & 7) << 1 | (bit(r[2 + con]) ^ 1));
        if (r[0] != 0) {
            e.kind = BankKind::percussion;
            if (r[1] >= rhythm_voice::bass_drum && r[1] <= rhythm_voice::hi_hat) e.rhythm = r[1];
        }
        b.entries.push_back(e);
    }
    return b;
}

} // namespace vemo
