#pragma once
// The player engine's state: the chip shadow, the nine voices, the nine song slots and what
// they share. One instance, `pe`; the engine's files and its tests use it.
#include <cstdint>

#include "engine/instrument_record.h"
#include "engine/replay_steps.h"
#include "files/song_layout.h"
#include "player/player_engine.h"
#include "player/player_host.h"

namespace vemoplay {

struct SongSlot {
    SongImage song; // song.data == nullptr: the slot is free
    bool stopped = true;
    uint8_t play_ptr = 0;
    uint8_t Current_speed = 6;
    uint8_t count = 0;
    uint8_t Current_line = 0;
    uint16_t pattern_row = 0; // row of the track-number table; 0 = a pattern with no tracks
    bool Position_jump = false;
    uint8_t new_position = 0;
    bool pattern_break = false;
    uint8_t break_pos = 0;
    // How often play has gone back in the order list (the end reached or a jump backwards);
    // lets a host render "until the song has played N times".
    uint32_t order_wraps = 0;
};

struct PlayerEngine {
    uint8_t register_bypass[246] = {};
    uint16_t InsTab[32] = {}; // image offset of instrument 1..31

    bool channel_active[9] = {};
    uint8_t channel_owner[9] = {};
    uint8_t channel_ins[9] = {};
    uint8_t channel_note[9] = {};
    uint8_t channel_note2[9] = {};
    uint8_t channel_vol2[9] = {}; // op1 (modulator) level
    uint8_t channel_vol[9] = {};  // op2 (carrier) level
    uint8_t channel_vpos[9] = {};
    uint8_t channel_vspeed[9] = {};
    uint8_t channel_vdepth[9] = {};
    uint16_t channel_eff[9] = {};
    uint16_t channel_freq[9] = {};
    int16_t channel_fshift[9] = {};
    uint16_t channel_pdest[9] = {};
    uint16_t channel_pspeed[9] = {};
    uint8_t channel_aspeed[9] = {};
    uint8_t channel_acurpos[9] = {};
    int8_t channel_acursp[9] = {};
    int8_t channel_vsubt[9] = {};

    SongSlot song_slot[9];

    uint8_t mainvol = 64;
    uint8_t current_slot = 0;
    uint8_t current_count = 0;
    uint16_t song_tempo = 0;
    TimerHandler old_timer_vector = nullptr;
    bool vector_saved = false;
};

extern PlayerEngine pe;

// Reads of the image of the slot being played: outside the image they give 0, which the
// engine reads as "nothing there" (an empty track, an empty table entry).
uint8_t img_byte(const SongImage &s, uint32_t offset);
uint16_t img_word(const SongImage &s, uint32_t offset);
// Record of instrument i (1..31) out of the image into r, read as img_byte reads; false for
// any other number.
bool instrument_record(const SongImage &s, uint8_t i, uint8_t (&r)[ins_record::size]);
// Order list length and restart position as the transport uses them: PLength within 1..128,
// PRestart below it (else 0).
int song_length(const SongImage &s);
int restart_position(const SongImage &s);
// The row of the track-number table for the pattern at order position pos; 0 when the entry
// names no pattern of the table (64 or more).
uint16_t pattern_row_for(const SongImage &s, int pos);

// --- chip writes and voice operations (player_voice.cpp) ------------------------------------
void pl_write(uint8_t r, uint8_t v);     // register number, 35 settling reads, value
void pl_fastwrite(uint8_t r, uint8_t v); // skipped when the shadow holds v
void pl_writethrough(uint8_t r, uint8_t v);
void pl_chip_reset();
void pl_engine_reset();
void pl_silence_voice(int c); // the register sequence of muting a voice
void pl_program_timer(uint16_t divisor);
uint8_t CalcVol(uint8_t level);
void Set_Volume(int ch, uint8_t a, uint8_t b);
using replay_steps::calc_freq_down; // shared with the tracker: engine/replay_steps.h
using replay_steps::calc_freq_up;
void Frequenz_up2(int ch, int a);
void Frequenz_down2(int ch, int a);
void Set_Freq(int ch, uint16_t w);
void Release_note(int ch);
void Retrig_note(int ch);
void Play_Note2(int ch, uint8_t n);
void Init_Instrument2(const SongImage &s, int ch, uint8_t i);
void do_volume(const SongImage &s, int ch, uint8_t i);
void select_wave(int ch, uint8_t m, uint8_t n);
void shift_helper(int ch, int s, uint16_t w);

// --- effects and the arpeggio-table interpreter (player_effects.cpp) ------------------------
void run_effect(const SongImage &s, int ch, uint8_t e, uint8_t p);
void spec_arpeggio(const SongImage &s, int ch);

using ins_record::Register_map;
using replay_steps::arpeggio_table;
using replay_steps::NoteTab;
using replay_steps::Vibratotab;

} // namespace vemoplay
