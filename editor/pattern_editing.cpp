// Editing operations on work_pattern and the one-row cursor moves.
#include "editor/pattern_editing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/note_entry.h"
#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "platform/scan_codes.h"

namespace vemo {

bool line_feed = true;
bool show_lines;

namespace {
constexpr int kCursorRow = 19;

int chan() {
    return Current_Chan < 9 ? Current_Chan : 8;
}
int line() {
    return Current_line < 64 ? Current_line : 63;
}
data_type &cursor_cell() {
    return work_pattern[line()][chan()];
}

// The value 0..15 of a hexadecimal digit, or -1.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Converts `ch` to upper case and stores it back, as the digit columns do.
char upper_ch() {
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return ch;
}

bool shift_held() {
    return key_condition_table[scan_code::left_shift] == 1 ||
           key_condition_table[scan_code::right_shift] == 1;
}

// Upper-case letters of code page 437 outside ASCII (Ç Ä Å É Æ Ö Ü Ñ).
bool cp437_upper(uint8_t c) {
    return c == 0x80 || c == 0x8E || c == 0x8F || c == 0x90 || c == 0x92 || c == 0x99 ||
           c == 0x9A || c == 0xA5;
}

void redraw_above_cursor() {
    if (Current_line >= 1)
        Show_line(Current_line - 1, 18);
    else
        Show_empty_line(18);
}

// The character the US layout gives for a key of the four typing rows without Shift, 0 for
// other keys.
char us_note_character(uint8_t scan) {
    struct Row {
        uint8_t first; // scan code of the row's first key
        const char *keys;
    };
    static const Row kRows[] = {{scan_code::digit_1, "1234567890-="},
                                {scan_code::q, "qwertyuiop[]"},
                                {scan_code::a, "asdfghjkl;"},
                                {scan_code::z, "zxcvbnm,./"}};
    if (scan == scan_code::backslash) return '\\';
    for (const Row &row : kRows) {
        size_t n = std::strlen(row.keys);
        if (scan >= row.first && scan < row.first + n) return row.keys[scan - row.first];
    }
    return 0;
}
} // namespace

// The note keys are told apart by position, but Shift and Caps Lock must not play notes. The
// characters of the US layout's note keys are accepted as they are. A character that another
// host layout puts on a note key (ö, é, " ...) is accepted too, while no Shift key is held and
// it is no capital letter, so that the note keys work by position on every layout.
bool note_key_character(char c) {
    uint8_t u = static_cast<uint8_t>(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    if (c != 0 && std::strchr(",./;[]=", c) != nullptr) return true;
    uint8_t scan = key_condition_table[kLastScanCode];
    if (note_key_value(scan) == 0 || shift_held()) return false;
    if (u >= 0x80) return !cp437_upper(u);
    // Printable ASCII that the US layout does not give on this key without Shift.
    return u > 0x20 && u < 0x7F && !(c >= 'A' && c <= 'Z') && c != us_note_character(scan);
}

void pattern_down() {
    if (Current_line < 63) {
        ++Current_line;
        scroll_view_up();
        Show_special_line(Current_line, kCursorRow);
        redraw_above_cursor();
        if (Current_line > 52)
            Show_empty_line(30);
        else
            Show_line(Current_line + 11, 30);
    } else {
        Current_line = 0;
        show_page(0);
    }
    position_cursor();
}

void pattern_up() {
    if (Current_line > 0 && Current_line < 64) {
        --Current_line;
        scroll_view_down();
        Show_special_line(Current_line, kCursorRow);
        if (Current_line > 10)
            Show_line(Current_line - 11, 8);
        else
            Show_empty_line(8);
        if (Current_line < 63)
            Show_line(Current_line + 1, 20);
        else
            Show_empty_line(20);
    } else {
        Current_line = 63;
        show_page(63);
    }
    position_cursor();
}

// The note keys: the note of the key's position, entered at the cursor or sounded there.
void get_note() {
    if (!note_key_character(ch)) return;
    uint8_t note = static_cast<uint8_t>(translate_char(ch));
    if (note != 0) enter_note(note, chan(), kNoLevel, true);
}

void jamming() {
    if (!note_key_character(ch)) return;
    uint8_t note = static_cast<uint8_t>(translate_char(ch));
    if (note != 0) sound_note(note, chan(), kNoLevel);
}

void get_ins1() {
    char c = upper_ch();
    if (c != '0' && c != '1') return;
    data_type &cell = cursor_cell();
    cell.ins = static_cast<uint8_t>(16 * (c - '0') + cell.ins % 16);
    pattern_down();
}

void get_ins2() {
    int v = hex_value(upper_ch());
    if (v < 0) return;
    data_type &cell = cursor_cell();
    cell.ins = static_cast<uint8_t>(cell.ins / 16 * 16 + v);
    pattern_down();
}

namespace {
void get_effect_digit(uint8_t data_type::*field) {
    int v = hex_value(upper_ch());
    if (v < 0) return;
    cursor_cell().*field = static_cast<uint8_t>(v);
    if (line_feed) pattern_down();
    Show_special_line(Current_line, kCursorRow);
}
} // namespace

void get_effect() {
    get_effect_digit(&data_type::effect);
}
void get_p1() {
    get_effect_digit(&data_type::p1);
}
void get_p2() {
    get_effect_digit(&data_type::p2);
}

void delete_entry() {
    cursor_cell() = data_type{};
    pattern_down();
}

void delete_entry_selective() {
    data_type &cell = cursor_cell();
    switch (Current_mode) {
    case 0:
        cell.note = 0;
        break;
    case 1:
    case 2:
        cell.ins = 0;
        break;
    default:
        cell.effect = 0;
        cell.p1 = 0;
        cell.p2 = 0;
        break;
    }
    pattern_down();
}

namespace {
// Moves the cells of channels first..last down one row from the cursor row on; the cursor
// row becomes empty and row 63's cells are lost.
void insert_rows(int first, int last) {
    int cur = line();
    for (int c = first; c <= last; ++c) {
        for (int r = 62; r >= cur; --r) work_pattern[r + 1][c] = work_pattern[r][c];
        work_pattern[cur][c] = data_type{};
    }
    show_page(Current_line);
}

// Moves the cells of channels first..last below the cursor row up one row; row 63 becomes
// empty. Nothing happens on row 63.
void remove_rows(int first, int last) {
    int cur = line();
    if (cur == 63) return;
    for (int c = first; c <= last; ++c) {
        for (int r = cur + 1; r <= 63; ++r) work_pattern[r - 1][c] = work_pattern[r][c];
        work_pattern[63][c] = data_type{};
    }
    show_page(Current_line);
}

void transpose(int first, int last, int delta) {
    for (int r = 0; r < 64; ++r) {
        for (int c = first; c <= last; ++c) {
            uint8_t &n = work_pattern[r][c].note;
            if (delta > 0 && n >= 1 && n <= 95) ++n;
            if (delta < 0 && n >= 2 && n <= 96) --n;
        }
    }
    show_page(Current_line);
}
} // namespace

void Insert_channel() {
    insert_rows(chan(), chan());
}
void Insert_all_channels() {
    insert_rows(0, 8);
}
void Backspace_channel() {
    remove_rows(chan(), chan());
}
void Backspace_all_channels() {
    remove_rows(0, 8);
}

void transpose_channel_up(int c) {
    if (c >= 0 && c <= 8) transpose(c, c, +1);
}
void transpose_channel_down(int c) {
    if (c >= 0 && c <= 8) transpose(c, c, -1);
}
void transpose_pattern_up() {
    transpose(0, 8, +1);
}
void transpose_pattern_down() {
    transpose(0, 8, -1);
}

void transpose_up() {
    uint8_t &n = cursor_cell().note;
    if (n >= 1 && n <= 35) ++n;
    pattern_down();
}

void transpose_down() {
    uint8_t &n = cursor_cell().note;
    if (n >= 2 && n <= 96) --n;
    pattern_down();
}

void Toggle_Channel(int c) {
    if (c < 0 || c > 8) return;
    channel_active[c] = !channel_active[c];
    show_on_off(c);
    if (channel_active[c])
        channel_ins[c] = 0;
    else
        Mute_voice(c);
    show_page(Current_line);
    position_cursor();
}

// Solo of the cursor's voice: all other voices off; on the soloed voice again, every voice back
// as it was before. On another voice while a solo holds, the solo moves there. Each voice
// changes as Alt+1..9 would change it.
void toggle_solo() {
    const int v = chan();
    bool wanted[9];
    if (solo_holds() && voice_solo.voice == v) {
        std::copy(std::begin(voice_solo.voices_before), std::end(voice_solo.voices_before), wanted);
        voice_solo.on = false;
    } else {
        if (!solo_holds())
            std::copy(std::begin(channel_active), std::end(channel_active),
                      voice_solo.voices_before);
        voice_solo.on = true;
        voice_solo.voice = static_cast<uint8_t>(v);
        for (int c = 0; c < 9; ++c) wanted[c] = c == v;
    }
    for (int c = 0; c < 9; ++c)
        if (channel_active[c] != wanted[c]) Toggle_Channel(c);
    position_cursor();
}

} // namespace vemo
