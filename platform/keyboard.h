#pragma once
// Keyboard: set-1 scan codes and the BIOS key buffer behind them.
//
// Events (make/break bytes, E0h prefixes) come from the window system or the headless script,
// wait in a queue and are delivered one byte per keyboard interrupt at poll points: the byte is
// latched on port 60h and the handler on vector 09h is called. The BIOS handler installed there
// at start reads port 60h, keeps the shift states and puts (character, scan code) pairs into the
// key buffer as the PC BIOS does (Alt+letter: 0 then scan code; Ctrl+letter: control code; F1..F10
// with Shift/Ctrl/Alt: 54h..71h; Alt+1..9: 78h..80h; Ctrl+PgUp 84h; Ctrl+PgDn 76h; Shift+Tab 0Fh;
// F11/F12 never enter the buffer).
#include <cstddef>
#include <cstdint>
#include <string>

// The queue holds at most this many bytes; what comes while it is full is dropped, so a stuck
// producer cannot grow it without bound.
constexpr size_t kKeyboardQueueBytes = 4096;
// Queue raw scan-code bytes (a make code, a break code = make | 80h, E0h prefixes included).
void keyboard_push_scancode(uint8_t byte);
// Queue the make/break bytes of a key by its set-1 code; `grey` adds the E0h prefix.
void keyboard_push_key(uint8_t make_code, bool grey, bool press);
// The BIOS keyboard interrupt handler (the one on vector 09h at start).
void bios_int09();

// BIOS key buffer (INT 16h): a waiting (character, scan code) pair.
bool bios_key_waiting();
// Takes the next pair; returns false when the buffer is empty.
bool bios_key_take(uint8_t &character, uint8_t &scan);
void bios_key_flush();
// Text the window system reports for the last key (host keyboard layout), used by the BIOS
// handler for the character of a plain or shifted key. Empty = derive from the US layout.
void keyboard_set_host_text(const std::string &utf8);

// The console's key service (Turbo Pascal's Crt): KeyPressed tells whether a key is waiting
// (polling, and idling briefly when none is, so a loop around it never spins a core);
// ReadKey waits for a key and returns its character, or 0 and then the scan code on the next
// call for an extended key.
bool KeyPressed();
char ReadKey();
