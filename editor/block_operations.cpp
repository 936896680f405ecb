// Block marking and the three pastes, clipped at row 63 and channel 8.
#include "editor/block_operations.h"

#include "editor/block_highlight.h"
#include "editor/main_screen.h"
#include "engine/song_model.h"

namespace vemo {

uint16_t csline, cschannel;
uint16_t celine, cechannel;

namespace {
// Corners in reverse order are rejected, not swapped. Since the end is below 64 and 9 and the
// start is not past it, both corners index valid cells.
bool block_valid() {
    return celine >= csline && cechannel >= cschannel && celine < 64 && cechannel < 9;
}

enum class PasteWhat { all, notes, commands };

void paste(PasteWhat what) {
    if (copyflag == 3 && block_valid()) {
        for (int b = csline; b <= celine; ++b) {
            for (int e = cschannel; e <= cechannel; ++e) {
                // The block's top left cell lands on the cursor. A block of rows 10..13 pasted at
                // row 62 fills rows 62 and 63 from buffer rows 0 and 1; the other two are skipped.
                int i = Current_line + (b - csline);
                int j = Current_Chan + (e - cschannel);
                if (i >= 64 || j >= 9) continue;
                const data_type &from = copy_buffer[b - csline][e - cschannel];
                data_type &to = work_pattern[i][j];
                if (what != PasteWhat::commands) {
                    to.note = from.note;
                    to.ins = from.ins;
                }
                if (what != PasteWhat::notes) {
                    to.effect = from.effect;
                    to.p1 = from.p1;
                    to.p2 = from.p2;
                }
            }
        }
    }
    show_page(Current_line);
}
} // namespace

void get_block() {
    if (!block_valid()) return;
    for (int r = csline; r <= celine; ++r)
        for (int c = cschannel; c <= cechannel; ++c)
            copy_buffer[r - csline][c - cschannel] = work_pattern[r][c];
}

void mark_block_begin() {
    // Kept because copyflag changes below, and the highlight must tell a block completed by this
    // key from one just begun.
    const uint8_t before = copyflag;
    csline = Current_line;
    cschannel = Current_Chan;
    // States 2 and 3 already have an end corner. With the channels in order and the end at row 20,
    // a start at row 12 copies at once; row 25 falls back to 1.
    if (copyflag == 0 || copyflag == 1)
        copyflag = 1;
    else
        copyflag = block_valid() ? 3 : 1;
    if (copyflag == 3) get_block();
    block_highlight_begin(before);
}

void mark_block_end() {
    celine = Current_line;
    cechannel = Current_Chan;
    if (copyflag == 0 || copyflag == 2)
        copyflag = 2;
    else
        copyflag = block_valid() ? 3 : 2;
    if (copyflag == 3) get_block();
    block_highlight_end();
}

void paste_block() {
    paste(PasteWhat::all);
}
void paste_instrument_block() {
    paste(PasteWhat::notes);
}
void paste_command_block() {
    paste(PasteWhat::commands);
}

} // namespace vemo
