// The two playback loops of the editor: the song from an order position, and one pattern.
// Each tick cycle advances the play-time clock, handles one playback key, runs one engine
// tick, moves the meters, waits for the timer and lets the view follow the playing row.
#include "engine/playback.h"

#include "engine/chip_driver.h"
#include "engine/midi_notes.h"
#include "engine/note_input.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace vemo {

uint16_t playback_stop_key;

namespace {
int g_playing = 0;             // nesting depth of the play loops
bool g_stop_requested = false; // a note event asked playback to stop (MIDI Stop, Start)

struct Playing {
    Playing() { ++g_playing; }
    ~Playing() { --g_playing; }
};

// A key check that does not wait: the tick cycle keeps its own pace (fast forward runs
// between the timer ticks). In slow motion the console's check, which idles until the next
// interrupt, costs nothing noticeable and lets window events and headless scripts move on.
bool key_waiting() {
    if (trace) {
        NoteWait wait; // do_keys takes them next
        return KeyPressed();
    }
    machine_poll();
    return bios_key_waiting();
}

// One key during playback; true when it asks playback to stop (at the end of the row). Note
// events from another source are played first; they never stop playback.
bool do_keys() {
    take_note_events(playback_hooks.note_event);
    if (g_stop_requested) {
        g_stop_requested = false;
        return true;
    }
    if (!key_waiting()) return false;
    char c = ReadKey();
    if (c == 0) {
        uint8_t code = static_cast<uint8_t>(ReadKey());
        if (code >= bios_key::alt_1 && code <= bios_key::alt_9) {
            playback_hooks.Toggle_Channel(code - bios_key::alt_1);
        } else if (code == bios_key::alt_v) { // a key of our own: MIDI velocity
            playback_hooks.show_note(toggle_midi_velocity());
        } else if (code == bios_key::ctrl_pgup) { // the previous position
            if (Order > 0 && Order - 1 < song_length() &&
                pattern_allocated(PatternList[Order - 1])) {
                new_position = static_cast<uint16_t>(Order - 1);
                Position_jump = true;
                break_pos = 0;
                pattern_break = true;
            }
        } else if (code == bios_key::ctrl_pgdn) { // the next position, after the last the first
            if (Order + 1 < song_length() && pattern_allocated(PatternList[Order + 1]))
                new_position = static_cast<uint16_t>(Order + 1);
            else
                new_position = 0;
            Position_jump = true;
            break_pos = 0;
            pattern_break = true;
        } else {
            playback_stop_key = static_cast<uint16_t>(0x100 + code);
            return true;
        }
        return false;
    }
    switch (c) {
    case 'R':
        init_max();
        init_outs();
        return false;
    case 'T':
        trace = !trace;
        return false;
    case '+':
        if (Current_ins < 31) {
            ++Current_ins;
            playback_hooks.show_ins_num();
        }
        return false;
    case '-':
        if (Current_ins > 1) {
            --Current_ins;
            playback_hooks.show_ins_num();
        }
        return false;
    default:
        playback_stop_key = static_cast<uint8_t>(c);
        return true;
    }
}
} // namespace

void begin_pattern(int p) {
    Position_jump = false;
    if (break_pos >= 64) break_pos = 0;
    // The cursor row starts at the row that plays first, so that it follows the music.
    Current_line = break_pos;
    load_pattern(p);
    l = break_pos;
    break_pos = 0;
    pattern_break = false;
    count = 0;
}

int order_enter(int pos) {
    Order = static_cast<uint16_t>(pos);
    Current_pattern = PatternList[pos];
    ++pos;
    return pos >= song_length() ? restart_position() : pos;
}

int order_after_pattern(int next) {
    return Position_jump && new_position < song_length() ? new_position : next;
}

bool playback_active() {
    return g_playing > 0;
}

void playback_request_stop() {
    if (g_playing > 0) g_stop_requested = true;
}

bool play_pattern(int p) {
    Playing playing;
    if (g_playing == 1) {
        playback_stop_key = 0;
        g_stop_requested = false;
    }
    begin_pattern(p);
    playback_hooks.show_page(l);
    bool leave = false;
    for (;;) {
        do_time();
        if (do_keys()) leave = true;
        play_line();
        bool ended = pattern_ended;
        playback_hooks.do_ausschlag();
        {
            NoteWait wait; // do_keys takes what arrives meanwhile
            wait_tick();
        }
        if (count == 0) playback_hooks.pattern_down();
        playback_hooks.do_bars();
        if (count == 0 && (leave || ended)) break;
    }
    return leave;
}

void start_play(const PlayStart &start) {
    trace = false;
    play_mode = false;
    init_outs();
    init_max();
    if (start.reset_chip) {
        Init_Adlib_HW();
        init_adlib_Tables();
    }
    playback_hooks.init_ausschlag();
}

void enter_play() {
    playback.time = {0, 255, static_cast<uint8_t>(current_frames)};
    store_work_pattern();
    clear_all_voices();
    // A tick flagged while the editor was idle must not count as the first row's next tick.
    timer_flag = 0;
}

void play_pattern_loop(int p) {
    Playing playing;
    playback_stop_key = 0;
    enter_play();
    bool stop;
    do {
        break_pos = 0;
        stop = play_pattern(p);
    } while (!stop);
    load_work_pattern();
}

void play_song(uint16_t first_row) {
    Playing playing;
    playback_stop_key = 0;
    uint16_t edited = Current_pattern;
    enter_play();
    break_pos = first_row < 64 ? first_row : 0;
    int pos = Order < song_length() ? Order : 0;
    bool stop = false;
    do {
        pos = order_enter(pos);
        playback_hooks.show_order();
        playback_hooks.show_pattern_num();
        stop = play_pattern(Current_pattern);
        pos = order_after_pattern(pos);
    } while (!stop);
    // A position without a pattern leaves the editor on the pattern it was editing.
    if (!pattern_allocated(Current_pattern)) {
        Current_pattern = edited;
        playback_hooks.show_pattern_num();
    }
    load_work_pattern();
    playback_hooks.show_page(Current_line);
    clear_all_voices();
}

} // namespace vemo
