// The key sequences of the manual, read from VEMO.DOC itself and played through the tracker
// headless: each section whose text has "Keys:" lines must give what the text says it gives,
// so the manual cannot drift from the program.
//
// A "Keys:" line (continued on the lines below it that are indented deeper) holds the keys in
// the order they are pressed: key names as the manual writes them (Alt+L, Ctrl+Backspace,
// Shift+Tab, Esc, Enter, Down, PgDn, F5, a letter, a digit, + or -), "text" in quotes typed
// character by character, and "(N times)" after a key pressing it N times in all. A letter
// names its key without Shift. A line beginning with "$ " is a command the section gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/song_file.h"
#include "files/song_load.h"
#include "tests/support/headless_machine.h"

using namespace vemo;
namespace fs = std::filesystem;

namespace {
// One key press or one typed text, with the manual's line it comes from.
struct Press {
    int line;
    std::string key;  // a headless key name, or "" for text
    std::string text; // typed
};

struct Section {
    int number = 0;
    std::vector<Press> presses;
    std::vector<std::string> commands; // the "$ " lines, without the "$ "
};

std::vector<std::string> manual_lines() {
    std::ifstream in(std::string(VEMO_SOURCE_DIR) + "/VEMO.DOC");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

size_t indent_of(const std::string &l) {
    size_t i = l.find_first_not_of(' ');
    return i == std::string::npos ? l.size() : i;
}

// The headless name of a key as the manual writes it, or "" when it is no key name.
std::string key_name(const std::string &word) {
    static const std::map<std::string, std::string> named = {
        {"Esc", "esc"},     {"Enter", "enter"}, {"Tab", "tab"},
        {"Space", "space"}, {"Up", "up"},       {"Down", "down"},
        {"Left", "left"},   {"Right", "right"}, {"PgUp", "pgup"},
        {"PgDn", "pgdn"},   {"Home", "home"},   {"End", "end"},
        {"Del", "del"},     {"Ins", "ins"},     {"Backspace", "backspace"}};
    static const std::map<std::string, std::string> modifiers = {
        {"Alt", "alt"}, {"Ctrl", "ctrl"}, {"Shift", "shift"}};
    if (word == "+" || word == "-") return word;
    std::string out;
    std::string rest = word;
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
        auto m = modifiers.find(rest.substr(0, plus));
        if (m == modifiers.end()) return "";
        out += m->second + "+";
        rest = rest.substr(plus + 1);
    }
    if (auto n = named.find(rest); n != named.end()) return out + n->second;
    if (std::regex_match(rest, std::regex("F([1-9]|1[0-2])"))) return out + "f" + rest.substr(1);
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0])))
        return out + static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    if (rest == "+" || rest == "-") return out + rest;
    return "";
}

// Splits a "Keys:" text into presses; a word that is no key fails the test.
void read_keys(const std::string &text, int line, std::vector<Press> &out) {
    std::regex word(R"re("([^"]*)"|\((\d+) times\)|(\S+))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        if (m[1].matched) {
            out.push_back({line, "", m[1].str()});
        } else if (m[2].matched) {
            if (out.empty()) {
                ADD_FAILURE() << "VEMO.DOC:" << line << ": \"(N times)\" without a key before";
                continue;
            }
            Press again = out.back();
            for (int n = std::stoi(m[2].str()); n > 1; --n) out.push_back(again);
        } else {
            std::string key = key_name(m[3].str());
            if (key.empty())
                ADD_FAILURE() << "VEMO.DOC:" << line << ": \"" << m[3].str() << "\" is no key";
            else
                out.push_back({line, key, ""});
        }
    }
}

// The numbered sections of the manual (a heading "N. TITLE" over a line of dashes) with the
// keys and commands they spell out.
std::vector<Section> sections() {
    std::vector<std::string> lines = manual_lines();
    std::vector<Section> out;
    std::regex heading(R"(^(\d+)\. [A-Z].*)");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (i + 1 < lines.size() && std::regex_match(lines[i], m, heading) &&
            lines[i + 1].rfind("-----", 0) == 0) {
            out.push_back({std::stoi(m[1].str()), {}, {}});
            continue;
        }
        if (out.empty()) continue;
        const size_t at = indent_of(lines[i]);
        const std::string body = lines[i].substr(at);
        if (body.rfind("$ ", 0) == 0) out.back().commands.push_back(body.substr(2));
        if (body.rfind("Keys:", 0) != 0) continue;
        std::string text = body.substr(5);
        const int first = static_cast<int>(i) + 1;
        while (i + 1 < lines.size() && indent_of(lines[i + 1]) > at &&
               indent_of(lines[i + 1]) < lines[i + 1].size() &&
               lines[i + 1].substr(indent_of(lines[i + 1])).rfind("Keys:", 0) != 0)
            text += " " + lines[++i];
        read_keys(text, first, out.back().presses);
    }
    return out;
}

