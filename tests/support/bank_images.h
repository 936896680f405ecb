#pragma once
// Instrument bank files of other programs, built byte by byte from the layouts in
// ../shared/formats/ by the tests' own code (no reader or writer of the program is used), so
// the readers are checked against an independent reading of each layout.
#include <cstdint>
#include <string>
#include <vector>

namespace bank_images {

// One two-operator voice in register terms: per operator 20h, 40h, 60h, 80h, E0h.
struct Voice {
    uint8_t mod[5] = {};
    uint8_t car[5] = {};
    uint8_t c0 = 0;
};

// What a test entry holds; each builder takes the fields its format has.
struct Entry {
    std::string name;
    Voice v;
    int8_t transpose = 0;    // IBK, TMB melodic; OP2 voice 1 offset (as int16)
    uint8_t drum = 0;        // IBK byte 11, BNK byte 1 (rhythm voice)
    uint8_t pitch = 0;       // IBK byte 13, TMB drum key, OP2 fixed note
    uint16_t op2_flags = 0;  // 1 fixed pitch, 4 double voice
    Voice v2;                // OP2 voice 2
    bool percussive = false; // BNK mode byte
};

// Distinct values for entry i: every field differs between entries and uses its whole
// width; entries 3, 10, 17, ... hold OPL3 waves (4-7) and C0 output bits.
Entry sample(int i);

// SBI: signature, 32-byte name, the 11 bytes, padding up to `size` bytes (52 normally).
std::vector<uint8_t> sbi(const Entry &e, const char *signature = "SBI\x1A", size_t size = 52);
// A patch set: 2OP records of 52 bytes, and a 60-byte 4OP record where `four_op` says so.
std::vector<uint8_t> patch_set(const std::vector<Entry> &entries,
                               const std::vector<bool> &four_op = {});
// IBK: 128 records (entries beyond the list zero), names 8 + NUL.
std::vector<uint8_t> ibk(const std::vector<Entry> &entries);
// OP2: 175 records and names.
std::vector<uint8_t> op2(const std::vector<Entry> &entries);
// A WAD holding the given lumps, the directory at the end.
std::vector<uint8_t> wad(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &lumps,
                         const char *kind = "PWAD");
// TMB: 256 records of 13 bytes.
std::vector<uint8_t> tmb(const std::vector<Entry> &entries);
// BNK: the header, names sorted as the original software keeps them (given in that order
// here), each pointing at its data record; `unused` marks name entries as not in use.
std::vector<uint8_t> bnk(const std::vector<Entry> &entries, const std::vector<bool> &unused = {});

} // namespace bank_images
