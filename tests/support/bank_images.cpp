// The bank files of the tests, each written straight from its layout.
#include "tests/support/bank_images.h"

#include <cstring>

namespace bank_images {

namespace {
// Builds bank files in memory: a builder makes a zero-filled buffer, writes header, names and
// numbers at fixed offsets, and passes each voice through the helper that puts its registers in
// that format's order. The put helpers write into bytes that already exist and never grow the
// buffer, so it must be sized first. Text is cut at the given room and gets no terminator; where a
// NUL follows a name, it comes from the zero fill. Numbers are stored low byte first.
void put(std::vector<uint8_t> &f, size_t at, const std::string &s, size_t room) {
    for (size_t i = 0; i < s.size() && i < room; ++i) f[at + i] = static_cast<uint8_t>(s[i]);
}

// Low byte first: 0x1234 is stored as 34 12. Both bytes must already lie inside f.
void put16(std::vector<uint8_t> &f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t> &f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// 20h 23h 40h 43h 60h 63h 80h 83h E0h E3h C0h.
void sbi_order(const Voice &v, uint8_t *p) {
    // Modulator and carrier alternate, so register r of the voice goes to bytes 2r and 2r+1; the
    // waves (r = 4) land in 8 and 9, and C0h closes the 11 bytes.
    for (int r = 0; r < 5; ++r) {
        p[2 * r] = v.mod[r];
        p[2 * r + 1] = v.car[r];
    }
    p[10] = v.c0;
}

// OP2's voice: 20h 60h 80h E0h KSL TL of the modulator, C0h, the same of the carrier, unused,
// the offset.
void op2_voice(const Voice &v, int16_t offset, uint8_t *p) {
    const uint8_t *ops[2] = {v.mod, v.car};
    for (int k = 0; k < 2; ++k) {
        // The carrier's six bytes start at 7, which leaves byte 6 free for C0h.
        uint8_t *o = p + 7 * k;
        o[0] = ops[k][0];
        o[1] = ops[k][2];
        o[2] = ops[k][3];
        o[3] = ops[k][4];
        // Register 40h is split in two, with the KSL bits left in their high position: 0x9F gives
        // 0x80 here and 0x1F in the next byte.
        o[4] = ops[k][1] & 0xC0;
        o[5] = ops[k][1] & 0x3F;
    }
    p[6] = v.c0;
    p[13] = 0;
    p[14] = static_cast<uint8_t>(offset);
    // The offset is made unsigned before the shift, so a negative one splits into its two's
    // complement bytes: -12 is 0xFFF4, stored as F4 FF.
    p[15] = static_cast<uint8_t>(static_cast<uint16_t>(offset) >> 8);
}

// BNK's 13 parameters: KSL MULT FB AR SL EG DR RR TL AM VIB KSR CON (CON: 1 = FM).
void bnk_params(const uint8_t *op, uint8_t c0, uint8_t *p) {
    // Each field is shifted down to a plain number, unlike the KSL of OP2. A 20h value of 0xA3
    // gives AM 1, VIB 0, EG 1, KSR 0 and MULT 3. The wave is not among the 13 values; bnk() stores
    // it apart.
    p[0] = op[1] >> 6;
    p[1] = op[0] & 15;
    p[2] = (c0 >> 1) & 7;
    p[3] = op[2] >> 4;
    p[4] = op[3] >> 4;
    p[5] = (op[0] >> 5) & 1;
    p[6] = op[2] & 15;
    p[7] = op[3] & 15;
    p[8] = op[1] & 63;
    p[9] = op[0] >> 7;
    p[10] = (op[0] >> 6) & 1;
    p[11] = (op[0] >> 4) & 1;
    // Bit 0 of C0h is 0 for FM, so it is inverted: C0h = 0x06 gives feedback 3 and connection 1.
    p[12] = (c0 & 1) ^ 1;
}
} // namespace

Entry sample(int i) {
    Entry e;
    e.name = "Sample " + std::to_string(i);
    const bool opl3 = i % 7 == 3;
    for (int r = 0; r < 4; ++r) {
        // The casts wrap at 256. As 37 and 53 are odd, a given register repeats its value only
        // after 256 entries.
        e.v.mod[r] = static_cast<uint8_t>(i * 37 + r * 11 + 5);
        e.v.car[r] = static_cast<uint8_t>(i * 53 + r * 29 + 17);
    }
    // Entry 3 gets waves 7 and 4 and C0h = 0x33; entry 0 gets waves 0 and 1 and C0h = 0.
    e.v.mod[4] = static_cast<uint8_t>((i + (opl3 ? 4 : 0)) % (opl3 ? 8 : 4));
    e.v.car[4] = static_cast<uint8_t>(opl3 ? 4 + (i + 1) % 4 : (i + 1) % 4);
    e.v.c0 = static_cast<uint8_t>((i % 16) | (opl3 ? 0x30 : 0));
    e.v2 = e.v;
    // The second voice differs from the first only in the low four bits of the modulator's 20h, so
    // a reader that mixes up the voices is noticed there.
    e.v2.mod[0] ^= 0x0F;
    return e;
}

std::vector<uint8_t> sbi(const Entry &e, const char *signature, size_t size) {
    // The buffer holds at least 0x2F bytes, the end of the 11 voice bytes at 0x24, so the writes
    // fit even when a shorter size is asked for; the resize at the end then cuts the file off.
    std::vector<uint8_t> f(size < 0x2F ? 0x2F : size, 0);
    std::memcpy(f.data(), signature, 4);
    put(f, 4, e.name, 31);
    sbi_order(e.v, f.data() + 0x24);
    f.resize(size);
    return f;
}

std::vector<uint8_t> patch_set(const std::vector<Entry> &entries,
                               const std::vector<bool> &four_op) {
    std::vector<uint8_t> f;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A flag list shorter than the entries leaves the rest as 2OP. Records differ in length,
        // so the place of each depends on those before it.
        bool four = i < four_op.size() && four_op[i];
        std::vector<uint8_t> r(four ? 60 : 52, 0);
        std::memcpy(r.data(), four ? "4OP\x1A" : "2OP\x1A", 4);
        // 24 bytes end at 0x1B, just before the two bytes set below.
        put(r, 4, entries[i].name, 24);
        // Other data of the patch sets in the name field's last bytes.
        r[0x1C] = 0x41;
        r[0x1D] = 0x42;
        sbi_order(entries[i].v, r.data() + 0x24);
        if (four) sbi_order(entries[i].v2, r.data() + 0x2F);
        f.insert(f.end(), r.begin(), r.end());
    }
    return f;
}

std::vector<uint8_t> ibk(const std::vector<Entry> &entries) {
    // 4 bytes of signature, 128 records of 16 and 128 names of 9 make 3204, so the names start at
    // 0x804. Entries past 128 are left out.
    std::vector<uint8_t> f(3204, 0);
    std::memcpy(f.data(), "IBK\x1A", 4);
    for (size_t i = 0; i < entries.size() && i < 128; ++i) {
        uint8_t *r = f.data() + 4 + 16 * i;
        sbi_order(entries[i].v, r);
        r[11] = entries[i].drum;
        r[12] = static_cast<uint8_t>(entries[i].transpose);
        r[13] = entries[i].pitch;
        put(f, 0x804 + 9 * i, entries[i].name, 8);
    }
    return f;
}

std::vector<uint8_t> op2(const std::vector<Entry> &entries) {
    // 8 bytes of signature, 175 records of 36 and 175 names of 32 make 11908; the names start at
    // 6308. A record is 4 bytes and two voices of 16.
    std::vector<uint8_t> f(11908, 0);
    std::memcpy(f.data(), "#OPL_II#", 8);
    for (size_t i = 0; i < entries.size() && i < 175; ++i) {
        const Entry &e = entries[i];
        uint8_t *r = f.data() + 8 + 36 * i;
        r[0] = static_cast<uint8_t>(e.op2_flags);
        r[1] = static_cast<uint8_t>(e.op2_flags >> 8);
        r[2] = 128;
        r[3] = e.pitch;
        op2_voice(e.v, e.transpose, r + 4);
        op2_voice(e.v2, 0, r + 20);
        put(f, 6308 + 32 * i, e.name, 31);
    }
    return f;
}

std::vector<uint8_t> wad(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &lumps,
                         const char *kind) {
    std::vector<uint8_t> f(12, 0);
    std::memcpy(f.data(), kind, 4);
    std::vector<std::pair<uint32_t, uint32_t>> at;
    for (const auto &l : lumps) {
        // The size before the append is where the lump starts, so this must come before the
        // insert.
        at.push_back({static_cast<uint32_t>(f.size()), static_cast<uint32_t>(l.second.size())});
        f.insert(f.end(), l.second.begin(), l.second.end());
    }
    // The count and the directory's offset are filled in once the lumps are in place. A single
    // lump of 5 bytes lies at 12, its directory at 17, and the file has 33 bytes.
    put32(f, 4, static_cast<uint32_t>(lumps.size()));
    put32(f, 8, static_cast<uint32_t>(f.size()));
    for (size_t i = 0; i < lumps.size(); ++i) {
        size_t d = f.size();
        f.resize(d + 16, 0);
        put32(f, d, at[i].first);
        put32(f, d + 4, at[i].second);
        put(f, d + 8, lumps[i].first, 8);
    }
    return f;
}

std::vector<uint8_t> tmb(const std::vector<Entry> &entries) {
    std::vector<uint8_t> f(3328, 0);
    for (size_t i = 0; i < entries.size() && i < 256; ++i) {
        uint8_t *r = f.data() + 13 * i;
        sbi_order(entries[i].v, r);
        // Byte 11 has two meanings: the transpose for entries 0 to 127, the drum key from 128 on.
        r[11] = i < 128 ? static_cast<uint8_t>(entries[i].transpose) : entries[i].pitch;
        r[12] = 0x05; // a velocity offset, which nothing takes
    }
    return f;
}

std::vector<uint8_t> bnk(const std::vector<Entry> &entries, const std::vector<bool> &unused) {
    const size_t n = entries.size();
    // For two entries the names start at 28, the data at 52, and the file has 112 bytes.
    const size_t names = 28, data = names + 12 * n;
    std::vector<uint8_t> f(data + 30 * n, 0);
    f[0] = 1;
    f[1] = 0;
    put(f, 2, "ADLIB-", 6);
    size_t used = 0;
    // Entries beyond the end of the flag list count as used. The header keeps this count apart
    // from the total.
    for (size_t i = 0; i < n; ++i) used += i < unused.size() && unused[i] ? 0 : 1;
    put16(f, 8, static_cast<uint16_t>(used));
    put16(f, 10, static_cast<uint16_t>(n));
    put32(f, 12, static_cast<uint32_t>(names));
    put32(f, 16, static_cast<uint32_t>(data));
    for (size_t i = 0; i < n; ++i) {
        // The data records are stored in reverse, so each name's index matters.
        const size_t index = n - 1 - i;
        uint8_t *ne = f.data() + names + 12 * i;
        put16(f, names + 12 * i, static_cast<uint16_t>(index));
        ne[2] = i < unused.size() && unused[i] ? 0 : 1;
        put(f, names + 12 * i + 3, entries[i].name, 8);
        uint8_t *r = f.data() + data + 30 * index;
        r[0] = entries[i].percussive ? 1 : 0;
        r[1] = entries[i].drum;
        bnk_params(entries[i].v.mod, entries[i].v.c0, r + 2);
        // The carrier's copies of feedback and connection differ: they must not be taken.
        bnk_params(entries[i].v.car, static_cast<uint8_t>(entries[i].v.c0 ^ 0x0F), r + 15);
        // The two blocks of 13 parameters fill bytes 2 to 14 and 15 to 27, so the waves take the
        // last two of the 30.
        r[28] = entries[i].v.mod[4];
        r[29] = entries[i].v.car[4];
    }
    return f;
}

} // namespace bank_images