// A session of the tracker in a folder of its own, started there as from the repository root.
class ManualSession {
  public:
    explicit ManualSession(const std::string &name) {
        dir = (fs::temp_directory_path() / ("vemo_manual_" + name + "_" + std::to_string(getpid())))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/state");
    }
    ~ManualSession() { fs::remove_all(dir); }

    // Plays the presses, then `after` (lines of a headless script of the test's own). Each
    // key is followed by a pause, as a person's keys come: a key that stops playback takes
    // effect at the end of the row, and keys pressed before that would be eaten by the stop.
    // (The clock is virtual: the pauses cost no time.)
    static constexpr int kPause = 500; // ms, longer than a row of the slowest tour part
    int play(const std::vector<Press> &presses, const std::string &after = "") {
        std::ofstream script(dir + "/script.txt");
        for (const Press &p : presses) {
            script << "# VEMO.DOC:" << p.line << "\n";
            if (p.key.empty()) {
                for (char c : p.text) script << "type " << c << "\nwait " << kPause << "\n";
            } else {
                script << "key " << p.key << "\nwait " << kPause << "\n";
            }
        }
        script << after;
        script.close();
        std::string command = "cd '" + dir + "' && XDG_STATE_HOME='" + dir + "/state' " + VEMO_BIN +
                              " --headless --script script.txt >out.txt 2>err.txt";
        return std::system(command.c_str());
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // What the tracker said on standard error, for a failure's message.
    std::string errors() const {
        std::ifstream in(path("err.txt"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The rows of a screen dump the script wrote.
    std::vector<std::string> screen(const std::string &name) const {
        std::vector<std::string> rows;
        std::ifstream in(path(name));
        for (std::string l; std::getline(in, l);) rows.push_back(l);
        return rows;
    }

    std::string dir;
};

// The script lines that save the song as `name` and so let the test read it back.
std::string save_as(const std::string &name) {
    std::string s = "key alt+s\nkey ctrl+backspace\n";
    for (char c : name) s += std::string("type ") + c + "\n";
    return s + "key enter\n";
}

bool read_song(const std::string &path, SongData &song) {
    start_headless_machine();
    SongLoadResult r = read_song_file(path, song);
    EXPECT_EQ(r.status, SongLoadStatus::ok) << path;
    return r.status == SongLoadStatus::ok;
}

std::vector<uint8_t> bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A cell the manual's keys write: note number (C-0 = 1), instrument.
struct Note {
    int pattern, row, channel, note, ins;
};

// Every cell of the song is empty but the listed ones, which hold their note and instrument
// with no effect.
void expect_cells(const SongData &song, const std::vector<Note> &notes) {
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < 9; ++ch) {
                const data_type &cell =
                    song.patterns[p][static_cast<size_t>(row)][static_cast<size_t>(ch)];
                int note = 0, ins = 0;
                for (const Note &n : notes) {
                    if (n.pattern == static_cast<int>(p) && n.row == row && n.channel == ch) {
                        note = n.note;
                        ins = n.ins;
                    }
                }
                SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(row) +
                             " channel " + std::to_string(ch + 1));
                EXPECT_EQ(cell.note, note);
                EXPECT_EQ(cell.ins, ins);
                EXPECT_EQ(cell.effect + cell.p1 + cell.p2, 0);
            }
        }
    }
}

