// The clear dialog: what each choice wipes, the confirmation, the wrapping selection.
#include "editor/clear_dialog.h"

#include <cstring>

#include "files/pattern_store.h"
#include "tests/support/keyed_editor.h"

using namespace vemo;

namespace {
using ClearDialog = KeyedEditor;

// A song with something in every part the dialog clears.
void fill_song() {
    ASSERT_TRUE(New_pattern());
    (*patterns[1])[0][0].note = 30;
    work_pattern[5][0].note = 10; // channel 0
    work_pattern[5][3].note = 11; // channel 3
    store_work_pattern();
    work_pattern[6][3].note = 12; // an edit not yet stored
    PatternList[3] = 1;
    PLength = 4;
    PRestart = 2;
    Instrument[2][0] = 9;
    Ins_names[2].set("Bass");
    arpeggio[5] = 3;
    acommands[5] = 255;
    Current_Chan = 3;
}

struct Wiped {
    bool patterns, work_channel_only, current_pattern, order, instruments, arpeggio;
};

void expect(const Wiped &w, int choice) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(PattCount, w.patterns ? 1 : 2);
    EXPECT_EQ(patterns[1] == nullptr, w.patterns);
    EXPECT_EQ(work_pattern[5][3].note,
              w.patterns || w.work_channel_only || w.current_pattern ? 0 : 11);
    EXPECT_EQ(work_pattern[5][0].note, w.patterns || w.current_pattern ? 0 : 10);
    EXPECT_EQ((*patterns[0])[5][0].note, w.patterns || w.current_pattern ? 0 : 10);
    EXPECT_EQ(PatternList[3], w.order ? 0 : 1);
    EXPECT_EQ(PLength, w.order ? 1 : 4);
    EXPECT_EQ(PRestart, w.order ? 0 : 2);
    EXPECT_EQ(Instrument[2][0], w.instruments ? i1[0] : 9);
    EXPECT_EQ(Ins_names[2].length, w.instruments ? 0 : 4);
    EXPECT_EQ(arpeggio[5], w.arpeggio ? 0 : 3);
    EXPECT_EQ(acommands[5], w.arpeggio ? 0 : 255);
}

TEST_F(ClearDialog, EachChoiceClearsItsPartAfterYes) {
    const Wiped wiped[8] = {
        {},
        {true, false, false, true, false, false},
        {false, false, true, false, false, false},
        {false, true, false, false, false, false},
        {false, false, false, true, false, false},
        {false, false, false, false, true, true}, // instruments empty the tables too
        {false, false, false, false, false, true},
        {true, false, false, true, true, true},
    };
    for (int choice = 1; choice <= 7; ++choice) {
        reset();
        fill_song();
        std::string keys;
        for (int i = 1; i < choice; ++i) keys += "down ";
        // All asks once more, since the song has unsaved changes.
        queue_keys(keys + (choice % 2 ? "enter y" : "enter Y") + (choice == 7 ? " y" : ""));
        clear_something();
        expect(wiped[choice], choice);
    }
}

TEST_F(ClearDialog, AnyOtherAnswerOrEscClearsNothing) {
    fill_song();
    for (const char *keys : {"down down enter n", "down down enter down", "esc"}) {
        queue_keys(keys);
        clear_something();
        expect({}, 0);
        EXPECT_EQ(work_pattern[6][3].note, 12);
        EXPECT_FALSE(bios_key_waiting());
    }
    // The main screen is back.
    EXPECT_EQ(row(1).substr(0, 13), "Pattern [@O]r");
}

TEST_F(ClearDialog, SelectionWrapsAtBothEnds) {
    // Up from Patterndata selects All; Down from All selects Patterndata again.
    fill_song();
    queue_keys("up enter y y");
    clear_something();
    expect({true, false, false, true, true, true}, 7);
    fill_song();
    queue_keys("up down enter y");
    clear_something();
    expect({true, false, false, true, false, false}, 1);
}

} // namespace
