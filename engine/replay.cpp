// Twin of player/player_engine.cpp (vemoplay's engine); the differences: docs/architecture.md.
#include "engine/replay.h"

#include <cstdio>
#include <cstring>

#include "engine/chip_driver.h"
#include "engine/effect_numbers.h"
#include "engine/effects.h"
#include "engine/playback_hooks.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "platform/vga.h"

namespace vemo {

int song_length() {
    if (PLength < 1) return 1;
    return PLength > 128 ? 128 : PLength;
}

int restart_position() {
    return PRestart < song_length() ? PRestart : 0;
}

bool pattern_allocated(int p) {
    return p >= 0 && p < kMaxPatterns && patterns[p] != nullptr;
}

void load_pattern(int p) {
    if (pattern_allocated(p))
        std::memcpy(work_pattern, *patterns[p], sizeof(pattern));
    else
        std::memset(work_pattern, 0, sizeof(pattern));
}

void load_order_pattern(int pos) {
    load_pattern(pos >= 0 && pos < 128 ? PatternList[pos] : -1);
}

bool pattern_ended;

namespace {
// First tick of a row: notes, instruments and the effect latch of one channel.
void read_cell(int ch) {
    const data_type &cell = work_pattern[l][ch];
    // Numbers outside the tables (a damaged file) count as empty.
    uint8_t note = cell.note <= 96 ? cell.note : 0;
    uint8_t ins = valid_instrument(cell.ins) ? cell.ins : 0;
    if (ins != 0) {
        channel_ins[ch] = ins;
        do_volume(ch, ins);
    }
    // A note needs an instrument: on a voice that has none yet (start of play, or a channel
    // switched on again) the note is ignored, as a note without an instrument is silent.
    if (note != 0 && valid_instrument(channel_ins[ch])) {
        channel_note[ch] = note;
        channel_note2[ch] = note;
        if (cell.effect != effect::portamento) {
            ausschlagen(ch, note, channel_ins[ch]);
            Init_Instrument2(ch, channel_ins[ch]);
            channel_vpos[ch] = 0;
            Play_Note2(ch, note);
        }
    }
    uint8_t param = static_cast<uint8_t>(cell.p1 * 16 + cell.p2);
    channel_eff[ch] = static_cast<uint16_t>(cell.effect + 256 * param);
}

// Writes text into text memory at 1-based column x of row y with foreground colour c,
// keeping each cell's background.
void put_text(int x, int y, uint8_t c, const char *text) {
    uint8_t *mem = vga_text_memory();
    int columns = bda_word(0x4A) != 0 ? bda_word(0x4A) : 90;
    for (int i = 0; text[i] != 0; ++i) {
        int at = ((y - 1) * columns + (x - 1 + i)) * 2;
        if (at < 0 || at + 1 >= kTextMemorySize) return;
        mem[at] = static_cast<uint8_t>(text[i]);
        mem[at + 1] = static_cast<uint8_t>((mem[at + 1] & 0xF0) | c);
    }
}

void put_number(int x, int y, uint8_t c, unsigned v, int width) {
    char text[12];
    std::snprintf(text, sizeof text, "%*u", width, v);
    put_text(x, y, c, text);
}

// Row 32 (seen in the debug display): register writes of this tick per channel and the
// largest so far, and the largest per-tick total.
void diagnostic_line() {
    for (int t = 0; t < 9; ++t) {
        put_number(9 * t + 9, 32, 7, outs[t], 2);
        if (outs[t] > maxouts[t]) maxouts[t] = outs[t];
    }
    unsigned sum = 0;
    for (int t = 0; t < 9; ++t) {
        put_number(9 * t + 13, 32, 12, maxouts[t], 2);
        sum += outs[t];
    }
    if (sum > maxouts[9]) maxouts[9] = static_cast<uint16_t>(sum);
    put_number(3, 32, 12, maxouts[9], 3);
    playback_hooks.position_cursor();
}

// End of a pattern or a break: the next order position and its start row.
void next_pattern() {
    if (Position_jump) {
        play_ptr = new_position;
    } else {
        ++play_ptr;
        if (play_ptr >= song_length()) play_ptr = static_cast<uint16_t>(restart_position());
    }
    if (play_ptr >= song_length()) play_ptr = static_cast<uint16_t>(restart_position());
    if (break_pos >= 64) break_pos = 0;
    l = break_pos;
    Current_line = l;
    load_order_pattern(play_ptr);
    playback_hooks.show_page(l);
    pattern_break = false;
    pattern_ended = true;
}
} // namespace

void play_line() {
    uint16_t caller_chan = Current_Chan;
    pattern_ended = false;
    init_outs();
    for (int ch = 0; ch < 9; ++ch) {
        Current_Chan = static_cast<uint16_t>(ch);
        if (!channel_active[ch]) continue;
        if (count == 0 && l < 64) read_cell(ch);
        spec_arpeggio(ch);
        if (channel_eff[ch] != 0)
            run_effect(ch, static_cast<uint8_t>(channel_eff[ch] & 0xFF),
                       static_cast<uint8_t>(channel_eff[ch] >> 8));
    }
    diagnostic_line();

    ++count;
    // A speed of 0 (never set by the program) plays like speed 1.
    if (count >= Current_speed) {
        count = 0;
        ++l;
        if (l >= 64 || pattern_break) next_pattern();
    }
    Current_Chan = caller_chan;
}

} // namespace vemo
