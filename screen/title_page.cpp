/*
 * Builds the title page as framed strings, shows it in white on blue and normally waits for a key.
 * The helpers each return a full row of 80 characters, so show_title can write 24 rows one after
 * another without placing the cursor. It switches to the 80-column mode first and leaves that mode
 * set on return.
 */
#include "screen/title_page.h"

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kDouble = '\xCD';

// A row of the title page: the frame on both sides, `text` placed at 1-based column `col`.
std::string framed(const std::string &text, int col) {
    std::string row(80, ' ');
    row[0] = kVertical;
    row[79] = kVertical;
    // Stops before index 79, the right frame; a text at column 1 would overwrite the left one.
    for (size_t i = 0; i < text.size() && col - 1 + i < 79; ++i) row[col - 1 + i] = text[i];
    return row;
}

// "Credits" has 7 characters: 1 + 73 / 2 = 37, so 36 cells lie before it and 37 after. A text may
// have at most 78 characters, or it covers the frame.
std::string centred(const std::string &text) {
    return framed(text, static_cast<int>(1 + (80 - text.size()) / 2));
}

std::string rule(int length, int col) {
    return framed(std::string(length, kHorizontal), col);
}
} // namespace

void show_title() {
    inittextmode80();
    Window(1, 1, 80, 25);
    TextColor(15);
    TextBackground(1);
    ClrScr();
    GotoXY(1, 1);
    const std::string rows[24] = {
        "\xD5" + std::string(78, kDouble) + "\xB8",
        rule(41, 22),
        centred("V E M O   -   OPL2 Tracker   Version 1.0"),
        rule(42, 18),
        framed("", 1),
        centred("Nine FM voices, 64 patterns, 31 instruments"),
        centred("for the Yamaha YM3812 (OPL2) on the AdLib card"),
        centred("recreated for present-day machines"),
        framed("", 1),
        centred("Release of 22 December 2026"),
        framed("", 1),
        framed("", 1),
        framed("", 1),
        framed("", 1),
        framed("", 1),
        centred("Credits"),
        framed("", 1),
        centred("Tracker and player: the vemo team"),
        centred("OPL2 emulation: our own, bit-exact to the reference"),
        centred("Screen font: the console-data PC font"),
        centred("Window, input and sound: SDL2"),
        centred("Thanks to every musician who still tracks FM"),
        centred("Press a key to start"),
        framed("", 1),
    };
    for (const std::string &row : rows) Write(row);
    // The last cell is left out and set in text memory below, so that the cursor does not pass the
    // window's end, where a console scrolls.
    Write("\xD4" + std::string(78, kDouble));
    uint8_t *screen = screen_memory();
    // Row 24, column 79, counted from 0: (24 * 80 + 79) * 2 = 3998. The attribute 0x1F is the
    // page's white on blue.
    screen[3998] = 0xBE;
    screen[3999] = 0x1F;
    if (!headless_skip_title()) {
        // A special key gives 0 and then a scan code; the second read keeps that code from
        // reaching the next reader.
        if (ReadKey() == 0) ReadKey();
    }
}

} // namespace vemo
