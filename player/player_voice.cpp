// Twin of engine/voice_control.cpp and engine/chip_driver.cpp (the tracker's engine);
// the differences: docs/architecture.md.
// The chip writes of the player and the operations on one voice: levels through the master
// volume, pitch with octave normalisation, key-off, key-on, note start and instrument set-up.
#include "engine/instrument_record.h"
#include "engine/replay_steps.h"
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
    return ins_record::operator_offset(ch, ins_record::op1);
}
uint8_t op2_of(int ch) {
    return ins_record::operator_offset(ch, ins_record::op2);
}

// Changes pitch without touching the key: bit 20h of B0h comes from the shadow and only the low
// five bits from the word. With B0h at 31h, the word 1257h sends 57h to A0h and 32h to B0h, so a
// sounding note goes on sounding.
void sound_freq(int ch, uint16_t w) {
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    pl_fastwrite(reg(0xB0, ch),
                 static_cast<uint8_t>((pe.register_bypass[0xB0 + ch] & 0x20) | ((w >> 8) & 0x1F)));
}
} // namespace

// The player's chip access: the register number, 35 reads of the address port for the chip
// to settle, then the value with no wait after it.
void pl_write(uint8_t r, uint8_t v) {
    // Number and value must go out as a pair; a tick between them would select another register
    // and the value would land there.
    host_cli();
    host_port_out(kPort, r);
    for (int i = 0; i < 35; ++i) host_port_in(kPort);
    host_port_out(kData, v);
    host_sti();
}

// Writes even when the value is unchanged. The shadow covers registers 00h to F5h; anything above
// goes to the chip unrecorded.
void pl_writethrough(uint8_t r, uint8_t v) {
    if (r < sizeof pe.register_bypass) pe.register_bypass[r] = v;
    pl_write(r, v);
}

// Saves the settling time of a redundant write. This relies on the shadow matching the chip, so a
// shadowed register must not be written with pl_write directly.
void pl_fastwrite(uint8_t r, uint8_t v) {
    if (r < sizeof pe.register_bypass && pe.register_bypass[r] == v) return;
    pl_writethrough(r, v);
}

void pl_chip_reset() {
    for (int r = 0x01; r <= 0xF5; ++r) pl_writethrough(static_cast<uint8_t>(r), 0);
    // Has to follow the clearing loop, which would wipe it. Bit 20h of register 01h enables
    // waveform selection, without which the E0h registers have no effect.
    pl_writethrough(0x01, 0x20);
    pl_writethrough(0x08, 0x40);
    pl_writethrough(0xBD, 0xC0);
    for (int i = 1; i <= 31; ++i)
        pe.InsTab[i] = static_cast<uint16_t>(sf_instruments + sf_instrument_size * (i - 1));
    pe.mainvol = 64;
}

// Touches no chip register. Songs stay registered in their slots but stopped, and their order
// position and wrap count are kept.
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

// The envelope rates go to their fastest first, so that the key-on and key-off that follow end the
// note at once instead of letting it ring out. The modulator's level is set to full attenuation
// with its key scale bits kept.
void pl_silence_voice(int c) {
    uint8_t op1 = op1_of(c), op2 = op2_of(c);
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
    // Held over all three writes so that no tick runs with half a divisor loaded. 1234h goes out
    // as 34h, then 12h.
    host_cli();
    host_port_out(0x43, 0x36);
    host_port_out(0x40, static_cast<uint8_t>(divisor & 0xFF));
    host_port_out(0x40, static_cast<uint8_t>(divisor >> 8));
    host_sti();
}

uint8_t CalcVol(uint8_t level) {
    return replay_steps::scaled_level(level, pe.mainvol);
}

// The voice remembers the levels before master volume, so they can be scaled again later without
// loss; the chip gets the scaled ones, with the key scale bits from the shadow. Levels wrap rather
// than clamp: 65 becomes 1.
void Set_Volume(int ch, uint8_t a, uint8_t b) {
    uint8_t op1 = op1_of(ch), op2 = op2_of(ch);
    pe.channel_vol2[ch] = a % 64;
    pl_fastwrite(reg(0x40, op1),
                 static_cast<uint8_t>(CalcVol(a % 64) | (pe.register_bypass[0x40 + op1] & 0xC0)));
    pe.channel_vol[ch] = b % 64;
    pl_fastwrite(reg(0x40, op2),
                 static_cast<uint8_t>(CalcVol(b % 64) | (pe.register_bypass[0x40 + op2] & 0xC0)));
}

