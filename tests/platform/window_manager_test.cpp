// The tracker's window under a real window manager (openbox on an Xvfb of the test's own): the
// new window lies wholly on the screen with the frame the window manager puts around it, even
// when the frame is known only after the window is shown; and closing the window by the window
// manager (Alt+F4, its close request) asks the quit question as Ctrl+Q does.
#include "platform/window/psf_font.h"
#include "platform/window/window_layout.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// The client area is the largest the screen holds with the frame, and the frame lies wholly on
// the screen (openbox reserves no panel: the usable area is the whole screen), centred.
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
        size = default_window_size(c.w - q.left - q.right, c.h - q.top - q.bottom, kMainPictureW,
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
    WindowLayout l = window_layout(px.w, px.h, kMainPictureW, kMainPictureH, 1);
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
} // namespace
