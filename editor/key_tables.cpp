// The two key tables of the main loop: extended keys by scan code and character keys, with
// the cursor rules, the pattern and order changes and the menu items they highlight.
#include "editor/key_tables.h"

#include <cstdint>

#include "editor/block_operations.h"
#include "editor/clear_dialog.h"
#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/order_editor.h"
#include "editor/pattern_editing.h"
#include "editor/play_keys.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/config_dialogs.h"
#include "files/module_import.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "instrument/instrument_editor.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/help_pages.h"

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
    if (key_condition_table[0x57] != 1) return;
    if (Current_BPM > 50) --Current_BPM;
    Set_BPM(Current_BPM);
    show_bpm();
    position_cursor();
}

// Keys that act only in edit mode; true when `code` is one of them.
bool edit_only_key(uint8_t code) {
    switch (code) {
    case 0x3C:
        mark_block_begin();
        return true;
    case 0x3D:
        mark_block_end();
        return true;
    case 0x3E:
        paste_block();
        return true;
    case 0x57:
        paste_command_block();
        return true;
    case 0x61:
        paste_instrument_block();
        return true;
    case 0x58:
        Insert_channel();
        return true;
    case 0x62:
        Insert_all_channels();
        return true;
    case 0x59:
        Backspace_channel();
        return true;
    case 0x63:
        Backspace_all_channels();
        return true;
    case 0x5A:
        transpose_channel_up(Current_Chan);
        return true;
    case 0x5B:
        transpose_channel_down(Current_Chan);
        return true;
    case 0x64:
        transpose_pattern_up();
        return true;
    case 0x65:
        transpose_pattern_down();
        return true;
    case 0x6E:
        transpose_up();
        return true;
    case 0x6F:
        transpose_down();
        return true;
    default:
        return false;
    }
}

bool is_edit_only(uint8_t code) {
    switch (code) {
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x57:
    case 0x61:
    case 0x58:
    case 0x62:
    case 0x59:
    case 0x63:
    case 0x5A:
    case 0x5B:
    case 0x64:
    case 0x65:
    case 0x6E:
    case 0x6F:
        return true;
    default:
        return false;
    }
}
} // namespace

void dispatch_extended_key() {
    uint8_t code = static_cast<uint8_t>(ch);
    if (is_edit_only(code)) {
        if (edit) edit_only_key(code);
        return;
    }
    switch (code) {
    case 0x50:
        pattern_down();
        break;
    case 0x48:
        pattern_up();
        break;
    case 0x4D:
        cursor_right();
        break;
    case 0x4B:
        cursor_left();
        break;
    case 0x49:
        previous_pattern();
        break;
    case 0x51:
        next_pattern();
        break;
    case 0x0F:
        previous_channel();
        break;
    case 0x17:
        pos = 9;
        define_instrument();
        show_top();
        show_page(Current_line);
        break;
    case 0x14:
        item(5);
        key_play_pattern();
        break;
    case 0x19:
        item(1);
        key_play_song_here();
        break;
    case 0x12:
        item(4);
        GotoXY(18, 2);
        GetCard(PLength, 255);
        position_cursor();
        if (PLength < 1) PLength = 1;
        break;
    case 0x13:
        item(8);
        GotoXY(18, 3);
        GetCard(PRestart, 255);
        position_cursor();
        break;
    case 0x1F:
        item(6);
        Save_Song();
        position_cursor();
        break;
    case 0x26:
        item(2);
        if (Load_Song()) {
            Order = 0;
            show_order();
        }
        position_cursor();
        break;
    case 0x18:
        item(0);
        edit_pattern_order();
        break;
    case 0x30:
        item(13);
        Configure();
        break;
    case 0x2E:
        item(12);
        dir_configure();
        break;
    case 0x1E:
        item(11);
        clear_something();
        break;
    case 0x20:
        Debugger();
        break;
    case 0x3B:
        Quickhelp();
        break;
    case 0x3F:
        goto_row(0);
        break;
    case 0x40:
        goto_row(16);
        break;
    case 0x41:
        goto_row(32);
        break;
    case 0x42:
        goto_row(48);
        break;
    case 0x43:
        goto_row(63);
        break;
    case 0x44:
        Release_note(Current_Chan < 9 ? Current_Chan : 8);
        break;
    case 0x54:
        if (keyboard_shift < 84) keyboard_shift += 12;
        show_shift();
        break;
    case 0x68:
        if (keyboard_shift > 0) keyboard_shift -= 12;
        show_shift();
        break;
    case 0x55:
        line_feed = !line_feed;
        break;
    case 0x5E:
        show_lines = !show_lines;
        show_page(Current_line);
        break;
    case 0x84:
        previous_order();
        break;
    case 0x76:
        next_order();
        break;
    default:
        if (code >= 0x78 && code <= 0x80)
            Toggle_Channel(code - 0x78);
        else
            tempo_down_while_f11();
        break;
    }
}

void dispatch_char_key() {
    switch (static_cast<uint8_t>(ch)) {
    case 9:
        next_channel();
        break;
    case 12:
        item(3);
        if (Load_amiga()) {
            Order = 0;
            show_order();
        }
        position_cursor();
        break;
    case 16:
        item(1);
        key_play_song();
        break;
    case 32:
        edit = !edit;
        color(17, edit ? 1 : 0);
        break;
    case '+':
        if (Current_ins < 31) {
            ++Current_ins;
            show_ins_num();
            position_cursor();
        }
        break;
    case '-':
        if (Current_ins > 1) {
            --Current_ins;
            show_ins_num();
            position_cursor();
        }
        break;
    default:
        if (Current_Chan > 8 || !channel_active[Current_Chan]) break;
        if (!edit) {
            jamming();
            break;
        }
        switch (Current_mode) {
        case 0:
            get_note();
            break;
        case 1:
            get_ins1();
            break;
        case 2:
            get_ins2();
            break;
        case 3:
            get_effect();
            break;
        case 4:
            get_p1();
            break;
        case 5:
            get_p2();
            break;
        default:
            break;
        }
        break;
    }
}

} // namespace vemo
