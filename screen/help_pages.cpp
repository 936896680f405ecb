// The quick help pages and the pager that shows them (F1): the tracker's three pages, then a
// page of the keys of our own, reached with PgDn from the third.
#include "screen/help_pages.h"

#include <string>
#include <vector>

#include "engine/effect_numbers.h"
#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/scan_codes.h"
#include "platform/vga.h"
#include "screen/editor_hooks.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
// Lays out full-screen help pages as text rows and lets the user leaf through them until Esc. The
// tables give texts and heading lines by position; build() turns a pair of them into 30 framed
// rows of 90 characters, and page3() and page4() add lines whose place or wording is worked out
// from a second table. p1() to p4() keep their finished rows after the first call and write them
// from the cursor. Quickhelp() therefore sets colours and cursor before each page, and has the
// main screen drawn again at the end.
struct Text {
    // Column 1 and row 1 are the frame itself, so a text inside it lies in columns 2 to 89 and
    // rows 2 to 29.
    int row, column; // 1-based, counted from the left frame
    const char *text;
};
// A row of upper-half blocks under a heading.
struct Underline {
    // The row is 1-based as in Text; the blocks start in column 2, so no column is kept.
    int row, length;
};

// Key names are placed so that their colon falls in column 20: "F1" starts at 18, "Control F1" at
// 10. A new line needs its start column counted back in the same way.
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
// Each length is the heading's plus 2, one block sticking out on either side: "Misc. Functions:"
// has 16 characters, hence 18.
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

// The rows from 8 down to the footer are left free here, because page3() writes the command
// summary into them.
const Text kPage3[] = {
    {2, 38, "- QUICK HELP -"},
    {2, 81, "Page 3/3"},
    {3, 27, "read VEMO.DOC for more detailed help"},
    {6, 3, "Command summary:"},
    {29, 75, "Page Up"},
};
const Underline kLines3[] = {{7, 18}};

// The command summary of page 3: the row of effect n is row 8 + n, its name at column 5 and
// its parameter from column 45.
struct CommandHelp {
    // Gives both the row on the page and the digit shown, so the order of the table does not
    // matter, but two entries with one number would land on the same row.
    uint8_t number;
    const char *name;
    const char *parameter; // "xx" or "xy" after the number, or nullptr for none
    const char *meaning;   // after "Nxy : ", or alone without a parameter
};
const CommandHelp kCommands[] = {
    {effect::arpeggio, "Normal play or Arpeggio", "xy", "x-first halfnote add, y-second"},
    {effect::slide_up, "Slide Up", "xx", "upspeed"},
    {effect::slide_down, "Slide Down", "xx", "downspeed"},
    {effect::portamento, "Tone Portamento", "xx", "up/down speed"},
    {effect::vibrato, "Vibrato", "xy", "x-speed,   y-depth"},
    {effect::portamento_volume_slide, "Tone Portamento + Volume Slide", "xy",
     "x-upspeed, y-downspeed"},
    {effect::vibrato_volume_slide, "Vibrato + Volume Slide", "xy", "x-upspeed, y-downspeed"},
    {effect::unused_7, "NOT USED", nullptr, "(Amiga: Tremolo)"},
    {effect::release_note, "Release Sustaining Sound", nullptr, ""},
    {effect::internal_9, "NOT USED / Internal use only!", nullptr, "DO >>NOT<< USE THIS COMMAND"},
    {effect::volume_slide, "VolumeSlide", "xy", "x-upspeed, y-downspeed"},
    {effect::position_jump, "Position Jump", "xx", "songposition"},
    {effect::set_volume, "Set Volume", "xx", "volume, 00-40"},
    {effect::pattern_break, "Pattern Break", "xx", "break position in next patt"},
    {effect::unused_E, "NOT USED / Internal use only!", nullptr, "DO >>NOT<< USE THIS COMMAND"},
    // The original page's wording: the replay takes 20 and up as a tempo (VEMO.DOC says so).
    {effect::set_speed, "Set Speed", "xx", "speed (00-1F) / tempo (42-FF)"},
};

// Page 4, our own: the keys that the three pages before it do not know, each key written up to
// the colon in column 20 as the other pages align theirs.
const Text kPage4[] = {
    {2, 38, "- QUICK HELP -"}, {2, 81, "Page 4"},   {3, 27, "read VEMO.DOC for more detailed help"},
    {5, 3, "Our own keys:"},   {15, 3, "Playing:"}, {20, 3, "Instrument Editor:"},
    {29, 75, "Page Up"},
};
const Underline kLines4[] = {{6, 13}, {16, 8}, {21, 18}};
// No column is stored: page4() works it out from the length of `keys`.
struct OwnKey {
    int row;
    const char *keys, *meaning;
};
const OwnKey kOwnKeys[] = {
    {7, "Control Z", "Undo the last change of the song"},
    {8, "Control Y", "Redo what was undone"},
    {9, "Control Backspace", "Clear the input field"},
    {10, "Alt X", "Export the song to WAV, FLAC or VGM"},
    {11, "Alt Enter", "Toggle full screen"},
    {12, "Alt V", "Toggle MIDI velocity"},
    {13, "Alt G", "Toggle the scopes"},
    {14, "Click a scope", "Voice on/off (right click: solo)"},
    {17, "Shift F9", "Play Song from the cursor row"},
    {18, "Shift F10", "Solo current channel (again: all channels back)"},
    {22, "Alt B", "Instrument bank browser"},
    {23, "Alt K", "Export the song's instruments as a bank"},
};
constexpr int kColonColumn = 20;

