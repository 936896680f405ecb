#pragma once
// The 15-byte instrument record: which chip register each byte feeds, its bit fields, and the
// readers and setters that every part uses (both engines, the instrument editor, the
// instrument file, the song readers, the bank importers). Bytes 0..10 are register images;
// op1 is the voice's first operator (offset Register_map[voice]), op2 its second (offset + 3),
// and in FM connection op1 modulates op2.
//
//   byte  register      bits
//   0     C0h + voice   3..1 feedback, 0 connection (1 = additive)
//   1, 2  20h + op      7 tremolo, 6 vibrato, 5 sustaining envelope, 4 key scale rate,
//                       3..0 frequency multiplier
//   3, 4  60h + op      7..4 attack rate, 3..0 decay rate
//   5, 6  80h + op      7..4 sustain level (0 = loudest), 3..0 release rate
//   7, 8  E0h + op      wave form 0..3
//   9, 10 40h + op      7..6 key scale level, 5..0 level (0 = loudest, 63 = softest)
//   11    -             start of the instrument's arpeggio list, 0 = none
//   12    -             arpeggio speed: ticks a step, 1..32 (0 plays as 1)
//   13, 14 -            carried in songs and files, never read
//
// Constants and inline functions only: including this links nothing (vemoplay includes it).
#include <cstdint>

