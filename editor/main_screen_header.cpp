// The header rows of the main screen: menu, status fields, the message row, the memory figure,
// and the menu highlighting; also the frame rows below the pattern view.
#include <string>

#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/console.h"
#include "platform/heap.h"

namespace vemo {

namespace {
// Draws the fixed text around the pattern view and keeps its fields current. show_top lays down
// the template rows first and then lets the show_ functions write the live values over the
// placeholders, each at a fixed place. Most text goes through write_at, which uses the console's
// current colour and moves the cursor, so position_cursor has to follow before the user sees the
// cursor again. The menu highlight is separate: calcpos turns the shared pos into a stretch of
// cells, and only their attributes are changed.
constexpr const char *kTemplateRow1 =
    "Pattern [@O]rder   0:  0    [@P]lay Song        [@L]oad     [^L]oad Amiga    Cle[@A]r     ";
constexpr const char *kTemplateRow2 =
    "L[@E]ngth          0        Play Pa[@T]tern     [@S]ave                      [@C]onfigure ";
constexpr const char *kTemplateRow3 =
    "[@R]estart         0        [@I]nstruments..    [^Q]uit                                   ";
constexpr const char *kTemplateRow5 =
    "Available Memory:xxxxxxx  [@B]PM: xxx  Calls: xxx.xx / sec.                               ";
constexpr const char *kTemplateRow6 =
    "Instrument:    (xxxxxxxxxxxxxxxx)   [@1-@9] Voice on/off               Playtime   :       ";

// Top frame of the pattern view: pattern number place, then per channel a blank, the
// channel digit, a blank, five double lines and a tee (the corner after channel 8).
std::string top_frame_row() {
    std::string s(kScreenColumns, ' ');
    s[1] = static_cast<char>(cp437::kDoubleDownRight);
    s[6] = static_cast<char>(cp437::kDoubleTeeDown);
    for (int c = 0; c < 9; ++c) {
        int base = 7 + 9 * c; // 0-based column of the channel's first cell
        for (int i = 3; i < 8; ++i) s[base + i] = static_cast<char>(cp437::kDoubleHorizontal);
        s[base + 8] = static_cast<char>(c == 8 ? cp437::kDoubleDownLeft : cp437::kTeeDownDouble);
    }
    // Only the first digit is part of the row; show_top calls show_on_off for all nine channels,
    // which puts the digits at columns 9, 18 and so on up to 81.
    s[8] = '1';
    return s;
}

// Bottom frame (row 31) and the frame-only row 32, visible in the debug display.
std::string bottom_frame_row() {
    std::string s(kScreenColumns, ' ');
    s[1] = static_cast<char>(cp437::kDoubleTeeRight);
    for (int i = 2; i < 6; ++i) s[i] = static_cast<char>(cp437::kDoubleHorizontal);
    s[6] = static_cast<char>(cp437::kDoubleCross);
    for (int c = 0; c < 9; ++c) {
        int base = 7 + 9 * c;
        for (int i = 0; i < 8; ++i) s[base + i] = static_cast<char>(cp437::kDoubleHorizontal);
        s[base + 8] = static_cast<char>(c == 8 ? cp437::kDoubleTeeLeft : cp437::kCrossDouble);
    }
    return s;
}

std::string frame_only_row() {
    std::string s(kScreenColumns, ' ');
    s[1] = s[6] = s[87] = static_cast<char>(cp437::kDoubleVertical);
    // The same columns as the tees of the bottom frame, so the channel lines run straight on into
    // this row.
    for (int c = 0; c < 8; ++c) s[15 + 9 * c] = static_cast<char>(cp437::kVertical);
    return s;
}

// Writes at (x, y) in the console's current attribute and leaves the cursor behind the text.
void write_at(int x, int y, std::string_view s) {
    put_text(x, y, s, TextAttr);
    // 0-based column just behind the text. A full 90-column row written from column 1 gives 90,
    // which wraps to column 1 of the next row.
    int end = x - 1 + static_cast<int>(s.size());
    BiosGotoXY(static_cast<uint8_t>(end % kScreenColumns + 1),
               static_cast<uint8_t>(y + end / kScreenColumns));
}

// The result has two characters for any value, which show_time relies on when it places them one
// by one.
std::string two_digits(unsigned v) {
    if (v == 0) return "00";
    if (v < 10) return std::string{'0', static_cast<char>('0' + v)};
    return std::to_string(v).substr(0, 2);
}
} // namespace

void BiosGotoXY(uint8_t x, uint8_t y) {
    bios_set_cursor(0, y - 1, x - 1);
}

// The cursor stays on row 19 and the pattern moves under it. Position 0 is column 8, where the
// note of the first channel starts.
void position_cursor() {
    BiosGotoXY(static_cast<uint8_t>(Current_pos + 8), 19);
}

void hilite(int x, int y, int l) {
    for (int i = 0; i < l; ++i) put_attr_only(x + i + 1, y + 1, 0x1F);
}

void lolite(int x, int y, int l) {
    for (int i = 0; i < l; ++i) put_attr_only(x + i + 1, y + 1, 0x07);
}

void calcpos(int p, int &x, int &y, int &l) {
    y = p / 4;
    switch (p) {
    case 0:
    case 4:
    case 8:
        x = 0;
        l = 16;
        break;
    case 1:
    case 5:
    case 9:
        x = 27;
        l = 18;
        break;
    case 2:
    case 6:
    case 10:
        x = 47;
        l = 9;
        break;
    case 3:
    case 7:
        x = 59;
        l = 16;
        break;
    case 11:
        x = 76;
        y = 0;
        l = 14;
        break;
    case 12:
        x = 76;
        y = 1;
        l = 14;
        break;
    case 13:
        x = 26;
        y = 4;
        l = 7;
        break;
    default:
        x = 0;
        y = 0;
        l = 0;
        break; // no such item: nothing is highlighted
    }
}

void on() {
    int x, y, l;
    calcpos(pos, x, y, l);
    hilite(x, y, l);
}

// Unlights the item pos names now, so call it before changing pos and call on() after.
void off() {
    int x, y, l;
    calcpos(pos, x, y, l);
    lolite(x, y, l);
}

void show_on_off(int c) {
    if (c < 0 || c > 8) return;
    // An active channel has a light grey digit, a muted one a dark grey digit.
    TextColor(channel_active[c] ? 7 : 8);
    write_at(9 * c + 9, 7, std::string(1, static_cast<char>('1' + c)));
    TextColor(7);
}

void show_pattern_num() {
    TextColor(7);
    TextBackground(0);
    // The remainder keeps both digits within 0..9, so the number is shown in decimal although it
    // uses HexChars.
    unsigned p = Current_pattern % 100;
    std::string s{HexChars[p / 10], HexChars[p % 10]};
    write_at(4, 7, s);
}

void show_ins_num() {
    // Keeps the index inside the 32 names shown here; 31 is written in hexadecimal as 1F.
    unsigned i = Current_ins < 32 ? Current_ins : 31;
    write_at(13, 6, std::string{HexChars[i / 16], HexChars[i % 16]});
    // Blanks the whole field first, or the tail of a longer name would stay behind a shorter one.
    write_at(17, 6, std::string(16, ' '));
    write_at(17, 6, Ins_names[i].str());
}

void show_shift() {
    // A shift of 24 semitones shows as octave 2.
    write_at(60, 6, "Oktave: " + right_aligned(keyboard_shift / 12, 2));
    position_cursor();
}

void show_order() {
    write_at(18, 1, right_aligned(Order, 3));
    // The order position may stand one past the song's last entry; it never indexes past
    // the list.
    write_at(22, 1, right_aligned(PatternList[Order < 128 ? Order : 127], 3));
}

void show_bpm() {
    TextColor(7);
    TextBackground(0);
    write_at(35, 5, right_aligned(Current_BPM, 3));
    // Current_BPM * 0.4 in hundredths, exactly.
    unsigned hundredths = Current_BPM * 40u;
    // 125 BPM gives 5000 hundredths, shown as 50.00, and 126 gives 5040, shown as 50.40. The last
    // digit is 0 because the figure is a multiple of 40.
    std::string calls = std::to_string(hundredths / 100) + "." +
                        std::string(1, static_cast<char>('0' + hundredths % 100 / 10)) +
                        std::string(1, static_cast<char>('0' + hundredths % 10));
    if (calls.size() < 6) calls.insert(0, 6 - calls.size(), ' ');
    write_at(47, 5, calls);
    // More than a display routine: the shared whole number of calls per second is set here, with
    // the fraction dropped, so 126 BPM gives 50. A tempo change that skips show_bpm leaves it
    // stale.
    current_frames = static_cast<uint16_t>(Current_BPM * 2u / 5u);
    position_cursor();
}

void show_time() {
    std::string m = two_digits(playback.time.minutes);
    std::string s = two_digits(playback.time.seconds);
    // Only characters are written, so colours and cursor stay put; the colon in column 83 comes
    // from the template.
    put_char_only(81, 6, m[0]);
    put_char_only(82, 6, m[1]);
    put_char_only(84, 6, s[0]);
    put_char_only(85, 6, s[1]);
}

void show_memory() {
    if (heap_maxavail() >= lomem) {
        TextColor(7);
        TextBackground(0);
        write_at(18, 5, right_aligned(static_cast<long>(heap_memavail()), 7));
    } else {
        // When the largest free block falls below lomem, the field shows that block in light red
        // instead of the total, and clearline(true) puts the warning in the message row.
        TextColor(12);
        TextBackground(0);
        write_at(18, 5, right_aligned(static_cast<long>(heap_maxavail()), 7));
        clearline(true);
    }
}

// Clears the message row. With a false the row is blanked whatever the memory state, which leaves
// it free for a prompt; with a true the low-memory warning may take its place.
void clearline(bool a) {
    TextBackground(0);
    if (!a || heap_maxavail() > lomem) {
        TextColor(7);
        write_at(1, 4, std::string(71, ' '));
    } else {
        TextColor(15);
        std::string s = "Low Memory! Better save your song!";
        s.resize(78, ' ');
        write_at(1, 4, s);
    }
    position_cursor();
}

void show_top() {
    TextColor(7);
    TextBackground(0);
    BiosGotoXY(1, 1);
    const std::string rows[7] = {
        kTemplateRow1, kTemplateRow2, kTemplateRow3,  std::string(kScreenColumns, ' '),
        kTemplateRow5, kTemplateRow6, top_frame_row()};
    // The templates overwrite whole rows, so they must come before the fields.
    for (int r = 0; r < 7; ++r) write_at(1, r + 1, rows[r]);
    show_pattern_num();
    show_ins_num();
    show_time();
    write_at(18, 2, right_aligned(PLength, 3));
    write_at(18, 3, right_aligned(PRestart, 3));
    show_order();
    put_text(1, 31, bottom_frame_row(), 0x07);
    put_text(1, 32, frame_only_row(), 0x07);
    for (int c = 0; c < 9; ++c) show_on_off(c);
    show_shift();
    show_memory();
    show_bpm();
    position_cursor();
    // Comes last because the row writes above would paint over the highlight.
    on();
}

} // namespace vemo
