#pragma once
// The marked block shown in the pattern view. After F2, while marking, the cells from the
// first corner to the cursor are shown (the first corner alone while the cursor is above or
// left of it, where F3 would mark no block); after F3 the block it copied. It stays until
// the next F2 or until another pattern is shown. Only the attributes of the block's cells
// change, never a character; the marking state and the copy are block_operations' own.
#include <cstdint>

namespace vemo {

// After mark_block_begin, given copyflag as it was before it.
void block_highlight_begin(uint8_t copyflag_before);
// After mark_block_end.
void block_highlight_end();
// Ends the highlight without redrawing: for dialogs that redraw the view when they close.
void block_highlight_forget();
// After each key of the main loop: while marking, the shown cells follow the cursor.
void block_highlight_follow_cursor();
// Called by show_page before it draws: another pattern ends the highlight.
void block_highlight_check_pattern();
// Paints the block's cells of pattern row `l`, drawn at screen row `d`; `cursor_row` for the
// highlighted cursor row.
void block_highlight_row(int l, int d, bool cursor_row);

// The attribute of a block cell: a cyan background under the cell's own foreground, so that
// empty, filled and muted cells stay apart, filled ones in white instead of light blue; on the
// cursor row black on cyan.
constexpr uint8_t kBlockBackground = 3;
constexpr uint8_t kBlockCursorRowAttr = 0x30;
constexpr uint8_t block_attr(uint8_t normal) {
    uint8_t foreground = normal & 0x0F;
    if (foreground == 9) foreground = 15;
    return static_cast<uint8_t>((kBlockBackground << 4) | foreground);
}

} // namespace vemo
