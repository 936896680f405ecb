// The two level displays of playback: the note analyzer in the right half of the header and
// the level bars painted over the instrument digits of the pattern view.
#include <algorithm>
#include <cstring>
#include <string>

#include "editor/block_highlight.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"
#include "platform/console.h"

namespace vemo {

namespace {
constexpr int kFirstNote = 23; // the analyzer shows notes 23..67
constexpr int kLastNote = 67;
constexpr uint8_t kRowColour[4] = {12, 14, 10, 10};

// One analyzer column: four rows of 16 levels each, filled from the bottom (row 4) up.
void do_balken(int n, int x) {
    int h = oldaus[n];
    if (!debug && h == 0) h = 1;
    if (debug && h < 2) h = 2;
    for (int row = 4; row >= 1; --row) {
        int k = std::min(h, 16);
        h = std::max(h - 16, 0);
        put_char_only(x, row, static_cast<uint8_t>(k == 0 ? 0 : 256 - k));
    }
}
} // namespace

void init_ausschlag() {
    std::memset(ausschlag, 0, sizeof ausschlag);
    std::memset(oldaus, 0, sizeof oldaus);
    for (int row = 1; row <= 4; ++row) {
        put_cell(43, row, cp437::kVertical, 0x07);
        put_text(44, row, std::string(46, ' '), kRowColour[row - 1]);
    }
    TextColor(7);
    position_cursor();
    std::memset(channel_bars, 0, sizeof channel_bars);
    std::memset(channel_barsd, 0, sizeof channel_barsd);
}

void do_ausschlag() {
    for (int n = kFirstNote; n <= kLastNote; ++n) {
        if (oldaus[n] > 0) --oldaus[n];
        if (ausschlag[n] > oldaus[n]) oldaus[n] = ausschlag[n];
        if (ausschlag[n] > 0) --ausschlag[n];
        do_balken(n, 44 + (n - kFirstNote));
    }
    for (int c = 0; c < 9; ++c) {
        channel_barsd[c] = channel_barsd[c] < 2 ? 0 : channel_barsd[c] - 2;
        int v = (126 - channel_vol2[c] - channel_vol[c]) / 2;
        v = std::clamp(v, 0, 63); // attenuations are 0..63 each
        if (v != channel_bars[c]) {
            channel_bars[c] = static_cast<uint8_t>(v);
            channel_barsd[c] = static_cast<uint8_t>(v);
        }
    }
}

void do_bars() {
    for (int c = 0; c < 9; ++c) {
        if (!channel_active[c]) continue;
        int v = channel_barsd[c];
        int x = 11 + 9 * c; // first instrument digit
        for (int i = 1; i <= 9; ++i) {
            int row = 9 + i;
            uint8_t a;
            if (v + 8 * i > 72) {
                a = (i == 2 || i == 3) ? 0xCC : (i == 4 || i == 5) ? 0xEE : 0xAA;
            } else {
                uint8_t background = cell_attr(x - 1, row) & 0xF0;
                bool zeros = cell_char(x, row) == '0' && cell_char(x + 1, row) == '0';
                a = static_cast<uint8_t>(background | (zeros ? 1 : 9));
                if (background == kBlockBackground << 4) a = block_attr(a); // a marked cell
            }
            put_attr_only(x, row, a);
            put_attr_only(x + 1, row, a);
        }
    }
}

} // namespace vemo
