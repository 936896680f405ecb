// The BIOS keyboard interrupt handler and key buffer: shift states from the make and break
// codes, (character, scan code) pairs from the BIOS key table, Alt+keypad character entry,
// Ctrl-Break through vector 1Bh. The shift bytes are kept in the BIOS data area as on the PC.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/bios_key_table.h"
#include "platform/machine/machine_internal.h"
#include "platform/vga.h"

namespace {
constexpr int kBufferSlots = 16; // one slot stays free: 15 keys fit, as on the PC
uint16_t g_buffer[kBufferSlots];
int g_head = 0;
int g_tail = 0;

bool g_e0 = false;
bool g_lshift = false, g_rshift = false;
bool g_lctrl = false, g_rctrl = false;
bool g_lalt = false, g_ralt = false;
bool g_caps = false, g_num = false, g_scroll = false, g_insert = false;
bool g_caps_held = false, g_num_held = false, g_scroll_held = false, g_insert_held = false;
int g_alt_number = -1; // Alt+keypad digits typed so far, -1 = none

void buffer_put(uint8_t character, uint8_t scan) {
    int next = (g_tail + 1) % kBufferSlots;
    if (next == g_head) return; // full: the PC beeps and drops the key
    g_buffer[g_tail] = static_cast<uint16_t>(scan << 8 | character);
    g_tail = next;
}

void store_shift_bytes() {
    uint8_t *bda = bios_data_area();
    bda[0x17] = static_cast<uint8_t>(g_rshift | g_lshift << 1 | (g_lctrl || g_rctrl) << 2 |
                                     (g_lalt || g_ralt) << 3 | g_scroll << 4 | g_num << 5 |
                                     g_caps << 6 | g_insert << 7);
    bda[0x18] = static_cast<uint8_t>(g_lctrl | g_lalt << 1 | g_scroll_held << 4 | g_num_held << 5 |
                                     g_caps_held << 6 | g_insert_held << 7);
    bda[0x96] = static_cast<uint8_t>((bda[0x96] & ~0x0C) | g_rctrl << 2 | g_ralt << 3);
}

// A lock key: toggles on its first make, not on the typematic repeats.
void lock_key(bool press, bool &held, bool &state) {
    if (press && !held) state = !state;
    held = press;
}

int keypad_digit(uint8_t make) {
    static const int digits[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};
    if (make < 0x47 || make > 0x52) return -1;
    return digits[make - 0x47];
}

void handle_byte(uint8_t byte) {
    if (byte == 0xE0) {
        g_e0 = true;
        return;
    }
    if (byte == 0xE1) return; // Pause: its sequence is ignored
    bool grey = g_e0;
    g_e0 = false;
    bool press = (byte & 0x80) == 0;
    uint8_t make = byte & 0x7F;
    bool alt = g_lalt || g_ralt;
    bool ctrl = g_lctrl || g_rctrl;

    switch (make) {
    case 0x2A:
        if (!grey) g_lshift = press; // E0 2A is the keyboard's own fake shift
        return;
    case 0x36:
        if (!grey) g_rshift = press;
        return;
    case 0x1D:
        (grey ? g_rctrl : g_lctrl) = press;
        return;
    case 0x38:
        (grey ? g_ralt : g_lalt) = press;
        if (!press && !(g_lalt || g_ralt) && g_alt_number >= 0) {
            buffer_put(static_cast<uint8_t>(g_alt_number & 0xFF), 0);
            g_alt_number = -1;
        }
        return;
    case 0x3A:
        lock_key(press, g_caps_held, g_caps);
        return;
    case 0x45:
        lock_key(press, g_num_held, g_num);
        return;
    case 0x46:
        if (ctrl && press) { // Ctrl-Break
            g_head = g_tail = 0;
            buffer_put(0, 0);
            call_intvec(0x1B);
            return;
        }
        lock_key(press, g_scroll_held, g_scroll);
        return;
    default:
        break;
    }
    if (!press) {
        if (make == 0x52) g_insert_held = false;
        return;
    }
    if (make == 0x52 && !alt && !ctrl && (grey || g_num == (g_lshift || g_rshift))) {
        if (!g_insert_held) g_insert = !g_insert;
        g_insert_held = true;
    }
    if (alt && !grey && !ctrl) {
        int digit = keypad_digit(make);
        if (digit >= 0) {
            g_alt_number = (g_alt_number < 0 ? 0 : g_alt_number) * 10 + digit;
            if (g_alt_number > 999) g_alt_number %= 1000;
            return;
        }
    }
    BiosShift s;
    s.shift = g_lshift || g_rshift;
    s.ctrl = ctrl;
    s.alt = alt;
    s.caps = g_caps;
    s.num = g_num;
    uint8_t character = 0, scan = 0;
    if (!bios_translate_key(make, grey, s, character, scan)) return;
    // The host layout decides the character of an ordinary typed key.
    uint8_t host = keyboard_latched_host_char();
    if (host != 0 && !ctrl && !alt && !grey && character >= 0x20 && character < 0x7F)
        character = host;
    buffer_put(character, scan);
}
} // namespace

void bios_keyboard_reset() {
    g_head = g_tail = 0;
    g_e0 = false;
    g_lshift = g_rshift = g_lctrl = g_rctrl = g_lalt = g_ralt = false;
    g_caps = g_num = g_scroll = g_insert = false;
    g_caps_held = g_num_held = g_scroll_held = g_insert_held = false;
    g_alt_number = -1;
}

void bios_keyboard_set_locks(bool caps, bool num) {
    g_caps = caps;
    g_num = num;
    store_shift_bytes();
}

void bios_int09() {
    handle_byte(port_in(0x60));
    store_shift_bytes();
    port_out(0x20, 0x20);
}

bool bios_key_waiting() {
    return g_head != g_tail;
}

bool bios_key_take(uint8_t &character, uint8_t &scan) {
    if (g_head == g_tail) return false;
    uint16_t w = g_buffer[g_head];
    g_head = (g_head + 1) % kBufferSlots;
    character = static_cast<uint8_t>(w & 0xFF);
    scan = static_cast<uint8_t>(w >> 8);
    return true;
}

void bios_key_flush() {
    g_head = g_tail = 0;
}
