// The picture's place and scale in a window of any size, and the size of a new window.
#include "platform/window/window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

static std::ostream &operator<<(std::ostream &o, const LayoutRect &r) {
    return o << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

namespace {
// The width of the largest 4:3 area that fits the window.
int area_w(int w, int h) {
    return std::min(w, h * 4 / 3);
}

struct LayoutCase {
    const char *what;
    int win_w, win_h, pic_w, pic_h, forced;
    int num, den;
    LayoutRect picture, frame;
};

TEST(WindowLayout, PlacesAndScalesThePicture) {
    // clang-format off
    const LayoutCase cases[] = {
        // Full screen at 1920 x 1080: scale 2 fills the height but for the border, which is cut
        // at the top and bottom.
        {"1920x1080 screen", 1920, 1080, 720, 480, 0, 2, 1, {240, 60, 1440, 960}, {224, 0, 1472, 1080}},
        {"1472x1080 window", 1472, 1080, 720, 480, 0, 2, 1, {16, 60, 1440, 960}, {0, 0, 1472, 1080}},
        {"the frame at scale 1", 736, 552, 720, 480, 0, 1, 1, {8, 36, 720, 480}, {0, 0, 736, 552}},
        {"no room for a border", 720, 480, 720, 480, 0, 1, 1, {0, 0, 720, 480}, {0, 0, 720, 480}},
        // No whole scale comes near the 4:3 area: the picture fills its width.
        {"1024x768 screen", 1024, 768, 720, 480, 0, 64, 45, {0, 43, 1024, 682}, {0, 0, 1024, 768}},
        {"1366x768 screen", 1366, 768, 720, 480, 0, 64, 45, {171, 43, 1024, 682}, {160, 0, 1046, 768}},
        {"1000x700 window", 1000, 700, 720, 480, 0, 311, 240, {33, 39, 933, 622}, {23, 0, 953, 700}},
        // Wider than 4:3: the whole scale that fits the height, the border cut at the sides.
        {"2560x1440 screen", 2560, 1440, 720, 480, 0, 3, 1, {200, 0, 2160, 1440}, {176, 0, 2208, 1440}},
        {"3840x2160 screen", 3840, 2160, 720, 480, 0, 4, 1, {480, 120, 2880, 1920}, {448, 0, 2944, 2160}},
        {"smaller than the picture", 500, 400, 720, 480, 0, 25, 36, {0, 33, 500, 333}, {0, 8, 500, 383}},
        // The title page's picture is as wide as the tracker's: the same scale.
        {"title page", 1472, 1080, 720, 400, 0, 2, 1, {16, 140, 1440, 800}, {0, 0, 1472, 1080}},
        {"title page, 1024x768", 1024, 768, 720, 400, 0, 64, 45, {0, 100, 1024, 568}, {0, 0, 1024, 768}},
        // --scale N: whole, N where it fits, else the largest whole scale that fits.
        {"forced 1", 1920, 1080, 720, 480, 1, 1, 1, {600, 300, 720, 480}, {592, 264, 736, 552}},
        {"forced 3, too big", 1920, 1080, 720, 480, 3, 2, 1, {240, 60, 1440, 960}, {224, 0, 1472, 1080}},
        {"forced 2 in a small window", 600, 400, 720, 480, 2, 1, 1, {-60, -40, 720, 480}, {0, 0, 600, 400}},
    };
    // clang-format on
    for (const LayoutCase &c : cases) {
        WindowLayout l = window_layout(c.win_w, c.win_h, c.pic_w, c.pic_h, c.forced);
        EXPECT_EQ(l.scale_num, c.num) << c.what;
        EXPECT_EQ(l.scale_den, c.den) << c.what;
        EXPECT_EQ(l.picture, c.picture) << c.what;
        EXPECT_EQ(l.frame, c.frame) << c.what;
    }
}

// Over many window sizes: the picture and the frame lie in the window, the frame holds the
// picture, and the picture fills the largest 4:3 area but for at most the border; a non-whole
// scale is taken only where no whole scale does that.
TEST(WindowLayout, FillsTheLargest43AreaInEveryWindow) {
    for (int w = kMinWindowW; w <= 4000; w += 23)
        for (int h = kMinWindowH; h <= 2400; h += 19) {
            WindowLayout l = window_layout(w, h, 720, 480, 0);
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            ASSERT_GE(l.picture.x, 0);
            ASSERT_GE(l.picture.y, 0);
            ASSERT_LE(l.picture.x + l.picture.w, w);
            ASSERT_LE(l.picture.y + l.picture.h, h);
            ASSERT_LE(l.frame.x, l.picture.x);
            ASSERT_LE(l.frame.y, l.picture.y);
            ASSERT_GE(l.frame.x + l.frame.w, l.picture.x + l.picture.w);
            ASSERT_GE(l.frame.y + l.frame.h, l.picture.y + l.picture.h);
            ASSERT_LE(l.frame.x + l.frame.w, w);
            ASSERT_LE(l.frame.y + l.frame.h, h);
            ASSERT_EQ(l.picture.w, 720 * l.scale_num / l.scale_den);
            int area = area_w(w, h);
            // At scale 1 the picture is 720 of the frame's 736 pixels.
            ASSERT_GE(l.picture.w * 736, area * 720);
            if (l.whole()) {
                ASSERT_GE(l.scale_num, 1);
            } else {
                ASSERT_EQ(l.picture.w, area);
                int n = std::min(w / 720, h / 480);
                ASSERT_TRUE(n == 0 || 736 * n < area) << "whole scale " << n << " would do";
            }
        }
}

// The border shrinks before the picture does: making a window larger never makes the
// picture smaller.
TEST(WindowLayout, ThePictureNeverShrinksAsTheWindowGrows) {
    for (int h = kMinWindowH; h <= 2200; h += 97) {
        int last = 0;
        for (int w = kMinWindowW; w <= 3000; ++w) {
            int pw = window_layout(w, h, 720, 480, 0).picture.w;
            ASSERT_GE(pw, last) << w << "x" << h;
            last = pw;
        }
    }
    for (int w = kMinWindowW; w <= 3000; w += 97) {
        int last = 0;
        for (int h = kMinWindowH; h <= 2200; ++h) {
            int pw = window_layout(w, h, 720, 480, 0).picture.w;
            ASSERT_GE(pw, last) << w << "x" << h;
            last = pw;
        }
    }
}

TEST(WindowLayout, DefaultWindowIsTheLargestThatFitsTheScreen) {
    struct Case {
        int usable_w, usable_h, forced, w, h;
    } cases[] = {
        {1920, 1080, 0, 1472, 1080}, // scale 2: at least 1400 wide
        {1920, 1016, 0, 1472, 1016}, // a panel and a title bar less: still scale 2
        {1024, 768, 0, 1024, 768},
        {1366, 705, 0, 960, 705},
        {3840, 2160, 0, 2944, 2160},
        {800, 500, 0, 736, 500},
        {1920, 1080, 1, 736, 552},
        {1920, 1080, 2, 1472, 1104},
        {100, 100, 0, kMinWindowW, kMinWindowH},
    };
    for (const Case &c : cases) {
        WindowSize s = default_window_size(c.usable_w, c.usable_h, 720, 480, c.forced);
        EXPECT_EQ(s.w, c.w) << c.usable_w << "x" << c.usable_h << " forced " << c.forced;
        EXPECT_EQ(s.h, c.h) << c.usable_w << "x" << c.usable_h << " forced " << c.forced;
    }
}

// A new window shows the picture as the whole usable area would, and fits in it.
TEST(WindowLayout, DefaultWindowShowsWhatTheScreenWould) {
    for (int uw = kMinWindowW; uw <= 4000; uw += 41)
        for (int uh = kMinWindowH; uh <= 2400; uh += 29) {
            WindowSize s = default_window_size(uw, uh, 720, 480, 0);
            SCOPED_TRACE(testing::Message() << uw << "x" << uh);
            ASSERT_LE(s.w, uw);
            ASSERT_LE(s.h, uh);
            WindowLayout screen = window_layout(uw, uh, 720, 480, 0);
            WindowLayout window = window_layout(s.w, s.h, 720, 480, 0);
            ASSERT_EQ(window.picture.w, screen.picture.w);
            ASSERT_EQ(window.picture.h, screen.picture.h);
        }
}
} // namespace
