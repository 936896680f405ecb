#pragma once
// Names for the two sets of key codes the program reads. They share values, not meanings:
// 57h is F11 as a scan code and Shift+F4 as a BIOS key code.
//
// scan_code: IBM PC scan code set 1, the make code of a key by its position, as the keyboard
// sends it on port 60h (the break code is the make code with bit 7 set). The program's
// held-key table is indexed by these, and the note keys are told apart by them.
//
// bios_key: the second code of an extended key from the BIOS key service (the character comes
// as 0, then this code). Alt with a letter gives the letter's scan code and the cursor keys
// theirs; the function keys with Shift, Ctrl or Alt, Alt with a digit and Ctrl with some
// cursor keys have codes of their own.
#include <cstdint>

namespace scan_code {
constexpr uint8_t esc = 0x01;
constexpr uint8_t digit_1 = 0x02;
constexpr uint8_t digit_2 = 0x03;
constexpr uint8_t digit_3 = 0x04;
constexpr uint8_t digit_4 = 0x05;
constexpr uint8_t digit_5 = 0x06;
constexpr uint8_t digit_6 = 0x07;
constexpr uint8_t digit_7 = 0x08;
constexpr uint8_t digit_8 = 0x09;
constexpr uint8_t digit_9 = 0x0A;
constexpr uint8_t digit_0 = 0x0B;
constexpr uint8_t minus = 0x0C;
constexpr uint8_t equals = 0x0D;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t q = 0x10;
constexpr uint8_t w = 0x11;
constexpr uint8_t e = 0x12;
constexpr uint8_t r = 0x13;
constexpr uint8_t t = 0x14;
constexpr uint8_t y = 0x15;
constexpr uint8_t u = 0x16;
constexpr uint8_t i = 0x17;
constexpr uint8_t o = 0x18;
constexpr uint8_t p = 0x19;
constexpr uint8_t left_bracket = 0x1A;
constexpr uint8_t right_bracket = 0x1B;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t ctrl = 0x1D; // left, and right with E0h
constexpr uint8_t a = 0x1E;
constexpr uint8_t s = 0x1F;
constexpr uint8_t d = 0x20;
constexpr uint8_t f = 0x21;
constexpr uint8_t g = 0x22;
constexpr uint8_t h = 0x23;
constexpr uint8_t j = 0x24;
constexpr uint8_t k = 0x25;
constexpr uint8_t l = 0x26;
constexpr uint8_t semicolon = 0x27;
constexpr uint8_t apostrophe = 0x28;
constexpr uint8_t backquote = 0x29;
constexpr uint8_t left_shift = 0x2A;
constexpr uint8_t backslash = 0x2B;
constexpr uint8_t z = 0x2C;
constexpr uint8_t x = 0x2D;
constexpr uint8_t c = 0x2E;
constexpr uint8_t v = 0x2F;
constexpr uint8_t b = 0x30;
constexpr uint8_t n = 0x31;
constexpr uint8_t m = 0x32;
constexpr uint8_t comma = 0x33;
constexpr uint8_t period = 0x34;
constexpr uint8_t slash = 0x35;
constexpr uint8_t right_shift = 0x36;
constexpr uint8_t keypad_star = 0x37;
constexpr uint8_t alt = 0x38; // left, and right with E0h
constexpr uint8_t space = 0x39;
constexpr uint8_t caps_lock = 0x3A;
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t f2 = 0x3C;
constexpr uint8_t f3 = 0x3D;
constexpr uint8_t f4 = 0x3E;
constexpr uint8_t f5 = 0x3F;
constexpr uint8_t f6 = 0x40;
constexpr uint8_t f7 = 0x41;
constexpr uint8_t f8 = 0x42;
constexpr uint8_t f9 = 0x43;
constexpr uint8_t f10 = 0x44;
constexpr uint8_t num_lock = 0x45;
constexpr uint8_t scroll_lock = 0x46;
// The cursor block and the keypad share these; the cursor block adds the E0h prefix.
constexpr uint8_t home = 0x47;
constexpr uint8_t up = 0x48;
constexpr uint8_t pgup = 0x49;
constexpr uint8_t keypad_minus = 0x4A;
constexpr uint8_t left = 0x4B;
constexpr uint8_t keypad_5 = 0x4C;
constexpr uint8_t right = 0x4D;
constexpr uint8_t keypad_plus = 0x4E;
constexpr uint8_t end = 0x4F;
constexpr uint8_t down = 0x50;
constexpr uint8_t pgdn = 0x51;
constexpr uint8_t ins = 0x52;
constexpr uint8_t del = 0x53;
constexpr uint8_t f11 = 0x57;
constexpr uint8_t f12 = 0x58;
// No key of the standard keyboard sends it. While its entry of the held-key table reads
// held, the keyboard handler passes no event on to the BIOS.
constexpr uint8_t no_key_61 = 0x61;
constexpr uint8_t break_bit = 0x80; // set in the code of a release
} // namespace scan_code

