// SBI files: one Sound Blaster instrument behind the signature "SBI" 1Ah (or 1Dh, as some
// writers have it), or a patch set of records one after another, "2OP" 1Ah for two operators
// (52 bytes) and "4OP" 1Ah for four (60 bytes, listed but not playable on the OPL2).
#include <cstring>
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

namespace {
constexpr size_t kRecord = 52; // signature, 32 name bytes, 11 register bytes, padding
constexpr size_t kFourOpRecord = 60;
constexpr size_t kRegisters = 0x24; // where the 11 register bytes start
constexpr size_t kLeast = 0x2F;     // the padding after the register bytes may be missing
constexpr size_t kName = 32;
// In the patch sets the name field holds other data from 1Ch on.
constexpr size_t kPatchSetName = 0x1C - 4;

enum class Sig { none, sbi, two_op, four_op };

Sig signature(const uint8_t *p, size_t left) {
    if (left < 4 || p[3] != 0x1A) {
        if (left >= 4 && std::memcmp(p, "SBI\x1D", 4) == 0) return Sig::sbi;
        return Sig::none;
    }
    if (std::memcmp(p, "SBI", 3) == 0) return Sig::sbi;
    if (std::memcmp(p, "2OP", 3) == 0) return Sig::two_op;
    if (std::memcmp(p, "4OP", 3) == 0) return Sig::four_op;
    return Sig::none;
}

std::string at(size_t n, size_t offset) {
    return "record " + std::to_string(n) + " at byte " + std::to_string(offset);
}
} // namespace

Bank read_sbi_bank(const uint8_t *data, size_t size) {
    Bank b;
    b.format = "SBI";
    const Sig first = signature(data, size);
    if (first == Sig::none) return bank_bytes::refused("SBI", "no SBI signature");
    size_t offset = 0;
    while (offset < size) {
        const uint8_t *p = data + offset;
        const size_t left = size - offset;
        const size_t n = b.entries.size() + 1;
        Sig sig = signature(p, left);
        if (first == Sig::sbi) {
            // One instrument: what follows its register bytes is padding or an extension.
            if (offset > 0) break;
        } else if (sig == Sig::none) {
            return bank_bytes::refused("SBI", at(n, offset) + ": no 2OP or 4OP signature");
        }
        BankEntry e;
        if (sig == Sig::four_op) {
            if (left < kFourOpRecord)
                return bank_bytes::refused("SBI", at(n, offset) + ": 4-op record cut short");
            e.kind = BankKind::four_op;
            e.name = bank_bytes::text(p + 4, kPatchSetName);
            offset += kFourOpRecord;
        } else {
            if (left < kLeast)
                return bank_bytes::refused(
                    "SBI", (first == Sig::sbi ? std::string("file") : at(n, offset)) +
                               " cut short: " + std::to_string(left) + " of 52 bytes");
            e.name = bank_bytes::text(p + 4, first == Sig::sbi ? kName : kPatchSetName);
            bank_bytes::take_sbi_order(p + kRegisters, e);
            offset += kRecord;
        }
        b.entries.push_back(e);
    }
    return b;
}

std::vector<uint8_t> write_sbi(const BankEntry &e) {
    std::vector<uint8_t> out(kRecord, 0);
    std::memcpy(out.data(), "SBI\x1A", 4);
    std::memcpy(out.data() + 4, e.name.data(), e.name.size() < kName ? e.name.size() : kName - 1);
    bank_bytes::put_sbi_order(e, out.data() + kRegisters);
    return out;
}

} // namespace vemo
