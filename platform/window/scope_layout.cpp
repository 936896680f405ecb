// The scopes' place beside the picture (scope_layout.h).
#include "platform/window/scope_layout.h"

#include <algorithm>

namespace {
// The column's width when it is shown: the spare width beside the frame (at most half the
// frame), or, without room, a fifth of the window; 0 when hidden.
int column_width(int win_w, const WindowLayout &alone, bool room, ScopeChoice choice) {
    bool shown = choice == ScopeChoice::shown || (choice == ScopeChoice::by_room && room);
    if (!shown) return 0;
    if (room) return std::min(win_w - alone.frame.w, std::max(kScopeMinW, alone.frame.w / 2));
    return std::min(win_w / 2, std::max(kScopeMinW, win_w / 5));
}

void shift(LayoutRect &r, int dx) {
    r.x += dx;
}
} // namespace

bool scopes_have_room(int win_w, int win_h, int pic_w, int pic_h, int forced_scale) {
    WindowLayout alone = window_layout(win_w, win_h, pic_w, pic_h, forced_scale);
    return win_w - alone.frame.w >= kScopeMinW;
}

ScreenLayout screen_layout(int win_w, int win_h, int pic_w, int pic_h, int forced_scale,
                           ScopeChoice choice) {
    ScreenLayout s;
    WindowLayout alone = window_layout(win_w, win_h, pic_w, pic_h, forced_scale);
    bool room = win_w - alone.frame.w >= kScopeMinW;
    int cw = win_w > 0 && win_h > 0 ? column_width(win_w, alone, room, choice) : 0;
    if (cw <= 0) {
        s.picture = alone;
        return s;
    }
    // With room, the picture as it is alone (the column fits beside its frame); without, the
    // picture in the rest of the window. Then frame and column centred together.
    s.picture = room ? alone : window_layout(win_w - cw, win_h, pic_w, pic_h, forced_scale);
    int group_x = (win_w - s.picture.frame.w - cw) / 2;
    int dx = group_x - s.picture.frame.x;
    shift(s.picture.picture, dx);
    shift(s.picture.frame, dx);
    ScopeLayout &c = s.scopes;
    c.shown = true;
    c.column = LayoutRect{group_x + s.picture.frame.w, s.picture.frame.y, cw, s.picture.frame.h};
    for (int v = 0; v < 9; ++v) {
        int top = c.column.h * v / 9, bottom = c.column.h * (v + 1) / 9;
        c.scope[v] = LayoutRect{c.column.x, c.column.y + top, cw, bottom - top};
    }
    return s;
}

int scope_voice_at(const ScopeLayout &l, int x, int y) {
    if (!l.shown) return -1;
    for (int v = 0; v < 9; ++v) {
        const LayoutRect &r = l.scope[v];
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return v;
    }
    return -1;
}

WindowSize new_window_size(int usable_w, int usable_h, int pic_w, int pic_h, int forced_scale) {
    WindowSize size = default_window_size(usable_w, usable_h, pic_w, pic_h, forced_scale);
    int column = std::max(kScopeMinW, size.w / 4);
    if (usable_w - size.w >= kScopeMinW) size.w += std::min(column, usable_w - size.w);
    return size;
}
