// Twin of player/player_voice.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/chip_driver.h"

#include "engine/song_model.h"
#include "platform/machine.h"

namespace vemo {

EngineDivert engine_divert;

// The settling reads only spend bus time; their values do not matter.
void waitshort(uint16_t p) {
    for (int i = 0; i < 6; ++i) port_in(p);
}

void waitlong(uint16_t p) {
    for (int i = 0; i < 35; ++i) port_in(p);
}

namespace {
// One chip write: address, settle, data, settle. Kept indivisible with respect to the timer
// hook, which may write registers of its own.
void chip_write(uint8_t r, uint8_t v) {
    if (engine_divert.chip_write != nullptr) {
        engine_divert.chip_write(r, v);
        return;
    }
    // Restoring the previous state, rather than always calling sti, lets shadowed_write nest this
    // inside its own masked section without interrupts coming back on too early.
    bool was_on = interrupts_enabled();
    cli();
    port_out(port, r);
    waitshort(port);
    port_out(pdata, v);
    waitlong(pdata);
    if (was_on) sti();
}

void shadowed_write(uint8_t r, uint8_t v) {
    // The shadow, the chip and the count change under one mask, so a timer hook cannot write the
    // same register in between and leave the shadow disagreeing with the chip.
    bool was_on = interrupts_enabled();
    cli();
    if (r < sizeof register_bypass) register_bypass[r] = v;
    chip_write(r, v);
    if (Current_Chan < 10) ++outs[Current_Chan];
    if (was_on) sti();
}
} // namespace

void Adwrite(uint8_t r, uint8_t v) {
    chip_write(r, v);
}

void WriteThrough(uint8_t r, uint8_t v) {
    shadowed_write(r, v);
}

void Fastwrite(uint8_t r, uint8_t v) {
    if (r < sizeof register_bypass && register_bypass[r] == v) return;
    shadowed_write(r, v);
}

// Detection uses timer 1. With both timers masked and the flags cleared, status bits 5 to 7 must
// read 0. The timer is then loaded with 0xFF, so it overflows after a single step, and the sixteen
// long waits give it time to raise bits 7 and 6, hence 0xC0.
bool TestAdlib() {
    Adwrite(0x01, 0x00);
    Adwrite(0x04, 0x60);
    Adwrite(0x04, 0x80);
    uint8_t first = port_in(port) & 0xE0;
    Adwrite(0x02, 0xFF);
    Adwrite(0x04, 0x21);
    for (int i = 0; i < 16; ++i) waitlong(pdata);
    uint8_t second = port_in(port) & 0xE0;
    Adwrite(0x04, 0x60);
    Adwrite(0x04, 0x80);
    return first == 0x00 && second == 0xC0;
}

void Init_Adlib_HW() {
    // The zeros go through WriteThrough because Fastwrite would skip every register whose shadow
    // is already zero, whatever the chip itself holds.
    for (int r = 0x01; r <= 0xF5; ++r) WriteThrough(static_cast<uint8_t>(r), 0);
    // This has to follow the clearing loop: bit 5 makes the chip honour the wave form registers
    // that select_wave writes.
    WriteThrough(0x01, 0x20);
    WriteThrough(0x08, 0x40);
    WriteThrough(0xBD, 0xC0);
}

void init_adlib_Tables() {
    for (int c = 0; c < 9; ++c) {
        channel_ins[c] = channel_note[c] = channel_note2[c] = 0;
        channel_vol[c] = channel_vol2[c] = 63;
        channel_vpos[c] = channel_vspeed[c] = channel_vdepth[c] = 0;
        channel_eff[c] = channel_freq[c] = 0;
        channel_fshift[c] = 0;
        channel_pdest[c] = channel_pspeed[c] = 0;
        channel_aspeed[c] = channel_acurpos[c] = 0;
        channel_acursp[c] = 0;
    }
}

void init_adlib_first() {
    for (bool &a : channel_active) a = true;
    Current_ins = 1;
    Current_Chan = 0;
    Current_speed = 6;
}

void DefineBoth(uint8_t base, uint8_t op, const uint8_t *two_bytes) {
    Fastwrite(static_cast<uint8_t>(base + op), two_bytes[0]);
    Fastwrite(static_cast<uint8_t>(base + op + 3), two_bytes[1]);
}

// m and n count from 1, and 0 leaves that operator's wave form alone: m = 3 writes 2 for op1.
void select_wave(int channel, uint8_t m, uint8_t n) {
    uint8_t op1 = Register_map[channel];
    if (m != 0) Fastwrite(static_cast<uint8_t>(0xE0 + op1), static_cast<uint8_t>(m - 1));
    if (n != 0) Fastwrite(static_cast<uint8_t>(0xE0 + op1 + 3), static_cast<uint8_t>(n - 1));
}

void Mute_voice(int c) {
    uint8_t op1 = Register_map[c];
    uint8_t op2 = static_cast<uint8_t>(op1 + 3);
    channel_ins[c] = 0;
    // The fastest envelope rates go in before the key is switched on and off below, so the voice
    // dies away quickly instead of ringing on with its instrument's release.
    Fastwrite(static_cast<uint8_t>(0x60 + op1), 0xFF);
    Fastwrite(static_cast<uint8_t>(0x60 + op2), 0xFF);
    Fastwrite(static_cast<uint8_t>(0x80 + op1), 0xFF);
    Fastwrite(static_cast<uint8_t>(0x80 + op2), 0xFF);
    Fastwrite(static_cast<uint8_t>(0xB0 + c), 0x20);
    Fastwrite(static_cast<uint8_t>(0x40 + op1), register_bypass[0x40 + op1] | 0x3F);
    Fastwrite(static_cast<uint8_t>(0xB0 + c), 0x00);
}

void clear_all_voices() {
    for (int c = 0; c < 9; ++c) Mute_voice(c);
    play_mode = false;
}

void init_outs() {
    for (uint16_t &o : outs) o = 0;
}

void init_max() {
    for (uint16_t &m : maxouts) m = 0;
}

} // namespace vemo
