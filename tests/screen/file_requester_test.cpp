// The file requester on real directories under the temporary directory.
#include <cstdio>

#include "platform/dos.h"
#include "screen/file_list.h"
#include "screen/file_requester.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
class FileRequester : public InTempDir {
  protected:
    // Snapshot row of window row y (window rows 5..20 of the screen), window columns x..x+n-1.
    static std::string shot(size_t k, int x, int y, int n) {
        return snapshots.at(k)
            .at(static_cast<size_t>(y + 4 - 1))
            .substr(static_cast<size_t>(x + 19 - 1), static_cast<size_t>(n));
    }
    // The names on the seven list lines of snapshot k, trimmed.
    static std::vector<std::string> list(size_t k) {
        std::vector<std::string> out;
        for (int y = 3; y <= 9; ++y) {
            std::string s = shot(k, 3, y, 25);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out.push_back(s);
        }
        return out;
    }
    void songs() {
        directory("sub/SONGS");
        file("sub/A.VM2", 1234);
        file("sub/Z.VM2");
        file("sub/notes.txt");
        file("sub/.hidden.vm2");
        ASSERT_TRUE(dos_chdir(base + "/sub"));
    }
};

TEST_F(FileRequester, ListsDirectoriesAndMatchingFilesSorted) {
    songs();
    std::string name;
    keys("enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    ASSERT_EQ(snapshots.size(), 1u);
    std::vector<std::string> want = {"[DRIVES]", ".", "..", "A.VM2", "SONGS", "Z.VM2", ""};
    EXPECT_EQ(list(0), want);
    EXPECT_EQ(shot(0, 28, 3, 10), "  <DEVICE>");
    EXPECT_EQ(shot(0, 28, 4, 10), "     <DIR>");
    EXPECT_EQ(shot(0, 28, 6, 10), "      1234");
    std::string path = base + "/sub/*.vm*";
    EXPECT_EQ(shot(0, 9, 12, static_cast<int>(path.size())), path);
    EXPECT_EQ(shot(0, 2, 12, 5), "Path:");
    EXPECT_EQ(shot(0, 2, 14, 5), "File:");
    EXPECT_EQ(name, "");
    EXPECT_TRUE(keys_used());
}

TEST_F(FileRequester, ControlCharactersInNamesShowAsTheirGlyphs) {
    file("a\ab.vm2");
    file("c\nd.vm2");
    file("e\rf.vm2");
    std::string name;
    keys("enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    ASSERT_EQ(snapshots.size(), 1u);
    std::vector<std::string> want = {"[DRIVES]", ".", "..", "a\ab.vm2", "c\nd.vm2", "e\rf.vm2", ""};
    EXPECT_EQ(list(0), want);
    EXPECT_EQ(shot(0, 28, 6, 10), "         0"); // the size beside it, in its place
}

TEST_F(FileRequester, MaskMatchesWithoutRegardToCase) {
    songs();
    file("sub/b.vm2");
    file("sub/c.Vm1");
    std::string name;
    keys("enter @snap esc");
    FileRequest("*.vm*", name, true);
    // Eight entries: the list starts at entry 2 with the empty start name.
    std::vector<std::string> want = {".", "..", "A.VM2", "b.vm2", "c.Vm1", "SONGS", "Z.VM2"};
    EXPECT_EQ(list(0), want);
}

TEST_F(FileRequester, TypedLetterHighlightsAndEnterTakesTheHighlightedFile) {
    songs();
    std::string name;
    keys("enter z enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/Z.VM2");
}

TEST_F(FileRequester, TypedNameInOtherCaseTakesTheListedFile) {
    songs();
    std::string name;
    keys("enter");
    type("a.vm2");
    keys("enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/A.VM2");
}

TEST_F(FileRequester, TypedNameWithoutMatchIsTakenOnlyWithoutFlag) {
    songs();
    std::string name;
    // "t.vm2" matches nothing; the highlight goes to Z.VM2, the first name after it.
    type("t.vm2");
    keys("enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, false));
    EXPECT_EQ(name, base + "/sub/t.vm2");
    keys("enter");
    type("t.vm2");
    keys("enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/Z.VM2");
}

TEST_F(FileRequester, TypedNameOnDirectoryOpensIt) {
    songs();
    std::string name;
    type("new");
    keys("enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, false));
    EXPECT_EQ(dos_getcwd(), base + "/sub/SONGS");
}

TEST_F(FileRequester, ArrowsMoveAndEnterOpensDirectory) {
    songs();
    std::string name = "0"; // highlights A.VM2, the first name after it
    keys("enter down enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, "0");
    EXPECT_EQ(dos_getcwd(), base + "/sub/SONGS");
    std::vector<std::string> want = {"[DRIVES]", ".", "..", "", "", "", ""};
    EXPECT_EQ(list(0), want);
    // The field shows the first 29 characters of the path line on its box.
    std::string path = (base + "/sub/SONGS/*.vm*").substr(0, 29);
    std::string field = path + std::string(30 - path.size(), '\xDB');
    EXPECT_EQ(shot(0, 9, 12, 30), field);
}

// The path is written black on light grey over the field's box (full blocks, light grey on
// cyan), which stays beside a short path; a shorter path after a longer one leaves nothing of
// it.
TEST_F(FileRequester, PathIsWrittenOnTheFieldsBox) {
    directory("d");
    ASSERT_TRUE(dos_chdir(base + "/d"));
    std::string name;
    keys("enter @snap down enter @snap esc");
    EXPECT_FALSE(FileRequest("*", name, true));
    ASSERT_EQ(attr_snapshots.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        std::string path = (k == 0 ? base + "/d/*" : base + "/*").substr(0, 29);
        SCOPED_TRACE(path);
        EXPECT_EQ(shot(k, 9, 12, 30), path + std::string(30 - path.size(), '\xDB'));
        const std::string &attrs = attr_snapshots[k][12 + 4 - 1];
        for (int x = 9; x <= 38; ++x) {
            auto a = static_cast<uint8_t>(attrs[static_cast<size_t>(x + 19 - 1)]);
            EXPECT_EQ(a, static_cast<size_t>(x - 9) < path.size() ? 0x70 : 0x37) << "column " << x;
        }
    }
}

// What was typed in one folder does not carry into the next: after ".." and Enter, "z"
// searches for "z", not for "..z".
TEST_F(FileRequester, TypedTextStartsEmptyInEachFolder) {
    songs();
    ASSERT_TRUE(dos_chdir("SONGS"));
    std::string name;
    keys("enter");
    type("..");
    keys("enter z enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/Z.VM2");
}

// Ctrl+Backspace clears the typed text (it would otherwise be typed as code 127).
TEST_F(FileRequester, CtrlBackspaceClearsTheTypedText) {
    songs();
    std::string name;
    keys("enter a ctrl+backspace z enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/Z.VM2");
}

TEST_F(FileRequester, DotDotGoesUpAndEnterTakesFile) {
    songs();
    ASSERT_TRUE(dos_chdir("SONGS"));
    std::string name;
    keys("enter down enter down down down enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/A.VM2");
}

TEST_F(FileRequester, DriveListHoldsTheRootDirectory) {
    songs();
    std::string name;
    keys("enter up @snap enter @snap enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(list(1)[0], "/");
    EXPECT_EQ(shot(1, 28, 3, 10), "  <DEVICE>");
    EXPECT_EQ(list(1)[1], "");
    // The root: no "." or "..", and the path line is the bare root.
    EXPECT_EQ(dos_getcwd(), "/");
    EXPECT_EQ(list(2)[0], "[DRIVES]");
    EXPECT_NE(list(2)[1], ".");
    EXPECT_EQ(shot(2, 9, 12, 2), "/\xDB");
}

TEST_F(FileRequester, HyphenNameSortsBeforeDot) {
    directory("sub/-x");
    ASSERT_TRUE(dos_chdir(base + "/sub"));
    std::string name;
    keys("enter @snap esc");
    FileRequest("*.vm*", name, true);
    std::vector<std::string> want = {"[DRIVES]", ".", "..", "-x", ".", "..", ""};
    EXPECT_EQ(list(0), want);
}

TEST_F(FileRequester, F3OffersInsMask) {
    songs();
    file("sub/piano.ins");
    std::string name;
    keys("enter f3 @snap enter @snap esc");
    FileRequest("*.vm*", name, true);
    EXPECT_EQ(shot(0, 21, 5, 12), "*.ins       ");
    std::vector<std::string> want = {"[DRIVES]", ".", "..", "piano.ins", "SONGS", "", ""};
    EXPECT_EQ(list(1), want);
}

TEST_F(FileRequester, PagingThroughLongList) {
    directory("sub");
    for (int i = 0; i < 30; ++i)
        file("sub/F" + std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10) +
             ".VM2");
    ASSERT_TRUE(dos_chdir(base + "/sub"));
    std::string name;
    // 33 entries: PgDn goes 7 on until the last page, which it shows with its last line lit.
    keys("enter pgdn pgdn pgdn @snap pgdn enter");
    ASSERT_TRUE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(name, base + "/sub/FC9.VM2");
    EXPECT_EQ(list(0)[0], "FB9.VM2"); // first line: entry 23
    // PgUp back to the top reaches "[DRIVES]".
    keys("enter pgdn pgup pgup enter @snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    EXPECT_EQ(list(1)[0], "/");
}

// The name of file i of the large folders below: f00000.vm2, f00001.vm2, ...
std::string numbered(int i) {
    char n[16];
    std::snprintf(n, sizeof n, "f%05d.vm2", i);
    return n;
}

TEST_F(FileRequester, ListsEveryEntryOfALargeFolderInOrder) {
    directory("big");
    const int files = 1206;
    for (int i = 0; i < files; ++i) file("big/" + numbered(i));
    ASSERT_TRUE(dos_chdir(base + "/big"));
    readdir("*.vm*");
    ASSERT_EQ(maxdir, 3 + files);
    EXPECT_EQ(dir[2].name, ".");
    EXPECT_EQ(dir[3].name, "..");
    for (int i = 0; i < files; ++i) ASSERT_EQ(dir[4 + i].name, numbered(i)) << i;
    // Names from the middle and the end of the sorted order are there to be typed.
    std::string before = row(4);
    for (int i : {117, 999, 1000, files - 1}) {
        std::string name;
        keys("enter");
        type(numbered(i));
        keys("@snap enter");
        ASSERT_TRUE(FileRequest("*.vm*", name, true));
        EXPECT_EQ(name, base + "/big/" + numbered(i));
        EXPECT_EQ(snapshots.back()[3], before); // nothing to say on the message row
    }
}

TEST_F(FileRequester, AFolderPastTheBoundDropsTheLastNamesAndSaysSo) {
    directory("huge");
    const int files = kMaxDir + 5;
    for (int i = 0; i < files; ++i) file("huge/" + numbered(i));
    directory("huge/zzz"); // a directory sorts with the files: it is among the dropped
    ASSERT_TRUE(dos_chdir(base + "/huge"));
    std::string before = row(4);
    std::string name;
    keys("enter");
    type(numbered(kMaxDir - 4));
    keys("@snap esc");
    EXPECT_FALSE(FileRequest("*.vm*", name, true));
    ASSERT_EQ(maxdir, kMaxDir);
    EXPECT_EQ(dir[2].name, ".");
    EXPECT_EQ(dir[4].name, numbered(0));
    EXPECT_EQ(dir[kMaxDir].name, numbered(kMaxDir - 4)); // the first names, in order
    // The last name listed is highlighted; the message row tells that names are missing.
    EXPECT_EQ(shot(0, 9, 14, 10), numbered(kMaxDir - 4));
    std::string notice = "Too many entries! Only the first 10000 are listed.";
    EXPECT_EQ(snapshots[0][3].substr(0, notice.size()), notice);
    EXPECT_EQ(row(4), before); // and is restored when the requester closes
}

TEST_F(FileRequester, RestoresTheScreenUnderThePanel) {
    songs();
    std::string before[30];
    for (int y = 1; y <= 30; ++y) before[y - 1] = row(y);
    std::string name;
    keys("enter esc");
    FileRequest("*.vm*", name, true);
    for (int y = 1; y <= 30; ++y) EXPECT_EQ(row(y), before[y - 1]) << "row " << y;
}
} // namespace
