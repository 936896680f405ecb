// The marked block shown in the pattern view: which cells it covers, and their attributes.
#include "editor/block_highlight.h"

#include "editor/block_operations.h"
#include "editor/main_screen.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"

namespace vemo {

namespace {
enum class Shown { none, marking, marked };

// Rows top..bottom of channels left..right.
struct Cells {
    int top = 0, left = 0, bottom = -1, right = -1;
    bool operator==(const Cells &) const = default;
};

struct Highlight {
    Shown shown = Shown::none;
    uint16_t pattern = 0; // the pattern it was marked in
    Cells cells;
};
Highlight highlight;

int cursor_line() {
    return Current_line < 64 ? Current_line : 63;
}
int cursor_chan() {
    return Current_Chan < 9 ? Current_Chan : 8;
}

// While marking: the first corner to the cursor when F3 there would mark a block, else the
// first corner alone.
Cells marking_cells() {
    Cells c{csline, cschannel, cursor_line(), cursor_chan()};
    if (c.bottom < c.top || c.right < c.left) {
        c.bottom = c.top;
        c.right = c.left;
    }
    return c;
}

Cells marked_cells() {
    return {csline, cschannel, celine, cechannel};
}

// Nothing is marked once the marking state is back at 0 (a new song in memory).
bool active() {
    return highlight.shown != Shown::none && copyflag != 0 && highlight.pattern == Current_pattern;
}

// Shows `cells` as `shown` in the current pattern; the view is drawn again when that changes
// what it shows.
void show(Shown shown, Cells cells) {
    if (shown == Shown::none) cells = Cells{};
    bool changed = shown != highlight.shown || !(cells == highlight.cells) ||
                   highlight.pattern != Current_pattern;
    highlight = {shown, Current_pattern, cells};
    if (changed) show_page(Current_line);
}
} // namespace

void block_highlight_begin(uint8_t copyflag_before) {
    // F2 after F3 completes a block marked from its end: that block is shown as marked.
    if (copyflag_before == 2 && copyflag == 3)
        show(Shown::marked, marked_cells());
    else
        show(Shown::marking, marking_cells());
}

void block_highlight_end() {
    if (copyflag == 3)
        show(Shown::marked, marked_cells());
    else
        show(Shown::none, {});
}

void block_highlight_forget() {
    highlight = {};
}

void block_highlight_follow_cursor() {
    if (highlight.shown == Shown::marking && active()) show(Shown::marking, marking_cells());
}

void block_highlight_check_pattern() {
    if (highlight.shown != Shown::none && highlight.pattern != Current_pattern) highlight = {};
}

void block_highlight_row(int l, int d, bool cursor_row) {
    if (!active()) return;
    const Cells &c = highlight.cells;
    if (l < c.top || l > c.bottom) return;
    // The cells of the block's channels and the separators between them.
    for (int x = 8 + 9 * c.left; x <= 15 + 9 * c.right; ++x) {
        uint8_t a = cell_attr(x, d);
        if (cursor_row)
            a = kBlockCursorRowAttr;
        else if (a >= 0xA0)
            continue; // a level bar segment keeps its colours
        else
            a = block_attr(a);
        put_attr_only(x, d, a);
    }
}

} // namespace vemo
