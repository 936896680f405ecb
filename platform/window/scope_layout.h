#pragma once
// Where the scopes go beside the picture, as a function of the sizes alone (like
// window_layout.h, which places the picture).
//
// The nine scopes (one per voice, top to bottom) stand in a column at the right of the picture's
// 4:3 frame, as tall as the frame. Where the window is wider than the frame by kScopeMinW or
// more, the column fills that spare width (up to half the frame's width) and frame and column
// together are centred in the window: the picture keeps its place in the frame and its scale.
// Where there is no such room the scopes are hidden, unless the user asked for them (Alt+G): then
// the column takes a fifth of the window (at least kScopeMinW) and the picture is laid out in
// the rest. Alt+G hides them again, wherever they are.
#include "platform/window/window_layout.h"

// What the user chose with Alt+G: nothing yet (the room decides), shown, or hidden.
enum class ScopeChoice { by_room, shown, hidden };

// The narrowest column of scopes drawn.
constexpr int kScopeMinW = 96;

struct ScopeLayout {
    bool shown = false;
    LayoutRect column;   // the whole column (within the window)
    LayoutRect scope[9]; // voice c's scope, its voice number included
    bool operator==(const ScopeLayout &) const = default;
};

// The picture's place and the scopes' in a window of win_w x win_h (arguments as for
// window_layout).
struct ScreenLayout {
    WindowLayout picture;
    ScopeLayout scopes;
};
ScreenLayout screen_layout(int win_w, int win_h, int pic_w, int pic_h, int forced_scale,
                           ScopeChoice choice);

// Whether the window has room for the scopes beside the picture's frame.
bool scopes_have_room(int win_w, int win_h, int pic_w, int pic_h, int forced_scale);

// The voice (0..8) whose scope holds window pixel (x, y); -1 when none does.
int scope_voice_at(const ScopeLayout &layout, int x, int y);

// The client size of a new window: default_window_size's, widened by a column of scopes a
// quarter of the frame's width where the usable area has room for one of at least kScopeMinW.
WindowSize new_window_size(int usable_w, int usable_h, int pic_w, int pic_h, int forced_scale);
