// The clear dialog: a menu of seven things to wipe, each after a confirmation.
#include "editor/clear_dialog.h"

#include <string>

#include "editor/keyboard_input.h"
#include "editor/main_screen.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_history.h"
#include "platform/console.h"
#include "platform/scan_codes.h"

namespace vemo {

namespace {
constexpr int kChoices = 7;
constexpr int kAll = 7; // clears the whole song: asks first when it has unsaved changes

void draw_window() {
    static const char *const inner[] = {
        "   Patterndata   ", " Current Pattern ", " Current Channel ", "  Pattern Order  ",
        "   Instruments   ", "  Arpeggio list  ", "       All       ", "                 "};
    std::string h17;
    for (int i = 0; i < 17; ++i) h17 += '\xC4';
    TextColor(7);
    TextBackground(0);
    GotoXY(1, 1);
    Write("\xDA Clear " + h17.substr(0, 10) + "\xBF");
    int y = 2;
    for (const char *s : inner) {
        GotoXY(1, y++);
        Write(std::string("\xB3") + s + "\xB3");
    }
    GotoXY(1, 10);
    Write("\xC0" + h17 + "\xD9");
}

// Choice n stands on screen row n + 1; the highlight covers 17 cells from column 2.
void light(int n) {
    hilite(1, n, 17);
}
void unlight(int n) {
    lolite(1, n, 17);
}

// The step of the undo history each choice makes; "Patterndata" and "All" change every
// pattern.
const char *const kStep[kChoices + 1] = {"",
                                         "clear pattern data",
                                         "clear pattern",
                                         "clear channel",
                                         "clear order list",
                                         "clear instruments",
                                         "clear arpeggio list",
                                         "clear all"};

void perform(int choice) {
    if (choice == 1 || choice == kAll)
        history_begin_song(kStep[choice]);
    else
        history_begin(kStep[choice], HistoryScope::main);
    switch (choice) {
    case 1:
        clear_patterns();
        clear_order();
        break;
    case 2:
        Clear_Pattern(Current_pattern);
        load_work_pattern();
        break;
    case 3:
        clear_channel();
        break;
    case 4:
        clear_order();
        break;
    case 5:
        clear_instruments();
        break;
    case 6:
        clear_arp();
        break;
    case kAll:
        clear_all();
        // The empty song is the state nothing needs saving from.
        song_changes_saved();
        recovery_remove();
        break;
    }
    history_end();
}
} // namespace

void clear_something() {
    int p = 1;
    bool leave = false;
    draw_window();
    light(p);
    cursor_off();
    while (!leave) {
        char ch = ReadKey2();
        if (ch == 0) {
            uint8_t scan = static_cast<uint8_t>(ReadKey2());
            if (scan == bios_key::up || scan == bios_key::down) {
                unlight(p);
                p = scan == bios_key::up ? (p == 1 ? kChoices : p - 1)
                                         : (p == kChoices ? 1 : p + 1);
                light(p);
            }
        } else if (ch == 27) {
            leave = true;
        } else if (ch == 13) {
            TextColor(15);
            TextBackground(0);
            GotoXY(2, 9);
            Write("\a  Are you sure ?");
            char answer = ReadKey2();
            // An extended key answers no; its second code is taken too, so it does not
            // reach the main loop as a key of its own.
            if (answer == 0)
                ReadKey2();
            else if ((answer == 'Y' || answer == 'y') && (p != kAll || confirm_unsaved()))
                perform(p);
            leave = true;
        }
    }
    TextColor(7);
    TextBackground(0);
    show_top();
    show_page(Current_line);
}

} // namespace vemo
