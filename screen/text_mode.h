#pragma once
// The 90 x 30 text mode with the bar glyphs, and the fast writers for it.
#include <array>
#include <cstdint>
#include <string_view>

namespace vemo {

constexpr int breite = 90;        // characters per row
constexpr int char_start = 240;   // first redefined character code
constexpr int chars_defined = 16; // number of redefined codes

extern const uint8_t crtcdata[25];
// Glyphs of codes 240..255: 16 rows each, most significant bit leftmost.
extern const std::array<uint8_t, 256> Redefine;

// Text memory, segment B800h: cell (row r, column c) at byte 180 * r + 2 * c.
uint8_t *screen_memory();

void inittextmode90();
void inittextmode80();
void init_colors();
void mywrite(std::string_view s);
void mywriteln(std::string_view s);
constexpr uint16_t mal180(uint16_t r) {
    return static_cast<uint16_t>((r << 2) + (r << 4) + (r << 5) + (r << 7));
}

} // namespace vemo
