#pragma once
// The editor of the song's shared arpeggio tables, opened from the instrument editor.

namespace vemo {

void edit_arp();

// The page and cursor of the editor, new at every opening.
struct ArpEditor {
    int s = 1; // first position shown, 1..237
    int p = 1; // cursor line on the page, 1..19
    int c = 2; // cursor column: 1 command, 2 value
};
// Cursor line up / down, scrolling at the edges; the cursor column toggled.
void cr_up(ArpEditor &e);
void cr_down(ArpEditor &e);
void cr_ugu(ArpEditor &e);

} // namespace vemo
