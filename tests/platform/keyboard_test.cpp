// The BIOS key buffer behind the default keyboard handler, and the console's key service.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// make is the code without its prefix; grey adds E0 before it, which tells the arrow block from
// the keypad and right Ctrl or Alt from the left.
struct Key {
    uint8_t make;
    bool grey;
};
// Right Shift has a make code of its own, 36, while right Ctrl and right Alt share theirs with the
// left keys and differ only by the prefix.
constexpr Key kLShift{0x2A, false}, kRShift{0x36, false}, kCtrl{0x1D, false}, kRCtrl{0x1D, true},
    kAlt{0x38, false}, kRAlt{0x38, true};

// Holds the modifiers, presses and releases the key, lets go of the modifiers, delivers.
std::vector<std::pair<int, int>> type(std::vector<Key> mods, Key key) {
    // Nothing is reset here: lock and modifier states carry over from call to call, which the Caps
    // Lock test uses. A test that needs a fresh keyboard calls machine_reset first.
    for (Key m : mods) keyboard_push_key(m.make, m.grey, true);
    keyboard_push_key(key.make, key.grey, true);
    keyboard_push_key(key.make, key.grey, false);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        keyboard_push_key(it->make, it->grey, false);
    // The codes only wait in the queue until this poll runs the keyboard handler, which turns them
    // into character and scan pairs. The loop below then empties the buffer, so the next call
    // starts without leftovers.
    machine_poll();
    std::vector<std::pair<int, int>> got;
    uint8_t c, s;
    while (bios_key_take(c, s)) got.emplace_back(c, s);
    return got;
}

// One key combination and the pair expected from it; a character of 0 marks an extended key, known
// by its scan code alone.
struct Case {
    const char *name;
    std::vector<Key> mods;
    Key key;
    int character, scan; // -1: nothing enters the buffer
};
} // namespace

TEST(BiosKeys, PairsAsThePcBiosGivesThem) {
    // Some scan codes are not the make code but are shifted by a fixed amount. Function keys add
    // 19h with Shift (F4: 3E to 57), 23h with Ctrl (F4: 3E to 61) and 2Dh with Alt (F8: 42 to 6F).
    // Alt with a digit adds 76h, so 1 goes from 02 to 78 and 0 from 0B to 81.
    const Case cases[] = {
        {"a", {}, {0x1E, false}, 'a', 0x1E},
        {"shift+a", {kLShift}, {0x1E, false}, 'A', 0x1E},
        {"rshift+a", {kRShift}, {0x1E, false}, 'A', 0x1E},
        {"ctrl+q", {kCtrl}, {0x10, false}, 0x11, 0x10},
        {"rctrl+q", {kRCtrl}, {0x10, false}, 0x11, 0x10},
        {"alt+p", {kAlt}, {0x19, false}, 0, 0x19},
        {"altgr+w", {kRAlt}, {0x11, false}, 0, 0x11},
        {"1", {}, {0x02, false}, '1', 0x02},
        {"shift+1", {kLShift}, {0x02, false}, '!', 0x02},
        {"alt+1", {kAlt}, {0x02, false}, 0, 0x78},
        {"alt+9", {kAlt}, {0x0A, false}, 0, 0x80},
        {"alt+0", {kAlt}, {0x0B, false}, 0, 0x81},
        {"f1", {}, {0x3B, false}, 0, 0x3B},
        {"shift+f1", {kLShift}, {0x3B, false}, 0, 0x54},
        {"shift+f4", {kLShift}, {0x3E, false}, 0, 0x57},
        {"ctrl+f4", {kCtrl}, {0x3E, false}, 0, 0x61},
        {"alt+f1", {kAlt}, {0x3B, false}, 0, 0x68},
        {"alt+f8", {kAlt}, {0x42, false}, 0, 0x6F},
        {"ctrl+f10", {kCtrl}, {0x44, false}, 0, 0x67},
        {"f11", {}, {0x57, false}, -1, -1},
        {"shift+f12", {kLShift}, {0x58, false}, -1, -1},
        {"tab", {}, {0x0F, false}, 9, 0x0F},
        {"shift+tab", {kLShift}, {0x0F, false}, 0, 0x0F},
        {"esc", {}, {0x01, false}, 27, 0x01},
        {"enter", {}, {0x1C, false}, 13, 0x1C},
        {"kpenter", {}, {0x1C, true}, 13, 0x1C},
        {"backspace", {}, {0x0E, false}, 8, 0x0E},
        {"space", {}, {0x39, false}, ' ', 0x39},
        {"up (grey)", {}, {0x48, true}, 0, 0x48},
        {"kp8", {}, {0x48, false}, 0, 0x48},
        {"shift+kp8", {kLShift}, {0x48, false}, '8', 0x48},
        {"del (grey)", {}, {0x53, true}, 0, 0x53},
        {"shift+del (grey)", {kLShift}, {0x53, true}, 0, 0x53},
        {"ctrl+pgup", {kCtrl}, {0x49, true}, 0, 0x84},
        {"ctrl+pgdn", {kCtrl}, {0x51, true}, 0, 0x76},
        {"ctrl+home", {kCtrl}, {0x47, true}, 0, 0x77},
        {"ctrl+left", {kCtrl}, {0x4B, true}, 0, 0x73},
        {"alt+up (enhanced only)", {kAlt}, {0x48, true}, -1, -1},
        {"kp-", {}, {0x4A, false}, '-', 0x4A},
        {"kp/", {}, {0x35, true}, '/', 0x35},
        {"ctrl+2", {kCtrl}, {0x03, false}, 0, 0x03},
        {"shift+;", {kLShift}, {0x27, false}, ':', 0x27},
        {"shift+/", {kLShift}, {0x35, false}, '?', 0x35},
        {"ctrl+[", {kCtrl}, {0x1A, false}, 0x1B, 0x1A},
    };
    for (const Case &c : cases) {
        // A fresh machine for each row, so that no key or modifier of the row before can change
        // the result.
        machine_reset();
        auto got = type(c.mods, c.key);
        if (c.character < 0) {
            EXPECT_TRUE(got.empty()) << c.name;
        } else {
            // Stops the test when no pair came, as got[0] would then read past the end.
            ASSERT_EQ(got.size(), 1u) << c.name;
            EXPECT_EQ(got[0].first, c.character) << c.name;
            EXPECT_EQ(got[0].second, c.scan) << c.name;
        }
    }
}

