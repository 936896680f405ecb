// Twin of engine/replay.cpp (the tracker's engine);
// the differences: docs/architecture.md.
// The engine's entry point, its eleven functions, and the tick: every active voice at its
// song's current row and tick, then each playing song's transport.
#include "player/player_engine.h"

#include "engine/effect_numbers.h"
#include "player/player_host.h"
#include "player/player_state.h"

namespace vemoplay {

// The one engine state, shared by the functions here and the effect code in player_effects.cpp:
// the song slots, the nine voices and the copy of the chip's registers.
PlayerEngine pe;

// A read past the end, or from an image without data, gives 0, so a cell cut off by the end of the
// file reads as empty.
uint8_t img_byte(const SongImage &s, uint32_t offset) {
    return s.data != nullptr && offset < s.size ? s.data[offset] : 0;
}

// Instruments count from 1 to 31; for any other number r is left untouched.
bool instrument_record(const SongImage &s, uint8_t i, uint8_t (&r)[ins_record::size]) {
    if (i < 1 || i > 31) return false;
    for (int k = 0; k < ins_record::size; ++k) r[k] = img_byte(s, pe.InsTab[i] + k);
    return true;
}

// Low byte first: the bytes 34 12 give 0x1234.
uint16_t img_word(const SongImage &s, uint32_t offset) {
    return static_cast<uint16_t>(img_byte(s, offset) | (img_byte(s, offset + 1) << 8));
}

// Held to 1..128, so position 0 always exists: a stored 0 gives 1, a stored 200 gives 128.
int song_length(const SongImage &s) {
    int n = img_byte(s, sf_length);
    return n < 1 ? 1 : n > 128 ? 128 : n;
}

// A restart at or past the song's end counts as 0, so the result is always below song_length.
int restart_position(const SongImage &s) {
    int r = img_byte(s, sf_restart);
    return r < song_length(s) ? r : 0;
}

// The offset of the pattern's nine track numbers, one byte per voice: pattern 2 gives
// sf_trackorder + 18. For a number of 64 or more the result is 0, which read_row takes as nine
// empty tracks.
uint16_t pattern_row_for(const SongImage &s, int pos) {
    int p = img_byte(s, sf_order + pos);
    return p < 64 ? static_cast<uint16_t>(sf_trackorder + 9 * p) : 0;
}

namespace {
// Voices named by the mask at 2188: bit 15 is voice 0, bit 7 voice 8.
bool in_mask(const SongImage &s, int c) {
    return (img_word(s, sf_voicemask) >> (15 - c)) & 1;
}

bool slot_ok(int k) {
    return k >= 0 && k <= 8;
}

// First tick of a row on voice c: the cell of its track, processed as the tracker does.
void read_row(const SongSlot &k, int c) {
    const SongImage &s = k.song;
    uint8_t t = k.pattern_row == 0 ? 0 : img_byte(s, k.pattern_row + c);
    uint8_t b[3] = {0, 0, 0};
    if (t != 0) {
        uint32_t at = sf_tracks + sf_track_size * (t - 1) + 3u * k.Current_line;
        for (int i = 0; i < 3; ++i) b[i] = img_byte(s, at + i);
    }
    // The instrument number is split over two bytes, its highest bit below the note. The cell 31
    // 2C 40 (hex) is note 24, instrument 16 + 2 = 18, effect 12, parameter 64.
    uint8_t note = static_cast<uint8_t>(b[0] >> 1);
    uint8_t ins = static_cast<uint8_t>((b[0] & 1) * 16 + (b[1] >> 4));
    uint8_t effect = static_cast<uint8_t>(b[1] & 15);
    uint8_t param = b[2];
    if (note > 96) note = 0; // past B-7: no note
    if (ins != 0) {
        // Remembered for later notes that come without an instrument number.
        pe.channel_ins[c] = ins;
        do_volume(s, c, ins);
    }
    // A note on a voice that has had no instrument number has nothing to sound with: it is
    // ignored, as in the tracker.
    if (note != 0 && pe.channel_ins[c] != 0) {
        pe.channel_note[c] = note;
        pe.channel_note2[c] = note;
        // With portamento the note is not struck again: effect_portamento takes channel_note,
        // stored above, as its target in this same tick.
        if (effect != effect::portamento) {
            Init_Instrument2(s, c, pe.channel_ins[c]);
            pe.channel_vpos[c] = 0;
            Play_Note2(c, note);
        }
    }
    // The effect number is in the low byte, the parameter in the high one; a word of 0 makes tick
    // skip run_effect.
    pe.channel_eff[c] = static_cast<uint16_t>(effect + 256 * param);
}

void advance(SongSlot &k) {
    if (++k.count < k.Current_speed) return;
    k.count = 0;
    if (++k.Current_line < 64 && !k.pattern_break) return;
    const SongImage &s = k.song;
    int from = k.play_ptr;
    int pos = k.play_ptr + 1;
    if (pos >= song_length(s)) pos = restart_position(s);
    // A jump replaces the normal successor, and the length is checked again so that its target
    // also lies within the song.
    if (k.Position_jump) pos = k.new_position;
    if (pos >= song_length(s)) pos = restart_position(s);
    // Staying at the same position or going back counts as a wrap: from 5, a jump to 5 or 3
    // counts, a jump to 7 does not.
    if (pos <= from) ++k.order_wraps;
    k.play_ptr = static_cast<uint8_t>(pos);
    k.pattern_row = pattern_row_for(s, pos);
    k.Current_line = k.break_pos >= 64 ? 0 : k.break_pos;
    k.break_pos = 0;
    k.pattern_break = k.Position_jump = false;
}

// Voices come first and transport second, so all voices of a song see the same line and count
// within one tick.
void tick() {
    for (int c = 0; c < 9; ++c) {
        if (!pe.channel_active[c]) continue;
        // The effect code finds its song through current_slot and current_count, not through
        // arguments, so both are set before any of it runs.
        pe.current_slot = pe.channel_owner[c] <= 8 ? pe.channel_owner[c] : 0;
        SongSlot &k = pe.song_slot[pe.current_slot];
        if (k.song.data == nullptr) continue; // its song was released: nothing to read
        pe.current_count = k.count;
        if (pe.current_count == 0) read_row(k, c);
        spec_arpeggio(k.song, c);
        if (pe.channel_eff[c] != 0)
            run_effect(k.song, c, static_cast<uint8_t>(pe.channel_eff[c] & 0xFF),
                       static_cast<uint8_t>(pe.channel_eff[c] >> 8));
    }
    for (SongSlot &k : pe.song_slot)
        if (k.song.data != nullptr && !k.stopped) advance(k);
}

// The set-tempo rule: 32 or more sets the timer, 1..31 the speed of the current slot.
void apply_tempo(uint8_t b) {
    // Tempo 125 gives the divisor 23863. Below 50 the divisor stays at 59659, since a smaller
    // tempo such as 45 would give 66287, too much for 16 bits.
    if (b == 0) b = 1;
    if (b <= 31)
        pe.song_slot[pe.current_slot].Current_speed = b;
    else
        pl_program_timer(static_cast<uint16_t>(2982950u / (b < 50 ? 50 : b)));
}

PlayerResult fail(int error = 0) {
    return PlayerResult{false, error};
}

// Finds the chip by its timer: the status must show no flags after a reset, and the flags of timer
// 1 once that has run over.
PlayerResult detect_chip() {
    auto write = [](uint8_t r, uint8_t v) { pl_write(r, v); };
    write(0x01, 0x00);
    write(0x04, 0x60);
    write(0x04, 0x80);
    uint8_t first = host_port_in(0x388) & 0xE0;
    write(0x02, 0xFF);
    write(0x04, 0x21);
    // The values are dropped; the 210 reads only give timer 1 the time to run over.
    for (int i = 0; i < 6 * 35; ++i) host_port_in(0x389);
    uint8_t second = host_port_in(0x388) & 0xE0;
    // Stops the timers and clears their flags again, whichever result follows.
    write(0x04, 0x60);
    write(0x04, 0x80);
    if (first == 0x00 && second == 0xC0) return {};
    return fail(4);
}

PlayerResult register_song(int k, const SongImage &s) {
    // All checks come before the first change, so a refused song claims no voice. Only active
    // voices block it; those of a song not yet started can be taken over.
    if (!slot_ok(k) || pe.song_slot[k].song.data != nullptr || s.data == nullptr) return fail();
    for (int c = 0; c < 9; ++c)
        if (in_mask(s, c) && pe.channel_active[c]) return fail();
    for (int c = 0; c < 9; ++c)
        if (in_mask(s, c)) {
            pe.channel_active[c] = false;
            pe.channel_owner[c] = static_cast<uint8_t>(k);
        }
    pe.song_slot[k].song = s;
    pe.song_slot[k].stopped = true;
    // Kept once for the engine, not per slot: start_timer uses the tempo of the song registered
    // last.
    pe.song_tempo = img_word(s, sf_bpm);
    return {};
}

PlayerResult release_song(int k) {
    if (!slot_ok(k) || pe.song_slot[k].song.data == nullptr) return fail();
    // The copy keeps the voice mask readable after the slot is emptied.
    SongImage s = pe.song_slot[k].song;
    pe.song_slot[k].song = SongImage{};
    for (int c = 0; c < 9; ++c)
        if (in_mask(s, c) && (!pe.channel_active[c] || pe.channel_owner[c] != k)) return fail();
    for (int c = 0; c < 9; ++c)
        if (in_mask(s, c)) {
            pe.channel_active[c] = false;
            pe.channel_owner[c] = 0;
            pl_silence_voice(c);
        }
    pe.song_slot[k].stopped = true;
    return {};
}

PlayerResult start_song(int k) {
    if (!slot_ok(k) || pe.song_slot[k].song.data == nullptr) return fail();
    SongSlot &slot = pe.song_slot[k];
    slot.play_ptr = 0;
    slot.pattern_row = pattern_row_for(slot.song, 0);
    slot.Current_line = 0;
    slot.Current_speed = 6;
    slot.count = 0;
    slot.pattern_break = slot.Position_jump = false;
    slot.order_wraps = 0;
    slot.stopped = false;
    // Only voices this slot owns: a voice claimed since by another song stays with it.
    for (int c = 0; c < 9; ++c)
        if (in_mask(slot.song, c) && pe.channel_owner[c] == k) pe.channel_active[c] = true;
    return {};
}

PlayerResult start_timer() {
    // Ticks are held off until both the rate and the handler are in place.
    host_cli();
    apply_tempo(static_cast<uint8_t>(pe.song_tempo & 0xFF));
    host_set_timer_vector(player_timer_handler);
    host_sti();
    return {};
}

// Rewrites the level registers of every active voice; called with the ticks held off, so
// it never lands between two writes of a tick.
PlayerResult set_master_volume(int v) {
    // Refused before host_cli, so this return leaves no ticks held off.
    if (v < 0 || v > 64) return fail();
    host_cli();
    if (v != pe.mainvol) {
        pe.mainvol = static_cast<uint8_t>(v);
        for (int c = 0; c < 9; ++c) {
            if (!pe.channel_active[c]) continue;
            uint8_t op1 = ins_record::operator_offset(c, ins_record::op1),
                    op2 = ins_record::operator_offset(c, ins_record::op2);
            // The top two bits of the register are not part of the level and are kept: a copy of
            // 0x8A with a new level of 0x15 becomes 0x95.
            pl_fastwrite(static_cast<uint8_t>(0x40 + op1),
                         static_cast<uint8_t>((pe.register_bypass[0x40 + op1] & 0xC0) |
                                              CalcVol(pe.channel_vol2[c])));
            pl_fastwrite(static_cast<uint8_t>(0x40 + op2),
                         static_cast<uint8_t>((pe.register_bypass[0x40 + op2] & 0xC0) |
                                              CalcVol(pe.channel_vol[c])));
        }
    }
    host_sti();
    return {};
}

PlayerResult stop_player() {
    host_cli();
    for (int c = 0; c < 9; ++c) pl_silence_voice(c);
    pl_chip_reset();
    pl_engine_reset();
    // Without an earlier Init_Player there is no saved vector to put back.
    if (pe.vector_saved) host_set_timer_vector(pe.old_timer_vector);
    pl_program_timer(0);
    host_sti();
    return {};
}
} // namespace

void player_timer_handler() {
    tick();
    // Tells the PC's interrupt controller that the interrupt is done, without which no further
    // timer interrupt would arrive. Player_Tick calls tick directly and needs none.
    host_port_out(0x20, 0x20);
}

// Each function reads only its own fields of args. Numbers 8 and 9 succeed without doing anything;
// an unknown number fails with error 0.
PlayerResult player_dispatch(int function, const PlayerArgs &args) {
    switch (function) {
    case Detect_Chip:
        return detect_chip();
    case Init_Player:
        pl_chip_reset();
        pl_engine_reset();
        // Saved once only: with the timer already started, a second call would store
        // player_timer_handler as the old vector.
        if (!pe.vector_saved) {
            pe.old_timer_vector = host_get_timer_vector();
            pe.vector_saved = true;
        }
        return {};
    case Register_Song:
        return register_song(args.slot, args.song);
    case Release_Song:
        return release_song(args.slot);
    case Start_Song:
        return start_song(args.slot);
    case Player_Tick:
        tick();
        return {};
    case Start_Timer:
        return start_timer();
    case Set_Master_Volume:
        return set_master_volume(args.volume);
    case 8:
    case 9:
        return {};
    case Stop_Player:
        return stop_player();
    default:
        return fail();
    }
}

} // namespace vemoplay
