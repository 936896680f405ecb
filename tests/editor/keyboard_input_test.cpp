// The keyboard handler's table, the first-event swallow, passing events on, and the note keys
// by key position.
#include <cstring>

#include "editor/clear_dialog.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "instrument/instrument_editor.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "screen/help_pages.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
class Keyboard : public Editor {
  protected:
    void SetUp() override {
        Editor::SetUp();
        bios_key_flush();
        old09 = get_intvec(9);
        set_intvec(9, int_09h);
        // Anything still on its way (the Enter that started the program goes up when the
        // handler is first put in place) is taken before the test's own events.
        first_int09 = 0;
        deliver();
        bios_key_flush();
        first_int09 = 1;
    }
    static void deliver() {
        for (int i = 0; i < 8; ++i) machine_poll();
    }
};

TEST_F(Keyboard, TableFollowsPressAndReleaseAndSwallowsTheFirstEvent) {
    keyboard_push_key(0x1E, false, true); // A pressed: recorded, not passed on
    deliver();
    EXPECT_EQ(key_condition_table[0x1E], 1);
    EXPECT_EQ(key_condition_table[128], 0x1E);
    EXPECT_EQ(first_int09, 0);
    EXPECT_FALSE(bios_key_waiting());
    keyboard_push_key(0x1E, false, false);
    deliver();
    EXPECT_EQ(key_condition_table[0x1E], 0);
    EXPECT_EQ(key_condition_table[128], 0x1E); // a release leaves its own code too
    // From now on the BIOS sees the events and delivers the characters.
    keyboard_push_key(0x10, false, true);
    keyboard_push_key(0x10, false, false);
    deliver();
    ASSERT_TRUE(bios_key_waiting());
    uint8_t c = 0, scan = 0;
    ASSERT_TRUE(bios_key_take(c, scan));
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(scan, 0x10);
    EXPECT_EQ(key_condition_table[128], 0x10);
}

TEST_F(Keyboard, GreyKeysShareTheEntryOfTheirBaseCode) {
    first_int09 = 0;
    keyboard_push_key(0x53, true, true); // grey Delete: E0h 53h
    deliver();
    EXPECT_EQ(key_condition_table[0x53], 1);
    EXPECT_EQ(key_condition_table[0x60], 0); // the E0h prefix byte clears entry 60h
    keyboard_push_key(0x53, true, false);
    deliver();
    EXPECT_EQ(key_condition_table[0x53], 0);
    keyboard_push_key(0x53, false, true); // keypad Delete
    deliver();
    EXPECT_EQ(key_condition_table[0x53], 1);
    keyboard_push_key(0x53, false, false);
    deliver();
}

TEST_F(Keyboard, EntrySixtyOneHeldKeepsEventsFromTheBios) {
    first_int09 = 0;
    keyboard_push_scancode(0x61);
    deliver();
    EXPECT_EQ(key_condition_table[0x61], 1);
    keyboard_push_key(0x10, false, true);
    keyboard_push_key(0x10, false, false);
    deliver();
    EXPECT_EQ(key_condition_table[128], 0x10);
    EXPECT_FALSE(bios_key_waiting());
    keyboard_push_scancode(0xE1);
    deliver();
    EXPECT_EQ(key_condition_table[0x61], 0);
    keyboard_push_key(0x10, false, true);
    keyboard_push_key(0x10, false, false);
    deliver();
    EXPECT_TRUE(bios_key_waiting());
}

