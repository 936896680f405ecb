// The three quick help pages and the pager that shows them (F1).
#include "screen/help_pages.h"

#include <string>
#include <vector>

#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/vga.h"
#include "screen/editor_hooks.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
struct Text {
    int row, column; // 1-based, counted from the left frame
    const char *text;
};
// A row of upper-half blocks under a heading.
struct Underline {
    int row, length;
};

// Rows 1 and 30 belong to the frame, so texts use rows 2 to 29 and start at column 2 or later.
const Text kPage1[] = {
    {2, 38, "- QUICK HELP -"},
    {2, 81, "Page 1/3"},
    {3, 27, "read VEMO.DOC for more detailed help"},
    {5, 3, "Misc. Functions:"},
    {7, 18, "F1: Quick help (I guess you allready konw that ;-)"},
    {8, 3, "Shift F1 / Alt F1: Shift Keyboard 1 Oktave up / down"},
    {9, 10, "Control F1: Mark every 4th line (press again to unmark)"},
    {10, 12, "Shift F2: Toggle automatic linefeed for effect commands"},
    {11, 17, "F10: Release sustaining Sound"},
    {12, 11, "F11 / F12: Change BPM-timing"},
    {13, 15, "Space: Toggle Editmode (blue border = edit mode)"},
    {16, 3, "Cursor Movement:"},
    {18, 5, "Tab / Shift Tab: Jump to next / previous channel"},
    {19, 6, "Page Up / Down: Goto next / previous pattern (according to pattern#"},
    {20, 3, "Control PgUp/PgDn: Goto next / previous pattern (according to patternlist)"},
    {21, 15, "F5-F9: Jump to 1st, 16th, 32th, 48th, 63th line of pattern"},
    {23, 3, "Block Operations:"},
    {25, 18, "F2: Mark Block Begin"},
    {26, 18, "F3: Mark Block end"},
    {27, 18, "F4: Paste Block"},
    {28, 12, "Shift F4: Paste Commands in Block"},
    {29, 10, "Control F4: Paste Notes in Block"},
    {29, 75, "Page Down"},
};
// Each length is the heading's length plus 2: "Misc. Functions:" has 16 characters from column 3,
// so 18 blocks from column 2 reach one cell past it on either side. A heading whose text changes
// needs a new length here.
const Underline kLines1[] = {{6, 18}, {17, 18}, {24, 19}};

const Text kPage2[] = {
    {2, 38, "- QUICK HELP -"},
    {2, 81, "Page 2/3"},
    {3, 27, "read VEMO.DOC for more detailed help"},
    {4, 3, "Playing:"},
    {6, 15, "Alt P: Play Song"},
    {7, 15, "Alt T: Play Pattern"},
    {8, 11, "Control P: Play Song from beginning"},
    {9, 3, "Control PgUp/PgDn: Change Songpos while playing"},
    {10, 9, "Control+Alt: Fast Forewind"},
    {12, 3, "Insert/Delete:"},
    {14, 14, "Delete: Delete entry in current channel"},
    {15, 2, "Right Shift+Delete: Delete entry selectively: Delete Note or Instrument or Effects"},
    {16, 12, "Shift F5: Insert blank line in current channel"},
    {17, 10, "Control F5: Insert blank line in all nine channels"},
    {18, 12, "Shift F6: Delete line in current channel"},
    {19, 10, "Control F6: Delete line in all nine channels"},
    {21, 3, "Transposing:"},
    {23, 12, "Shift F7: Transpose current channel one halfnote up"},
    {24, 10, "Control F7: Transpose whole pattern one halfnote up"},
    {25, 14, "Alt F7: Transpose current Note up, and move to next"},
    {26, 12, "Shift F8: Transpose current channel one halfnote down"},
    {27, 10, "Control F8: Transpose whole pattern one halfnote down"},
    {28, 14, "Alt F8: Transpose current Note down, and move to next"},
    {29, 75, "Page Up / Down"},
};
const Underline kLines2[] = {{5, 10}, {13, 16}, {22, 14}};

