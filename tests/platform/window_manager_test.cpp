// The tracker's window under a real window manager (openbox on an Xvfb of the test's own): the
// new window lies wholly on the screen with the frame the window manager puts around it, even
// when the frame is known only after the window is shown; closing the window by the window
// manager (Alt+F4, its close request) asks the quit question as Ctrl+Q does; and with the demo
// playing, the scopes beside the picture move while the picture is the text screen cell for cell.
#include "platform/window/psf_font.h"
#include "platform/window/scope_layout.h"
#include "platform/window/window_layout.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Up to a minute, in tenths of a second, for what the window system does in its own time.
constexpr int kTries = 600;

bool tools_missing(std::string &why) {
    for (const char *p : {"Xvfb", "openbox", "xdotool", "wmctrl"})
        if (!have_program(p)) {
            why = std::string(p) + " is not installed (scripts/install-deps.sh installs it)";
            return true;
        }
    const char *font = std::getenv("VEMO_FONT");
    if (access(font && *font ? font : kDefaultFontPath, R_OK) != 0) {
        why = "no console font (scripts/install-deps.sh installs console-data)";
        return true;
    }
    return false;
}

// The tracker in a folder of its own (its working folder, home and state), on `display`.
struct Tracker {
    pid_t pid = -1;
    std::string dir;
    int status = -1;

