// The keyboard handler on vector 09h, the note keys by key position, and the tick-paced key
// reader.
#include "editor/keyboard_input.h"

#include "editor/main_program.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/recovery_file.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace vemo {

uint8_t first_int09;

namespace {
// Value of each note key by set-1 scan code (0 = no note key): the lower letter row is
// C-0.. of the octave, the upper letter row starts one octave higher.
constexpr uint8_t make_note_value(uint8_t scan) {
    switch (scan) {
    case 0x2C:
        return 1; // Z
    case 0x1F:
        return 2; // S
    case 0x2D:
        return 3; // X
    case 0x20:
        return 4; // D
    case 0x2E:
        return 5; // C
    case 0x2F:
        return 6; // V
    case 0x22:
        return 7; // G
    case 0x30:
        return 8; // B
    case 0x23:
        return 9; // H
    case 0x31:
        return 10; // N
    case 0x24:
        return 11; // J
    case 0x32:
        return 12; // M
    case 0x33:
        return 13; // ,
    case 0x26:
        return 14; // L
    case 0x34:
        return 15; // .
    case 0x27:
        return 16; // ;
    case 0x35:
        return 17; // /
    case 0x10:
        return 13; // Q
    case 0x03:
        return 14; // 2
    case 0x11:
        return 15; // W
    case 0x04:
        return 16; // 3
    case 0x12:
        return 17; // E
    case 0x13:
        return 18; // R
    case 0x06:
        return 19; // 5
    case 0x14:
        return 20; // T
    case 0x07:
        return 21; // 6
    case 0x15:
        return 22; // Y
    case 0x08:
        return 23; // 7
    case 0x16:
        return 24; // U
    case 0x17:
        return 25; // I
    case 0x0A:
        return 26; // 9
    case 0x18:
        return 27; // O
    case 0x0B:
        return 28; // 0
    case 0x19:
        return 29; // P
    case 0x1A:
        return 30; // [
    case 0x0D:
        return 31; // =
    case 0x1B:
        return 32; // ]
    case 0x2B:
        return 33; // backslash
    default:
        return 0;
    }
}
} // namespace

uint8_t note_key_value(uint8_t scan) {
    return make_note_value(scan & 0x7F);
}

void int_09h() {
    bool was_enabled = interrupts_enabled();
    cli();
    uint8_t byte = port_in(0x60);
    uint8_t k = byte & 0x7F;
    key_condition_table[k] = (byte & 0x80) ? 0 : 1;
    key_condition_table[128] = k;
    bool swallow = false;
    if (first_int09 == 1) {
        first_int09 = 0;
        swallow = true;
    } else if (key_condition_table[0x61] == 1) {
        swallow = true;
    }
    port_out(0x20, 0x20);
    // The previous handler reads the same byte from port 60h; interrupts stay off until it
    // has, so no later event can replace the byte in between.
    if (!swallow && old09 != nullptr && old09 != int_09h) old09();
    if (was_enabled) sti();
}

uint16_t translate_char(char /*c*/) {
    uint16_t value = note_key_value(key_condition_table[128]);
    if (value == 0) return 0;
    uint16_t note = static_cast<uint16_t>(value + keyboard_shift);
    return note > 96 ? 0 : note;
}

// Waits a tick before each look, so a key that is already waiting is read at the next tick.
char ReadKey2() {
    do {
        wait_tick();
        autosave_poll(); // the dialogs wait here; unsaved work is written aside meanwhile
    } while (!KeyPressed());
    return ReadKey();
}

void cursor_off() {
    GotoXY(80, 19);
}

} // namespace vemo
