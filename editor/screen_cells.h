#pragma once
// Direct access to the cells of the text screen: 90 cells per row, a character byte followed
// by its attribute byte. Columns and rows are 1-based here, as on the screen layouts.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vga.h"

namespace vemo {

constexpr int kScreenColumns = 90;
constexpr int kRowBytes = 2 * kScreenColumns;

// Byte offset of the character of cell (x, y); the attribute follows it.
constexpr int cell_offset(int x, int y) {
    return kRowBytes * (y - 1) + 2 * (x - 1);
}

inline bool cell_valid(int x, int y) {
    return x >= 1 && y >= 1 && cell_offset(x, y) + 1 < kTextMemorySize;
}

inline uint8_t cell_char(int x, int y) {
    return cell_valid(x, y) ? vga_text_memory()[cell_offset(x, y)] : 0;
}

inline uint8_t cell_attr(int x, int y) {
    return cell_valid(x, y) ? vga_text_memory()[cell_offset(x, y) + 1] : 0;
}

inline void put_cell(int x, int y, uint8_t c, uint8_t attr) {
    if (!cell_valid(x, y)) return;
    uint8_t *p = vga_text_memory() + cell_offset(x, y);
    p[0] = c;
    p[1] = attr;
}

inline void put_char_only(int x, int y, uint8_t c) {
    if (cell_valid(x, y)) vga_text_memory()[cell_offset(x, y)] = c;
}

inline void put_attr_only(int x, int y, uint8_t attr) {
    if (cell_valid(x, y)) vga_text_memory()[cell_offset(x, y) + 1] = attr;
}

// Writes s from (x, y) on; text past column 90 continues on the next row, nothing scrolls.
inline void put_text(int x, int y, std::string_view s, uint8_t attr) {
    int offset = cell_offset(x, y);
    uint8_t *mem = vga_text_memory();
    for (char c : s) {
        if (offset < 0 || offset + 1 >= kTextMemorySize) return;
        mem[offset] = static_cast<uint8_t>(c);
        mem[offset + 1] = attr;
        offset += 2;
    }
}

// A number right-aligned in `width` places, as Pascal's Write(v:width); wider numbers are
// written whole.
inline std::string right_aligned(long v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// Code page 437 frame characters.
namespace cp437 {
constexpr uint8_t kVertical = 0xB3;         // │
constexpr uint8_t kDoubleVertical = 0xBA;   // ║
constexpr uint8_t kDoubleHorizontal = 0xCD; // ═
constexpr uint8_t kDoubleDownRight = 0xC9;  // ╔
constexpr uint8_t kDoubleDownLeft = 0xBB;   // ╗
constexpr uint8_t kDoubleTeeDown = 0xCB;    // ╦
constexpr uint8_t kTeeDownDouble = 0xD1;    // ╤
constexpr uint8_t kDoubleTeeRight = 0xCC;   // ╠
constexpr uint8_t kDoubleTeeLeft = 0xB9;    // ╣
constexpr uint8_t kDoubleCross = 0xCE;      // ╬
constexpr uint8_t kCrossDouble = 0xD8;      // ╪
constexpr uint8_t kFullBlock = 0xDB;        // █
} // namespace cp437

} // namespace vemo
