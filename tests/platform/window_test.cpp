// The live window on X servers of two screen sizes (Xvfb, started by each test on a display
// number of its own): the size a new window takes, resizing, full screen, --scale, the
// pointer while typing, and what the pixels show.
#include "platform/window/psf_font.h"
#include "platform/window/window_layout.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct ProbeOut {
    int code = -1;
    std::string out;
};

ProbeOut run_probe(const std::string &display, const std::string &args) {
    std::string cmd =
        "DISPLAY=" + display + " SDL_AUDIODRIVER=dummy " + HEADLESS_PROBE + " " + args + " 2>&1";
    ProbeOut r;
    FILE *p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The probe's "window ..." lines, as key=value fields.
struct Report {
    std::string size, pos, usable, scale, picture, frame, full, hidden;
};

std::vector<Report> reports(const std::string &out) {
    std::vector<Report> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("window ", 0) != 0) continue;
        Report r;
        std::istringstream words(line.substr(7));
        for (std::string w; words >> w;) {
            size_t eq = w.find('=');
            std::string key = w.substr(0, eq), value = w.substr(eq + 1);
            if (key == "size") r.size = value;
            if (key == "pos") r.pos = value;
            if (key == "usable") r.usable = value;
            if (key == "scale") r.scale = value;
            if (key == "picture") r.picture = value;
            if (key == "frame") r.frame = value;
            if (key == "full") r.full = value;
            if (key == "hidden") r.hidden = value;
        }
        found.push_back(r);
    }
    return found;
}

std::string lines_with(const std::string &out, const std::string &prefix) {
    std::string found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found += line + "\n";
    return found;
}

std::string rect(const LayoutRect &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

std::string scale(const WindowLayout &l) {
    return std::to_string(l.scale_num) + "/" + std::to_string(l.scale_den);
}

struct Screen {
    int w, h;
};

void PrintTo(const Screen &s, std::ostream *os) {
    *os << s.w << "x" << s.h;
}

class WindowOnScreen : public testing::TestWithParam<Screen> {
  protected:
    XServer x;
    void SetUp() override {
        if (!have_program("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        const char *font = std::getenv("VEMO_FONT");
        if (access(font && *font ? font : kDefaultFontPath, R_OK) != 0)
            GTEST_SKIP() << "no console font (scripts/install-deps.sh installs console-data)";
        std::string why;
        if (!x.start(GetParam().w, GetParam().h, why)) GTEST_SKIP() << why;
    }
    // Runs the probe in the tracker's 90-column mode with a red border.
    ProbeOut probe(const std::string &args) {
        ProbeOut r = run_probe(x.display, "90 border " + args + " close-window");
        EXPECT_EQ(r.code, 0) << r.out;
        return r;
    }
};

// The new window is the largest that fits the screen, wholly on it; on 1920 x 1080 that is
// scale 2. The border is red, the picture's first cell blue.
TEST_P(WindowOnScreen, NewWindowIsTheLargestThatFits) {
    Screen s = GetParam();
    ProbeOut r = probe("window-report window-pixels");
    std::vector<Report> rep = reports(r.out);
    ASSERT_EQ(rep.size(), 1u) << r.out;
    WindowSize want = default_window_size(s.w, s.h, 720, 480, 0);
    WindowLayout layout = window_layout(want.w, want.h, 720, 480, 0);
    EXPECT_EQ(rep[0].usable, "0,0," + std::to_string(s.w) + "x" + std::to_string(s.h));
    EXPECT_EQ(rep[0].size, std::to_string(want.w) + "x" + std::to_string(want.h));
    EXPECT_EQ(rep[0].pos,
              std::to_string((s.w - want.w) / 2) + "," + std::to_string((s.h - want.h) / 2));
    EXPECT_EQ(rep[0].scale, scale(layout));
    EXPECT_EQ(rep[0].picture, rect(layout.picture));
    EXPECT_EQ(rep[0].frame, rect(layout.frame));
    if (s.w == 1920) {
        EXPECT_GE(want.w, 1400);
        EXPECT_EQ(rep[0].scale, "2/1");
    }
    EXPECT_EQ(lines_with(r.out, "pixels"), "pixels frame=AA0000 picture=0000AA corner=AA0000\n");
}

// Resized, the window keeps the picture in the middle of its 4:3 frame at the scale the
// layout gives; outside the frame the window is black.
TEST_P(WindowOnScreen, ResizingRescalesThePicture) {
    ProbeOut r = probe("window-size=1000x700 window-pixels window-size=736x552 window-pixels");
    std::vector<Report> rep = reports(r.out);
    ASSERT_EQ(rep.size(), 2u) << r.out;
    EXPECT_EQ(rep[0].size, "1000x700");
    EXPECT_EQ(rep[0].scale, "311/240");
    EXPECT_EQ(rep[0].picture, rect(window_layout(1000, 700, 720, 480, 0).picture));
    EXPECT_EQ(rep[1].size, "736x552");
    EXPECT_EQ(rep[1].scale, "1/1");
    EXPECT_EQ(rep[1].picture, "8,36,720x480");
    EXPECT_EQ(lines_with(r.out, "pixels"), "pixels frame=AA0000 picture=0000AA corner=000000\n"
                                           "pixels frame=AA0000 picture=0000AA corner=AA0000\n");
}

// Alt+Enter: full screen, the picture as large as the screen's height allows; again: the
// window as it was.
TEST_P(WindowOnScreen, AltEnterTogglesFullScreen) {
    Screen s = GetParam();
    ProbeOut r = probe("window-size=800x600 window-fullscreen window-pixels window-fullscreen");
    std::vector<Report> rep = reports(r.out);
    ASSERT_EQ(rep.size(), 3u) << r.out;
    WindowLayout full = window_layout(s.w, s.h, 720, 480, 0);
    EXPECT_EQ(rep[1].full, "1");
    EXPECT_EQ(rep[1].size, std::to_string(s.w) + "x" + std::to_string(s.h));
    EXPECT_EQ(rep[1].scale, scale(full));
    EXPECT_EQ(rep[1].picture, rect(full.picture));
    EXPECT_EQ(lines_with(r.out, "pixels"),
              "pixels frame=AA0000 picture=0000AA corner=" +
                  std::string(full.frame.x == 0 ? "AA0000" : "000000") + "\n");
    if (s.h == 1080) {
        EXPECT_EQ(rep[1].picture, "240,60,1440x960");
    }
    EXPECT_EQ(rep[2].full, "0");
    EXPECT_EQ(rep[2].size, "800x600");
}

// --scale N opens the window at N whole, and keeps whole scales when resized.
TEST_P(WindowOnScreen, ForcedScaleStaysWhole) {
    ProbeOut r = probe("--scale 1 window-report window-size=1000x700");
    std::vector<Report> rep = reports(r.out);
    ASSERT_EQ(rep.size(), 2u) << r.out;
    EXPECT_EQ(rep[0].size, "736x552");
    EXPECT_EQ(rep[0].scale, "1/1");
    EXPECT_EQ(rep[1].scale, "1/1");
    EXPECT_EQ(rep[1].picture, "140,110,720x480");
}

// A key hides the mouse pointer; moving the mouse brings it back.
TEST_P(WindowOnScreen, TypingHidesThePointer) {
    ProbeOut r = probe("window-type");
    EXPECT_EQ(lines_with(r.out, "typed"), "typed hidden=1 cursor=0\n");
    EXPECT_EQ(lines_with(r.out, "moved"), "moved hidden=0 cursor=1\n");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowOnScreen,
                         testing::Values(Screen{1920, 1080}, Screen{1024, 768}),
                         [](const auto &info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });
} // namespace