TEST_F(Keyboard, NoteKeysByPosition) {
    struct Case {
        uint16_t shift;
        uint8_t scan;
        uint16_t note;
    } cases[] = {
        {24, 0x2C, 25},                 // Z: C-2
        {24, 0x10, 37},                 // Q: C-3
        {24, 0x33, 37},                 // ,: C-3 as well
        {24, 0x2B, 57},                 // backslash: G#4
        {24, 0x35, 41},                 // /: E-3
        {0, 0x2C, 1},   {84, 0x2C, 85}, // Z at the lowest and highest shift
        {84, 0x16, 0},                  // U: 24 + 84 passes 96
        {84, 0x33, 0},                  // every key of value 13 or more is silent at shift 84
        {72, 0x2B, 0},                  // 33 + 72 = 105
        {72, 0x24, 83},                 // J: 11 + 72
        {24, 0x25, 0},                  // K
        {24, 0x02, 0},                  // 1
        {24, 0x05, 0},                  // 4
        {24, 0x09, 0},                  // 8
        {24, 0x0C, 0},                  // -
    };
    for (const Case &c : cases) {
        keyboard_shift = c.shift;
        key_condition_table[128] = c.scan;
        EXPECT_EQ(translate_char('x'), c.note) << int(c.scan) << " at " << c.shift;
    }
}

TEST_F(Keyboard, ReadKey2ReturnsTheWaitingKey) {
    InterruptHandler old1c = get_intvec(0x1C);
    set_intvec(0x1C, New08);
    first_int09 = 0;
    keyboard_push_key(0x11, false, true);
    keyboard_push_key(0x11, false, false);
    EXPECT_EQ(ReadKey2(), 'w');
    keyboard_push_key(0x48, true, true); // grey Up: 0, then its scan code
    keyboard_push_key(0x48, true, false);
    EXPECT_EQ(ReadKey2(), 0);
    EXPECT_EQ(ReadKey(), 0x48);
    set_intvec(0x1C, old1c);
}

// The reader looks for a key only after a tick has passed, also when one is already waiting,
// so every key it reads advances the playing time's tick count.
TEST_F(Keyboard, ReadKey2WaitsOneTickEvenWithAKeyWaiting) {
    InterruptHandler old1c = get_intvec(0x1C);
    set_intvec(0x1C, New08);
    first_int09 = 0;
    keyboard_push_key(0x11, false, true);
    keyboard_push_key(0x11, false, false);
    deliver();
    ASSERT_TRUE(KeyPressed());
    uint8_t before = playback.time.ticks;
    EXPECT_EQ(ReadKey2(), 'w');
    EXPECT_EQ(static_cast<uint8_t>(playback.time.ticks - before), 1);
    set_intvec(0x1C, old1c);
}
// The cursor is out of the way where no cell of the 90-column screen (30 or 32 rows) is shown.
constexpr int kCellsShown = 90 * 32;
using ParkedCursor = Dialogs;

TEST_F(ParkedCursor, CursorOffHidesTheCursorWhereOutputGoesOn) {
    cursor_off();
    EXPECT_EQ(cursor(), std::make_pair(80, 19));
    EXPECT_GE(vga_cursor_offset(), kCellsShown);
    GotoXY(5, 6); // the next move shows it again
    EXPECT_EQ(vga_cursor_offset(), 5 * 90 + 4);
}

TEST_F(ParkedCursor, NoCursorWhileTheDialogsWaitForAKey) {
    const struct {
        const char *what;
        const char *keys;
        void (*open)();
    } cases[] = {
        {"help page 1", "@snap esc", Quickhelp},
        {"help page 3", "pgdn pgdn @snap esc", Quickhelp},
        {"instrument editor", "@snap esc", define_instrument},
        {"instrument editor after a field", "A 5 enter @snap right @snap esc", define_instrument},
        {"arpeggio editor", "alt+e @snap down 7 enter @snap esc esc", define_instrument},
        {"clear dialog", "down @snap esc", clear_something},
    };
    for (const auto &c : cases) {
        SetUp();
        keys(c.keys);
        c.open();
        EXPECT_TRUE(keys_used()) << c.what;
        ASSERT_FALSE(cursor_snapshots.empty()) << c.what;
        for (int cell : cursor_snapshots) EXPECT_GE(cell, kCellsShown) << c.what;
    }
}
} // namespace
