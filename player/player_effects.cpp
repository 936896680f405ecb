// Twin of engine/effects.cpp and engine/arpeggio_lists.cpp (the tracker's engine);
// the differences: docs/architecture.md.
// The effect commands of a cell and the instruments' arpeggio-table interpreter, working on
// the slot of the voice being played (pe.current_slot, pe.current_count).
#include <algorithm>

#include "engine/effect_numbers.h"
#include "engine/replay_steps.h"
#include "player/player_state.h"

namespace vemoplay {

using namespace replay_steps;

namespace {
SongSlot &slot() {
    return pe.song_slot[pe.current_slot];
}

void set_volume_both(int ch, uint8_t v) {
    Set_Volume(ch, level_of_volume(v), level_of_volume(v));
}

// First tick: the signed step replaces the parameter byte for the later ticks of the row.
void volume_slide(int ch, uint8_t p) {
    int8_t step;
    if (pe.current_count == 0) {
        step = volume_slide_step(p);
        pe.channel_eff[ch] =
            static_cast<uint16_t>((pe.channel_eff[ch] & 0xFF) | (static_cast<uint8_t>(step) << 8));
        pe.channel_vsubt[ch] = 0;
    } else {
        step = static_cast<int8_t>(p);
    }
    VolumeSlideTick t = volume_slide_tick(pe.channel_vsubt[ch], step);
    pe.channel_vsubt[ch] = t.rest;
    Set_Volume(ch, slid_level(pe.channel_vol2[ch], t.whole),
               slid_level(pe.channel_vol[ch], t.whole));
}

// From the sounding word, key-on bit included (replay_steps::portamento_step).
void execute_portamento(int ch) {
    uint16_t cur =
        static_cast<uint16_t>(pe.register_bypass[0xA0 + ch] + 256 * pe.register_bypass[0xB0 + ch]);
    if (cur == pe.channel_pdest[ch]) return;
    Set_Freq(ch, portamento_step(cur, pe.channel_pdest[ch], pe.channel_pspeed[ch]));
}

void execute_vibrato(int ch) {
    VibratoStep v = vibrato_step(pe.channel_vpos[ch], pe.channel_vspeed[ch], pe.channel_vdepth[ch]);
    pe.channel_vpos[ch] = v.position;
    if (v.up)
        Frequenz_up2(ch, v.amount);
    else
        Frequenz_down2(ch, v.amount);
}

void effect_arpeggio(int ch, uint8_t p) {
    Set_Freq(ch, NoteTab[arpeggio_note(pe.channel_note2[ch], pe.current_count, p)]);
}

void effect_slide(int ch, int delta) {
    pe.channel_fshift[ch] = saturate16(pe.channel_fshift[ch] + delta);
    shift_helper(ch, pe.channel_fshift[ch], NoteTab[std::min<uint8_t>(pe.channel_note2[ch], 96)]);
}

// Parameter 00 keeps the old speed; a note in the cell still becomes the new target.
void effect_portamento(int ch, uint8_t p) {
    if (pe.current_count == 0) {
        if (p != 0) pe.channel_pspeed[ch] = p;
        if (pe.channel_note[ch] != 0)
            pe.channel_pdest[ch] = NoteTab[std::min<uint8_t>(pe.channel_note[ch], 96)];
    }
    execute_portamento(ch);
}

void effect_vibrato(int ch, uint8_t p) {
    if (pe.current_count == 0 && p != 0) {
        pe.channel_vspeed[ch] = p >> 4;
        pe.channel_vdepth[ch] = p & 15;
    }
    execute_vibrato(ch);
}

void effect_release_note(int ch) {
    if (pe.current_count != 0) return;
    Release_note(ch);
    pe.channel_eff[ch] = 0;
}

void effect_position_jump(const SongImage &s, int ch, uint8_t p) {
    if (pe.current_count != 0) return;
    SongSlot &k = slot();
    k.Position_jump = true;
    k.new_position = p < song_length(s) ? p : static_cast<uint8_t>(restart_position(s));
    k.break_pos = 0;
    k.pattern_break = true;
    pe.channel_eff[ch] = 0;
}

void effect_pattern_break(int ch, uint8_t p) {
    if (pe.current_count != 0) return;
    SongSlot &k = slot();
    k.pattern_break = true;
    k.break_pos = static_cast<uint8_t>((p >> 4) * 10 + (p & 15));
    pe.channel_eff[ch] = 0;
}

// Speeds 1..31 (0 counts as 1) for the voice's song; above that the shared timer rate:
// divisor 2982950 / max(P, 50), i.e. 2 * max(P, 50) / 5 ticks per second.
void effect_set_speed(int ch, uint8_t p) {
    if (pe.current_count != 0) return;
    if (p == 0) p = 1;
    if (p <= 31)
        slot().Current_speed = p;
    else
        pl_program_timer(static_cast<uint16_t>(2982950u / std::max<unsigned>(p, 50)));
    pe.channel_eff[ch] = 0;
}
} // namespace

void run_effect(const SongImage &s, int ch, uint8_t e, uint8_t p) {
    switch (e) {
    case effect::arpeggio:
        effect_arpeggio(ch, p);
        break;
    case effect::slide_up:
        effect_slide(ch, p);
        break;
    case effect::slide_down:
        effect_slide(ch, -p);
        break;
    case effect::portamento:
        effect_portamento(ch, p);
        break;
    case effect::vibrato:
        effect_vibrato(ch, p);
        break;
    case effect::portamento_volume_slide:
        volume_slide(ch, p);
        execute_portamento(ch);
        break;
    case effect::vibrato_volume_slide:
        volume_slide(ch, p);
        execute_vibrato(ch);
        break;
    case effect::release_note:
        effect_release_note(ch);
        break;
    case effect::volume_slide:
        volume_slide(ch, p);
        break;
    case effect::position_jump:
        effect_position_jump(s, ch, p);
        break;
    case effect::set_volume:
        set_volume_both(ch, p);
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

// One tick of a voice's arpeggio list. A jump to position 0 is followed: position 0 then
// plays as a step like any other.
void spec_arpeggio(const SongImage &s, int ch) {
    if (pe.channel_acurpos[ch] == 0) return;
    pe.channel_acursp[ch] = static_cast<int8_t>(pe.channel_acursp[ch] - 1);
    if (pe.channel_acursp[ch] > 0) return;

    uint8_t k = pe.channel_acurpos[ch];
    uint8_t cmd = img_byte(s, sf_acommands + k);
    if (cmd == arp_command::end) {
        pe.channel_acurpos[ch] = 0;
        return;
    }
    if (cmd == arp_command::jump) {
        // The step at the target counts as a plain value even if it holds 254 or 255.
        k = img_byte(s, sf_arpeggio + k);
        pe.channel_acurpos[ch] = k;
        cmd = img_byte(s, sf_acommands + k);
    }
    uint8_t value = img_byte(s, sf_arpeggio + k);
    bool note_step = true;
    if (cmd >= arp_command::wave_first && cmd <= arp_command::wave_last) {
        select_wave(ch, cmd % 10, cmd / 10);
    } else if (cmd == arp_command::volume_restart) {
        set_volume_both(ch, value);
        Retrig_note(ch);
        note_step = false;
    } else if (cmd == arp_command::volume) {
        set_volume_both(ch, value);
        note_step = false;
    } else if (cmd == arp_command::release) {
        Release_note(ch);
    }
    if (note_step) {
        int n = arpeggio_list_note(pe.channel_note[ch], value);
        pe.channel_note2[ch] = static_cast<uint8_t>(n);
        shift_helper(ch, pe.channel_fshift[ch], NoteTab[n]);
    }
    pe.channel_acursp[ch] = static_cast<int8_t>(pe.channel_aspeed[ch]);
    pe.channel_acurpos[ch] = static_cast<uint8_t>(k + 1); // after 255 the list ends
}

} // namespace vemoplay