    bool start(const std::string &display, const std::string &args) {
        std::string folder = testing::TempDir() + "vemo_wm_XXXXXX";
        if (!mkdtemp(folder.data())) return false;
        dir = folder;
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            int out = open("vemo.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", dir.c_str(), 1);
            setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::string cmd = "exec " + std::string(VEMO_BIN) + " " + args;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid > 0;
    }
    bool running() {
        if (pid <= 0) return false;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
    // Waits (up to a minute) for the tracker to end; its exit status, or -1.
    int wait_end() {
        for (int i = 0; i < kTries && running(); ++i) usleep(100000);
        if (running()) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Tracker() {
        if (running()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) fs::remove_all(dir);
    }
};

int run(const std::string &display, const std::string &command) {
    return std::system(("DISPLAY=" + display + " " + command + " >/dev/null 2>&1").c_str());
}

std::string place_text(const XPlace &p) {
    return std::to_string(p.w) + "x" + std::to_string(p.h) + " at " + std::to_string(p.x) + "," +
           std::to_string(p.y) + ", frame left " + std::to_string(p.left) + " right " +
           std::to_string(p.right) + " top " + std::to_string(p.top) + " bottom " +
           std::to_string(p.bottom);
}

struct Case {
    int w, h;
    bool wm_after; // the window manager starts once the window is on the screen
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.w << "x" << c.h << (c.wm_after ? " wm after" : "");
}

class NewWindow : public testing::TestWithParam<Case> {};

// The client area is the largest the screen holds with the frame (with room for the scopes where
// the screen has it), and the frame lies wholly on the screen (openbox reserves no panel: the
// usable area is the whole screen), centred.
TEST_P(NewWindow, LiesWhollyOnTheScreenWithItsFrame) {
    std::string why;
    if (tools_missing(why)) GTEST_SKIP() << why;
    const Case c = GetParam();
    XServer x;
    ASSERT_TRUE(x.start(c.w, c.h, why)) << why;
    if (!c.wm_after) {
        ASSERT_TRUE(x.start_window_manager(why)) << why;
    }
    Tracker t;
    ASSERT_TRUE(t.start(x.display, ""));
    unsigned long win = x_wait_window(x.display, "^vemo$");
    ASSERT_NE(win, 0u) << "no window";
    XPlace p;
    if (c.wm_after) {
        for (int i = 0; i < kTries && !(p = x_window_place(x.display, win)).mapped; ++i)
            usleep(100000);
        ASSERT_TRUE(p.mapped);
        ASSERT_TRUE(x.start_window_manager(why)) << why;
    }
    auto wanted = [&](const XPlace &q, WindowSize &size) {
        size = new_window_size(c.w - q.left - q.right, c.h - q.top - q.bottom, kMainPictureW,
                               kMainPictureH, 0);
        return q.ok && q.mapped && q.framed && q.w == size.w && q.h == size.h &&
               q.x - q.left == (c.w - q.w - q.left - q.right) / 2 &&
               q.y - q.top == (c.h - q.h - q.top - q.bottom) / 2;
    };
    // The window manager moves and sizes the window in its own time: until it is as wanted.
    WindowSize size;
    for (int i = 0; i < kTries && !wanted(p = x_window_place(x.display, win), size); ++i)
        usleep(100000);
    SCOPED_TRACE(place_text(p));
    ASSERT_TRUE(p.framed) << "the window manager never framed the window (found " << p.ok
                          << ", mapped " << p.mapped << ")";
    EXPECT_GT(p.top, 0);
    EXPECT_EQ(p.w, size.w);
    EXPECT_EQ(p.h, size.h);
    EXPECT_GE(p.x - p.left, 0);
    EXPECT_GE(p.y - p.top, 0);
    EXPECT_LE(p.x + p.w + p.right, c.w);
    EXPECT_LE(p.y + p.h + p.bottom, c.h);
    EXPECT_EQ(p.x - p.left, (c.w - p.w - p.left - p.right) / 2);
    EXPECT_EQ(p.y - p.top, (c.h - p.h - p.top - p.bottom) / 2);
    EXPECT_TRUE(t.running()) << "the tracker ended";
}

INSTANTIATE_TEST_SUITE_P(Screens, NewWindow,
                         testing::Values(Case{1920, 1080, false}, Case{1280, 1024, false},
                                         Case{1920, 1080, true}, Case{1280, 1024, true}),
                         [](const auto &info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h) +
                                    (info.param.wm_after ? "_WindowManagerAfter" : "");
                         });

// --- closing ----------------------------------------------------------------------------------

// What the screen shows, read from the window's pixels at --scale 1 (the 90 x 30 text screen
// at 720 x 480, cells of 8 x 16): the title page is blue; the main screen's fourth row, the
// message row, is empty until the quit question is written there in white.
enum class Shown { unknown, title, main_screen, quit_question };

void PrintTo(Shown s, std::ostream *os) {
    const char *names[] = {"nothing known", "the title page", "the main screen",
                           "the quit question"};
    *os << names[static_cast<int>(s)];
}

Shown shown(const std::string &display, unsigned long win) {
    XPixels px = x_window_pixels(display, win);
    if (px.rgb.empty()) return Shown::unknown;
    WindowLayout l =
        screen_layout(px.w, px.h, kMainPictureW, kMainPictureH, 1, ScopeChoice::by_room).picture;
    int white = 0, blue = 0, other = 0;
    for (int y = l.picture.y + 3 * 16; y < l.picture.y + 4 * 16 && y < px.h; ++y)
        for (int x = l.picture.x; x < l.picture.x + l.picture.w && x < px.w; ++x) {
            uint32_t c = px.at(x, y);
            if (c == 0xFFFFFF)
                ++white;
            else if (c == 0x0000AA)
                ++blue;
            else if (c != 0)
                ++other;
        }
    if (blue > 0) return Shown::title;
    if (white > 100 && other == 0) return Shown::quit_question;
    if (white == 0 && other == 0) return Shown::main_screen;
    return Shown::unknown;
}

Shown wait_for(const std::string &display, unsigned long win, Shown want) {
    Shown s = Shown::unknown;
    for (int i = 0; i < kTries && (s = shown(display, win)) != want; ++i) usleep(100000);
    return s;
}

class CloseRequest : public testing::TestWithParam<const char *> {};

// Alt+F4 with Alt still held when the request comes, and the window manager's close request
// (as its menu and the title bar's button send it): the quit question, then Y ends the tracker.
TEST_P(CloseRequest, AsksTheQuitQuestion) {
    std::string why;
    if (tools_missing(why)) GTEST_SKIP() << why;
    const std::string how = GetParam();
    XServer x;
    ASSERT_TRUE(x.start(1024, 768, why)) << why;
    ASSERT_TRUE(x.start_window_manager(why)) << why;
    Tracker t;
    ASSERT_TRUE(t.start(x.display, "--scale 1 --midi none"));
    unsigned long win = x_wait_window(x.display, "^vemo$");
    ASSERT_NE(win, 0u) << "no window";
    const std::string id = std::to_string(win);
    ASSERT_EQ(run(x.display, "xdotool windowactivate --sync " + id), 0);
    ASSERT_EQ(wait_for(x.display, win, Shown::title), Shown::title);
    ASSERT_EQ(run(x.display, "xdotool key space"), 0); // past the title page
    ASSERT_EQ(wait_for(x.display, win, Shown::main_screen), Shown::main_screen);
    if (how == "alt+F4") {
        ASSERT_EQ(run(x.display, "xdotool keydown alt key F4"), 0);
    } else {
        ASSERT_EQ(run(x.display, "wmctrl -i -c " + id), 0);
    }
    EXPECT_EQ(wait_for(x.display, win, Shown::quit_question), Shown::quit_question)
        << "no quit question";
    if (how == "alt+F4") {
        ASSERT_EQ(run(x.display, "xdotool keyup alt"), 0);
    }
    EXPECT_TRUE(t.running()) << "the tracker ended without asking";
    ASSERT_EQ(run(x.display, "xdotool key y"), 0);
    EXPECT_EQ(t.wait_end(), 0) << "Y did not end the tracker";
}

INSTANTIATE_TEST_SUITE_P(By, CloseRequest, testing::Values("alt+F4", "wmctrl"),
                         [](const auto &info) {
                             return std::string(info.param) == "alt+F4" ? "AltF4"
                                                                        : "WindowManagerClose";
                         });

// --- the scopes -------------------------------------------------------------------------------

// The text screen read back from the window's pixels at the whole scale `s`: each cell of 8 x 16
// picture pixels must be s x s blocks of at most two colours, as the text mode draws it; a cell
// whose pattern the console font has for a printable character reads as it, any other (the
// tracker's own bar glyphs) as '?', one colour alone as a blank.
struct Cells {
    std::string why; // empty when every cell is a text cell
    std::vector<std::string> rows;
};

Cells read_cells(const XPixels &px, const WindowLayout &l, const uint8_t font[256 * 16]) {
    std::map<std::array<uint8_t, 16>, char> chars;
    for (int code = 126; code >= 33; --code) {
        std::array<uint8_t, 16> g;
        std::copy(font + code * 16, font + code * 16 + 16, g.begin());
        chars[g] = static_cast<char>(code);
    }
    const int s = l.scale_num;
    Cells c;
    for (int row = 0; row < 30; ++row) {
        std::string text;
        for (int col = 0; col < 90; ++col) {
            const int x0 = l.picture.x + col * 8 * s, y0 = l.picture.y + row * 16 * s;
            const uint32_t first = px.at(x0, y0);
            uint32_t other = first;
            std::array<uint8_t, 16> bits{}; // where the cell is not its first pixel's colour
            for (int y = 0; y < 16 * s; ++y)
                for (int x = 0; x < 8 * s; ++x) {
                    uint32_t v = px.at(x0 + x, y0 + y);
                    if (v != px.at(x0 + x / s * s, y0 + y / s * s) && c.why.empty())
                        c.why = "cell " + std::to_string(row + 1) + "," + std::to_string(col + 1) +
                                " is not at scale " + std::to_string(s);
                    if (v == first) continue;
                    if (other != first && v != other && c.why.empty())
                        c.why = "cell " + std::to_string(row + 1) + "," + std::to_string(col + 1) +
                                " has more than two colours";
                    other = v;
                    bits[size_t(y / s)] = uint8_t(bits[size_t(y / s)] | 0x80 >> (x / s));
                }
            std::array<uint8_t, 16> inverse;
            for (size_t i = 0; i < 16; ++i) inverse[i] = uint8_t(~bits[i]);
            auto found = chars.find(bits), found_inverse = chars.find(inverse);
            text += other == first                 ? ' '
                    : found != chars.end()         ? found->second
                    : found_inverse != chars.end() ? found_inverse->second
                                                   : '?';
        }
        c.rows.push_back(text);
    }
    return c;
}

// The rows of a headless screen dump, each as 90 characters: ASCII as it is, any other '?'.
std::vector<std::string> dump_rows(const std::string &path) {
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::string row;
        for (size_t i = 0; i < line.size(); ++i) {
            unsigned char b = static_cast<unsigned char>(line[i]);
            if (b < 0x80) {
                row += line[i];
            } else {
                row += '?';
                i += b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            }
        }
        row.resize(90, ' ');
        rows.push_back(row);
    }
    return rows;
}

