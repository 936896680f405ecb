// Twin of player/player_voice.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/voice_control.h"

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "platform/machine.h"

namespace vemo {

namespace {
uint8_t op1_of(int ch) {
    return Register_map[ch];
}
uint8_t op2_of(int ch) {
    return static_cast<uint8_t>(Register_map[ch] + 3);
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
    channel_acurpos[ch] = r[11];
    channel_aspeed[ch] = r[12] == 0 ? 1 : r[12];
    channel_acursp[ch] = 0;
    uint8_t op1 = op1_of(ch);
    Fastwrite(reg(0xC0, ch), r[0]);
    DefineBoth(0x20, op1, r + 1);
    DefineBoth(0x60, op1, r + 3);
    DefineBoth(0x80, op1, r + 5);
    DefineBoth(0xE0, op1, r + 7);
}
} // namespace

uint8_t CalcVol(uint8_t level) {
    uint16_t scaled = static_cast<uint16_t>((63 - level) * mainvol) / 64;
    return static_cast<uint8_t>(63 - scaled);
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

// Both normalisations work in full int width, so large accumulated slides cannot overflow.
uint16_t calc_freq_up(int a, uint16_t w) {
    int f = (w & 0x3FF) + a;
    int keep = w & 0x3C00;
    if (f < 647) return static_cast<uint16_t>(f | keep);
    do {
        if ((keep & 0x1C00) == 0x1C00) return w;
        f /= 2;
        keep += 0x400;
    } while (f > 647);
    return static_cast<uint16_t>(f | keep);
}

uint16_t calc_freq_down(int a, uint16_t w) {
    int f = (w & 0x3FF) - a;
    int keep = w & 0x3C00;
    if (f > 343) return static_cast<uint16_t>(f | keep);
    do {
        if ((keep & 0x1C00) == 0) return w;
        f *= 2;
        keep -= 0x400;
    } while (f < 343);
    return static_cast<uint16_t>(f | keep);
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
    channel_vol2[ch] = r[9] % 64;
    Fastwrite(reg(0x40, op1_of(ch)), static_cast<uint8_t>(CalcVol(r[9] % 64) + (r[9] & 0xC0)));
    channel_vol[ch] = r[10] % 64;
    Fastwrite(reg(0x40, op2_of(ch)), static_cast<uint8_t>(CalcVol(r[10] % 64) + (r[10] & 0xC0)));
}

void Init_Instrument2(int ch, uint8_t i) {
    if (!valid_instrument(i)) return;
    InterruptsHeld held;
    const uint8_t *r = Instrument[i];
    load_registers(r, ch);
    Fastwrite(reg(0x40, op1_of(ch)),
              static_cast<uint8_t>(CalcVol(channel_vol2[ch]) + (r[9] & 0xC0)));
    Fastwrite(reg(0x40, op2_of(ch)),
              static_cast<uint8_t>(CalcVol(channel_vol[ch]) + (r[10] & 0xC0)));
}

void my_play(uint8_t n, int ch) {
    if (n < 1 || n > 96 || ch < 0 || ch > 8) return;
    InterruptsHeld held;
    uint8_t i = channel_ins[ch];
    if (valid_instrument(i)) {
        const uint8_t *r = Instrument[i];
        if (!play_mode) ausschlag[n] = static_cast<uint8_t>(64 - ((r[9] % 64) + (r[10] % 64)) / 2);
        channel_acurpos[ch] = r[11];
        channel_aspeed[ch] = r[12];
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
