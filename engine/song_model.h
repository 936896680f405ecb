#pragma once
// The song in memory and the playback state of the nine voices: program-wide data, one
// instance each, zero at start unless a start value is given.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/instrument_record.h"
#include "engine/replay_steps.h"

namespace vemo {

// A string of at most N characters with its length byte in front, as stored in files.
template <int N> struct PascalString {
    uint8_t length = 0;
    char chars[N] = {};
    std::string str() const { return std::string(chars, length > N ? N : length); }
    void set(std::string_view s) {
        length = static_cast<uint8_t>(s.size() > N ? N : s.size());
        std::memset(chars, 0, N);
        std::memcpy(chars, s.data(), length);
    }
};

// --- patterns -----------------------------------------------------------------------------
struct data_type {
    uint8_t note;   // 0 = none, 1..96 = C-0 .. B-7
    uint8_t ins;    // 0 = none, 1..31
    uint8_t effect; // 0..15
    uint8_t p1;     // high parameter digit 0..15
    uint8_t p2;     // low parameter digit 0..15
};
// A cell from its note, instrument, effect and the effect's parameter as one byte (its two
// hex digits become p1 and p2).
constexpr data_type cell_of(int note, int ins, int effect, int param) {
    return {static_cast<uint8_t>(note), static_cast<uint8_t>(ins), static_cast<uint8_t>(effect),
            static_cast<uint8_t>(param >> 4), static_cast<uint8_t>(param & 15)};
}
using line_type = data_type[9];
using pattern = line_type[64];
using pptr = pattern *;
static_assert(sizeof(data_type) == 5 && sizeof(line_type) == 45 && sizeof(pattern) == 2880);

constexpr int kMaxPatterns = 64;
extern pptr patterns[kMaxPatterns];
extern uint16_t PattCount;
extern pattern work_pattern;
extern pattern copy_buffer;

// --- notes --------------------------------------------------------------------------------
// Frequency word of each note (bit 13 key-on, bits 10..12 block, bits 0..9 F-number).
using replay_steps::NoteTab;
// Three-character name of each note ("C-0" .. "B-7", entry 0 three blanks), NUL-terminated.
extern const std::array<std::array<char, 4>, 97> StringTab;
constexpr uint16_t Okt1 = 0x2000, Okt2 = 0x2400, Okt3 = 0x2800, Okt4 = 0x2C00, Okt5 = 0x3000,
                   Okt6 = 0x3400, Okt7 = 0x3800, Okt8 = 0x3C00;

// --- instruments --------------------------------------------------------------------------
constexpr int inssize = ins_record::size; // the bytes: engine/instrument_record.h
using ins_type = uint8_t[inssize];
extern ins_type Instrument[32];               // index 1..31 used; 0 is never an instrument
extern const std::array<uint16_t, 32> InsTab; // byte offset 15 * (i - 1) of instrument i, 1..31
extern PascalString<16> Ins_names[32];        // index 1..31
extern const ins_type i1;                     // the default (silent) instrument
extern ins_type work_instrument;
extern PascalString<16> work_name;

// --- arpeggio tables ----------------------------------------------------------------------
using a_type = uint8_t[256];
extern a_type arpeggio;
extern a_type acommands;

// --- order list and song header -----------------------------------------------------------
extern uint8_t PatternList[128];
extern uint8_t PLength;
extern uint8_t PRestart;
extern uint16_t Order;
extern uint8_t Current_speed;
extern uint16_t Current_BPM;
extern uint16_t current_frames;
extern uint8_t mainvol;

// --- editor state shared by the layers ----------------------------------------------------
// The cursor, the current instrument, pattern and order position, and the keyboard state
// that the editor's keyboard handler keeps: the engine, the dialogs and the editors all
// read them, so they live here at the bottom; the editor's routines write them.
extern volatile uint8_t key_condition_table[131]; // 0..127 held keys, 128 last scan code
constexpr int kLastScanCode = 128;                // the entry of the last scan code
extern uint16_t keyboard_shift;                   // semitones added to note keys, 0..84
extern uint8_t copyflag;                          // block-marking state 0..3
extern uint16_t Current_ins;
extern uint16_t Current_Chan;
extern uint16_t Current_pattern;
extern uint16_t Current_line;
extern uint16_t Current_pos;
extern uint8_t Current_mode;

// --- per-channel playback state -----------------------------------------------------------
extern bool channel_active[9];

// The solo of one voice, a listening aid of the editor: only `voice` is switched on, and
// `voices_before` keeps the switches as they were. It holds while `voice` is the only voice
// on; any other change of the switches (Alt+1..9, a load) ends it.
struct VoiceSolo {
    bool on = false;
    uint8_t voice = 0;
    bool voices_before[9] = {};
};
extern VoiceSolo voice_solo;
bool solo_holds();
// Voice c's switch as the song has it: a solo is no change of the song, so while one holds
// this is the switch from before it. A save stores these.
bool song_voice_on(int c);
extern uint8_t channel_ins[9];
extern uint8_t channel_note[9];
extern uint8_t channel_note2[9];
extern uint8_t channel_vol[9];
extern uint8_t channel_vol2[9];
extern uint16_t channel_eff[9];
extern uint16_t channel_freq[9];
extern int16_t channel_fshift[9];
extern uint16_t channel_pspeed[9];
extern uint16_t channel_pdest[9];
extern uint8_t channel_vpos[9];
extern uint8_t channel_vspeed[9];
extern uint8_t channel_vdepth[9];
extern int8_t channel_vsubt[9];
extern uint8_t channel_acurpos[9];
extern uint8_t channel_aspeed[9];
extern int8_t channel_acursp[9];
extern uint8_t channel_bars[9];
extern uint8_t channel_barsd[9];

// Note analyzer, indexed by note number 1..96 (0 unused).
extern uint8_t ausschlag[97];
extern uint8_t oldaus[97];

// --- playback position and control --------------------------------------------------------
extern uint16_t l;
extern uint16_t count;
extern uint16_t play_ptr;
extern bool pattern_break;
extern uint16_t break_pos;
extern bool Position_jump;
extern uint16_t new_position;
extern volatile uint8_t timer_flag;
extern bool play_mode;
extern bool trace;
struct time_type {
    uint8_t minutes, seconds, ticks;
};
// The elapsed play time `time`, kept in a struct so it does not collide with the C library's
// time().
struct Playback {
    time_type time;
};
extern Playback playback;

// --- chip-side state ----------------------------------------------------------------------
extern uint8_t register_bypass[246];
extern uint16_t outs[10];
extern uint16_t maxouts[10];

// --- constant tables ----------------------------------------------------------------------
using ins_record::Register_map;
using replay_steps::arpeggio_table;
using replay_steps::Vibratotab;
extern const char HexChars[33];

// The protocol between work_pattern and the pattern blocks.
void store_work_pattern(); // work_pattern -> block of Current_pattern
void load_work_pattern();  // block of Current_pattern -> work_pattern

void clear_arp();
void clear_instruments();

} // namespace vemo
