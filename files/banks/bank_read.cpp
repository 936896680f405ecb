// Choosing the reader of a bank file, and the small pieces every reader shares.
#include <cstring>
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
// A file shorter than `at` + n simply does not match. The length is tested first so that memcmp
// never reads past the end: "ADLIB-" at 2 needs 8 bytes.
bool starts_with(const uint8_t *data, size_t size, size_t at, const char *sig) {
    size_t n = std::strlen(sig);
    return size >= at + n && std::memcmp(data + at, sig, n) == 0;
}

} // namespace

// `ext` must be given in lower case, since only the letters of `name` are folded: "DRUMS.TMB"
// matches ".tmb".
bool name_ends_in(const std::string &name, const char *ext) {
    size_t n = std::strlen(ext);
    // Without this the unsigned name.size() - n below would wrap round for a short name.
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

const char *bank_kind_name(BankKind k) {
    switch (k) {
    case BankKind::melodic:
        return "melodic";
    case BankKind::percussion:
        return "percussion";
    case BankKind::four_op:
        return "4-op";
    }
    return "";
}

// The contents decide before the name does, so an IBK bank named x.tmb is still read as IBK. The
// chosen reader does its own size checks; here only enough bytes for the signature are known to
// exist.
Bank read_bank(const std::string &file_name, const uint8_t *data, size_t size) {
    if (size == 0) return bank_bytes::refused("", "empty file");
    if (starts_with(data, size, 0, "IBK\x1A")) return read_ibk_bank(data, size);
    if (starts_with(data, size, 0, "SBI\x1A") || starts_with(data, size, 0, "SBI\x1D") ||
        starts_with(data, size, 0, "2OP\x1A") || starts_with(data, size, 0, "4OP\x1A"))
        return read_sbi_bank(data, size);
    if (starts_with(data, size, 0, "#OPL_II#")) return read_op2_bank(data, size);
    if (starts_with(data, size, 0, "IWAD") || starts_with(data, size, 0, "PWAD"))
        return read_wad_bank(data, size);
    if (starts_with(data, size, 2, "ADLIB-")) return read_bnk_bank(data, size);
    // TMB has no signature: only its extension tells it from any other 3328 bytes.
    if (name_ends_in(file_name, ".tmb")) return read_tmb_bank(data, size);
    return bank_bytes::refused("", "not an instrument bank (no known signature)");
}

namespace bank_bytes {
std::string text(const uint8_t *p, size_t size) {
    std::string s;
    // Ends at a zero byte or at `size`, so a field filled to its last byte needs no terminator.
    // Control characters become '?', while bytes from 128 up are kept.
    for (size_t i = 0; i < size && p[i] != 0; ++i)
        s += p[i] < 32 || p[i] == 127 ? '?' : static_cast<char>(p[i]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The two operators' bytes alternate: p[0] and p[1] are the characters, p[2] and p[3] the levels,
// up to the waves in p[8] and p[9]. The caller must have 11 readable bytes at `p`; name, kind and
// pitch in `e` stay as they were.
void take_sbi_order(const uint8_t *p, BankEntry &e) {
    for (int k = 0; k < 2; ++k) {
        BankOperator &o = e.op[k];
        o.character = p[0 + k];
        o.level = p[2 + k];
        o.attack_decay = p[4 + k];
        o.sustain_release = p[6 + k];
        o.wave = p[8 + k];
    }
    e.connection = p[10];
}

// The inverse of take_sbi_order, writing exactly 11 bytes. Name, kind and pitch are left to the
// caller.
void put_sbi_order(const BankEntry &e, uint8_t *p) {
    for (int k = 0; k < 2; ++k) {
        const BankOperator &o = e.op[k];
        p[0 + k] = o.character;
        p[2 + k] = o.level;
        p[4 + k] = o.attack_decay;
        p[6 + k] = o.sustain_release;
        p[8 + k] = o.wave;
    }
    p[10] = e.connection;
}

// A non-empty `error` is what marks a refusal, as read_wad_bank tests it, so `message` must not be
// empty.
Bank refused(const char *format, std::string message) {
    Bank b;
    b.format = format;
    b.error = std::move(message);
    return b;
}

// `want` is the full size of the format: an IBK file of 100 bytes gives "cut short: 100 of 3204
// bytes".
Bank cut_short(const char *format, size_t size, size_t want) {
    return refused(format,
                   "cut short: " + std::to_string(size) + " of " + std::to_string(want) + " bytes");
}
} // namespace bank_bytes

} // namespace vemo
