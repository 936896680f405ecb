// SDL's physical key codes (USB HID positions) as PC scan code set 1: the key at the position
// of the US "Q" is 10h on every layout, so the note keys work by position.
#include "platform/window/scancodes_sdl.h"

#include <SDL.h>

// Translates an SDL scancode into a set-1 make byte and an E0h flag. Runs of neighbouring SDL
// codes are answered by a table lookup or an offset, tried first; scattered keys and those needing
// the flag come from a searched list. It keeps no state between calls, and the tables depend on
// the numeric order of SDL's enumeration.
bool sdl_scancode_to_set1(int sc, uint8_t &make, bool &grey) {
    // Letters A..Z, in SDL's order.
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // SDL_SCANCODE_1 .. SDL_SCANCODE_SLASH.
    static const uint8_t row[27] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                    0x0B, 0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A,
                                    0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35};
    // SDL_SCANCODE_KP_1 .. SDL_SCANCODE_KP_PERIOD.
    static const uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                       0x47, 0x48, 0x49, 0x52, 0x53};
    // Cleared first because the range branches below set only make. An unknown key thus returns
    // with grey false and make as the caller left it.
    grey = false;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        make = letters[sc - SDL_SCANCODE_A];
        return true;
    }
    // The run holds 1 to 9, 0, Enter, Esc, Backspace, Tab, Space and the punctuation. Enter is SDL
    // code 40 and the 1 key 30, so index 10 gives 1Ch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_SLASH) {
        make = row[sc - SDL_SCANCODE_1];
        return true;
    }
    // Only F1 to F10 are consecutive in set 1 (3Bh to 44h); F11 and F12 jump to 57h and 58h, so
    // they stand in the list below.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        make = static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1));
        return true;
    }
    // SDL orders the keypad 1 to 9, then 0 and the period. Keypad 7 gives 47h, the same byte as
    // Home, which only the grey flag tells apart.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD) {
        make = keypad[sc - SDL_SCANCODE_KP_1];
        return true;
    }
    struct Other {
        int sdl;
        uint8_t make;
        bool grey;
    };
    static const Other others[] = {
        {SDL_SCANCODE_F11, 0x57, false},
        {SDL_SCANCODE_F12, 0x58, false},
        {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
        {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
        {SDL_SCANCODE_KP_MINUS, 0x4A, false},
        {SDL_SCANCODE_KP_PLUS, 0x4E, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true},
        {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
        {SDL_SCANCODE_INSERT, 0x52, true},
        {SDL_SCANCODE_HOME, 0x47, true},
        {SDL_SCANCODE_PAGEUP, 0x49, true},
        {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_END, 0x4F, true},
        {SDL_SCANCODE_PAGEDOWN, 0x51, true},
        {SDL_SCANCODE_RIGHT, 0x4D, true},
        {SDL_SCANCODE_LEFT, 0x4B, true},
        {SDL_SCANCODE_DOWN, 0x50, true},
        {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
        {SDL_SCANCODE_LCTRL, 0x1D, false},
        {SDL_SCANCODE_LSHIFT, 0x2A, false},
        {SDL_SCANCODE_LALT, 0x38, false},
        {SDL_SCANCODE_LGUI, 0x5B, true},
        {SDL_SCANCODE_RCTRL, 0x1D, true},
        {SDL_SCANCODE_RSHIFT, 0x36, false},
        {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_RGUI, 0x5C, true},
        {SDL_SCANCODE_APPLICATION, 0x5D, true},
    };
    // Each scancode occurs once in the list, so the order of its entries does not matter.
    for (const Other &o : others)
        if (o.sdl == sc) {
            make = o.make;
            grey = o.grey;
            return true;
        }
    return false;
}
