// Saving and loading through the commands: the trimming, the prompt, the requester, the
// messages and the editor state after a load.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "platform/dos.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/keep.h"

using namespace vemo;

namespace {
// Runs Save_Song and Load_Song against a temporary directory, with the song directory one level
// below the work directory so that a file landing in the wrong one shows. Each test queues its
// input with keys and type before it calls the command, which then uses that input up in order. An
// @snap in the queue keeps the screen as it stands at that point, and the tests read the prompt or
// message from index 3 of the snapshot. Song, names and directories are globals, so the checks
// after a command look at them directly.
class SongCommands : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        workdir = base;
        directory("songs");
        songdir = base + "/songs";
        savename.clear();
    }
    // The assertion also ends the loop: if New_pattern fails, PattCount may never reach n. It
    // returns from this helper only, so the calling test goes on.
    static void patterns_up_to(int n) {
        while (PattCount < n) ASSERT_TRUE(New_pattern());
    }
    static void note(int p, int row, int ch, int n) {
        (*patterns[p])[row][ch].note = static_cast<uint8_t>(n);
        // The work pattern is a separate copy of the current pattern, so it is loaded again to
        // hold the new note too.
        if (p == Current_pattern) load_work_pattern();
    }
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::string read(const std::string &name) {
        std::ifstream in(base + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Built with the fixture object, before SetUp runs, so it is handed the three globals before
    // the test changes them.
    Keep<std::string, std::string, std::string> keep{workdir, songdir, savename};
};

TEST_F(SongCommands, SaveTrimsTrailingEmptyPatterns) {
    patterns_up_to(4);
    note(0, 0, 0, 10);
    note(1, 5, 3, 20);
    // The current pattern is one that the trimming removes, so the command has to move it to the
    // last one left: 3 becomes 1.
    Current_pattern = 3;
    load_work_pattern();
    // Esc gives up the prompt, yet the patterns are trimmed all the same.
    keys("esc");
    Save_Song();
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ(Current_pattern, 1);
    EXPECT_EQ(patterns[2], nullptr);
    // The work pattern must follow the move: this is the note put into pattern 1, not a cell of
    // the removed pattern 3.
    EXPECT_EQ(work_pattern[5][3].note, 20);
    EXPECT_EQ(dos_getcwd(), base);
}

TEST_F(SongCommands, SaveKeepsEmptyPatternBeforeUsedOneAndPatternZero) {
    patterns_up_to(4);
    // Pattern 1 stays empty. Trimming works from the end and stops at the first used pattern, here
    // 3, so the gap survives and pattern numbers in the order list keep their meaning.
    note(0, 0, 0, 10);
    note(2, 0, 0, 11);
    note(3, 0, 0, 12);
    keys("esc");
    Save_Song();
    EXPECT_EQ(PattCount, 4);
    // An empty song keeps its pattern 0.
    reset();
    keys("esc");
    Save_Song();
    EXPECT_EQ(PattCount, 1);
    EXPECT_NE(patterns[0], nullptr);
}

TEST_F(SongCommands, SaveWritesIntoSongdirAndLoadBringsItBack) {
    patterns_up_to(2);
    note(1, 7, 2, 33);
    PLength = 2;
    PatternList[1] = 1;
    Current_BPM = 140;
    keys("@snap");
    type("tune.vm2");
    keys("enter");
    Save_Song();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 10), "Filename: ");
    EXPECT_EQ(savename, "tune.vm2");
    EXPECT_TRUE(std::filesystem::exists(base + "/songs/tune.vm2"));
    EXPECT_EQ(dos_getcwd(), base);
    EXPECT_EQ(row(4).substr(0, 20), std::string(20, ' '));

    // Empties the song, so that the values checked below can only come from the file. It also
    // leaves nothing unsaved, so Load_Song needs no y first.
    reset();
    savename.clear();
    // The mask prompt, then the requester opens in the song directory: type the name.
    keys("enter");
    type("tune");
    keys("enter");
    Load_Song();
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ((*patterns[1])[7][2].note, 33);
    EXPECT_EQ(PatternList[1], 1);
    EXPECT_EQ(Current_BPM, 140);
    EXPECT_EQ(Current_speed, 6);
    // The name was typed without an extension; the save name gets VM2 in capitals, whatever the
    // case on disk.
    EXPECT_EQ(savename, "tune.VM2");
    EXPECT_EQ(songdir, base + "/songs");
    EXPECT_EQ(dos_getcwd(), base);
    EXPECT_TRUE(keys_used());
}