namespace bios_key {
// The function keys alone and the cursor keys give their scan code.
using scan_code::f1, scan_code::f2, scan_code::f3, scan_code::f4, scan_code::f5, scan_code::f6,
    scan_code::f7, scan_code::f8, scan_code::f9, scan_code::f10;
using scan_code::home, scan_code::up, scan_code::pgup, scan_code::left, scan_code::right,
    scan_code::end, scan_code::down, scan_code::pgdn, scan_code::ins, scan_code::del;
constexpr uint8_t shift_tab = scan_code::tab;
// Alt with a letter: the letter's scan code.
constexpr uint8_t alt_q = scan_code::q;
constexpr uint8_t alt_w = scan_code::w;
constexpr uint8_t alt_e = scan_code::e;
constexpr uint8_t alt_r = scan_code::r;
constexpr uint8_t alt_t = scan_code::t;
constexpr uint8_t alt_y = scan_code::y;
constexpr uint8_t alt_u = scan_code::u;
constexpr uint8_t alt_i = scan_code::i;
constexpr uint8_t alt_o = scan_code::o;
constexpr uint8_t alt_p = scan_code::p;
constexpr uint8_t alt_a = scan_code::a;
constexpr uint8_t alt_s = scan_code::s;
constexpr uint8_t alt_d = scan_code::d;
constexpr uint8_t alt_f = scan_code::f;
constexpr uint8_t alt_g = scan_code::g;
constexpr uint8_t alt_h = scan_code::h;
constexpr uint8_t alt_j = scan_code::j;
constexpr uint8_t alt_k = scan_code::k;
constexpr uint8_t alt_l = scan_code::l;
constexpr uint8_t alt_z = scan_code::z;
constexpr uint8_t alt_x = scan_code::x;
constexpr uint8_t alt_c = scan_code::c;
constexpr uint8_t alt_v = scan_code::v;
constexpr uint8_t alt_b = scan_code::b;
constexpr uint8_t alt_n = scan_code::n;
constexpr uint8_t alt_m = scan_code::m;
// The function keys with Shift, Ctrl and Alt.
constexpr uint8_t shift_f1 = 0x54;
constexpr uint8_t shift_f2 = 0x55;
constexpr uint8_t shift_f3 = 0x56;
constexpr uint8_t shift_f4 = 0x57;
constexpr uint8_t shift_f5 = 0x58;
constexpr uint8_t shift_f6 = 0x59;
constexpr uint8_t shift_f7 = 0x5A;
constexpr uint8_t shift_f8 = 0x5B;
constexpr uint8_t shift_f9 = 0x5C;
constexpr uint8_t shift_f10 = 0x5D;
constexpr uint8_t ctrl_f1 = 0x5E;
constexpr uint8_t ctrl_f2 = 0x5F;
constexpr uint8_t ctrl_f3 = 0x60;
constexpr uint8_t ctrl_f4 = 0x61;
constexpr uint8_t ctrl_f5 = 0x62;
constexpr uint8_t ctrl_f6 = 0x63;
constexpr uint8_t ctrl_f7 = 0x64;
constexpr uint8_t ctrl_f8 = 0x65;
constexpr uint8_t ctrl_f9 = 0x66;
constexpr uint8_t ctrl_f10 = 0x67;
constexpr uint8_t alt_f1 = 0x68;
constexpr uint8_t alt_f2 = 0x69;
constexpr uint8_t alt_f3 = 0x6A;
constexpr uint8_t alt_f4 = 0x6B;
constexpr uint8_t alt_f5 = 0x6C;
constexpr uint8_t alt_f6 = 0x6D;
constexpr uint8_t alt_f7 = 0x6E;
constexpr uint8_t alt_f8 = 0x6F;
constexpr uint8_t alt_f9 = 0x70;
constexpr uint8_t alt_f10 = 0x71;
constexpr uint8_t ctrl_left = 0x73;
constexpr uint8_t ctrl_right = 0x74;
constexpr uint8_t ctrl_end = 0x75;
constexpr uint8_t ctrl_pgdn = 0x76;
constexpr uint8_t ctrl_home = 0x77;
// Alt with a digit of the top row: Alt+1 .. Alt+9, then Alt+0.
constexpr uint8_t alt_1 = 0x78;
constexpr uint8_t alt_2 = 0x79;
constexpr uint8_t alt_3 = 0x7A;
constexpr uint8_t alt_4 = 0x7B;
constexpr uint8_t alt_5 = 0x7C;
constexpr uint8_t alt_6 = 0x7D;
constexpr uint8_t alt_7 = 0x7E;
constexpr uint8_t alt_8 = 0x7F;
constexpr uint8_t alt_9 = 0x80;
constexpr uint8_t alt_0 = 0x81;
constexpr uint8_t ctrl_pgup = 0x84;
} // namespace bios_key
