// The directory configuration dialog over the header (Alt-C) and the tempo entry (Alt-B).
#include "files/config_dialogs.h"

#include <string>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screen/editor_hooks.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
// Both borders must add up to this: the top one is 1 + 56 + 11 + 2 + 1 = 71 characters.
constexpr int kWidth = 71;
constexpr int kSettingColumn = 20;
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9',
               kVertical = '\xB3', kHorizontal = '\xC4';
const char *const kLabels[4] = {" Song dir.", " Instrument dir.", " Module dir.", " Save Config"};

std::string box_line(int i) {
    if (i == 0)
        return kTopLeft + std::string(56, kHorizontal) + " Configure " +
               std::string(2, kHorizontal) + kTopRight;
    if (i == 5) return kBottomLeft + std::string(kWidth - 2, kHorizontal) + kBottomRight;
    std::string label = kLabels[i - 1];
    label.resize(kWidth - 2, ' ');
    return kVertical + label + kVertical;
}

void write_at(int x, int y, const std::string &s) {
    GotoXY(x, y);
    Write(s);
}

// The label area of line `sel` (17 cells from column 2) in the given colours.
void label(int sel, int f, int b) {
    TextColor(f);
    TextBackground(b);
    write_at(2, sel + 2, box_line(sel + 1).substr(1, 17));
    TextColor(7);
    TextBackground(0);
}

void on(int sel) {
    label(sel, 15, 1);
}

void off(int sel) {
    label(sel, 7, 0);
}

void show_setting(int i) {
    // Blanks the whole field first, or the tail of a longer earlier setting would stay on screen.
    write_at(kSettingColumn, i + 2, std::string(kDirSettingLength, ' '));
    // Straight into the cells: a control character in a setting shows as its glyph.
    GotoXY(kSettingColumn, i + 2);
    mywrite(directories[i]);
}

void edit_setting(int i) {
    // myread3 is given the setting itself, so the old text is kept here and put back when it
    // returns false.
    std::string copy = directories[i];
    GotoXY(kSettingColumn, i + 2);
    if (!editor_hooks.myread3(directories[i], kDirSettingLength, kFileNameFirst, 255))
        directories[i] = copy;
    show_setting(i);
}

void save_config() {
    // writeconfig takes the directories into use even when the file could not be written, so a
    // failed save still changes them for this session.
    bool ok = writeconfig();
    write_at(kSettingColumn, 5, ok ? "Coinfiguration saved." : "I/O Error! - press a key.");
    // Any key only dismisses the message, Esc too.
    if (editor_hooks.ReadKey2() == 0) ReadKey();
    // 28 blanks cover the longer of the two messages, which has 25 characters.
    write_at(kSettingColumn, 5, std::string(28, ' '));
}
} // namespace

// Edits go straight into `directories`, but songdir, insdir and moddir follow only on a save. Esc
// leaves without saving and without undoing the edits.
void dir_configure() {
    TextColor(7);
    TextBackground(0);
    for (int i = 0; i < 6; ++i) write_at(1, i + 1, box_line(i));
    for (int i = 0; i < 3; ++i) show_setting(i);
    int sel = 0;
    on(sel);
    for (;;) {
        char c = editor_hooks.ReadKey2();
        if (c == 27) break;
        if (c == 0) {
            auto scan = static_cast<uint8_t>(ReadKey());
            if (scan == bios_key::down || scan == bios_key::up) {
                off(sel);
                // Adding 3 modulo 4 steps back by one without going negative: up from 0 gives 3,
                // and down from 3 gives 0.
                sel = scan == bios_key::down ? (sel + 1) % 4 : (sel + 3) % 4;
                on(sel);
            }
        } else if (c == 13) {
            if (sel < 3)
                edit_setting(sel);
            else
                save_config();
        }
    }
    // The box was drawn over the header, so the header has to be shown again.
    editor_hooks.show_top();
    editor_hooks.position_cursor();
}

void Configure() {
    TextColor(7);
    TextBackground(0);
    GotoXY(35, 5);
    Write("   ");
    GotoXY(35, 5);
    // GetCard gets only the low byte, and the high byte is put back afterwards. With a tempo below
    // 256 an entry of 30 ends up as 50 through the lower limit.
    auto low = static_cast<uint8_t>(Current_BPM & 0xFF);
    editor_hooks.GetCard(low, 255);
    Current_BPM = static_cast<uint16_t>((Current_BPM & 0xFF00) | low);
    // The limit is applied before the display and Set_BPM, so both get the same value.
    if (Current_BPM < 50) Current_BPM = 50;
    editor_hooks.show_bpm();
    editor_hooks.position_cursor();
    Set_BPM(Current_BPM);
}

} // namespace vemo