TEST_F(SongCommands, PromptOffersTheLastNameAndEscOrEmptyWritesNothing) {
    savename = "old.vm2";
    std::ofstream(base + "/songs/old.vm2") << "keep";
    // Seven backspaces remove all seven characters of old.vm2, so enter confirms an empty name.
    for (const char *k : {"esc", "backspace backspace backspace backspace backspace backspace "
                                 "backspace enter"}) {
        SCOPED_TRACE(k);
        // The snapshot comes before the key, while the offered name is still whole.
        keys(std::string("@snap ") + k);
        Save_Song();
        EXPECT_EQ(snapshots.back()[3].substr(0, 17), "Filename: old.vm2");
        EXPECT_EQ(read("songs/old.vm2"), "keep");
        EXPECT_EQ(savename, "old.vm2");
        EXPECT_EQ(dos_getcwd(), base);
    }
}

// A name longer than the prompt's 60 characters is offered whole (the field grows to the end
// of the row) and saved under itself; one longer than the row holds is never cut: the user is
// told and types a new name.
TEST_F(SongCommands, LongNamesAreOfferedWholeOrNotAtAll) {
    const std::string seventy = std::string(66, 'n') + ".vm2"; // 70 characters
    savename = seventy;
    keys("@snap enter");
    Save_Song();
    // Ten characters of prompt and 70 of name make 80.
    EXPECT_EQ(snapshots.back()[3].substr(0, 80), "Filename: " + seventy);
    EXPECT_TRUE(std::filesystem::exists(base + "/songs/" + seventy));
    EXPECT_EQ(savename, seventy);

    const std::string longest = std::string(74, 'm') + ".vm2"; // 78: the whole row
    savename = longest;
    keys("@snap enter");
    Save_Song();
    EXPECT_EQ(snapshots.back()[3].substr(10, 78), longest);
    EXPECT_TRUE(std::filesystem::exists(base + "/songs/" + longest));

    const std::string too_long = std::string(100, 'x') + ".vm2";
    savename = too_long;
    snapshots.clear();
    // The first snapshot holds the message, space answers it, and the second shows the prompt that
    // follows with an empty field.
    keys("@snap space @snap");
    type("short.vm2");
    keys("enter");
    Save_Song();
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0][3].substr(0, 58),
              "Filename too long to show - type a new one! - press a key.");
    EXPECT_EQ(snapshots[1][3].substr(0, 11), "Filename:  ");
    EXPECT_TRUE(std::filesystem::exists(base + "/songs/short.vm2"));
    EXPECT_FALSE(std::filesystem::exists(base + "/songs/" + too_long));
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(base + "/songs"))
        ++files;
    EXPECT_EQ(files, 3u); // no file under a cut name
    EXPECT_EQ(savename, "short.vm2");
}

