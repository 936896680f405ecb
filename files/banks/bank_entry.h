#pragma once
// Instrument banks of other OPL2 programs: the entries their files hold, in the chip's own
// terms, and the readers, one for each format (files/banks/*_bank.cpp). Every reader takes the
// bytes of a whole file and gives its entries, or refuses the file with one message that says
// what is wrong; it reads nothing outside the bytes it was given and keeps no state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/instrument_record.h"

namespace vemo {

// The five register bytes of one operator (20h, 40h, 60h, 80h, E0h), as the chip takes them at
// base + slot offset; the wave as stored (an OPL3 bank may hold waves 4-7).
using BankOperator = ins_record::OperatorRegisters;

enum class BankKind : uint8_t { melodic, percussion, four_op };

// The rhythm-mode drum a bank meant an entry for (the chip's BD register), by the numbering
// the banks share; 0 for none.
namespace rhythm_voice {
constexpr uint8_t bass_drum = 6;
constexpr uint8_t snare = 7;
constexpr uint8_t tom = 8;
constexpr uint8_t cymbal = 9;
constexpr uint8_t hi_hat = 10;
} // namespace rhythm_voice

struct BankEntry {
    std::string name; // as stored, up to its first NUL; control characters become '?'
    BankKind kind = BankKind::melodic;
    BankOperator op[2] = {};   // [0] the modulator (our op1), [1] the carrier (our op2)
    uint8_t connection = 0;    // C0h as stored: feedback (bits 3-1), connection (bit 0)
    bool fixed_note = false;   // sounds at `note` whatever note is played
    uint8_t note = 0;          // the MIDI note of a fixed-pitch entry
    int note_offset = 0;       // semitones the bank adds to every note it plays
    bool second_voice = false; // a second voice (OP2's double voice) that needs a channel more
    uint8_t rhythm = 0;        // a rhythm_voice, 0 for an ordinary two-operator sound
};

struct Bank {
    std::string format;             // "SBI", "IBK", "OP2", "TMB", "BNK"
    std::vector<BankEntry> entries; // in the file's order
    std::string error;              // why the file was refused; empty when it was read
};

// SBI: one instrument ("SBI" signature), or records concatenated ("2OP" and "4OP").
Bank read_sbi_bank(const uint8_t *data, size_t size);
// IBK: 128 instruments and their names.
Bank read_ibk_bank(const uint8_t *data, size_t size);
// OP2 (DMX GENMIDI): 128 programs and 47 percussion keys.
Bank read_op2_bank(const uint8_t *data, size_t size);
// A WAD file: its GENMIDI lump, found through the directory, read as OP2.
Bank read_wad_bank(const uint8_t *data, size_t size);
// TMB: 256 entries without names or signature, known by their size alone.
Bank read_tmb_bank(const uint8_t *data, size_t size);
// AdLib BNK: named entries whose operator fields are packed into register bytes here.
Bank read_bnk_bank(const uint8_t *data, size_t size);

// The reader for a file: by its signature, and for TMB (which has none) by the extension
// ".tmb" of `file_name`.
Bank read_bank(const std::string &file_name, const uint8_t *data, size_t size);

// Writers of the two formats our instruments go to. Only the register bytes and the name of
// each entry are written (an SBI name cut to 31 characters, an IBK name to 8); IBK takes up to
// 128 entries and fills the rest with silent ones.
std::vector<uint8_t> write_sbi(const BankEntry &e);
std::vector<uint8_t> write_ibk(const std::vector<BankEntry> &entries);
constexpr size_t kIbkEntries = 128;

// Whether `name` ends in `ext` (".tmb", in lower case), the case of the name ignored.
bool name_ends_in(const std::string &name, const char *ext);

// "melodic", "percussion", "4-op".
const char *bank_kind_name(BankKind k);

// Shared by the readers.
namespace bank_bytes {
// The text of `size` bytes up to the first NUL, control characters as '?', trailing blanks cut.
std::string text(const uint8_t *p, size_t size);
inline uint16_t u16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t u32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The 11 register bytes in the order SBI, IBK and TMB store them: 20h, 23h, 40h, 43h, 60h,
// 63h, 80h, 83h, E0h, E3h, C0h.
void take_sbi_order(const uint8_t *p, BankEntry &e);
void put_sbi_order(const BankEntry &e, uint8_t *p);
// A refusal: the format and the message.
Bank refused(const char *format, std::string message);
// A file shorter than its format's fixed size: "cut short: SIZE of WANT bytes".
Bank cut_short(const char *format, size_t size, size_t want);
} // namespace bank_bytes

} // namespace vemo
