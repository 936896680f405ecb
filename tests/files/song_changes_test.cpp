// What counts as a change of the song, the revision that follows it, and the window title.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "platform/platform.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
// Pokes the song's globals directly, then looks at what the change tracking makes of it: the
// unsaved mark, the revision number, the window title and the question asked before a song is
// dropped. The table tests pair a label for the failure trace with a function that makes one edit,
// and reset the song before every row so that edits do not add up. An edit is a bare assignment,
// so song_changes_check() has to run before the mark and the revision are read.
struct Step {
    const char *what;
    std::function<void()> act;
};

class SongChanges : public Dialogs {};

TEST_F(SongChanges, EverySongChangeMarksTheSongUnsaved) {
    // Several rows use the last element of their array (row 63 of channel 8, byte 14 of instrument
    // 31, order entry 127), so a comparison that stops one short fails here.
    const Step changes[] = {
        {"note in the work copy", [] { work_pattern[3][2].note = 40; }},
        {"effect digit", [] { work_pattern[63][8].p2 = 1; }},
        {"cell of another pattern",
         [] {
             // The new pattern alone would not count, as the next test shows; the instrument
             // number in its first cell makes it part of the song.
             New_pattern();
             (*patterns[1])[0][0].ins = 3;
         }},
        {"instrument byte", [] { Instrument[31][14] ^= 1; }},
        {"instrument name", [] { Ins_names[4].set("Bass"); }},
        {"arpeggio value", [] { arpeggio[200] = 5; }},
        {"arpeggio command", [] { acommands[1] = 0xFF; }},
        {"order list", [] { PatternList[127] = 1; }},
        {"song length", [] { PLength = 2; }},
        {"restart", [] { PRestart = 1; }},
        {"tempo", [] { Current_BPM = 126; }},
    };
    for (const Step &s : changes) {
        SCOPED_TRACE(s.what);
        reset();
        EXPECT_FALSE(song_unsaved());
        uint64_t before = song_revision();
        s.act();
        song_changes_check();
        EXPECT_TRUE(song_unsaved());
        // Only a different number is asked for, not a higher one, because undo may go back to an
        // earlier revision.
        EXPECT_NE(song_revision(), before);
        song_changes_saved();
        EXPECT_FALSE(song_unsaved());
    }
}

TEST_F(SongChanges, WhatIsNotASongChange) {
    // Switching a voice off does not count, although the saved file has a voice mask.
    const Step others[] = {
        {"voice off", [] { channel_active[3] = false; }},
        {"octave", [] { keyboard_shift = 36; }},
        {"cursor",
         [] {
             Current_line = 40;
             Current_Chan = 5;
             Current_mode = 2;
         }},
        {"current instrument", [] { Current_ins = 9; }},
        {"speed", [] { Current_speed = 3; }},
        {"an empty pattern at the end, which a save drops", [] { New_pattern(); }},
    };
    for (const Step &s : others) {
        SCOPED_TRACE(s.what);
        reset();
        uint64_t before = song_revision();
        s.act();
        song_changes_check();
        EXPECT_FALSE(song_unsaved());
        EXPECT_EQ(song_revision(), before);
    }
}

// Undo can give the song the revision of an earlier state: back at the saved one, the mark
// goes.
TEST_F(SongChanges, ReturningToTheSavedRevisionClearsTheMark) {
    uint64_t saved = song_revision();
    work_pattern[0][0].note = 30;
    song_changes_check();
    uint64_t first = song_revision();
    work_pattern[0][0].note = 31;
    song_changes_check();
    EXPECT_NE(song_revision(), first);
    work_pattern[0][0].note = 30;
    // The cell is put back by hand before the revision is set. The note is 30 again, but that
    // state was never saved, so the mark stays until the saved revision returns.
    song_changes_set_revision(first);
    EXPECT_TRUE(song_unsaved());
    work_pattern[0][0].note = 0;
    song_changes_set_revision(saved);
    EXPECT_FALSE(song_unsaved());
    // A change after that is a new revision, never an old one.
    work_pattern[0][0].note = 30;
    // Note 30 is the same content that had revision `first`, yet it must get a number of its own:
    // revisions tell edits apart, not contents.
    song_changes_check();
    EXPECT_NE(song_revision(), first);
    EXPECT_NE(song_revision(), saved);
}

TEST_F(SongChanges, WindowTitleShowsTheNameAndTheMark) {
    savename.clear();
    song_changes_saved();
    EXPECT_EQ(platform_title(), "vemo");
    savename = "tune.vm2";
    // Assigning savename does not touch the title, so it is refreshed by hand; the check and the
    // save below update it themselves.
    show_song_title();
    EXPECT_EQ(platform_title(), "vemo - tune.vm2");
    work_pattern[1][1].note = 20;
    song_changes_check();
    EXPECT_EQ(platform_title(), "vemo - tune.vm2 *");
    song_changes_saved();
    EXPECT_EQ(platform_title(), "vemo - tune.vm2");
    savename.clear();
    show_song_title();
}

// Alt+L, Ctrl+L and the clear dialog's "all" ask first while the song is not saved; any
// answer but y keeps it.
TEST_F(SongChanges, LoadAsksFirstAndOnlyYGoesOn) {
    for (const char *answer : {"n", "N", "esc", "space", "enter"}) {
        SCOPED_TRACE(answer);
        reset();
        work_pattern[2][2].note = 44;
        keys(std::string("@snap ") + answer);
        EXPECT_FALSE(confirm_unsaved());
        EXPECT_TRUE(keys_used());
        ASSERT_FALSE(snapshots.empty());
        EXPECT_EQ(snapshots.back()[3].substr(0, 31), "Song not saved! Continue? (y/n)");
        EXPECT_EQ(work_pattern[2][2].note, 44);
    }
    // The last refused answer left note 44 in place, so the song is still unsaved and the question
    // comes up again.
    keys("y");
    EXPECT_TRUE(confirm_unsaved());
    // Nothing unsaved: no question.
    reset();
    EXPECT_TRUE(confirm_unsaved());
}
} // namespace