namespace ins_record {

constexpr int size = 15;           // the whole record (inssize)
constexpr int register_bytes = 11; // bytes 0..10, also the whole record of old songs and files

// The two operators of a voice; an operator byte of op2 follows op1's.
constexpr int op1 = 0;
constexpr int op2 = 1;

// Where each byte is, and the register it feeds.
constexpr int connection_byte = 0;
constexpr int character_byte = 1;
constexpr int attack_decay_byte = 3;
constexpr int sustain_release_byte = 5;
constexpr int wave_byte = 7;
constexpr int level_byte = 9;
constexpr int arpeggio_start_byte = 11;
constexpr int arpeggio_speed_byte = 12;

constexpr uint8_t connection_reg = 0xC0; // + voice
constexpr uint8_t character_reg = 0x20;  // + operator offset, also for the rows below
constexpr uint8_t level_reg = 0x40;
constexpr uint8_t attack_decay_reg = 0x60;
constexpr uint8_t sustain_release_reg = 0x80;
constexpr uint8_t wave_reg = 0xE0;

// A register kind stored for both operators: op1's image at `byte`, op2's at byte + 1.
struct OperatorPair {
    int byte;
    uint8_t reg;
};
// The pairs a voice load writes as they are, in its order; the levels follow, scaled by the
// master volume.
constexpr OperatorPair loaded_pairs[4] = {{character_byte, character_reg},
                                          {attack_decay_byte, attack_decay_reg},
                                          {sustain_release_byte, sustain_release_reg},
                                          {wave_byte, wave_reg}};

// Operator offset of each voice's op1 in the register map (op2 is 3 above).
inline constexpr uint8_t Register_map[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

constexpr uint8_t operator_offset(int voice, int op) {
    return static_cast<uint8_t>(Register_map[voice] + 3 * op);
}

// --- reading ------------------------------------------------------------------------------
// Byte 0.
// The feedback is every bit above the connection: a record holds nothing above bit 3 unless
// it came so from a file, and the editor keeps what it finds.
constexpr uint8_t feedback(const uint8_t *r) {
    return static_cast<uint8_t>(r[connection_byte] >> 1);
}
constexpr bool additive(const uint8_t *r) {
    return (r[connection_byte] & 1) != 0;
}
// Bytes 1, 2.
constexpr bool tremolo(const uint8_t *r, int op) {
    return (r[character_byte + op] & 0x80) != 0;
}
constexpr bool vibrato(const uint8_t *r, int op) {
    return (r[character_byte + op] & 0x40) != 0;
}
constexpr bool sustaining(const uint8_t *r, int op) {
    return (r[character_byte + op] & 0x20) != 0;
}
constexpr bool key_scale_rate(const uint8_t *r, int op) {
    return (r[character_byte + op] & 0x10) != 0;
}
constexpr uint8_t multiplier(const uint8_t *r, int op) {
    return r[character_byte + op] & 0x0F;
}
// Bytes 3..6.
constexpr uint8_t attack(const uint8_t *r, int op) {
    return r[attack_decay_byte + op] >> 4;
}
constexpr uint8_t decay(const uint8_t *r, int op) {
    return r[attack_decay_byte + op] & 0x0F;
}
constexpr uint8_t sustain_level(const uint8_t *r, int op) {
    return r[sustain_release_byte + op] >> 4;
}
constexpr uint8_t release(const uint8_t *r, int op) {
    return r[sustain_release_byte + op] & 0x0F;
}
// Bytes 7, 8: the wave form as the record holds it.
constexpr uint8_t wave(const uint8_t *r, int op) {
    return r[wave_byte + op];
}
// Bytes 9, 10: the level 0..63 (0 loudest) and the key scale level 0..3 in bits 7..6.
constexpr uint8_t level(const uint8_t *r, int op) {
    return r[level_byte + op] % 64;
}
constexpr uint8_t key_scale_level(const uint8_t *r, int op) {
    return r[level_byte + op] >> 6;
}
constexpr uint8_t key_scale_bits(const uint8_t *r, int op) {
    return r[level_byte + op] & 0xC0;
}
// Bytes 11, 12.
constexpr uint8_t arpeggio_start(const uint8_t *r) {
    return r[arpeggio_start_byte];
}
constexpr uint8_t arpeggio_speed(const uint8_t *r) {
    return r[arpeggio_speed_byte];
}
// The ticks a step of the list lasts when the instrument is loaded into a voice: 0 plays as 1.
constexpr uint8_t arpeggio_ticks(const uint8_t *r) {
    return arpeggio_speed(r) == 0 ? 1 : arpeggio_speed(r);
}

// Height of the note analyzer's bar for a note of the instrument: 64 less the mean level.
constexpr uint8_t analyzer_height(const uint8_t *r) {
    return static_cast<uint8_t>(64 - (level(r, op1) + level(r, op2)) / 2);
}

// --- building -----------------------------------------------------------------------------
// The setters combine their values without masking, as the instrument editor does: the
// caller keeps each within its range.
constexpr void set_connection(uint8_t *r, int feedback, int additive) {
    r[connection_byte] = static_cast<uint8_t>(2 * feedback + additive);
}
// The switches are 0 or 1.
constexpr void set_character(uint8_t *r, int op, int tremolo, int vibrato, int sustaining,
                             int key_scale_rate, int multiplier) {
    r[character_byte + op] = static_cast<uint8_t>(128 * tremolo + 64 * vibrato + 32 * sustaining +
                                                  16 * key_scale_rate + multiplier);
}
constexpr void set_attack_decay(uint8_t *r, int op, int attack, int decay) {
    r[attack_decay_byte + op] = static_cast<uint8_t>(16 * attack + decay);
}
constexpr void set_sustain_release(uint8_t *r, int op, int sustain_level, int release) {
    r[sustain_release_byte + op] = static_cast<uint8_t>(16 * sustain_level + release);
}
constexpr void set_wave(uint8_t *r, int op, int wave) {
    r[wave_byte + op] = static_cast<uint8_t>(wave);
}
constexpr void set_level(uint8_t *r, int op, int key_scale_level, int level) {
    r[level_byte + op] = static_cast<uint8_t>(64 * key_scale_level + level);
}
constexpr void set_arpeggio(uint8_t *r, int start, int speed) {
    r[arpeggio_start_byte] = static_cast<uint8_t>(start);
    r[arpeggio_speed_byte] = static_cast<uint8_t>(speed);
}

// The five register bytes of one operator as instrument banks store them.
struct OperatorRegisters {
    uint8_t character;       // 20h: AM, VIB, EG-TYP, KSR, MULT
    uint8_t level;           // 40h: KSL, TL
    uint8_t attack_decay;    // 60h: AR, DR
    uint8_t sustain_release; // 80h: SL, RR
    uint8_t wave;            // E0h: WS
};

constexpr OperatorRegisters operator_registers(const uint8_t *r, int op) {
    return {r[character_byte + op], r[level_byte + op], r[attack_decay_byte + op],
            r[sustain_release_byte + op], r[wave_byte + op]};
}

// One operator from its register bytes, for the OPL2: the wave select keeps its two bits
// (an OPL3 bank's waves 4..7 do not exist here).
constexpr void set_operator_registers(uint8_t *r, int op, const OperatorRegisters &o) {
    r[character_byte + op] = o.character;
    r[level_byte + op] = o.level;
    r[attack_decay_byte + op] = o.attack_decay;
    r[sustain_release_byte + op] = o.sustain_release;
    r[wave_byte + op] = o.wave & 0x03;
}

// Byte 0 from a C0h register byte: feedback and connection; an OPL3's output bits 7..4 go.
constexpr void set_connection_register(uint8_t *r, uint8_t c0) {
    r[connection_byte] = c0 & 0x0F;
}

// A whole record from the register bytes of both operators and of C0h; bytes 11..14 clear, as
// in the default instrument (no arpeggio list).
constexpr void build_from_registers(uint8_t *r, const OperatorRegisters &first,
                                    const OperatorRegisters &second, uint8_t c0) {
    for (int k = 0; k < size; ++k) r[k] = 0;
    set_connection_register(r, c0);
    set_operator_registers(r, op1, first);
    set_operator_registers(r, op2, second);
}

} // namespace ins_record
