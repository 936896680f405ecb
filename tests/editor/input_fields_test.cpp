// The line editors and number readers, driven by queued keys.
#include <cstring>

#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
// Checks the field readers by queueing the keys first and then calling the reader, which works
// through them before it returns. A test places the cursor with GotoXY, since the field opens
// there, and afterwards compares the value with the text or cursor left on screen. The order
// matters: a reader called before its keys are queued would have nothing to read.
class InputFields : public Dialogs {};

// One run of GetCard: the value before, the upper limit, the keys and the value expected after.
// The length of shown is also the number of cells compared, so its leading spaces count: three
// cells for a limit of 255, two for 63.
struct NumberCase {
    const char *name;
    uint8_t start;
    uint8_t max;
    const char *keys;
    uint8_t want;
    const char *shown;
};

TEST_F(InputFields, GetCardTable) {
    const NumberCase cases[] = {
        {"seven", 100, 255, "7 enter", 7, "  7"},
        {"above max", 100, 255, "3 0 0 enter", 255, "255"},
        {"esc keeps", 100, 255, "esc", 100, "100"},
        {"letters ignored", 9, 255, "a 4 b 2 enter", 42, " 42"},
        {"empty asks again", 9, 255, "enter 5 enter", 5, "  5"},
        {"backspace", 9, 255, "1 2 backspace 3 enter", 13, " 13"},
        {"two digits", 0, 63, "7 5 enter", 63, "63"},
        {"full field replaces last", 0, 63, "1 2 3 enter", 13, "13"},
        {"extended key ignored", 3, 63, "up 4 enter", 4, " 4"},
        {"ctrl+backspace empties", 100, 255, "1 2 ctrl+backspace 7 enter", 7, "  7"},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.name);
        GotoXY(30, 10);
        uint8_t value = c.start;
        keys(c.keys);
        GetCard(value, c.max);
        EXPECT_EQ(value, c.want);
        EXPECT_EQ(text_at(30, 10, static_cast<int>(std::strlen(c.shown))), c.shown);
        EXPECT_TRUE(keys_used());
    }
}