TEST(BiosKeys, CapsLockAndNumLockToggleOnTheFirstMakeOnly) {
    // The only reset in this test: Caps Lock, once on, must stay on through the checks that
    // follow.
    machine_reset();
    keyboard_push_key(0x3A, false, true);
    keyboard_push_key(0x3A, false, true); // typematic repeat: no second toggle
    keyboard_push_key(0x3A, false, false);
    EXPECT_EQ(type({}, {0x1E, false}), (std::vector<std::pair<int, int>>{{'A', 0x1E}}));
    // Shift reverses Caps Lock for letters, giving a small a; the digit in the next check is not
    // affected by the lock.
    EXPECT_EQ(type({kLShift}, {0x1E, false}), (std::vector<std::pair<int, int>>{{'a', 0x1E}}));
    EXPECT_EQ(type({}, {0x02, false}), (std::vector<std::pair<int, int>>{{'1', 0x02}}));
    keyboard_push_key(0x45, false, true);
    keyboard_push_key(0x45, false, false);
    EXPECT_EQ(type({}, {0x47, false}), (std::vector<std::pair<int, int>>{{'7', 0x47}}));
    // Num Lock turns the keypad's 47 into a 7, but the grey Home key with the same make code stays
    // an extended key.
    EXPECT_EQ(type({}, {0x47, true}), (std::vector<std::pair<int, int>>{{0, 0x47}}));
    // The BIOS keeps its shift flags at offset 17h of the data area: 40h is Caps Lock and 20h Num
    // Lock, together 60h.
    EXPECT_EQ(bios_data_area()[0x17] & 0x60, 0x60);
}

TEST(BiosKeys, AltKeypadDigitsEnterACharacterCode) {
    machine_reset();
    keyboard_push_key(0x38, false, true);
    // The digits build up a decimal number, 1, 11, 116, and the character enters the buffer when
    // Alt is released.
    for (uint8_t make : {0x4F, 0x4F, 0x4D}) { // 1 1 6 on the keypad
        keyboard_push_key(make, false, true);
        keyboard_push_key(make, false, false);
    }
    keyboard_push_key(0x38, false, false);
    machine_poll();
    // s starts at 1 so that the 0 checked below must have been written by the call.
    uint8_t c = 0, s = 1;
    ASSERT_TRUE(bios_key_take(c, s));
    EXPECT_EQ(c, 116);
    EXPECT_EQ(s, 0);
}

