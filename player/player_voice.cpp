// Twin of engine/voice_control.cpp and engine/chip_driver.cpp (the tracker's engine);
// the differences: docs/architecture.md.
// The chip writes of the player and the operations on one voice: levels through the master
// volume, pitch with octave normalisation, key-off, key-on, note start and instrument set-up.
#include <algorithm>

#include "player/player_host.h"
#include "player/player_state.h"

namespace vemoplay {

namespace {
constexpr uint16_t kPort = 0x388;
constexpr uint16_t kData = 0x389;

uint8_t reg(int base, int offset) {
    return static_cast<uint8_t>(base + offset);
}
uint8_t op1_of(int ch) {
    return Register_map[ch];
}
uint8_t op2_of(int ch) {
    return static_cast<uint8_t>(Register_map[ch] + 3);
}

// Sounds pitch w without touching key-on: bit 5 of 0xB0 comes from the shadow, and w's own 0x2000
// is masked off by 0x1F. channel_freq is left alone, so a caller that wants the pitch to last has
// to store it, as Set_Freq does.
void sound_freq(int ch, uint16_t w) {
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    pl_fastwrite(reg(0xB0, ch),
                 static_cast<uint8_t>((pe.register_bypass[0xB0 + ch] & 0x20) | ((w >> 8) & 0x1F)));
}

// A word holds the contents of 0xA0 and 0xB0: fnum in bits 0-9, block in bits 10-12, key-on as
// 0x2000. Note 1 gives 0x2157 (block 0, 343), note 13 gives 0x2557, the same fnum one block up.
constexpr uint16_t make_note(int n) {
    constexpr uint16_t fnum[12] = {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};
    return n == 0 ? 0 : static_cast<uint16_t>(0x2000 | (((n - 1) / 12) << 10) | fnum[(n - 1) % 12]);
}
} // namespace

#define N4(n) make_note(n), make_note(n + 1), make_note(n + 2), make_note(n + 3)
#define N12(n) N4(n), N4(n + 4), N4(n + 8)
const uint16_t NoteTab[97] = {0,       N12(1),  N12(13), N12(25), N12(37),
                              N12(49), N12(61), N12(73), N12(85)};
#undef N12
#undef N4
const uint8_t Register_map[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
const uint8_t Vibratotab[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
const uint8_t arpeggio_table[32] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                    1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};

// The player's chip access: the register number, 35 reads of the address port for the chip
// to settle, then the value with no wait after it.
void pl_write(uint8_t r, uint8_t v) {
    // An interrupt that wrote to the chip between the two port writes would leave its own register
    // selected, and v would land there.
    host_cli();
    host_port_out(kPort, r);
    for (int i = 0; i < 35; ++i) host_port_in(kPort);
    host_port_out(kData, v);
    host_sti();
}

// Sends even a value the shadow already holds. Registers past 0xF5 have no place in the shadow and
// go to the chip alone.
void pl_writethrough(uint8_t r, uint8_t v) {
    if (r < sizeof pe.register_bypass) pe.register_bypass[r] = v;
    pl_write(r, v);
}

void pl_fastwrite(uint8_t r, uint8_t v) {
    if (r < sizeof pe.register_bypass && pe.register_bypass[r] == v) return;
    pl_writethrough(r, v);
}

void pl_chip_reset() {
    // The shadow starts as zeros whatever the chip holds, so these writes must not be skipped on a
    // match. The three registers set afterwards are cleared here too, so they have to come later.
    for (int r = 0x01; r <= 0xF5; ++r) pl_writethrough(static_cast<uint8_t>(r), 0);
    pl_writethrough(0x01, 0x20);
    pl_writethrough(0x08, 0x40);
    pl_writethrough(0xBD, 0xC0);
    for (int i = 1; i <= 31; ++i)
        pe.InsTab[i] = static_cast<uint16_t>(sf_instruments + sf_instrument_size * (i - 1));
    pe.mainvol = 64;
}

// Clears engine state only and writes nothing to the chip. channel_owner and each slot's song,
// play_ptr and order_wraps keep their values.
void pl_engine_reset() {
    for (int c = 0; c < 9; ++c) {
        pe.channel_active[c] = false;
        pe.channel_ins[c] = pe.channel_note[c] = pe.channel_note2[c] = 0;
        pe.channel_vol2[c] = pe.channel_vol[c] = 0;
        pe.channel_vpos[c] = pe.channel_vspeed[c] = pe.channel_vdepth[c] = 0;
        pe.channel_eff[c] = pe.channel_freq[c] = 0;
        pe.channel_fshift[c] = 0;
        pe.channel_pdest[c] = pe.channel_pspeed[c] = 0;
        pe.channel_aspeed[c] = pe.channel_acurpos[c] = 0;
        pe.channel_acursp[c] = pe.channel_vsubt[c] = 0;
    }
    for (SongSlot &s : pe.song_slot) {
        s.stopped = true;
        s.Current_speed = 6;
        s.Current_line = 0;
        s.break_pos = 0;
        s.pattern_break = s.Position_jump = false;
    }
    pe.mainvol = 64;
}

void pl_silence_voice(int c) {
    uint8_t op1 = op1_of(c), op2 = op2_of(c);
    // 0xFF makes attack, decay and release fastest and sustain lowest, so the key-on and key-off
    // below run the envelope out almost at once. The instrument's own values are gone after this;
    // Init_Instrument2 puts them back.
    pl_fastwrite(reg(0x60, op1), 0xFF);
    pl_fastwrite(reg(0x60, op2), 0xFF);
    pl_fastwrite(reg(0x80, op1), 0xFF);
    pl_fastwrite(reg(0x80, op2), 0xFF);
    pl_fastwrite(reg(0xB0, c), 0x20);
    pl_fastwrite(reg(0x40, op1), static_cast<uint8_t>(pe.register_bypass[0x40 + op1] | 0x3F));
    pl_fastwrite(reg(0xB0, c), 0x00);
}

// Timer channel 0, mode 3, low byte then high byte; 0 means 65536.
void pl_program_timer(uint16_t divisor) {
    host_cli();
    host_port_out(0x43, 0x36);
    host_port_out(0x40, static_cast<uint8_t>(divisor & 0xFF));
    host_port_out(0x40, static_cast<uint8_t>(divisor >> 8));
    host_sti();
}

// Levels are attenuation, 0 loudest and 63 quietest, so the master volume scales the distance from
// 63. Level 23 at mainvol 32: 40 * 32 / 64 = 20, giving 43. The level must be within 0..63.
uint8_t CalcVol(uint8_t level) {
    uint16_t scaled = static_cast<uint16_t>((63 - level) * pe.mainvol / 64);
    return static_cast<uint8_t>(63 - scaled);
}

void Set_Volume(int ch, uint8_t a, uint8_t b) {
    uint8_t op1 = op1_of(ch), op2 = op2_of(ch);
    // The level is stored unscaled, so it can go through CalcVol again when mainvol changes. The
    // upper two register bits, the key scale level, stay as the shadow has them.
    pe.channel_vol2[ch] = a % 64;
    pl_fastwrite(reg(0x40, op1),
                 static_cast<uint8_t>(CalcVol(a % 64) | (pe.register_bypass[0x40 + op1] & 0xC0)));
    pe.channel_vol[ch] = b % 64;
    pl_fastwrite(reg(0x40, op2),
                 static_cast<uint8_t>(CalcVol(b % 64) | (pe.register_bypass[0x40 + op2] & 0xC0)));
}

// Both normalisations compute in int, so an accumulated slide of any size cannot overflow.
uint16_t calc_freq_up(int a, uint16_t w) {
    // An fnum grown too large is halved and moved one block up, which keeps the pitch: 640 + 20 =
    // 660 becomes 330 in the next block.
    int f = (w & 0x3FF) + a;
    int keep = w & 0x3C00;
    if (f < 647) return static_cast<uint16_t>(f | keep);
    do {
        // There is no block above 7, and adding 0x400 would carry into the key-on bit, so w comes
        // back unchanged.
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
        // Block 0 returns w unchanged. That also ends the loop for an f of zero or less, which
        // doubling never lifts to 343.
        if ((keep & 0x1C00) == 0) return w;
        f *= 2;
        keep -= 0x400;
    } while (f < 343);
    return static_cast<uint16_t>(f | keep);
}

// Sounds an offset from channel_freq without storing it, so repeated calls do not add up.
void Frequenz_up2(int ch, int a) {
    sound_freq(ch, calc_freq_up(a, pe.channel_freq[ch]));
}

void Frequenz_down2(int ch, int a) {
    sound_freq(ch, calc_freq_down(a, pe.channel_freq[ch]));
}

void Set_Freq(int ch, uint16_t w) {
    sound_freq(ch, w);
    pe.channel_freq[ch] = w;
}

void Release_note(int ch) {
    uint8_t b0 = pe.register_bypass[0xB0 + ch];
    if (b0 & 0x20) pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(b0 & ~0x20));
}

void Retrig_note(int ch) {
    // The chip restarts an envelope only when key-on goes from 0 to 1, so a held key has to be let
    // go first.
    if (pe.register_bypass[0xB0 + ch] & 0x20) Release_note(ch);
    pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(pe.register_bypass[0xB0 + ch] | 0x20));
}