// Leaves channel_freq alone, so repeated calls start from the same base pitch and do not add up.
// Set_Freq is the one that moves the base.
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

// Clears only the key bit; octave and frequency stay, so the release phase keeps its pitch.
void Release_note(int ch) {
    uint8_t b0 = pe.register_bypass[0xB0 + ch];
    if (b0 & 0x20) pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(b0 & ~0x20));
}

// The chip starts an envelope when the key bit goes from 0 to 1, so a held key must be released
// first.
void Retrig_note(int ch) {
    if (pe.register_bypass[0xB0 + ch] & 0x20) Release_note(ch);
    pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(pe.register_bypass[0xB0 + ch] | 0x20));
}

void Play_Note2(int ch, uint8_t n) {
    // Any other number leaves the voice as it was, still sounding if it was.
    if (n < 1 || n > 96) return;
    Release_note(ch);
    uint16_t w = NoteTab[n];
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(w & 0xFF));
    // The table's high byte goes out unmasked, and past the shadow check, so the write always
    // reaches the chip after the release.
    pl_writethrough(reg(0xB0, ch), static_cast<uint8_t>(w >> 8));
    pe.channel_freq[ch] = w;
    pe.channel_fshift[ch] = 0;
}

// The instrument's registers with the voice's current levels. The key scale bits of the level
// registers come from the record, as in the tracker: taking them from the shadow would keep
// every instrument's key scale level from ever sounding.
void Init_Instrument2(const SongImage &s, int ch, uint8_t i) {
    using namespace ins_record;
    uint8_t r[size];
    // An instrument number outside 1..31 changes nothing on the voice.
    if (!instrument_record(s, i, r)) return;
    // Loading an instrument also restarts its arpeggio table from the beginning.
    pe.channel_acurpos[ch] = arpeggio_start(r);
    pe.channel_aspeed[ch] = arpeggio_ticks(r);
    pe.channel_acursp[ch] = 0;
    pl_fastwrite(reg(connection_reg, ch), r[connection_byte]);
    for (const OperatorPair &pair : loaded_pairs) {
        pl_fastwrite(reg(pair.reg, op1_of(ch)), r[pair.byte + op1]);
        pl_fastwrite(reg(pair.reg, op2_of(ch)), r[pair.byte + op2]);
    }
    // The level is the voice's own, not the record's; do_volume brings in the record's. The two
    // can be called in either order, because Set_Volume keeps the key scale bits written here.
    pl_fastwrite(reg(level_reg, op1_of(ch)),
                 static_cast<uint8_t>(CalcVol(pe.channel_vol2[ch]) | key_scale_bits(r, op1)));
    pl_fastwrite(reg(level_reg, op2_of(ch)),
                 static_cast<uint8_t>(CalcVol(pe.channel_vol[ch]) | key_scale_bits(r, op2)));
}

void do_volume(const SongImage &s, int ch, uint8_t i) {
    uint8_t r[ins_record::size];
    if (!instrument_record(s, i, r)) return;
    Set_Volume(ch, ins_record::level(r, ins_record::op1), ins_record::level(r, ins_record::op2));
}

// Waveforms are numbered from 1 and 0 means no change: 3 writes 2 to the register. The voice's
// second operator sits three registers above its first.
void select_wave(int ch, uint8_t m, uint8_t n) {
    uint8_t op1 = op1_of(ch);
    if (m != 0) pl_fastwrite(reg(0xE0, op1), static_cast<uint8_t>(m - 1));
    if (n != 0) pl_fastwrite(reg(0xE0, op1 + 3), static_cast<uint8_t>(n - 1));
}

// Unlike Frequenz_up2, this stores the result as the voice's new base pitch. The key bit is again
// the shadow's: a shifted word of 3157h writes 31h to B0h while the key is on, 11h while it is
// off.
void shift_helper(int ch, int s, uint16_t w) {
    uint16_t shifted = replay_steps::shifted_word(s, w);
    pl_fastwrite(reg(0xA0, ch), static_cast<uint8_t>(shifted & 0xFF));
    pl_fastwrite(reg(0xB0, ch), static_cast<uint8_t>((pe.register_bypass[0xB0 + ch] & 0x20) |
                                                     ((shifted >> 8) & 0xDF)));
    pe.channel_freq[ch] = shifted;
}

} // namespace vemoplay