// Writes `text` into a page's rows at a 1-based row and column, never over the right frame.
void put(std::vector<std::string> &rows, int row, int column, const std::string &text) {
    // The row is not checked, so it must be 1 to 30.
    std::string &r = rows[static_cast<size_t>(row - 1)];
    // Index 89 is the right frame, so a longer text is cut: from column 75 there is room for 15
    // characters, indices 74 to 88.
    for (size_t i = 0; i < text.size() && column - 1 + i < 89; ++i) r[column - 1 + i] = text[i];
}

// The table sizes are deduced from the arrays, so a line can be added to a table without keeping a
// count.
template <size_t N, size_t M>
std::vector<std::string> build(const Text (&texts)[N], const Underline (&lines)[M]) {
    // Starting from blanks at full size means that a page written over another leaves nothing of
    // it behind.
    std::vector<std::string> rows(30, std::string(90, ' '));
    rows[0] = "\xDA" + std::string(88, '\xC4') + "\xBF";
    rows[29] = "\xC0" + std::string(88, '\xC4') + "\xD9";
    for (int r = 1; r < 29; ++r) rows[r][0] = rows[r][89] = '\xB3';
    for (const Text &t : texts) put(rows, t.row, t.column, t.text);
    // Written directly, not through put(), so the length must stay within 88 to spare the right
    // frame. {6, 18} fills indices 1 to 18 of the sixth row, columns 2 to 19.
    for (const Underline &u : lines)
        for (int i = 0; i < u.length; ++i) rows[u.row - 1][1 + i] = '\xDF';
    return rows;
}

// No line break goes between the rows: each is a full 90 columns wide, so the next one begins
// where it ends.
void write_page(const std::vector<std::string> &rows) {
    for (const std::string &row : rows) mywrite(row);
}

// Page 3: the texts, and a row of the command summary for each effect.
std::vector<std::string> page3() {
    std::vector<std::string> rows = build(kPage3, kLines3);
    for (const CommandHelp &c : kCommands) {
        const std::string digit(1, HexChars[c.number]);
        // The name part has 40 columns before the parameter text, which is written second and
        // would cover anything longer. Effect number 7 goes to row 15.
        put(rows, 8 + c.number, 5, digit + " - " + c.name);
        // Without a parameter the digit is left out as well; an empty meaning writes nothing and
        // the right half stays blank.
        put(rows, 8 + c.number, 45,
            c.parameter != nullptr ? digit + c.parameter + " : " + c.meaning : c.meaning);
    }
    return rows;
}

std::vector<std::string> page4() {
    std::vector<std::string> rows = build(kPage4, kLines4);
    for (const OwnKey &k : kOwnKeys) {
        const std::string keys = k.keys;
        // "Alt X" has 5 characters and starts at column 15, which puts its colon in column 20. A
        // key text may have at most 18 characters, or it would start on the left frame.
        put(rows, k.row, kColonColumn - static_cast<int>(keys.size()), keys + ": " + k.meaning);
    }
    return rows;
}
} // namespace

// The rows are built on the first call and kept for the rest of the run, as in p2() to p4(); later
// calls just write them.
void p1() {
    static const std::vector<std::string> rows = build(kPage1, kLines1);
    write_page(rows);
}

void p2() {
    static const std::vector<std::string> rows = build(kPage2, kLines2);
    write_page(rows);
}

void p3() {
    static const std::vector<std::string> rows = page3();
    write_page(rows);
}

void p4() {
    static const std::vector<std::string> rows = page4();
    write_page(rows);
}

void Quickhelp() {
    // The last branch below takes any page above 3, so a further page needs a branch of its own as
    // well as a higher count.
    constexpr int kPages = 4;
    int page = 1;
    char ch;
    do {
        TextColor(15);
        TextBackground(1);
        // The pages write from the cursor, and the page before has moved it, so it goes back to
        // the top-left cell on each pass.
        bios_set_cursor(0, 0, 0);
        if (page == 1)
            p1();
        else if (page == 2)
            p2();
        else if (page == 3)
            p3();
        else
            p4();
        editor_hooks.cursor_off();
        ch = editor_hooks.ReadKey2();
        if (ch == 0) {
            // A 0 announces a second code for the same key. It is read even when no page key
            // follows from it, or the next pass would take it for a key of its own, and a code of
            // 27 would end the help.
            uint8_t scan = static_cast<uint8_t>(editor_hooks.ReadKey2());
            // At the first and the last page the number stays as it is, and the same page is
            // simply written again.
            if (scan == bios_key::pgup && page > 1) --page;
            if (scan == bios_key::pgdn && page < kPages) ++page;
        }
    } while (ch != 27);
    // The help covers the whole screen and keeps no copy of what was there, so the colours are set
    // back and the main screen is redrawn from the song's current line.
    TextColor(7);
    TextBackground(0);
    editor_hooks.show_top();
    editor_hooks.show_page(Current_line);
}

} // namespace vemo