TEST(BiosKeys, BufferHoldsFifteenKeys) {
    machine_reset();
    for (int i = 0; i < 20; ++i) {
        keyboard_push_key(0x1E, false, true);
        keyboard_push_key(0x1E, false, false);
    }
    machine_poll();
    int n = 0;
    uint8_t c, s;
    while (bios_key_take(c, s)) ++n;
    // Of the 20 keys the first 15 fill the buffer and the rest are dropped. The BIOS ring has 16
    // places and keeps one free to tell full from empty.
    EXPECT_EQ(n, 15);
}

TEST(BiosKeys, HostLayoutGivesTheCharacterButNotTheScanCode) {
    machine_reset();
    keyboard_push_key(0x15, false, true); // the US "y" position, "z" on a German layout
    // The text belongs to the key pushed just before it, so it has to follow that make code and
    // come before the poll that delivers it.
    keyboard_set_host_text("z");
    keyboard_push_key(0x15, false, false);
    keyboard_push_key(0x27, false, true); // ";" position, "ö" there
    // The host gives UTF-8, here the two bytes of one letter; the buffer gets the single code page
    // 437 byte.
    keyboard_set_host_text("\xC3\xB6");
    machine_poll();
    uint8_t c, s;
    ASSERT_TRUE(bios_key_take(c, s));
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(s, 0x15);
    ASSERT_TRUE(bios_key_take(c, s));
    EXPECT_EQ(c, 0x94); // ö in code page 437
    EXPECT_EQ(s, 0x27);
}

namespace {
// A global, so that the handler, a lambda without captures, can reach it.
int g_breaks = 0;
}

TEST(BiosKeys, CtrlBreakCallsVector1B) {
    machine_reset();
    g_breaks = 0;
    set_intvec(0x1B, [] { ++g_breaks; });
    // Ctrl with make code 46 is Ctrl+Break; its handler must run once, for the make and not again
    // for the release.
    type({kCtrl}, {0x46, false});
    EXPECT_EQ(g_breaks, 1);
}

TEST(ConsoleKeys, ExtendedKeyIsZeroThenScanCode) {
    machine_reset();
    keyboard_push_key(0x38, false, true);
    keyboard_push_key(0x19, false, true);
    keyboard_push_key(0x19, false, false);
    keyboard_push_key(0x38, false, false);
    keyboard_push_key(0x1E, false, true);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    // The second half of the Alt+P pair still counts as a waiting key, so a program that checks
    // before each read does not miss the scan code.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0x19);
    EXPECT_EQ(ReadKey(), 'a');
}

TEST(ConsoleKeys, KeyPressedWithNothingWaitingLetsMachineTimeMoveToTheNextTick) {
    machine_reset();
    // With no key waiting, KeyPressed moves machine time on to the next timer event, so a loop
    // that only polls it still sees time pass, one tick for each call.
    int64_t due = pit_next_due_ns();
    uint64_t ticks = machine_tick_count();
    EXPECT_FALSE(KeyPressed());
    EXPECT_GE(machine_time_ns(), due);
    EXPECT_EQ(machine_tick_count(), ticks + 1);
}

TEST(ConsoleKeys, ReadKeyWaitsThroughTicksUntilAKeyArrives) {
    machine_reset();
    static int ticks_seen = 0;
    // Set again here because a static keeps its value if the test is repeated in the same process.
    ticks_seen = 0;
    set_intvec(0x1C, [] {
        // The key is pushed from inside the third tick's handler. ReadKey must return it without
        // waiting for a fourth, which the count of 3 below confirms.
        if (++ticks_seen == 3) keyboard_push_key(0x30, false, true);
    });
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_EQ(ticks_seen, 3);
}

TEST(ConsoleKeys, WaitingADayForAKeyThatNeverComesEndsTheProgram) {
    // The program ends itself with exit code 3, so it runs in a child process. The day is machine
    // time, which passes without the host waiting that long.
    EXPECT_EXIT(
        {
            machine_reset();
            ReadKey();
        },
        ::testing::ExitedWithCode(3), "without a key");
}
