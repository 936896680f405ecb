// Twin of player/player_effects.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/effects.h"

#include <algorithm>

#include "engine/chip_driver.h"
#include "engine/effect_numbers.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"

namespace vemo {

namespace {
uint8_t reg(int base, int offset) {
    return static_cast<uint8_t>(base + offset);
}

// Slide offsets accumulate over many rows; they stop at the ends of their 16 bits instead of
// wrapping round to the other direction.
int16_t saturate16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// First tick of a volume slide: the signed step (a non-zero high digit wins and slides down
// in attenuation, i.e. louder) replaces the parameter byte for the later ticks.
int8_t volume_slide_setup(int ch, uint8_t p) {
    int8_t step = p < 16 ? static_cast<int8_t>(p) : static_cast<int8_t>(-(p >> 4));
    channel_eff[ch] =
        static_cast<uint16_t>((channel_eff[ch] & 0xFF) | (static_cast<uint8_t>(step) << 8));
    channel_vsubt[ch] = 0;
    return step;
}

// One tick: quarter-level steps, whole levels applied to both operators within 0..63.
void volume_slide_tick(int ch, int8_t step) {
    int acc = channel_vsubt[ch] + step;
    int whole = acc >> 2; // floor division by 4
    channel_vsubt[ch] = static_cast<int8_t>(acc - 4 * whole);
    int a = std::clamp(channel_vol2[ch] + whole, 0, 63);
    int b = std::clamp(channel_vol[ch] + whole, 0, 63);
    Set_Volume(ch, static_cast<uint8_t>(a), static_cast<uint8_t>(b));
}

void volume_slide(int ch, uint8_t p) {
    int8_t step = count == 0 ? volume_slide_setup(ch, p) : static_cast<int8_t>(p);
    volume_slide_tick(ch, step);
}
} // namespace

void do_volume(int ch, uint8_t i) {
    Set_Volume(ch, Instrument[i][9] % 64, Instrument[i][10] % 64);
}

void ausschlagen(int ch, uint8_t n, uint8_t i) {
    uint8_t v = static_cast<uint8_t>(64 - ((Instrument[i][9] % 64) + (Instrument[i][10] % 64)) / 2);
    ausschlag[n] = v;
    channel_barsd[ch] = v;
}

void shift_helper(int ch, int s, uint16_t w) {
    uint16_t shifted = s >= 0 ? calc_freq_up(s, w) : calc_freq_down(-s, w);
    Fastwrite(reg(0xA0, ch), static_cast<uint8_t>(shifted & 0xFF));
    Fastwrite(reg(0xB0, ch),
              static_cast<uint8_t>((register_bypass[0xB0 + ch] & 0x20) | ((shifted >> 8) & 0xDF)));
    channel_freq[ch] = shifted;
}

void set_volume_both(int ch, uint8_t v) {
    uint8_t level = static_cast<uint8_t>(63 - std::min<uint8_t>(v, 63));
    Set_Volume(ch, level, level);
}

void effect_arpeggio(int ch, uint8_t p) {
    int choice = arpeggio_table[count % 32];
    int offset = choice == 0 ? 0 : choice == 1 ? p >> 4 : p & 15;
    int n = std::min(channel_note2[ch] + offset, 96);
    Set_Freq(ch, NoteTab[n]);
}

void effect_slide_up(int ch, uint8_t p) {
    channel_fshift[ch] = saturate16(channel_fshift[ch] + p);
    shift_helper(ch, channel_fshift[ch], NoteTab[std::min<uint8_t>(channel_note2[ch], 96)]);
}

void effect_slide_down(int ch, uint8_t p) {
    channel_fshift[ch] = saturate16(channel_fshift[ch] - p);
    shift_helper(ch, channel_fshift[ch], NoteTab[std::min<uint8_t>(channel_note2[ch], 96)]);
}

void effect_portamento(int ch, uint8_t p) {
    if (count == 0) {
        if (p != 0) channel_pspeed[ch] = p;
        if (channel_note[ch] != 0)
            channel_pdest[ch] = NoteTab[std::min<uint8_t>(channel_note[ch], 96)];
    }
    execute_portamento(ch);
}

// The comparison takes the sounding word with its key-on bit, and the target always has it:
// on a released voice the portamento therefore slides upward to the top block.
void execute_portamento(int ch) {
    uint16_t cur =
        static_cast<uint16_t>(register_bypass[0xA0 + ch] + 256 * register_bypass[0xB0 + ch]);
    uint16_t dest = channel_pdest[ch];
    uint16_t s = channel_pspeed[ch];
    if (cur == dest) return;
    uint16_t next;
    if (cur < dest) {
        next = calc_freq_up(s, cur);
        if ((next & 0x3FFF) >= (dest & 0x3FFF)) next = dest;
    } else {
        next = calc_freq_down(s, cur);
        if ((next & 0x3FFF) <= (dest & 0x3FFF)) next = dest;
    }
    Set_Freq(ch, next);
}

void effect_vibrato(int ch, uint8_t p) {
    if (count == 0 && p != 0) {
        channel_vspeed[ch] = p >> 4;
        channel_vdepth[ch] = p & 15;
    }
    execute_vibrato(ch);
}

// One period is 64 phase units: the first half lowers the pitch, the second raises it, always
// from channel_freq, which the vibrato leaves alone.
void execute_vibrato(int ch) {
    channel_vpos[ch] = static_cast<uint8_t>(channel_vpos[ch] + channel_vspeed[ch]);
    int a = channel_vdepth[ch] * Vibratotab[channel_vpos[ch] % 32] / 128;
    if (channel_vpos[ch] & 0x20)
        Frequenz_up2(ch, a);
    else
        Frequenz_down2(ch, a);
}

void effect_portamento_volume_slide(int ch, uint8_t p) {
    volume_slide(ch, p);
    execute_portamento(ch);
}

void effect_vibrato_volume_slide(int ch, uint8_t p) {
    volume_slide(ch, p);
    execute_vibrato(ch);
}

void effect_release_note(int ch, uint8_t) {
    if (count != 0) return;
    Release_note(ch);
    channel_eff[ch] = 0;
}

void effect_volume_slide(int ch, uint8_t p) {
    volume_slide(ch, p);
}

void effect_position_jump(int ch, uint8_t p) {
    if (count != 0) return;
    Position_jump = true;
    new_position = p < song_length() ? p : static_cast<uint16_t>(restart_position());
    break_pos = 0;
    pattern_break = true;
    channel_eff[ch] = 0;
}

void effect_set_volume(int ch, uint8_t p) {
    set_volume_both(ch, p);
}

void effect_pattern_break(int ch, uint8_t p) {
    if (count != 0) return;
    pattern_break = true;
    break_pos = static_cast<uint16_t>((p >> 4) * 10 + (p & 15));
    channel_eff[ch] = 0;
}

// Speeds 1..31 (0 counts as 1); above that a tempo of at least 50, for which the timer runs
// three BPM faster than the display shows, as it always has.
void effect_set_speed(int ch, uint8_t p) {
    if (count != 0) return;
    if (p == 0) p = 1;
    if (p <= 31) {
        Current_speed = p;
    } else {
        Current_BPM = std::max<uint16_t>(p, 50);
        Set_BPM(static_cast<uint16_t>(Current_BPM + 3));
    }
    channel_eff[ch] = 0;
    playback_hooks.show_bpm();
}

void run_effect(int ch, uint8_t e, uint8_t p) {
    switch (e) {
    case effect::arpeggio:
        effect_arpeggio(ch, p);
        break;
    case effect::slide_up:
        effect_slide_up(ch, p);
        break;
    case effect::slide_down:
        effect_slide_down(ch, p);
        break;
    case effect::portamento:
        effect_portamento(ch, p);
        break;
    case effect::vibrato:
        effect_vibrato(ch, p);
        break;
    case effect::portamento_volume_slide:
        effect_portamento_volume_slide(ch, p);
        break;
    case effect::vibrato_volume_slide:
        effect_vibrato_volume_slide(ch, p);
        break;
    case effect::release_note:
        effect_release_note(ch, p);
        break;
    case effect::volume_slide:
        effect_volume_slide(ch, p);
        break;
    case effect::position_jump:
        effect_position_jump(ch, p);
        break;
    case effect::set_volume:
        effect_set_volume(ch, p);
        break;
    case effect::pattern_break:
        effect_pattern_break(ch, p);
        break;
    case effect::set_speed:
        effect_set_speed(ch, p);
        break;
    default:
        break; // unused_7, internal_9, unused_E: nothing
    }
}

} // namespace vemo