// What each section's keys must give. The start folder holds what the repository root holds
// for the walk: the folder examples with the tour song.
using Check = std::function<void(const Section &)>;

void first_song(const Section &s) {
    ManualSession session("first_song");
    const std::string tour = std::string(VEMO_SOURCE_DIR) + "/examples/starter_tour.vm2";
    fs::create_directories(session.path("examples"));
    fs::copy_file(tour, session.path("examples/starter_tour.vm2"));
    ASSERT_EQ(session.play(s.presses), 0) << session.errors();

    // The tour is untouched; the song is where step 9 says.
    EXPECT_EQ(bytes_of(session.path("examples/starter_tour.vm2")), bytes_of(tour));
    SongData song, tour_song;
    ASSERT_TRUE(read_song(session.path("examples/mysong.vm2"), song));
    ASSERT_TRUE(read_song(tour, tour_song));
    const int C2 = 25, F2 = 30, G2 = 32, A2 = 34, C3 = 37, E3 = 41, G3 = 44, C4 = 49;
    const int piano = 4, bass = 15, kick = 23, snare = 24;
    ASSERT_EQ(song.patterns.size(), 2u);
    expect_cells(song, {{0, 0, 0, C3, piano},
                        {0, 4, 0, E3, piano},
                        {0, 8, 0, G3, piano},
                        {0, 12, 0, C4, piano},
                        {0, 0, 1, C2, bass},
                        {0, 8, 1, F2, bass},
                        {0, 0, 2, C2, kick},
                        {0, 4, 2, C2, snare},
                        {0, 8, 2, C2, kick},
                        {0, 12, 2, C2, snare},
                        {1, 0, 2, C2, kick},
                        {1, 4, 2, C2, kick},
                        {1, 8, 2, C2, kick},
                        {1, 12, 2, C2, kick},
                        {1, 0, 1, G2, bass},
                        {1, 8, 1, A2, bass}});
    const uint8_t order[4] = {0, 1, 0, 1};
    for (int i = 0; i < 128; ++i) EXPECT_EQ(song.order[i], i < 4 ? order[i] : 0) << i;
    EXPECT_EQ(song.length, 4);
    EXPECT_EQ(song.restart, 0);
    // The instruments and their arpeggio lists are the tour's.
    for (int i = 1; i <= 29; ++i) {
        EXPECT_EQ(std::memcmp(song.instruments[i], tour_song.instruments[i], sizeof(ins_type)), 0)
            << i;
        EXPECT_EQ(song.names[i].str(), tour_song.names[i].str()) << i;
    }
    // The instruments the text names (names are kept 16 characters wide, blank-filled).
    EXPECT_EQ(song.names[piano].str(), "E.Piano         ");
    EXPECT_EQ(song.names[bass].str(), "Finger Bass     ");
    EXPECT_EQ(song.names[kick].str(), "Kick Drum       ");
    EXPECT_EQ(song.names[snare].str(), "Snare Drum      ");
    EXPECT_EQ(std::memcmp(song.arp, tour_song.arp, sizeof song.arp), 0);
    EXPECT_EQ(std::memcmp(song.acmd, tour_song.acmd, sizeof song.acmd), 0);

    // The player's command, run where the walk started; offline, so that no device is needed.
    ASSERT_EQ(s.commands.size(), 1u);
    std::istringstream words(s.commands[0]);
    std::string program, file;
    words >> program >> file;
    EXPECT_EQ(program, "build/player/vemoplay");
    EXPECT_TRUE(fs::is_regular_file(session.path(file))) << file;
    std::string command = "cd '" + session.dir + "' && " + VEMOPLAY_BIN + " " + file +
                          " --seconds 2 --no-progress --trace trace.txt >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_GT(fs::file_size(session.path("trace.txt")), 0u);
}

