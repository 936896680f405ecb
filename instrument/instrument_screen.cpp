// Drawing the instrument editor: the window, its values and the highlighted field.
#include "instrument/instrument_screen.h"

#include <string>

#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "instrument/instrument_fields.h"
#include "platform/console.h"
#include "screen/editor_hooks.h"
#include "screen/text_mode.h"

namespace vemo {

namespace instrument_editor {
// Draws the instrument editor as a fixed 53 by 24 character frame, then writes the current values
// over the blanks left in its labels. `show_window` has to come before `show_all`, because its
// full-width lines overwrite any value already on screen. Values are placed through `field_info`
// in 1-based coordinates, while the highlight is placed by `calcpos` in 0-based ones, so a change
// of layout must be made in both. `pos` is the shared cursor position that `on` and `off` read.
int pos;

namespace {
const std::string kV = "\xB3";
const std::string kH = "\xC4";

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Pads or cuts the text to 51 columns, so the right border lands in column 53 whatever the label's
// length.
std::string window_line(std::string_view inner) {
    std::string s(inner);
    s.resize(51, ' ');
    return kV + s + kV;
}

std::string right(long v, int width) {
    std::string s = std::to_string(v);
    // The test also guards the subtraction, which is unsigned and would wrap for a number wider
    // than `width`; such a number is returned uncut.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

int value_column(int column) {
    return 30 + 15 * column;
}
} // namespace

void write_at(int x, int y, std::string_view text) {
    GotoXY(x, y);
    Write(text);
}

void show_name() {
    // Blanks first, so a shorter name leaves no tail of the previous one.
    write_at(28, 20, std::string(16, ' '));
    // Straight into the cells, as the name field showed it while it was typed: a control
    // character shows as its glyph instead of acting on the cursor.
    GotoXY(28, 20);
    mywrite(work_name.str());
}

void clear_message() {
    write_at(3, 23, std::string(47, ' '));
}

void show_window() {
    static const char *const rows[] = {
        "                         Carrier         Connector ",
        " Attack:              [A]           [^A]           ",
        " Decay:               [D]           [^D]           ",
        " Sustain:             [S]           [^S]           ",
        " Release:             [R]           [^R]           ",
        " Wave Form:           [W]           [^W]           ",
        " Volume:              [V]           [^V]           ",
        " Freq. Multiplier:    [F]           [^F]           ",
        " Level Scaling:       [L]           [^L]           ",
        " Tremolo:             [I]           [^I]           ",
        " Vibrato:             [J]           [^J]           ",
        " Sustaining Sound:    [U]           [^U]           ",
        " Scaling:             [C]           [^C]           ",
        " Freq. Modulation:    [M]                          ",
        " Mod. Feedback:       [B]                          ",
        "",
        " Arp[E]ggio:      Arpeggio S[P]eed:                ",
        "",
        " Instrument#:     [N]ame:                          ",
        " [@L]oad          [@S]ave     [Esc] Quit           ",
        "                  [@E]dit Arpeggio List            ",
        "",
    };
    TextColor(7);
    TextBackground(0);
    std::string top = "\xDA";
    top += kH;
    top += " Instrument maker ";
    top += repeat(kH, 32);
    top += "\xBF";
    write_at(1, 1, top);
    int y = 2;
    for (const char *r : rows) write_at(1, y++, window_line(r));
    std::string bottom = "\xC0";
    bottom += repeat(kH, 51);
    bottom += "\xD9";
    write_at(1, 24, bottom);
}

void show(int field_pos) {
    FieldInfo info = field_info(field_pos);
    write_at(value_column(info.column), info.row + 3, right(field(field_pos), 2));
}

// Both words are three characters long, so "On " wipes out the last letter of an earlier "Off".
void show2(int field_pos) {
    FieldInfo info = field_info(field_pos);
    write_at(value_column(info.column), info.row + 3, field(field_pos) ? "On " : "Off");
}

void show_all() {
    TextColor(7);
    TextBackground(0);
    for (int p = 0; p < kFieldCount; ++p) {
        if (field_info(p).is_switch)
            show2(p);
        else
            show(p);
    }
    write_at(15, 18, right(ins_record::arpeggio_start(work_instrument), 3));
    write_at(39, 18, right(ins_record::arpeggio_speed(work_instrument), 2));
    std::string number;
    // Instrument 26 takes entries 1 and 10 of `HexChars`.
    number += HexChars[(Current_ins / 16) & 31];
    number += HexChars[Current_ins % 16];
    write_at(16, 20, number);
    show_name();
}

// Position 3 gives x 42, y 3: screen columns 43 to 48 of row 4, around the value that `show`
// writes at column 45.
void calcpos(int p, int &x, int &y, int &l) {
    l = 6;
    if (p <= 23) {
        x = p % 2 == 0 ? 27 : 42;
        y = p / 2 + 2;
        return;
    }
    switch (p) {
    case 24:
    case 25:
        // The last two fields have a row each but only the left column, so halving no longer
        // works: 24 gives y 14 and 25 gives y 15.
        x = 27, y = p - 10;
        break;
    case 26:
        x = 18, y = 19, l = 26;
        break;
    case 27:
        x = 1, y = 20, l = 9;
        break;
    case 28:
        x = 18, y = 20, l = 9;
        break;
    case 29:
        x = 30, y = 20, l = 12;
        break;
    case 31:
        x = 18, y = 21, l = 23;
        break;
    case 32:
        x = 13, y = 17, l = 5;
        break;
    default: // 33
        x = 37, y = 17, l = 4;
        break;
    }
}

void on() {
    int x, y, l;
    calcpos(pos, x, y, l);
    editor_hooks.hilite(x, y, l);
}

// Works from the present `pos`, so call it before moving the cursor; afterwards the old stretch
// would stay highlighted.
void off() {
    int x, y, l;
    calcpos(pos, x, y, l);
    editor_hooks.lolite(x, y, l);
}
} // namespace instrument_editor

} // namespace vemo
