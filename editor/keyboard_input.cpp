// The keyboard handler on vector 09h, the note keys by key position, and the tick-paced key
// reader.
#include "editor/keyboard_input.h"

#include <array>

#include "editor/main_program.h"
#include "engine/note_input.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace vemo {

uint8_t first_int09;

namespace {
struct NoteKey {
    uint8_t scan;
    uint8_t value; // 1 = C of the keyboard octave
};
// The note keys by position: the lower letter row plays an octave and a third from C, with
// the black keys on the row above it; the upper letter row starts one octave higher, with the
// black keys on the digit row.
constexpr NoteKey kNoteKeys[] = {
    {scan_code::z, 1},          {scan_code::s, 2},
    {scan_code::x, 3},          {scan_code::d, 4},
    {scan_code::c, 5},          {scan_code::v, 6},
    {scan_code::g, 7},          {scan_code::b, 8},
    {scan_code::h, 9},          {scan_code::n, 10},
    {scan_code::j, 11},         {scan_code::m, 12},
    {scan_code::comma, 13},     {scan_code::l, 14},
    {scan_code::period, 15},    {scan_code::semicolon, 16},
    {scan_code::slash, 17},

    {scan_code::q, 13},         {scan_code::digit_2, 14},
    {scan_code::w, 15},         {scan_code::digit_3, 16},
    {scan_code::e, 17},         {scan_code::r, 18},
    {scan_code::digit_5, 19},   {scan_code::t, 20},
    {scan_code::digit_6, 21},   {scan_code::y, 22},
    {scan_code::digit_7, 23},   {scan_code::u, 24},
    {scan_code::i, 25},         {scan_code::digit_9, 26},
    {scan_code::o, 27},         {scan_code::digit_0, 28},
    {scan_code::p, 29},         {scan_code::left_bracket, 30},
    {scan_code::equals, 31},    {scan_code::right_bracket, 32},
    {scan_code::backslash, 33},
};

// The value of every make code, 0 for no note key.
constexpr std::array<uint8_t, 128> note_values() {
    std::array<uint8_t, 128> v{};
    for (const NoteKey &k : kNoteKeys) v[k.scan] = k.value;
    return v;
}
constexpr std::array<uint8_t, 128> kNoteValue = note_values();

// The make code of a scan code byte: the release bit cleared.
uint8_t make_code(uint8_t byte) {
    return static_cast<uint8_t>(byte & ~scan_code::break_bit);
}
} // namespace

uint8_t note_key_value(uint8_t scan) {
    return kNoteValue[make_code(scan)];
}

void int_09h() {
    bool was_enabled = interrupts_enabled();
    cli();
    uint8_t byte = port_in(0x60);
    uint8_t k = make_code(byte);
    key_condition_table[k] = (byte & scan_code::break_bit) ? 0 : 1;
    key_condition_table[kLastScanCode] = k;
    bool swallow = false;
    if (first_int09 == 1) {
        first_int09 = 0;
        swallow = true;
    } else if (key_condition_table[scan_code::no_key_61] == 1) {
        swallow = true;
    }
    port_out(0x20, 0x20);
    // The previous handler reads the same byte from port 60h; interrupts stay off until it
    // has, so no later event can replace the byte in between.
    if (!swallow && old09 != nullptr && old09 != int_09h) old09();
    if (was_enabled) sti();
}

uint8_t note_of_key(uint8_t scan) {
    uint16_t value = note_key_value(scan);
    if (value == 0) return 0;
    uint16_t note = static_cast<uint16_t>(value + keyboard_shift);
    return note > 96 ? 0 : static_cast<uint8_t>(note);
}

// The character is not looked at: the note keys go by position, the character only decides
// whether the key plays (note_key_character).
uint16_t translate_char(char /*c*/) {
    return note_of_key(key_condition_table[kLastScanCode]);
}

// Waits a tick before each look, so a key that is already waiting is read at the next tick.
// Note events from another source go meanwhile to the dialog that has the note focus.
char ReadKey2() {
    do {
        {
            NoteWait wait;
            wait_tick();
        }
        take_note_events(note_focus);
    } while (!KeyPressed());
    return ReadKey();
}

void cursor_off() {
    // Output continues at column 80 of row 19, but on the 90-column screen that cell is shown:
    // the CRT controller's cursor location goes past every cell of text memory shown, where
    // no cursor is drawn. The next cursor move puts it back.
    GotoXY(80, 19);
    constexpr uint16_t kPastTheScreen = 0x3FFF;
    port_out(0x3D4, 0x0E);
    port_out(0x3D5, kPastTheScreen >> 8);
    port_out(0x3D4, 0x0F);
    port_out(0x3D5, kPastTheScreen & 0xFF);
}

} // namespace vemo
