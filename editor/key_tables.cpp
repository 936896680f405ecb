// The two key tables of the main loop: extended keys by their BIOS key code and character
// keys, each with its handler: the cursor rules, the pattern and order changes and the menu
// items they highlight. A key that changes the song names the step of the undo history it
// makes.
#include "editor/key_tables.h"

#include <cstdint>
#include <iterator>

#include "editor/block_highlight.h"
#include "editor/block_operations.h"
#include "editor/clear_dialog.h"
#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/order_editor.h"
#include "editor/pattern_editing.h"
#include "editor/play_keys.h"
#include "editor/undo_keys.h"
#include "engine/midi_notes.h"
#include "engine/note_input.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/config_dialogs.h"
#include "files/export_command.h"
#include "files/module_import.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "files/song_history.h"
#include "instrument/instrument_editor.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "screen/help_pages.h"
#include "screen/message_row.h"

namespace vemo {

namespace {
// Makes header item n the highlighted one.
void item(uint16_t n) {
    off();
    pos = n;
    on();
}

void cursor_right() {
    switch (Current_mode) {
    case 0:
        Current_pos += 3;
        break;
    case 5:
        Current_pos += 2;
        ++Current_Chan;
        break;
    default:
        Current_pos += 1;
        break;
    }
    ++Current_mode;
    if (Current_Chan >= 9) {
        Current_Chan = 0;
        Current_pos = 0;
    }
    if (Current_mode >= 6) Current_mode = 0;
    position_cursor();
}

void cursor_left() {
    switch (Current_mode) {
    case 0:
        if (Current_Chan == 0) {
            Current_pos += 81;
            Current_Chan = 9;
        }
        Current_pos -= 2;
        --Current_Chan;
        break;
    case 1:
        Current_pos -= 3;
        break;
    default:
        Current_pos -= 1;
        break;
    }
    Current_mode = Current_mode == 0 ? 5 : Current_mode - 1;
    position_cursor();
}

void next_channel() {
    Current_pos += 9;
    ++Current_Chan;
    if (Current_pos >= 81) {
        Current_pos -= 81;
        Current_Chan = 0;
    }
    position_cursor();
}

void previous_channel() {
    if (Current_pos >= 9) {
        Current_pos -= 9;
        --Current_Chan;
    } else {
        Current_pos += 72;
        Current_Chan = 8;
    }
    position_cursor();
}

bool allocated(unsigned n) {
    return n < kMaxPatterns && patterns[n] != nullptr;
}

void previous_pattern() {
    if (Current_pattern == 0) return;
    if (Current_pattern + 1 == PattCount && Work_empty()) {
        free_pattern(Current_pattern);
        --PattCount;
        show_memory();
        position_cursor();
    }
    store_work_pattern(); // only when the pattern still has its block
    --Current_pattern;
    load_work_pattern();
    show_page(Current_line);
    show_pattern_num();
    position_cursor();
}

void next_pattern() {
    if (Current_pattern >= 63) return;
    store_work_pattern();
    ++Current_pattern;
    if (Current_pattern == PattCount) {
        if (!New_pattern()) --Current_pattern;
    } else if (!allocated(Current_pattern)) {
        --Current_pattern; // the store's slots are contiguous; never step into a hole
    }
    load_work_pattern();
    show_page(Current_line);
    show_pattern_num();
    show_memory();
    position_cursor();
}

// After Order was stepped: the pattern of that order position becomes the current one.
void change_to_order_pattern() {
    show_order();
    store_work_pattern();
    Current_pattern = PatternList[Order];
    load_work_pattern();
    show_page(Current_line);
    show_pattern_num();
    position_cursor();
}

void previous_order() {
    if (Order > 0 && Order <= 128 && allocated(PatternList[Order - 1])) {
        --Order;
        change_to_order_pattern();
    }
}

void next_order() {
    // The order position stays inside the 128-entry list.
    if (Order + 1 < 128 && allocated(PatternList[Order + 1]) && Order < PLength) {
        ++Order;
        change_to_order_pattern();
    }
}

void goto_row(uint16_t r) {
    Current_line = r;
    show_page(r);
}

void tempo_down_while_f11() {
    if (key_condition_table[scan_code::f11] != 1) return;
    if (Current_BPM > 50) --Current_BPM;
    Set_BPM(Current_BPM);
    show_bpm();
    position_cursor();
}

// The header's menu items.
void instrument_editor() {
    pos = 9;
    define_instrument();
    show_top();
    show_page(Current_line);
}

void play_pattern() {
    item(5);
    key_play_pattern();
}

void play_song_here() {
    item(1);
    key_play_song_here();
}

void play_song_from_start() {
    item(1);
    key_play_song();
}

// Keys of our own. Like every extended key outside the tables, they lower the tempo while F11
// is held.
void play_song_from_cursor() {
    tempo_down_while_f11();
    item(1);
    key_play_song_from_cursor();
}

void solo_cursor_voice() {
    tempo_down_while_f11();
    toggle_solo();
}

void export_song() {
    tempo_down_while_f11();
    Export_Song();
}

void midi_velocity_key() {
    tempo_down_while_f11();
    message_row_show(toggle_midi_velocity(), false);
}

void song_length() {
    item(4);
    GotoXY(18, 2);
    GetCard(PLength, 255);
    position_cursor();
    if (PLength < 1) PLength = 1;
}

void restart_position() {
    item(8);
    GotoXY(18, 3);
    GetCard(PRestart, 255);
    position_cursor();
}

void save_song() {
    item(6);
    Save_Song();
    position_cursor();
}

void load_song() {
    item(2);
    block_highlight_forget(); // a new song; the requester redraws the view when it closes
    if (Load_Song()) {
        Order = 0;
        show_order();
    }
    position_cursor();
}

void import_module() {
    item(3);
    block_highlight_forget();
    if (Load_amiga()) {
        Order = 0;
        show_order();
    }
    position_cursor();
}

void order_list() {
    item(0);
    edit_pattern_order();
}

void tempo() {
    item(13);
    Configure();
}

void directories() {
    item(12);
    dir_configure();
}

void clear_dialog() {
    item(11);
    block_highlight_forget();
    clear_something();
}

// Keys of the pattern view.
void release_cursor_voice() {
    release_note_on(Current_Chan < 9 ? Current_Chan : 8, kAnyNote);
}

void octave_up() {
    if (keyboard_shift < 84) keyboard_shift += 12;
    show_shift();
}

void octave_down() {
    if (keyboard_shift > 0) keyboard_shift -= 12;
    show_shift();
}

void toggle_line_feed() {
    line_feed = !line_feed;
}

void toggle_marked_rows() {
    show_lines = !show_lines;
    show_page(Current_line);
}

void toggle_edit_mode() {
    edit = !edit;
    color(17, edit ? 1 : 0);
}

void next_instrument() {
    if (Current_ins < 31) {
        ++Current_ins;
        show_ins_num();
        position_cursor();
    }
}

void previous_instrument() {
    if (Current_ins > 1) {
        --Current_ins;
        show_ins_num();
        position_cursor();
    }
}

// An extended key and what it does; an `edit_only` key does nothing in jam mode. A key that
// changes the song names its `step` of the undo history; a `whole_song` step may change any
// pattern.
struct ExtendedKey {
    uint8_t code;
    void (*run)();
    bool edit_only = false;
    const char *step = nullptr;
    bool whole_song = false;
};

constexpr ExtendedKey kExtendedKeys[] = {
    // The cursor, the patterns and the order positions.
    {bios_key::down, pattern_down},
    {bios_key::up, pattern_up},
    {bios_key::right, cursor_right},
    {bios_key::left, cursor_left},
    {bios_key::shift_tab, previous_channel},
    {bios_key::pgup, previous_pattern},
    {bios_key::pgdn, next_pattern},
    {bios_key::ctrl_pgup, previous_order},
    {bios_key::ctrl_pgdn, next_order},
    {bios_key::f5, [] { goto_row(0); }},
    {bios_key::f6, [] { goto_row(16); }},
    {bios_key::f7, [] { goto_row(32); }},
    {bios_key::f8, [] { goto_row(48); }},
    {bios_key::f9, [] { goto_row(63); }},
    // The menu of the header.
    {bios_key::alt_i, instrument_editor},
    {bios_key::alt_t, play_pattern},
    {bios_key::alt_p, play_song_here},
    {bios_key::alt_e, song_length, false, "song length"},
    {bios_key::alt_r, restart_position, false, "restart position"},
    {bios_key::alt_s, save_song},
    {bios_key::alt_l, load_song, false, "load song", true},
    {bios_key::alt_o, order_list},
    {bios_key::alt_b, tempo, false, "tempo"},
    {bios_key::alt_c, directories},
    {bios_key::alt_a, clear_dialog},
    {bios_key::alt_d, Debugger},
    {bios_key::f1, Quickhelp},
    // Sound and settings.
    {bios_key::f10, release_cursor_voice},
    {bios_key::shift_f1, octave_up},
    {bios_key::alt_f1, octave_down},
    {bios_key::shift_f2, toggle_line_feed},
    {bios_key::ctrl_f1, toggle_marked_rows},
    // Editing.
    {bios_key::f2, mark_block_begin, true},
    {bios_key::f3, mark_block_end, true},
    {bios_key::f4, paste_block, true, "paste block"},
    {bios_key::shift_f4, paste_command_block, true, "paste commands"},
    {bios_key::ctrl_f4, paste_instrument_block, true, "paste notes"},
    {bios_key::shift_f5, Insert_channel, true, "insert row in channel"},
    {bios_key::ctrl_f5, Insert_all_channels, true, "insert row"},
    {bios_key::shift_f6, Backspace_channel, true, "delete row in channel"},
    {bios_key::ctrl_f6, Backspace_all_channels, true, "delete row"},
    {bios_key::shift_f7, [] { transpose_channel_up(Current_Chan); }, true, "transpose channel up"},
    {bios_key::shift_f8, [] { transpose_channel_down(Current_Chan); }, true,
     "transpose channel down"},
    {bios_key::ctrl_f7, transpose_pattern_up, true, "transpose pattern up"},
    {bios_key::ctrl_f8, transpose_pattern_down, true, "transpose pattern down"},
    {bios_key::alt_f7, transpose_up, true, "transpose note up"},
    {bios_key::alt_f8, transpose_down, true, "transpose note down"},
    // Keys of our own.
    {bios_key::shift_f9, play_song_from_cursor},
    {bios_key::shift_f10, solo_cursor_voice},
    {bios_key::alt_x, export_song},
    {bios_key::alt_v, midi_velocity_key},
};

// A character key and what it does, and the step of the undo history it makes.
struct CharKey {
    char c;
    void (*run)();
    const char *step = nullptr;
    bool whole_song = false;
};

constexpr char ctrl(char letter) {
    return static_cast<char>(letter - '@');
}

constexpr CharKey kCharKeys[] = {
    {'\t', next_channel},                              // Tab
    {ctrl('L'), import_module, "import module", true}, // Ctrl+L
    {ctrl('P'), play_song_from_start},                 // Ctrl+P
    {' ', toggle_edit_mode},                           // Space
    {'+', next_instrument},
    {'-', previous_instrument},
    {kUndoKey, undo_key}, // Ctrl+Z
    {kRedoKey, redo_key}, // Ctrl+Y
};
static_assert(kUndoKey == ctrl('Z') && kRedoKey == ctrl('Y'));

// What any other character does in each column of the cell, in edit mode, and its step. The
// note column's step is the note entry's own (enter_note), which every note source shares.
constexpr void (*kColumnEntry[])() = {get_note, get_ins1, get_ins2, get_effect, get_p1, get_p2};
constexpr const char *kColumnStep[] = {nullptr,        "instrument entry", "instrument entry",
                                       "effect entry", "parameter entry",  "parameter entry"};
static_assert(std::size(kColumnStep) == std::size(kColumnEntry));

// Runs a key's action; one that changes the song as a step of the undo history.
void run_as_step(void (*run)(), const char *step, bool whole_song) {
    if (step == nullptr) {
        run();
        return;
    }
    if (whole_song)
        history_begin_song(step);
    else
        history_begin(step, HistoryScope::main);
    run();
    history_end();
}

// No key stands twice in a table, nor in the table and the range of the voice switches.
template <typename Key, size_t N, typename Code>
constexpr bool each_key_once(const Key (&keys)[N], Code Key::*code) {
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (keys[i].*code == keys[j].*code) return false;
    return true;
}
constexpr bool clear_of_voice_switches() {
    for (const ExtendedKey &k : kExtendedKeys)
        if (k.code >= bios_key::alt_1 && k.code <= bios_key::alt_9) return false;
    return true;
}
static_assert(each_key_once(kExtendedKeys, &ExtendedKey::code));
static_assert(each_key_once(kCharKeys, &CharKey::c));
static_assert(clear_of_voice_switches());
} // namespace

namespace {
void run_extended_key(uint8_t code) {
    for (const ExtendedKey &k : kExtendedKeys) {
        if (k.code != code) continue;
        if (edit || !k.edit_only) run_as_step(k.run, k.step, k.whole_song);
        return;
    }
    // Alt+1..9 switch the voices; any other key lowers the tempo while F11 is held.
    if (code >= bios_key::alt_1 && code <= bios_key::alt_9)
        Toggle_Channel(code - bios_key::alt_1);
    else
        run_as_step(tempo_down_while_f11, "tempo down", false);
}

void run_char_key(char c) {
    for (const CharKey &k : kCharKeys) {
        if (k.c != c) continue;
        run_as_step(k.run, k.step, k.whole_song);
        return;
    }
    // Any other character: a note or a digit into the cell under the cursor, in jam mode a
    // note to hear.
    if (Current_Chan > 8 || !channel_active[Current_Chan]) return;
    if (!edit)
        jamming();
    else if (Current_mode < std::size(kColumnEntry))
        run_as_step(kColumnEntry[Current_mode], kColumnStep[Current_mode], false);
}
} // namespace

void dispatch_extended_key() {
    run_extended_key(static_cast<uint8_t>(ch));
    block_highlight_follow_cursor();
}

void dispatch_char_key() {
    run_char_key(ch);
    block_highlight_follow_cursor();
}

} // namespace vemo