void Play_Note2(int ch, uint8_t n) {
    if (n < 1 || n > 96) return;
    Release_note(ch);
    uint16_t w = NoteTab[n];
    // The low byte goes first: the 0xB0 write carries key-on from the table word and starts the
    // note.
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(w >> 8));
    pe.channel_freq[ch] = w;
    pe.channel_fshift[ch] = 0;
}

// The instrument's registers with the voice's current levels. The key scale bits of the level
// registers come from the record, as in the tracker: taking them from the shadow would keep
// every instrument's key scale level from ever sounding.
void Init_Instrument2(const SongImage &s, int ch, uint8_t i) {
    if (i < 1 || i > 31) return;
    uint32_t r = pe.InsTab[i];
    uint8_t arp = img_byte(s, r + 11), speed = img_byte(s, r + 12);
    pe.channel_acurpos[ch] = arp;
    pe.channel_aspeed[ch] = speed == 0 ? 1 : speed;
    pe.channel_acursp[ch] = 0;
    uint8_t op1 = op1_of(ch), op2 = op2_of(ch);
    pl_fastwrite(reg(0xC0, ch), img_byte(s, r + 0));
    // Record bytes 1 to 8 are pairs, first operator then second, in the order of these bases: k =
    // 2 sends bytes 5 and 6 to 0x80.
    const int bases[4] = {0x20, 0x60, 0x80, 0xE0};
    for (int k = 0; k < 4; ++k) {
        pl_fastwrite(reg(bases[k], op1), img_byte(s, r + 1 + 2 * k));
        pl_fastwrite(reg(bases[k], op2), img_byte(s, r + 2 + 2 * k));
    }
    pl_fastwrite(reg(0x40, op1),
                 static_cast<uint8_t>(CalcVol(pe.channel_vol2[ch]) | (img_byte(s, r + 9) & 0xC0)));
    pl_fastwrite(reg(0x40, op2),
                 static_cast<uint8_t>(CalcVol(pe.channel_vol[ch]) | (img_byte(s, r + 10) & 0xC0)));
}

