/*
 * Holds the one instance of the song, the editor state and the nine voices' playback state, with
 * the few routines that keep them consistent. Rows are played from work_pattern, a copy of one
 * pattern block. Store it before Current_pattern changes, or its edits go to the block of another
 * pattern.
 */
#include "engine/song_model.h"

namespace vemo {

pptr patterns[kMaxPatterns];
uint16_t PattCount;
pattern work_pattern;
pattern copy_buffer;

namespace {
constexpr const char *kSemitoneName[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                           "F#", "G-", "G#", "A-", "A#", "B-"};

// Note 50 gives 49 % 12 = 1 and 49 / 12 = 4, so "C#4"; the octave never passes 7, so one digit is
// enough.
constexpr std::array<std::array<char, 4>, 97> make_string_tab() {
    std::array<std::array<char, 4>, 97> t{};
    t[0] = {' ', ' ', ' ', 0};
    for (int n = 1; n <= 96; ++n)
        t[n] = {kSemitoneName[(n - 1) % 12][0], kSemitoneName[(n - 1) % 12][1],
                static_cast<char>('0' + (n - 1) / 12), 0};
    return t;
}

// Entry 0 stays 0, the same offset as instrument 1, so the number itself must be checked for
// "none".
constexpr std::array<uint16_t, 32> make_ins_tab() {
    std::array<uint16_t, 32> t{};
    for (int i = 1; i <= 31; ++i) t[i] = static_cast<uint16_t>(inssize * (i - 1));
    return t;
}
} // namespace

const std::array<std::array<char, 4>, 97> StringTab = make_string_tab();
const std::array<uint16_t, 32> InsTab = make_ins_tab();

ins_type Instrument[32];
PascalString<16> Ins_names[32];
const ins_type i1 = {1, 0, 0, 0, 0, 240, 240, 0, 0, 63, 63, 0, 0, 0, 0};
ins_type work_instrument;
PascalString<16> work_name;

a_type arpeggio;
a_type acommands;

uint8_t PatternList[128];
uint8_t PLength;
uint8_t PRestart;
uint16_t Order;
uint8_t Current_speed;
uint16_t Current_BPM;
uint16_t current_frames;
uint8_t mainvol;

volatile uint8_t key_condition_table[131];
uint16_t keyboard_shift = 24;
uint8_t copyflag;
uint16_t Current_ins;
uint16_t Current_Chan;
uint16_t Current_pattern;
uint16_t Current_line;
uint16_t Current_pos;
uint8_t Current_mode;

bool channel_active[9];
VoiceSolo voice_solo;
uint8_t channel_ins[9];
uint8_t channel_note[9];
uint8_t channel_note2[9];
uint8_t channel_vol[9];
uint8_t channel_vol2[9];
uint16_t channel_eff[9];
uint16_t channel_freq[9];
int16_t channel_fshift[9];
uint16_t channel_pspeed[9];
uint16_t channel_pdest[9];
uint8_t channel_vpos[9];
uint8_t channel_vspeed[9];
uint8_t channel_vdepth[9];
int8_t channel_vsubt[9];
uint8_t channel_acurpos[9];
uint8_t channel_aspeed[9];
int8_t channel_acursp[9];
uint8_t channel_bars[9];
uint8_t channel_barsd[9];

uint8_t ausschlag[97];
uint8_t oldaus[97];

uint16_t l;
uint16_t count;
uint16_t play_ptr;
bool pattern_break;
uint16_t break_pos;
bool Position_jump;
uint16_t new_position;
// A flag and not a counter: timer ticks that arrive before wait_tick clears it merge into one.
volatile uint8_t timer_flag;
bool play_mode;
bool trace;
Playback playback;

uint8_t register_bypass[246];
uint16_t outs[10];
// Entries 0..8 belong to the voices; entry 9 keeps the largest total of a single tick.
uint16_t maxouts[10];

const char HexChars[33] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

void clear_arp() {
    std::memset(arpeggio, 0, sizeof arpeggio);
    std::memset(acommands, 0, sizeof acommands);
}

void clear_instruments() {
    for (int i = 1; i <= 31; ++i) {
        std::memcpy(Instrument[i], i1, inssize);
        Ins_names[i].set("");
    }
    clear_arp();
}

// Without a block nothing is stored or allocated, and the next load overwrites the work pattern.
void store_work_pattern() {
    if (Current_pattern < kMaxPatterns && patterns[Current_pattern] != nullptr)
        std::memcpy(patterns[Current_pattern], work_pattern, sizeof(pattern));
}

void load_work_pattern() {
    if (Current_pattern < kMaxPatterns && patterns[Current_pattern] != nullptr)
        std::memcpy(work_pattern, patterns[Current_pattern], sizeof(pattern));
    else
        std::memset(work_pattern, 0, sizeof(pattern));
}

// Compares the real switches instead of relying on the flag alone, so code that changes a switch
// need not know about the solo. With voice 3 solo, switching voice 5 on makes this false.
bool solo_holds() {
    if (!voice_solo.on || voice_solo.voice > 8) return false;
    for (int c = 0; c < 9; ++c)
        if (channel_active[c] != (c == voice_solo.voice)) return false;
    return true;
}

// A voice number outside 0..8 reads as off.
bool song_voice_on(int c) {
    if (c < 0 || c > 8) return false;
    return solo_holds() ? voice_solo.voices_before[c] : channel_active[c];
}

} // namespace vemo
