// The scopes' place beside the picture, the picture's place with them, the voice under a
// click, and the size of a new window with room for them.
#include "platform/window/scope_layout.h"

#include <gtest/gtest.h>

#include <ostream>

static std::ostream &operator<<(std::ostream &o, const LayoutRect &r) {
    return o << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

namespace {
struct Case {
    const char *what;
    int win_w, win_h, forced;
    ScopeChoice choice;
    bool shown;
    LayoutRect column, picture, frame;
};

TEST(ScopeLayout, TheColumnBesideTheFrame) {
    const ScopeChoice room = ScopeChoice::by_room, on = ScopeChoice::shown,
                      off = ScopeChoice::hidden;
    // clang-format off
    const Case cases[] = {
        // Full screen on 1920 x 1080: the 448 pixels beside the 1472-pixel frame, the picture at
        // scale 2 as without the scopes, frame and column from edge to edge.
        {"1920x1080 screen", 1920, 1080, 0, room, true, {1472, 0, 448, 1080}, {16, 60, 1440, 960}, {0, 0, 1472, 1080}},
        // The new window on that screen (under a panel): a quarter of the frame wider.
        {"1840x1050 window", 1840, 1050, 0, room, true, {1472, 0, 368, 1050}, {16, 45, 1440, 960}, {0, 0, 1472, 1050}},
        // Wider screens: the spare width, or half the frame, frame and column centred together.
        {"3840x2160 screen", 3840, 2160, 0, room, true, {2944, 0, 896, 2160}, {32, 120, 2880, 1920}, {0, 0, 2944, 2160}},
        {"1366x768 screen", 1366, 768, 0, room, true, {1046, 0, 320, 768}, {11, 43, 1024, 682}, {0, 0, 1046, 768}},
        {"forced scale 1", 1920, 1080, 1, room, true, {1144, 264, 368, 552}, {416, 300, 720, 480}, {408, 264, 736, 552}},
        // Alt+G hides them wherever they are.
        {"hidden on 1920x1080", 1920, 1080, 0, off, false, {}, {240, 60, 1440, 960}, {224, 0, 1472, 1080}},
        // No room: hidden until Alt+G; then a fifth of the window, the picture in the rest.
        {"1472x1080 window", 1472, 1080, 0, room, false, {}, {16, 60, 1440, 960}, {0, 0, 1472, 1080}},
        {"1472x1080, Alt+G", 1472, 1080, 0, on, true, {1178, 88, 294, 903}, {0, 147, 1178, 785}, {0, 88, 1178, 903}},
        {"1024x768 screen", 1024, 768, 0, room, false, {}, {0, 43, 1024, 682}, {0, 0, 1024, 768}},
        {"1024x768, Alt+G", 1024, 768, 0, on, true, {820, 70, 204, 628}, {0, 111, 820, 546}, {0, 70, 820, 628}},
        // Exactly the narrowest column's room, and a pixel less.
        {"room for 96", 1568, 1080, 0, room, true, {1472, 0, 96, 1080}, {16, 60, 1440, 960}, {0, 0, 1472, 1080}},
        {"room for 95", 1567, 1080, 0, room, false, {}, {63, 60, 1440, 960}, {47, 0, 1472, 1080}},
    };
    // clang-format on
    for (const Case &c : cases) {
        ScreenLayout s = screen_layout(c.win_w, c.win_h, 720, 480, c.forced, c.choice);
        EXPECT_EQ(s.scopes.shown, c.shown) << c.what;
        if (c.choice == room) {
            EXPECT_EQ(scopes_have_room(c.win_w, c.win_h, 720, 480, c.forced), c.shown) << c.what;
        }
        if (c.shown) {
            EXPECT_EQ(s.scopes.column, c.column) << c.what;
        }
        EXPECT_EQ(s.picture.picture, c.picture) << c.what;
        EXPECT_EQ(s.picture.frame, c.frame) << c.what;
        if (!c.shown) {
            WindowLayout alone = window_layout(c.win_w, c.win_h, 720, 480, c.forced);
            EXPECT_EQ(s.picture.picture, alone.picture) << c.what;
            continue;
        }
        // Within the window, clear of the frame, the nine scopes filling the column in order.
        const LayoutRect &col = s.scopes.column;
        EXPECT_GE(col.x, s.picture.frame.x + s.picture.frame.w) << c.what;
        EXPECT_LE(col.x + col.w, c.win_w) << c.what;
        EXPECT_GE(col.w, kScopeMinW) << c.what;
        int y = col.y;
        for (int v = 0; v < 9; ++v) {
            const LayoutRect &r = s.scopes.scope[v];
            EXPECT_EQ(r.x, col.x) << c.what << " voice " << v;
            EXPECT_EQ(r.w, col.w) << c.what << " voice " << v;
            EXPECT_EQ(r.y, y) << c.what << " voice " << v;
            EXPECT_GE(r.h, col.h / 9) << c.what << " voice " << v;
            y += r.h;
        }
        EXPECT_EQ(y, col.y + col.h) << c.what;
    }
}

// Where the room decides, the scopes cost the picture nothing: the same scale and the same
// place in its frame as without them.
TEST(ScopeLayout, WithRoomThePictureKeepsItsScale) {
    for (int w = 600; w <= 4000; w += 37)
        for (int h : {414, 600, 768, 1050, 1080, 1440, 2160}) {
            ScreenLayout s = screen_layout(w, h, 720, 480, 0, ScopeChoice::by_room);
            WindowLayout alone = window_layout(w, h, 720, 480, 0);
            EXPECT_EQ(s.scopes.shown, w - alone.frame.w >= kScopeMinW) << w << "x" << h;
            EXPECT_EQ(s.picture.scale_num, alone.scale_num) << w << "x" << h;
            EXPECT_EQ(s.picture.scale_den, alone.scale_den) << w << "x" << h;
            EXPECT_EQ(s.picture.picture.x - s.picture.frame.x, alone.picture.x - alone.frame.x)
                << w << "x" << h;
            EXPECT_EQ(s.picture.picture.y, alone.picture.y) << w << "x" << h;
        }
}

TEST(ScopeLayout, TheVoiceUnderAClick) {
    ScopeLayout l = screen_layout(1920, 1080, 720, 480, 0, ScopeChoice::by_room).scopes;
    for (int v = 0; v < 9; ++v) {
        const LayoutRect &r = l.scope[v];
        EXPECT_EQ(scope_voice_at(l, r.x + r.w / 2, r.y + r.h / 2), v);
        EXPECT_EQ(scope_voice_at(l, r.x, r.y), v);                     // its first pixel
        EXPECT_EQ(scope_voice_at(l, r.x + r.w - 1, r.y + r.h - 1), v); // and its last
    }
    EXPECT_EQ(scope_voice_at(l, l.column.x - 1, 500), -1); // the frame
    EXPECT_EQ(scope_voice_at(l, 700, 500), -1);            // the picture
    EXPECT_EQ(scope_voice_at(l, 1600, 1080), -1);          // below the window
    ScopeLayout hidden = screen_layout(1920, 1080, 720, 480, 0, ScopeChoice::hidden).scopes;
    EXPECT_EQ(scope_voice_at(hidden, 1600, 500), -1);
}

TEST(ScopeLayout, ANewWindowHasRoomForTheScopes) {
    struct Size {
        int usable_w, usable_h, forced, w, h;
    } sizes[] = {
        {1920, 1080, 0, 1840, 1080}, // the frame's 1472 and a quarter of it
        {1920, 1050, 0, 1840, 1050},
        {1600, 1080, 0, 1600, 1080}, // the room there is, if at least kScopeMinW
        {1568, 1080, 0, 1568, 1080},
        {1567, 1080, 0, 1472, 1080},
        {1024, 768, 0, 1024, 768}, // no room: as before
        {1920, 1080, 1, 920, 552}, // --scale 1: its frame and a quarter
        {1920, 1080, 2, 1840, 1104},
    };
    for (const Size &s : sizes) {
        WindowSize n = new_window_size(s.usable_w, s.usable_h, 720, 480, s.forced);
        EXPECT_EQ(n.w, s.w) << s.usable_w << "x" << s.usable_h << " scale " << s.forced;
        EXPECT_EQ(n.h, s.h) << s.usable_w << "x" << s.usable_h << " scale " << s.forced;
        // A window of that size shows the scopes exactly where it is wider than the frame.
        WindowSize plain = default_window_size(s.usable_w, s.usable_h, 720, 480, s.forced);
        EXPECT_EQ(screen_layout(n.w, n.h, 720, 480, s.forced, ScopeChoice::by_room).scopes.shown,
                  n.w > plain.w);
    }
}
} // namespace
