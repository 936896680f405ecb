#pragma once
// Draws the text screen as the VGA shows it: glyphs from font RAM, colours through the
// attribute palette and the DAC, 9th pixel column for 9-pixel cells, the cursor.
#include <cstdint>
#include <vector>

struct TextPicture {
    int width = 0, height = 0;    // pixels, from the VGA geometry
    std::vector<uint32_t> pixels; // 0xAARRGGBB, row by row
};

// `cursor_on`: the blink phase in which the cursor is drawn. With `only_row` >= 0 and a picture
// of the current size, only that text row is drawn again (the rest is kept).
void text_render(TextPicture &picture, bool cursor_on, int only_row = -1);
// The text row the cursor is on, -1 when it is off the screen.
int text_render_cursor_row();
// The colour of a DAC entry as 0xFFRRGGBB (6-bit components widened to 8 bits).
uint32_t text_render_dac_rgb(int index);
// A cheap fingerprint of everything the picture depends on except the cursor's blink phase.
uint64_t text_render_fingerprint();