// The offered name goes with Ctrl+Backspace; a control key typed into the name (Ctrl+U)
// does not end up in the file's name on disk.
TEST_F(SongCommands, OfferedNameIsClearedWithCtrlBackspaceAndNoControlCharacterIsSaved) {
    savename = "starter_tour.VM2";
    keys("ctrl+backspace");
    type("my");
    keys("ctrl+u");
    type("song.vm2");
    keys("enter");
    Save_Song();
    EXPECT_EQ(savename, "mysong.vm2");
    EXPECT_TRUE(std::filesystem::exists(base + "/songs/mysong.vm2"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base + "/songs"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(keys_used());
}

TEST_F(SongCommands, FailedSaveReportsAndKeepsTheOldFile) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // permissions change.
    std::ofstream(base + "/songs/tune.vm2") << "old song";
    // A read-only file (DOS's read-only attribute) is not replaced.
    std::filesystem::permissions(base + "/songs/tune.vm2", std::filesystem::perms::owner_read);
    type("tune.vm2");
    keys("enter @snap space");
    Save_Song();
    EXPECT_EQ(read("songs/tune.vm2"), "old song");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 25), "I/O Error! - press a key.");
    EXPECT_EQ(dos_getcwd(), base);
}

TEST_F(SongCommands, SaveOverAnExistingFileReplacesIt) {
    std::ofstream(base + "/songs/tune.vm2") << "old song";
    type("tune.vm2");
    keys("enter");
    Save_Song();
    std::string now = read("songs/tune.vm2");
    EXPECT_EQ(now.substr(0, 4), "Vemo");
    EXPECT_EQ(static_cast<uint8_t>(now[4]), 9);
}

TEST_F(SongCommands, SaveWithLittleMemoryWritesNothing) {
    // The key queue holds no file name: the command has to stop at the message, before it prompts.
    reset(60000);
    keys("@snap space");
    Save_Song();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 57),
              "Not enough memory to complete operation! - press any key.");
    EXPECT_TRUE(std::filesystem::is_empty(base + "/songs"));
}

TEST_F(SongCommands, UnknownVersionLeavesTheSongAsItWas) {
    // Byte 0C after the identifier is the version, shown as 12 in the message. With 3005 bytes the
    // file is longer than the 2190 of an empty version 9 song, so its length is no reason to
    // refuse it.
    std::ofstream(base + "/songs/x.vm2", std::ios::binary)
        << "Vemo\x0C" << std::string(3000, '\x01');
    patterns_up_to(3);
    note(2, 0, 0, 5);
    // The song has unsaved changes: y to go on.
    keys("y enter");
    type("x.vm2");
    keys("enter @snap space");
    Load_Song();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 22), "Unknown File Type (12)");
    EXPECT_EQ(PattCount, 3);
    EXPECT_EQ((*patterns[2])[0][0].note, 5);
    EXPECT_EQ(savename, "");
}

TEST_F(SongCommands, LoadOtherExtensionSetsSaveName) {
    patterns_up_to(2);
    note(1, 0, 0, 40);
    type("tune.xyz");
    keys("enter");
    Save_Song();
    reset();
    // Switched off after the reset, so only the load can turn it on again.
    channel_active[3] = false;
    // The mask "*.vm*" is replaced by "*.xyz" in the mask prompt.
    keys("backspace backspace backspace backspace backspace");
    type("*.xyz");
    keys("enter");
    type("tune.xyz");
    keys("enter");
    Load_Song();
    EXPECT_EQ(savename, "tune.VM2");
    EXPECT_EQ((*patterns[1])[0][0].note, 40);
    EXPECT_TRUE(channel_active[3]);
    EXPECT_EQ(Current_ins, 1);
}

TEST_F(SongCommands, EscInRequesterChangesNothing) {
    patterns_up_to(2);
    note(1, 0, 0, 40);
    // In order: y accepts losing the unsaved note, enter takes the mask, and esc leaves the
    // requester.
    keys("y enter esc");
    Load_Song();
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ(songdir, base + "/songs");
    EXPECT_EQ(dos_getcwd(), base);
}

TEST_F(SongCommands, InvalidSongdirSavesInTheCurrentDirectory) {
    songdir = base + "/gone";
    // The space is used up before the name is typed and does not become part of it.
    keys("space");
    type("here.vm2");
    keys("enter");
    Save_Song();
    EXPECT_TRUE(std::filesystem::exists(base + "/here.vm2"));
}
} // namespace