// The demo playing in the new window on 1920 x 1080: the column of scopes beside the picture
// changes from one screenshot to the next, and the picture is the text screen, every cell a
// text cell at scale 2 and the rows that stand still while the song plays as a headless run
// shows them; between picture and scopes only the border's colour.
TEST(Scopes, MoveBesideThePictureWhileTheDemoPlays) {
    std::string why;
    if (tools_missing(why)) GTEST_SKIP() << why;
    uint8_t font[256 * 16];
    const char *font_path = std::getenv("VEMO_FONT");
    ASSERT_TRUE(psf_load_cp437(font_path && *font_path ? font_path : kDefaultFontPath, font, why))
        << why;
    const std::string demo = std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2";
    XServer x;
    ASSERT_TRUE(x.start(1920, 1080, why)) << why;
    ASSERT_TRUE(x.start_window_manager(why)) << why;
    Tracker t;
    ASSERT_TRUE(t.start(x.display, "--midi none '" + demo + "'"));
    unsigned long win = x_wait_window(x.display, "^vemo");
    ASSERT_NE(win, 0u) << "no window";
    const std::string id = std::to_string(win);
    ASSERT_EQ(run(x.display, "xdotool windowactivate --sync " + id), 0);
    ASSERT_EQ(run(x.display, "xdotool key space"), 0); // past the title page
    // Until the main screen shows (the title page lets go of the keys typed meanwhile): play.
    auto main_screen = [&] {
        XPixels px = x_window_pixels(x.display, win);
        if (px.rgb.empty()) return false;
        WindowLayout pic =
            screen_layout(px.w, px.h, kMainPictureW, kMainPictureH, 0, ScopeChoice::by_room)
                .picture;
        if (!pic.whole() || pic.picture.x < 0 || pic.picture.y < 0) return false;
        return read_cells(px, pic, font).rows[4].rfind("Available Memory:", 0) == 0;
    };
    bool ready = false;
    for (int i = 0; i < kTries && !(ready = main_screen()); ++i) usleep(100000);
    ASSERT_TRUE(ready) << "the main screen never showed";
    ASSERT_EQ(run(x.display, "xdotool key ctrl+p"), 0);

    // Until the window is drawn at its size with the song playing: the scopes have moved.
    XPixels a, b;
    ScreenLayout l;
    bool moved = false;
    for (int i = 0; i < kTries && !moved; ++i) {
        a = x_window_pixels(x.display, win);
        usleep(100000);
        b = x_window_pixels(x.display, win);
        if (a.rgb.empty() || a.w != b.w || a.h != b.h) continue;
        l = screen_layout(a.w, a.h, kMainPictureW, kMainPictureH, 0, ScopeChoice::by_room);
        if (!l.scopes.shown) continue;
        const LayoutRect &c = l.scopes.column;
        for (int y = c.y; y < c.y + c.h && !moved; ++y)
            for (int xx = c.x; xx < c.x + c.w && !moved; ++xx) moved = a.at(xx, y) != b.at(xx, y);
    }
    ASSERT_TRUE(l.scopes.shown) << "no scopes in a window of " << a.w << "x" << a.h;
    EXPECT_EQ(a.w, 1840);
    EXPECT_TRUE(moved) << "the scopes stood still while the demo played";
    // And they show sound: some voice's line (light green) is a wave, not flat.
    int tallest = 0;
    for (const LayoutRect &r : l.scopes.scope) {
        int top = r.y + r.h, bottom = r.y - 1;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int xx = r.x; xx < r.x + r.w; ++xx)
                if (b.at(xx, y) == 0x55FF55) top = std::min(top, y), bottom = std::max(bottom, y);
        tallest = std::max(tallest, bottom - top + 1);
    }
    EXPECT_GT(tallest, 10) << "every line lies flat";
    ASSERT_EQ(l.picture.scale_num, 2);
    ASSERT_EQ(l.picture.scale_den, 1);

    Cells cells = read_cells(b, l.picture, font);
    EXPECT_EQ(cells.why, "");
    // The headless tracker with the same song playing: the rows that stand still.
    ASSERT_EQ(run(x.display, "cd '" + t.dir +
                                 "' && printf 'key ctrl+p\\nwait 500\\nscreen "
                                 "dump.txt\\n' >play.txt && " +
                                 VEMO_BIN + " --headless --script play.txt '" + demo + "'"),
              0);
    std::vector<std::string> want = dump_rows(t.dir + "/dump.txt");
    ASSERT_GE(want.size(), 30u);
    auto same = [](const std::string &live, const std::string &dump, int from, int to) {
        for (int i = from; i < to; ++i)
            if (dump[size_t(i)] != '?' && live[size_t(i)] != dump[size_t(i)]) return false;
        return true;
    };
    for (int row : {2, 3}) // the left of the header (the right holds the moving bars)
        EXPECT_TRUE(same(cells.rows[size_t(row - 1)], want[size_t(row - 1)], 0, 42))
            << "row " << row << ":\n"
            << cells.rows[size_t(row - 1)] << "\n"
            << want[size_t(row - 1)];
    for (int row : {5, 7})
        EXPECT_TRUE(same(cells.rows[size_t(row - 1)], want[size_t(row - 1)], 0, 90))
            << "row " << row << ":\n"
            << cells.rows[size_t(row - 1)] << "\n"
            << want[size_t(row - 1)];
    // Between the picture's right edge and the column: the border, one colour.
    const uint32_t border = b.at(l.picture.frame.x, l.picture.frame.y);
    for (int y = l.picture.frame.y; y < l.picture.frame.y + l.picture.frame.h; ++y)
        for (int xx = l.picture.picture.x + l.picture.picture.w; xx < l.scopes.column.x; ++xx)
            ASSERT_EQ(b.at(xx, y), border) << xx << "," << y;
    EXPECT_TRUE(t.running()) << "the tracker ended";
}
} // namespace
