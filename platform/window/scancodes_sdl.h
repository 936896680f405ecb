#pragma once
// SDL physical key codes to PC scan code set 1.
#include <cstdint>

// The set-1 make code of an SDL scancode and whether it carries the E0h prefix; false for keys
// the PC keyboard does not have.
bool sdl_scancode_to_set1(int sdl_scancode, uint8_t &make, bool &grey);
