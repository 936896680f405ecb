// Twin of player/player_voice.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/voice_control.h"

#include "engine/chip_driver.h"
#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "platform/machine.h"

namespace vemo {

namespace {
uint8_t op1_of(int ch) {
    return ins_record::operator_offset(ch, ins_record::op1);
}
uint8_t op2_of(int ch) {
    return ins_record::operator_offset(ch, ins_record::op2);
}
uint8_t reg(int base, int offset) {
    return static_cast<uint8_t>(base + offset);
}

// Setting up a voice must not interleave with the timer hook stepping the same voice's
// arpeggio list, so the whole set-up runs with interrupts held off.
struct InterruptsHeld {
    bool was_on = interrupts_enabled();
    InterruptsHeld() { cli(); }
    ~InterruptsHeld() {
        if (was_on) sti();
    }
};

// Frequency registers of a voice from a word, keeping the voice's key-on bit.
void sound_freq(int ch, uint16_t w) {
    Fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    Fastwrite(reg(0xB0, ch),
              static_cast<uint8_t>((register_bypass[0xB0 + ch] & 0x20) | ((w >> 8) & 0x1F)));
}

// Steps 2 to 4 of an instrument load: arpeggio list restart and the register images apart
// from the levels.
void load_registers(const uint8_t *r, int ch) {
    using namespace ins_record;
    channel_acurpos[ch] = arpeggio_start(r);
    channel_aspeed[ch] = arpeggio_ticks(r);
    channel_acursp[ch] = 0;
    Fastwrite(reg(connection_reg, ch), r[connection_byte]);
    for (const OperatorPair &pair : loaded_pairs) DefineBoth(pair.reg, op1_of(ch), r + pair.byte);
}

// A level register from a level 0..63 and the key scale bits of the record.
void write_level(int ch, int op, uint8_t level, const uint8_t *r) {
    Fastwrite(reg(ins_record::level_reg, ins_record::operator_offset(ch, op)),
              static_cast<uint8_t>(CalcVol(level) + ins_record::key_scale_bits(r, op)));
}
} // namespace

uint8_t CalcVol(uint8_t level) {
    return replay_steps::scaled_level(level, mainvol);
}

void Set_Volume(int ch, uint8_t a, uint8_t b) {
    uint8_t op1 = op1_of(ch), op2 = op2_of(ch);
    channel_vol2[ch] = a % 64;
    Fastwrite(reg(0x40, op1),
              static_cast<uint8_t>(CalcVol(a % 64) + (register_bypass[0x40 + op1] & 0xC0)));
    channel_vol[ch] = b % 64;
    Fastwrite(reg(0x40, op2),
              static_cast<uint8_t>(CalcVol(b % 64) + (register_bypass[0x40 + op2] & 0xC0)));
}

void Frequenz_up2(int ch, int a) {
    sound_freq(ch, calc_freq_up(a, channel_freq[ch]));
}

void Frequenz_down2(int ch, int a) {
    sound_freq(ch, calc_freq_down(a, channel_freq[ch]));
}

void Set_Freq(int ch, uint16_t w) {
    sound_freq(ch, w);
    channel_freq[ch] = w;
}

void Release_note(int ch) {
    uint8_t b0 = register_bypass[0xB0 + ch];
    if (b0 & 0x20) WriteThrough(reg(0xB0, ch), static_cast<uint8_t>(b0 & ~0x20));
}

void Retrig_note(int ch) {
    if (register_bypass[0xB0 + ch] & 0x20) Release_note(ch);
    WriteThrough(reg(0xB0, ch), static_cast<uint8_t>(register_bypass[0xB0 + ch] | 0x20));
}

void Play_Note(int ch, uint8_t n) {
    if (n > 96) return;
    Release_note(ch);
    uint16_t w = NoteTab[n];
    Fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    WriteThrough(reg(0xB0, ch), static_cast<uint8_t>(w >> 8));
    channel_freq[ch] = w;
}

void Play_Note2(int ch, uint8_t n) {
    Play_Note(ch, n);
    channel_fshift[ch] = 0;
}

void Init_Instrument(const uint8_t *r, int ch, uint8_t i) {
    InterruptsHeld held;
    channel_ins[ch] = i;
    load_registers(r, ch);
    channel_vol2[ch] = ins_record::level(r, ins_record::op1);
    write_level(ch, ins_record::op1, channel_vol2[ch], r);
    channel_vol[ch] = ins_record::level(r, ins_record::op2);
    write_level(ch, ins_record::op2, channel_vol[ch], r);
}

void Init_Instrument2(int ch, uint8_t i) {
    if (!valid_instrument(i)) return;
    InterruptsHeld held;
    const uint8_t *r = Instrument[i];
    load_registers(r, ch);
    write_level(ch, ins_record::op1, channel_vol2[ch], r);
    write_level(ch, ins_record::op2, channel_vol[ch], r);
}

void my_play(uint8_t n, int ch) {
    if (n < 1 || n > 96 || ch < 0 || ch > 8) return;
    InterruptsHeld held;
    uint8_t i = channel_ins[ch];
    if (valid_instrument(i)) {
        const uint8_t *r = Instrument[i];
        if (!play_mode) ausschlag[n] = ins_record::analyzer_height(r);
        channel_acurpos[ch] = ins_record::arpeggio_start(r);
        channel_aspeed[ch] = ins_record::arpeggio_speed(r);
    } else {
        // The voice holds no instrument of the table (none yet, or the instrument editor's
        // working copy): the note sounds with the voice's registers, without a list.
        channel_acurpos[ch] = 0;
    }
    channel_acursp[ch] = 0;
    channel_note[ch] = n;
    Play_Note(ch, n);
}

} // namespace vemo