const Text kPage3[] = {
    {2, 38, "- QUICK HELP -"},
    {2, 81, "Page 3/3"},
    {3, 27, "read VEMO.DOC for more detailed help"},
    {6, 3, "Command summary:"},
    {8, 5, "0 - Normal play or Arpeggio"},
    {8, 45, "0xy : x-first halfnote add, y-second"},
    {9, 5, "1 - Slide Up"},
    {9, 45, "1xx : upspeed"},
    {10, 5, "2 - Slide Down"},
    {10, 45, "2xx : downspeed"},
    {11, 5, "3 - Tone Portamento"},
    {11, 45, "3xx : up/down speed"},
    {12, 5, "4 - Vibrato"},
    {12, 45, "4xy : x-speed,   y-depth"},
    {13, 5, "5 - Tone Portamento + Volume Slide"},
    {13, 45, "5xy : x-upspeed, y-downspeed"},
    {14, 5, "6 - Vibrato + Volume Slide"},
    {14, 45, "6xy : x-upspeed, y-downspeed"},
    {15, 5, "7 - NOT USED"},
    {15, 45, "(Amiga: Tremolo)"},
    {16, 5, "8 - Release Sustaining Sound"},
    {17, 5, "9 - NOT USED / Internal use only!"},
    {17, 45, "DO >>NOT<< USE THIS COMMAND"},
    {18, 5, "A - VolumeSlide"},
    {18, 45, "Axy : x-upspeed, y-downspeed"},
    {19, 5, "B - Position Jump"},
    {19, 45, "Bxx : songposition"},
    {20, 5, "C - Set Volume"},
    {20, 45, "Cxx : volume, 00-40"},
    {21, 5, "D - Pattern Break"},
    {21, 45, "Dxx : break position in next patt"},
    {22, 5, "E - NOT USED / Internal use only!"},
    {22, 45, "DO >>NOT<< USE THIS COMMAND"},
    {23, 5, "F - Set Speed"},
    {23, 45, "Fxx : speed (00-1F) / tempo (42-FF)"},
    {29, 75, "Page Up"},
};
const Underline kLines3[] = {{7, 18}};

// Lays out one page as 30 strings of exactly 90 characters: blanks first, then the frame, the
// texts and the underlines. The table sizes N and M are deduced, so entries can be added without a
// count to maintain.
template <size_t N, size_t M>
std::vector<std::string> build(const Text (&texts)[N], const Underline (&lines)[M]) {
    std::vector<std::string> rows(30, std::string(90, ' '));
    rows[0] = "\xDA" + std::string(88, '\xC4') + "\xBF";
    rows[29] = "\xC0" + std::string(88, '\xC4') + "\xD9";
    for (int r = 1; r < 29; ++r) rows[r][0] = rows[r][89] = '\xB3';
    for (const Text &t : texts) {
        std::string &row = rows[t.row - 1];
        // Index 89 holds the right frame, so the copy ends at 88 at the latest. "Page 1/3" at
        // column 81 fills indexes 80 to 87.
        for (size_t i = 0; t.text[i] != 0 && t.column - 1 + i < 89; ++i)
            row[t.column - 1 + i] = t.text[i];
    }
    // No bound is checked here: a length of at most 88 leaves the right frame whole. {6, 18} fills
    // indexes 1 to 18 of rows[5].
    for (const Underline &u : lines)
        for (int i = 0; i < u.length; ++i) rows[u.row - 1][1 + i] = '\xDF';
    return rows;
}

void write_page(const std::vector<std::string> &rows) {
    // After a full 90 characters mywrite leaves the cursor at column 0 of the next row, so the
    // rows need no line ends. A shorter row would shift those that follow it.
    for (const std::string &row : rows) mywrite(row);
}
} // namespace

void p1() {
    // Built on the first call and kept for later ones. The strings carry no colours; mywrite adds
    // the TextAttr in force when the page is shown.
    static const std::vector<std::string> rows = build(kPage1, kLines1);
    write_page(rows);
}

void p2() {
    static const std::vector<std::string> rows = build(kPage2, kLines2);
    write_page(rows);
}

void p3() {
    static const std::vector<std::string> rows = build(kPage3, kLines3);
    write_page(rows);
}

// Draws the page, waits for one key and repeats until Esc, so a key with no meaning here just
// redraws the same page.
void Quickhelp() {
    int page = 1;
    char ch;
    do {
        TextColor(15);
        TextBackground(1);
        // Needed on every pass: a finished page leaves the cursor on row 30, below the screen, and
        // the next page would start there.
        bios_set_cursor(0, 0, 0);
        if (page == 1)
            p1();
        else if (page == 2)
            p2();
        else
            p3();
        editor_hooks.cursor_off();
        ch = editor_hooks.ReadKey2();
        // A zero announces an extended key whose scan code comes with the next read. ch stays 0
        // then, so no scan code can be mistaken for Esc.
        if (ch == 0) {
            uint8_t scan = static_cast<uint8_t>(editor_hooks.ReadKey2());
            if (scan == 0x49 && page > 1) --page;
            if (scan == 0x51 && page < 3) ++page;
        }
    } while (ch != 27);
    // The page covered all 90 x 30 cells, so the main screen has to be drawn anew once the colours
    // are back to grey on black.
    TextColor(7);
    TextBackground(0);
    editor_hooks.show_top();
    editor_hooks.show_page(Current_line);
}

} // namespace vemo