TEST_F(InputFields, MyreadFullFieldOverwritesLastPosition) {
    GotoXY(5, 12);
    std::string s = "old";
    // Seventeen letters for sixteen cells: Q lands on P in the last cell. The check of 17 cells
    // below also shows that nothing spills past the field.
    type("ABCDEFGHIJKLMNOPQ");
    keys("enter");
    ASSERT_TRUE(myread(s, 16, 1, 255));
    EXPECT_EQ(s, "ABCDEFGHIJKLMNOQ");
    EXPECT_EQ(text_at(5, 12, 17), "ABCDEFGHIJKLMNOQ ");

    // Backspace on a full field erases the last character in place.
    GotoXY(5, 12);
    type("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(cursor(), std::make_pair(5, 12)); // nothing read yet
    keys("backspace");
    type("Z");
    keys("enter");
    ASSERT_TRUE(myread(s, 16, 1, 255));
    EXPECT_EQ(s, "ABCDEFGHIJKLMNOZ");
    EXPECT_TRUE(keys_used());
}

TEST_F(InputFields, MyreadCursorStaysOnLastPosition) {
    GotoXY(5, 12);
    std::string s;
    type("ABCDEFGHIJKLMNOP");
    keys("enter");
    ASSERT_TRUE(myread(s, 16, 1, 255));
    // Column 20 is 5 + 15, the sixteenth cell itself and not the one behind it.
    EXPECT_EQ(cursor(), std::make_pair(20, 12));
}

TEST_F(InputFields, MyreadEscKeepsText) {
    GotoXY(5, 12);
    std::string s = "keep";
    type("xyz");
    keys("esc");
    EXPECT_FALSE(myread(s, 16, 1, 255));
    EXPECT_EQ(s, "keep");
}

// The fourth backspace in the last case meets an already empty field and must change nothing.
TEST_F(InputFields, Myread3StartsWithValue) {
    struct Case {
        const char *keys;
        const char *want;
    } cases[] = {{"enter", "ABC"},
                 {"backspace enter", "AB"},
                 {"backspace backspace backspace backspace enter", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        GotoXY(11, 4);
        std::string s = "ABC";
        keys(c.keys);
        ASSERT_TRUE(myread3(s, 60, 1, 255));
        EXPECT_EQ(s, c.want);
    }
    // Before any key the field shows the value with the cursor behind it.
    GotoXY(11, 4);
    std::string s = "ABC";
    keys("esc");
    EXPECT_FALSE(myread3(s, 60, 1, 255));
    EXPECT_EQ(text_at(11, 4, 4), "ABC ");
    EXPECT_EQ(cursor(), std::make_pair(14, 4));
}

TEST_F(InputFields, Myread3ValueLongerThanField) {
    GotoXY(11, 4);
    std::string s = "ABCDEFGH";
    keys("enter");
    // Enter alone cuts the eight characters to the field's five, in the string as well as on
    // screen.
    ASSERT_TRUE(myread3(s, 5, 1, 255));
    EXPECT_EQ(s, "ABCDE");
    EXPECT_EQ(text_at(11, 4, 7), "ABCDE  ");
}

TEST_F(InputFields, Myread2BeginsWithTypedKeyAndEndsOnHeldArrow) {
    GotoXY(14, 6);
    std::string s;
    // The held state is set by hand, apart from the queued key, and cleared after the call so that
    // it doesn't outlast this step.
    key_condition_table[0x4D] = 1; // Right held
    keys("right");
    EXPECT_TRUE(myread2(s, 2, '0', '9', '5'));
    key_condition_table[0x4D] = 0;
    EXPECT_EQ(s, "5");
    EXPECT_EQ(text_at(14, 6, 2), "5 ");
    // The arrow's second code is left for the caller.
    char c = 0;
    ASSERT_TRUE(KeyPressed());
    c = ReadKey();
    EXPECT_EQ(static_cast<uint8_t>(c), 0x4D);
}

TEST_F(InputFields, GetCardsofttouchRetriesWithFirstDigit) {
    GotoXY(14, 6);
    uint8_t value = 9;
    // Backspace empties the field; Enter on it rings and starts again with "4" typed.
    keys("backspace enter 2 enter");
    GetCardsofttouch(value, 63, '4');
    // The 4 comes from the argument and only the 2 from the queue; without the restart the result
    // would be 2.
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text_at(14, 6, 2), "42");
    EXPECT_TRUE(keys_used());
}

TEST_F(InputFields, ControlCharacterStaysInField) {
    GotoXY(5, 12);
    std::string s;
    keys("ctrl+j");
    type("A");
    keys("enter");
    ASSERT_TRUE(myread(s, 10, 1, 255));
    EXPECT_EQ(s, std::string("\nA"));
    EXPECT_EQ(chr(6, 12), 'A');
    EXPECT_EQ(cursor(), std::make_pair(7, 12));
}

// Ctrl+Backspace (code 127 on the PC) empties every field, whatever it holds, and is never
// typed itself.
TEST_F(InputFields, CtrlBackspaceEmptiesTheWholeField) {
    struct Case {
        const char *name;
        const char *start; // the value myread3 offers
        const char *keys;
        const char *want;
    } cases[] = {
        {"offered name", "starter_tour.VM2", "ctrl+backspace m y enter", "my"},
        {"typed after the offer", "tune", "a b ctrl+backspace enter", ""},
        {"full field", "ABCDEFGHIJ", "ctrl+backspace z enter", "z"},
        {"empty field", "", "ctrl+backspace ctrl+backspace q enter", "q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GotoXY(11, 4);
        std::string s = c.start;
        keys(c.keys);
        ASSERT_TRUE(myread3(s, 10, 1, 255));
        EXPECT_EQ(s, c.want);
        // Nothing of the old text is left in the field.
        std::string shown = c.want;
        shown.resize(11, ' ');
        EXPECT_EQ(text_at(11, 4, 11), shown);
        EXPECT_TRUE(keys_used());
    }
    // A number begun with a digit key: the digit goes, the field starts again (GetCard's
    // case is in its table).
    GotoXY(14, 6);
    uint8_t value = 100;
    keys("ctrl+backspace 2 enter");
    GetCardsofttouch(value, 63, '4');
    EXPECT_EQ(value, 2);
    EXPECT_EQ(text_at(14, 6, 2), " 2");
    EXPECT_TRUE(keys_used());
}

// A file-name field takes no control character: Ctrl+U or Ctrl+J never go into a name on disk.
TEST_F(InputFields, FileNameFieldTypesNoControlCharacters) {
    GotoXY(11, 4);
    std::string s;
    keys("ctrl+u");
    type("my");
    keys("ctrl+j tab ctrl+z");
    type(".vm2");
    keys("enter");
    ASSERT_TRUE(myread3(s, 60, kFileNameFirst, 255));
    EXPECT_EQ(s, "my.vm2");
    EXPECT_EQ(text_at(11, 4, 7), "my.vm2 ");
    EXPECT_TRUE(keys_used());
}
} // namespace