// Section 10: the instrument saved under the name typed, as typed.
void instrument_save(const Section &s) {
    ManualSession session("instrument_save");
    ASSERT_EQ(session.play(s.presses), 0) << session.errors();
    ASSERT_TRUE(fs::is_regular_file(session.path("voice.ins")));
    EXPECT_EQ(fs::file_size(session.path("voice.ins")), 31u); // one instrument without a list
}

// Section 12: the example list entered as instrument 01's.
void arpeggio_example(const Section &s) {
    ManualSession session("arpeggio_example");
    ASSERT_EQ(session.play(s.presses, save_as("check.vm2")), 0) << session.errors();
    SongData song;
    ASSERT_TRUE(read_song(session.path("check.vm2"), song));
    EXPECT_EQ(song.instruments[1][11], 1); // the list starts at position 1
    const int command[4] = {0, 0, 0, 254}, value[4] = {0, 0, 12, 1};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(song.acmd[i], command[i]) << i;
        EXPECT_EQ(song.arp[i], value[i]) << i;
    }
    EXPECT_EQ(song.acmd[4] + song.arp[4], 0);
}

// Section 20: the export written under the name typed.
void export_example(const Section &s) {
    ManualSession session("export");
    ASSERT_EQ(session.play(s.presses), 0) << session.errors();
    std::vector<uint8_t> wav = bytes_of(session.path("tune.wav"));
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

// Section 21: the transpose taken back, and the message row says so.
void undo_example(const Section &s) {
    ManualSession session("undo");
    ASSERT_EQ(session.play(s.presses, "screen undo.txt\n" + save_as("check.vm2")), 0)
        << session.errors();
    std::vector<std::string> rows = session.screen("undo.txt");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3].rfind("Undo: transpose pattern up", 0), 0u) << rows[3];
    SongData song;
    ASSERT_TRUE(read_song(session.path("check.vm2"), song));
    expect_cells(song, {{0, 0, 0, 37, 1}});
}

const std::map<int, Check> &checks() {
    static const std::map<int, Check> c = {{1, first_song},
                                           {10, instrument_save},
                                           {12, arpeggio_example},
                                           {20, export_example},
                                           {21, undo_example}};
    return c;
}

const Section *section(int n) {
    static const std::vector<Section> all = sections();
    for (const Section &s : all)
        if (s.number == n) return &s;
    return nullptr;
}
} // namespace

// Every section that spells out keys or commands has its check here, and every check finds its
// keys: a section that gains keys, or loses its marks, fails here first.
TEST(Manual, EveryKeySequenceOfTheManualIsChecked) {
    std::vector<Section> all = sections();
    ASSERT_GE(all.size(), 21u);
    for (const Section &s : all) {
        if (!s.presses.empty() || !s.commands.empty()) {
            EXPECT_TRUE(checks().count(s.number))
                << "section " << s.number << " has keys or commands";
        }
    }
    for (const auto &[number, check] : checks()) {
        const Section *s = section(number);
        ASSERT_NE(s, nullptr) << number;
        EXPECT_FALSE(s->presses.empty()) << "section " << number << " has no keys";
    }
}

class ManualSection : public testing::TestWithParam<int> {};

TEST_P(ManualSection, KeysGiveWhatTheTextSays) {
    const Section *s = section(GetParam());
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->presses.empty());
    checks().at(GetParam())(*s);
}

INSTANTIATE_TEST_SUITE_P(Sections, ManualSection, testing::Values(1, 10, 12, 20, 21),
                         [](const auto &info) { return "Section" + std::to_string(info.param); });
