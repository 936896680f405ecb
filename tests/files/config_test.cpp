// The configuration file, the directory dialog and the tempo entry.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/config_dialogs.h"
#include "files/config_file.h"
#include "platform/dos.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/keep.h"

using namespace vemo;

namespace {
// An environment variable set for a test and put back after it.
class EnvKeep {
  public:
    explicit EnvKeep(const char *name) : name_(name) {
        const char *v = std::getenv(name);
        had_ = v != nullptr;
        if (had_) value_ = v;
    }
    ~EnvKeep() {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvKeep(const EnvKeep &) = delete;
    EnvKeep &operator=(const EnvKeep &) = delete;

  private:
    const char *name_;
    bool had_ = false;
    std::string value_;
};

class Config : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        workdir = base;
        for (auto &d : directories) d.clear();
        songdir = insdir = moddir = "";
        // The configuration folder of the user is the test's own.
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    }
    void write(const std::string &name, const std::string &bytes) {
        std::ofstream(base + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string &name) {
        std::ifstream in(base + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Keep<std::string, std::string, std::string, std::string> keep{workdir, songdir, insdir, moddir};
    EnvKeep keep_config{"XDG_CONFIG_HOME"}, keep_home{"HOME"};
};

TEST_F(Config, ReadsThreeLines) {
    // The cases: the file is found under three spellings of its name, LF ends a line with or
    // without CR, and the last line needs no ending. Missing lines come out empty. Of 60
    // characters 50 are kept, and the other 10 do not spill into the next setting. The explicit
    // length 4 is needed because a plain literal would end at its zero byte.
    struct Case {
        const char *name;
        std::string file;
        std::string want[3];
    } cases[] = {
        {"VEMO.cfg", "/songs\r\n/ins\r\n/mods\r\n", {"/songs", "/ins", "/mods"}},
        {"vemo.cfg", "a\nb\nc", {"a", "b", "c"}},
        {"Vemo.CFG", "only\r\ntwo\r\n", {"only", "two", ""}},
        {"VEMO.cfg", std::string(60, 'x') + "\r\nnext\r\n", {std::string(50, 'x'), "next", ""}},
        {"VEMO.cfg", "", {"", "", ""}},
        {"VEMO.cfg", std::string("\0\xFF\r\n", 4), {std::string("\0\xFF", 2), "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + (" " + c.file.substr(0, 10)));
        write(c.name, c.file);
        readconfig();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(directories[i], c.want[i]) << i;
        EXPECT_EQ(songdir, c.want[0]);
        EXPECT_EQ(insdir, c.want[1]);
        EXPECT_EQ(moddir, c.want[2]);
        // Otherwise a file under another spelling would lie beside the next case's file.
        std::filesystem::remove(base + "/" + c.name);
    }
}

TEST_F(Config, NoFileGivesEmptySettings) {
    directories[0] = "stale";
    readconfig();
    EXPECT_EQ(directories[0], "");
    EXPECT_EQ(songdir, "");
}

// A VEMO.cfg that is a FIFO (or any special file) gives no settings at once, and is never
// replaced by a save of the settings.
TEST_F(Config, SpecialFileIsNoConfiguration) {
    // Opening a FIFO for reading waits for a writer, and there is none here: a plain open in
    // readconfig would hang the test.
    ASSERT_EQ(mkfifo((base + "/VEMO.cfg").c_str(), 0600), 0);
    directories[0] = "stale";
    readconfig();
    EXPECT_EQ(directories[0], "");
    directories[0] = "new";
    EXPECT_FALSE(writeconfig());
    EXPECT_EQ(std::filesystem::status(base + "/VEMO.cfg").type(), std::filesystem::file_type::fifo);
}

TEST_F(Config, WriteGoesToWorkdirAndTakesSettingsIntoUse) {
    write("VEMO.cfg", "");
    directory("elsewhere");
    ASSERT_TRUE(dos_chdir(base + "/elsewhere"));
    directories[0] = "/s";
    directories[1] = "";
    directories[2] = "/m";
    ASSERT_TRUE(writeconfig());
    EXPECT_EQ(read("VEMO.cfg"), "/s\r\n\r\n/m\r\n");
    EXPECT_EQ(songdir, "/s");
    EXPECT_EQ(moddir, "/m");
    EXPECT_EQ(dos_getcwd(), base);
    EXPECT_FALSE(std::filesystem::exists(base + "/VEMO.cfg.new"));
}

TEST_F(Config, WriteKeepsTheNameOfAnExistingFile) {
    write("vemo.cfg", "old\r\n");
    directories[0] = "new";
    ASSERT_TRUE(writeconfig());
    EXPECT_EQ(read("vemo.cfg"), "new\r\n\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(base + "/VEMO.cfg"));
}

TEST_F(Config, FailedWriteKeepsTheOldFile) {
    write("VEMO.cfg", "old\r\n");
    // Read-only, as a file with DOS's read-only attribute: it is not replaced.
    std::filesystem::permissions(base + "/VEMO.cfg", std::filesystem::perms::owner_read);
    directories[0] = "new";
    // The directory itself is still writable, so a rename over the file would succeed; the refusal
    // has to come from the file's own mode.
    EXPECT_FALSE(writeconfig());
    EXPECT_EQ(read("VEMO.cfg"), "old\r\n");
}

TEST_F(Config, DialogEditWithoutSaveKeepsDirectoriesInUse) {
    // Keys are queued before the dialog runs. The first Enter opens the song line for editing, the
    // second takes the text, Esc closes the dialog.
    keys("enter");
    type("/tmp");
    keys("enter @snap esc");
    dir_configure();
    EXPECT_EQ(directories[0], "/tmp");
    // Only directories has the new text; songdir follows when the settings are written or read.
    EXPECT_EQ(songdir, "");
    EXPECT_FALSE(std::filesystem::exists(base + "/VEMO.cfg"));
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][1].substr(0, 24), "\xB3 Song dir.        /tmp ");
    // The second time the dialog shows the edited text.
    keys("@snap esc");
    dir_configure();
    EXPECT_EQ(snapshots[1][1].substr(19, 4), "/tmp");
    EXPECT_TRUE(keys_used());
}

TEST_F(Config, DialogLayoutAndSelection) {
    keys("@snap esc");
    dir_configure();
    ASSERT_EQ(snapshots.size(), 1u);
    // 1 + 56 + 11 + 2 + 1 = 71 columns, the same width as the bottom line.
    const std::string top = "\xDA" + std::string(56, '\xC4') + " Configure \xC4\xC4\xBF";
    EXPECT_EQ(snapshots[0][0].substr(0, 71), top);
    EXPECT_EQ(snapshots[0][4].substr(0, 13), "\xB3 Save Config");
    EXPECT_EQ(snapshots[0][5].substr(0, 71), "\xC0" + std::string(69, '\xC4') + "\xD9");
    EXPECT_EQ(snapshots[0][1][70], '\xB3');
    // The header comes back after Esc.
    EXPECT_NE(row(1).substr(0, 1), "\xDA");
}

TEST_F(Config, DialogHighlightMovesAndWraps) {
    keys("@snap down @snap up up @snap up @snap esc");
    dir_configure();
    ASSERT_EQ(attr_snapshots.size(), 4u);
    const int want[4] = {0, 1, 3, 2}; // selected line after each step
    for (size_t k = 0; k < 4; ++k)
        for (int sel = 0; sel < 4; ++sel) {
            const std::string &a = attr_snapshots[k][static_cast<size_t>(sel + 1)];
            uint8_t lit = sel == want[k] ? 0x1F : 0x07;
            EXPECT_EQ(static_cast<uint8_t>(a[1]), lit) << k << " " << sel;
            // The bar ends at column 17; column 18 stays normal, and the directory text starts at
            // 19.
            EXPECT_EQ(static_cast<uint8_t>(a[17]), lit) << k << " " << sel;
            EXPECT_EQ(static_cast<uint8_t>(a[18]), 0x07) << k << " " << sel;
        }
}

TEST_F(Config, EscEditRestoresAndSaveWritesFile) {
    directories[1] = "/ins";
    keys("down enter backspace backspace esc down down enter @snap esc esc");
    dir_configure();
    EXPECT_EQ(directories[1], "/ins");
    // "Coinfiguration saved." shown; Esc only dismissed it, the second Esc closed the dialog.
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][4].substr(19, 21), "Coinfiguration saved.");
    // Without a VEMO.cfg in the start folder the settings go to the configuration folder.
    EXPECT_EQ(read("config/vemo/VEMO.cfg"), "\r\n/ins\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(base + "/VEMO.cfg"));
    EXPECT_EQ(insdir, "/ins");
    EXPECT_TRUE(keys_used());
}

// Where the settings come from and go to: a VEMO.cfg in the start folder first (its name in any
// case), else VEMO.cfg in $XDG_CONFIG_HOME/vemo, else (no variable, or a relative one, which
// does not count) in ~/.config/vemo, and with no home at all the start folder.
TEST_F(Config, TheStartFolderComesFirstThenTheConfigurationFolder) {
    const struct Case {
        const char *label;
        const char *start_name; // the file in the start folder; nullptr for none
        const char *xdg;        // XDG_CONFIG_HOME: "own" (absolute), "relative" or nullptr
        bool home;              // HOME set
        const char *from;       // where the settings are read and written: start, xdg, home
    } cases[] = {
        {"start folder first", "VEMO.cfg", "own", true, "start"},
        {"any case of the name", "vemo.CFG", "own", true, "start"},
        {"the configuration folder", nullptr, "own", true, "xdg"},
        {"a relative variable is ignored", nullptr, "relative", true, "home"},
        {"no variable", nullptr, nullptr, true, "home"},
        {"no home at all", nullptr, nullptr, false, "start"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string at = base + "/case" + std::to_string(n++);
        const std::string start = at + "/start", xdg = at + "/xdg", home = at + "/home";
        std::filesystem::create_directories(start);
        std::filesystem::create_directories(xdg + "/vemo");
        std::filesystem::create_directories(home + "/.config/vemo");
        const std::string start_file = start + "/" + (c.start_name ? c.start_name : "VEMO.cfg");
        if (c.start_name) std::ofstream(start_file, std::ios::binary) << "start\r\n";
        std::ofstream(xdg + "/vemo/VEMO.cfg", std::ios::binary) << "xdg\r\n";
        std::ofstream(home + "/.config/vemo/VEMO.cfg", std::ios::binary) << "home\r\n";
        if (c.xdg == nullptr)
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", std::string(c.xdg) == "own" ? xdg.c_str() : "xdg", 1);
        if (c.home)
            setenv("HOME", home.c_str(), 1);
        else
            unsetenv("HOME");
        workdir = start;
        ASSERT_TRUE(dos_chdir(start));

        readconfig();
        const std::string from = c.from;
        EXPECT_EQ(directories[0], from == "start" && !c.start_name ? "" : from);
        directories[0] = "saved";
        ASSERT_TRUE(writeconfig());
        const std::string written = from == "start" ? start_file
                                    : from == "xdg" ? xdg + "/vemo/VEMO.cfg"
                                                    : home + "/.config/vemo/VEMO.cfg";
        EXPECT_EQ(config_file_path(), written);
        for (const std::string &f :
             {start_file, xdg + "/vemo/VEMO.cfg", home + "/.config/vemo/VEMO.cfg"}) {
            std::ifstream in(f, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (f == written)
                EXPECT_EQ(text.str(), "saved\r\n\r\n\r\n") << f;
            else
                EXPECT_NE(text.str(), "saved\r\n\r\n\r\n") << f;
        }
        // The start folder holds no second file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(start),
                                std::filesystem::directory_iterator()),
                  from == "start" || c.start_name ? 1 : 0);
    }
}

// The first save makes the configuration folder (the user's alone); where it cannot be made
// the save fails and writes nothing into the start folder.
TEST_F(Config, TheFirstSaveMakesTheConfigurationFolder) {
    namespace fs = std::filesystem;
    setenv("XDG_CONFIG_HOME", (base + "/new/config").c_str(), 1);
    directories[2] = "/mods";
    ASSERT_TRUE(writeconfig());
    EXPECT_EQ(read("new/config/vemo/VEMO.cfg"), "\r\n\r\n/mods\r\n");
    EXPECT_EQ(fs::status(base + "/new/config/vemo").permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(base + "/VEMO.cfg"));
    EXPECT_EQ(moddir, "/mods");

    write("blocked", "a file where the folder would be");
    setenv("XDG_CONFIG_HOME", (base + "/blocked").c_str(), 1);
    EXPECT_FALSE(writeconfig());
    EXPECT_FALSE(fs::exists(base + "/VEMO.cfg"));
}

// The instrument requester opens in the installed starter instruments while no instrument
// folder is in use; an instrument picked there is saved into the folder of the settings, never
// into the installed ones.
TEST_F(Config, StarterInstrumentsForTheRequesterNotForSaves) {
    Keep<std::string> keep_starter{starterdir};
    directory("starter");
    directory("mine");
    starterdir = base + "/starter";
    checkinsdir_to_load();
    EXPECT_EQ(dos_getcwd(), starterdir);
    back_to_workdir();
    insdir = base + "/mine";
    checkinsdir_to_load();
    EXPECT_EQ(dos_getcwd(), base + "/mine");
    back_to_workdir();

    // Picked from the starter folder: the save goes to the instrument folder of the settings,
    // "" being the start folder.
    insdir = starterdir;
    checkinsdir_to_save();
    EXPECT_EQ(dos_getcwd(), base);
    directories[1] = base + "/mine";
    checkinsdir_to_save();
    EXPECT_EQ(dos_getcwd(), base + "/mine");
    back_to_workdir();
    insdir = base + "/mine/../starter"; // the same folder by another name
    directories[1] = "";
    checkinsdir_to_save();
    EXPECT_EQ(dos_getcwd(), base);

    // Without installed instruments everything is as before: "" is the current folder.
    starterdir = "";
    insdir = "";
    checkinsdir_to_load();
    EXPECT_EQ(dos_getcwd(), base);
}

TEST_F(Config, SongdirInvalidMessage) {
    songdir = base + "/missing";
    keys("@snap space");
    checksongdir();
    EXPECT_EQ(dos_getcwd(), base);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 38), "Songdirectory invalid - press any key.");
    // row counts from 1 and snapshots from 0, so this is the message's line, blank again after the
    // key.
    EXPECT_EQ(row(4).substr(0, 38), std::string(38, ' '));
    directory("mods");
    moddir = base + "/mods";
    checkmoddir();
    // A valid directory is entered without a message, so no key is queued for it.
    EXPECT_EQ(dos_getcwd(), base + "/mods");
}

TEST_F(Config, TempoEntry) {
    struct Case {
        const char *keys;
        uint16_t want;
    } cases[] = {{"3 0 enter", 50}, {"1 4 0 enter", 140}, {"esc", 125}, {"9 9 9 enter", 255}};
    // The tempo goes back to 125 each time, which is what Esc must leave. 30 is raised to 50 and
    // 999 is cut to 255.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Current_BPM = 125;
        keys(c.keys);
        Configure();
        EXPECT_EQ(Current_BPM, c.want);
        std::string shown = std::to_string(c.want);
        // The number is right-aligned in three columns: 50 shows with one space before it.
        EXPECT_EQ(text_at(35, 5, 3), std::string(3 - shown.size(), ' ') + shown);
    }
}
} // namespace
