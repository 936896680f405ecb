#pragma once
// Every access to the OPL2 chip: the shadowed register writes, detection, reset, the reset of
// the per-voice engine state and the silencing of voices.
#include <cstdint>

namespace vemo {

constexpr uint16_t port = 0x388;  // address / status
constexpr uint16_t pdata = 0x389; // data

// Where the engine's chip writes and timer settings go instead of the machine's ports while a
// song is rendered offline (engine/song_render.h): the register shadow and the write counts
// are kept as usual. Null entries: the ports.
struct EngineDivert {
    void (*chip_write)(uint8_t reg, uint8_t val);
    void (*program_timer)(uint16_t divisor); // 0 means 65536
};
extern EngineDivert engine_divert;

void waitshort(uint16_t p);
void waitlong(uint16_t p);

void Adwrite(uint8_t r, uint8_t v);      // detection only: no shadow, no count
void WriteThrough(uint8_t r, uint8_t v); // always reaches the chip
void Fastwrite(uint8_t r, uint8_t v);    // skipped when the shadow already holds v

bool TestAdlib();
void Init_Adlib_HW();
void init_adlib_Tables();
void init_adlib_first();
void DefineBoth(uint8_t base, uint8_t op, const uint8_t *two_bytes);
void select_wave(int channel, uint8_t m, uint8_t n);
void Mute_voice(int c);
void clear_all_voices();
void init_outs();
void init_max();

} // namespace vemo