// Takes only the levels from the record; Set_Volume keeps the key scale bits that Init_Instrument2
// wrote.
void do_volume(const SongImage &s, int ch, uint8_t i) {
    if (i < 1 || i > 31) return;
    uint32_t r = pe.InsTab[i];
    Set_Volume(ch, img_byte(s, r + 9) % 64, img_byte(s, r + 10) % 64);
}

// Wave numbers are one-based so that 0 can mean no change: m = 3 writes 2.
void select_wave(int ch, uint8_t m, uint8_t n) {
    uint8_t op1 = op1_of(ch);
    if (m != 0) pl_fastwrite(reg(0xE0, op1), static_cast<uint8_t>(m - 1));
    if (n != 0) pl_fastwrite(reg(0xE0, op1 + 3), static_cast<uint8_t>(n - 1));
}

// Unlike Frequenz_up2 and Frequenz_down2 this stores the result, so calls add up. Key-on comes
// from the shadow, not from w.
void shift_helper(int ch, int s, uint16_t w) {
    uint16_t shifted = s >= 0 ? calc_freq_up(s, w) : calc_freq_down(-s, w);
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(shifted & 0xFF));
    pl_fastwrite(reg(0xB0, ch), static_cast<uint8_t>((pe.register_bypass[0xB0 + ch] & 0x20) |
                                                     ((shifted >> 8) & 0xDF)));
    pe.channel_freq[ch] = shifted;
}

} // namespace vemoplay
