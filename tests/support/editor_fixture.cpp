/*
 * Brings the tracker into one known state before each test and reads characters, attributes and
 * cursor back from text memory. The machine starts once; reset then sets up heap, video mode,
 * chip, song and editor variables in that order. The main screen is drawn last because it shows
 * the values set before it. The key helpers put a key into ch and call the dispatch routines
 * directly, without a keyboard event.
 */
#include "tests/support/editor_fixture.h"

#include <cstring>

#include "editor/block_operations.h"
#include "editor/install_hooks.h"
#include "editor/key_tables.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_history.h"
#include "files/song_view.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "screen/text_mode.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

void Editor::SetUpTestSuite() {
    // The test framework calls this for each fixture class built on Editor, but they share this
    // flag, so the machine starts once per program.
    static bool started = false;
    if (started) return;
    start_headless_machine(true);
    set_intvec(0x1C, New08); // the timer hook, as at start-up: playback waits for its ticks
    started = true;
}

void Editor::TearDown() {
    // Puts the old keyboard handler back only if the test left the tracker's own in place, so a
    // vector that was never taken stays untouched.
    if (get_intvec(9) == int_09h) set_intvec(9, old09);
}

void Editor::reset(int64_t heap) {
    install_editor_hooks();
    // The blocks of the previous test belong to the heap that is reset here.
    for (auto &p : patterns) p = nullptr;
    heap_set_budget(heap);
    bios_set_video_mode(3);
    inittextmode90();
    Window(1, 1, 90, 30);
    Init_Adlib_HW();
    init_adlib_Tables();
    init_adlib_first();
    clear_instruments();
    Init_Patterns();
    std::memset(const_cast<uint8_t *>(key_condition_table), 0, sizeof key_condition_table);
    std::memset(copy_buffer, 0, sizeof copy_buffer);
    csline = cschannel = celine = cechannel = 0;
    keyboard_shift = 24;
    line_feed = true;
    show_lines = false;
    play_mode = false;
    edit = true;
    debug = false;
    pos = 0;
    ch = 0;
    Current_BPM = 125;
    playback.time = {};
    TextAttr = 0x07;
    // A fresh editor holds nothing unsaved, and nothing to undo.
    instrument_in_work = false;
    song_changes_saved();
    history_clear();
    show_top();
    show_page(0);
}

std::string Editor::row(int y) {
    std::string s(90, ' ');
    for (int x = 1; x <= 90; ++x) s[x - 1] = static_cast<char>(chr(x, y));
    return s;
}

uint8_t Editor::chr(int x, int y) {
    // A row takes 180 bytes, 90 cells of two bytes, with the character first. Column 3 of row 2 is
    // at 180 + 4 = 184 and its attribute at 185.
    return vga_text_memory()[180 * (y - 1) + 2 * (x - 1)];
}

uint8_t Editor::attr(int x, int y) {
    return vga_text_memory()[180 * (y - 1) + 2 * (x - 1) + 1];
}

std::pair<int, int> Editor::cursor() {
    int r = 0, c = 0;
    bios_get_cursor(0, r, c);
    // The BIOS gives row before column, both from 0; the pair is column first, both from 1.
    return {c + 1, r + 1};
}

void Editor::extended(uint8_t scan) {
    ch = static_cast<char>(scan);
    dispatch_extended_key();
}

void Editor::character(char c) {
    ch = c;
    dispatch_char_key();
}

void Editor::note_key(uint8_t scan, char c) {
    // Has to be stored before the dispatch, which handles the key at once.
    key_condition_table[128] = scan;
    character(c);
}

std::string in_cp437(std::string_view utf8) {
    struct Map {
        const char *u;
        char c;
    };
    static const Map map[] = {{"│", '\xB3'}, {"║", '\xBA'}, {"═", '\xCD'}, {"╔", '\xC9'},
                              {"╗", '\xBB'}, {"╦", '\xCB'}, {"╤", '\xD1'}, {"╠", '\xCC'},
                              {"╣", '\xB9'}, {"╬", '\xCE'}, {"╪", '\xD8'}, {"█", '\xDB'}};
    std::string out;
    // Goes through the text by bytes. A table match consumes the whole UTF-8 sequence and gives
    // one byte, so the four bytes of "║A" become BA 41. Bytes that match no entry are copied
    // unchanged, which suits ASCII but leaves other multi-byte characters as they were.
    for (size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const Map &m : map) {
            size_t n = std::strlen(m.u);
            if (utf8.substr(i, n) == m.u) {
                out += m.c;
                i += n;
                found = true;
                break;
            }
        }
        if (!found) out += utf8[i++];
    }
    return out;
}
