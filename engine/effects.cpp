// Twin of player/player_effects.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/effects.h"

#include <algorithm>

#include "engine/chip_driver.h"
#include "engine/effect_numbers.h"
#include "engine/instrument_record.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "engine/replay_steps.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"

namespace vemo {

using namespace replay_steps;

namespace {
uint8_t reg(int base, int offset) {
    return static_cast<uint8_t>(base + offset);
}

// First tick of a volume slide: the signed step replaces the parameter byte for the later
// ticks.
int8_t volume_slide_setup(int ch, uint8_t p) {
    int8_t step = volume_slide_step(p);
    // The low byte, the effect number, stays as it is. A step of -2 is stored as FEh and comes
    // back as -2 through the cast in volume_slide.
    channel_eff[ch] =
        static_cast<uint16_t>((channel_eff[ch] & 0xFF) | (static_cast<uint8_t>(step) << 8));
    // A slide starts without the fraction an earlier one left over.
    channel_vsubt[ch] = 0;
    return step;
}

// One tick: quarter-level steps, whole levels applied to both operators within 0..63.
void apply_volume_slide(int ch, int8_t step) {
    VolumeSlideTick t = replay_steps::volume_slide_tick(channel_vsubt[ch], step);
    channel_vsubt[ch] = t.rest;
    // channel_vol2 goes first, in the place where do_volume passes op1's level.
    Set_Volume(ch, slid_level(channel_vol2[ch], t.whole), slid_level(channel_vol[ch], t.whole));
}

void volume_slide(int ch, uint8_t p) {
    // On tick 0 p is the cell's xy; on later ticks it must be the high byte of channel_eff, where
    // the setup left the signed step.
    int8_t step = count == 0 ? volume_slide_setup(ch, p) : static_cast<int8_t>(p);
    apply_volume_slide(ch, step);
}
} // namespace

void do_volume(int ch, uint8_t i) {
    Set_Volume(ch, ins_record::level(Instrument[i], ins_record::op1),
               ins_record::level(Instrument[i], ins_record::op2));
}

void ausschlagen(int ch, uint8_t n, uint8_t i) {
    uint8_t v = ins_record::analyzer_height(Instrument[i]);
    ausschlag[n] = v;
    channel_barsd[ch] = v;
}

void shift_helper(int ch, int s, uint16_t w) {
    uint16_t shifted = shifted_word(s, w);
    Fastwrite(reg(0xA0, ch), static_cast<uint8_t>(shifted & 0xFF));
    // The key-on bit comes from the register image, not from the shifted word, so a slide neither
    // starts nor releases the note.
    Fastwrite(reg(0xB0, ch),
              static_cast<uint8_t>((register_bypass[0xB0 + ch] & 0x20) | ((shifted >> 8) & 0xDF)));
    channel_freq[ch] = shifted;
}

void set_volume_both(int ch, uint8_t v) {
    Set_Volume(ch, level_of_volume(v), level_of_volume(v));
}

void effect_arpeggio(int ch, uint8_t p) {
    Set_Freq(ch, NoteTab[arpeggio_note(channel_note2[ch], count, p)]);
}

void effect_slide_up(int ch, uint8_t p) {
    // The shift adds up in channel_fshift and is applied to the note's table word afresh each
    // time. Tick 0 counts too: three ticks of 102 add 6.
    channel_fshift[ch] = saturate16(channel_fshift[ch] + p);
    shift_helper(ch, channel_fshift[ch], NoteTab[std::min<uint8_t>(channel_note2[ch], 96)]);
}

void effect_slide_down(int ch, uint8_t p) {
    // Shares the running shift with effect 1, so equal slides up and down cancel unless saturation
    // cut one short.
    channel_fshift[ch] = saturate16(channel_fshift[ch] - p);
    shift_helper(ch, channel_fshift[ch], NoteTab[std::min<uint8_t>(channel_note2[ch], 96)]);
}

void effect_portamento(int ch, uint8_t p) {
    if (count == 0) {
        // 300 goes on at the last speed, and a cell without a note keeps the last target.
        if (p != 0) channel_pspeed[ch] = p;
        if (channel_note[ch] != 0)
            channel_pdest[ch] = NoteTab[std::min<uint8_t>(channel_note[ch], 96)];
    }
    execute_portamento(ch);
}

// From the sounding word, key-on bit included (replay_steps::portamento_step).
void execute_portamento(int ch) {
    // Images 57h in A0h and 31h in B0h give 3157h; the target must have the same layout for the
    // test below to end the slide.
    uint16_t cur =
        static_cast<uint16_t>(register_bypass[0xA0 + ch] + 256 * register_bypass[0xB0 + ch]);
    if (cur == channel_pdest[ch]) return;
    Set_Freq(ch, portamento_step(cur, channel_pdest[ch], channel_pspeed[ch]));
}

void effect_vibrato(int ch, uint8_t p) {
    // Both digits are taken together: 400 keeps speed and depth, while 430 sets speed 3 and depth
    // 0.
    if (count == 0 && p != 0) {
        channel_vspeed[ch] = p >> 4;
        channel_vdepth[ch] = p & 15;
    }
    execute_vibrato(ch);
}

// Always from channel_freq, which the vibrato leaves alone.
void execute_vibrato(int ch) {
    VibratoStep v = vibrato_step(channel_vpos[ch], channel_vspeed[ch], channel_vdepth[ch]);
    channel_vpos[ch] = v.position;
    if (v.up)
        Frequenz_up2(ch, v.amount);
    else
        Frequenz_down2(ch, v.amount);
}

void effect_portamento_volume_slide(int ch, uint8_t p) {
    volume_slide(ch, p);
    // Not effect_portamento: on tick 0 that would take the volume parameter as the speed and the
    // cell's note as a new target.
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
    // In a song of 10 positions B09 goes to 9 and B0A to the restart position.
    new_position = p < song_length() ? p : static_cast<uint16_t>(restart_position());
    // A jump run after a pattern break in the same row thus starts at row 0; a break run after the
    // jump keeps the position and sets its own row.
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
    // The digits are decimal: D25, byte 25h, gives row 25.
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
        // F80 is 128, so the timer gets 131; F20 is 32, raised to 50, and the timer gets 53. The
        // sum needs 16 bits, as FFh gives 258.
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
