#pragma once
// The BIOS translation of a make code and the shift states into a key-buffer entry.
#include <cstdint>

struct BiosShift {
    bool shift = false; // either Shift
    bool ctrl = false;
    bool alt = false;
    bool caps = false;
    bool num = false;
};

// Fills the (character, scan code) pair a PC BIOS stores for this key (as read through the
// standard key service, so keys of the enhanced keyboard only are dropped). False when the
// key stores nothing.
bool bios_translate_key(uint8_t make, bool grey, const BiosShift &s, uint8_t &character,
                        uint8_t &scan);
