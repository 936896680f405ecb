#pragma once
// Drawing the rendered text picture into the window's surface, placed and scaled as
// window_layout.h says: whole scales by repeating pixels, other scales by picture_scale.h; and
// the scopes beside it where scope_layout.h puts them (scope_draw.h).
#include "platform/window/picture_scale.h"
#include "platform/window/scope_draw.h"
#include "platform/window/text_render.h"
#include "platform/window/window_layout.h"

#include <SDL.h>

struct WindowCanvas {
    TextPicture picture, shown; // the picture now and the one on screen
    uint32_t shown_border = 0;
    WindowLayout layout;              // of what is on screen
    int surface_w = 0, surface_h = 0; // the window size that layout is for
    ScaleAxis x_axis, y_axis;         // the non-whole scale's taps
    ScopeCanvas scopes;               // the scopes on screen
};

// Puts `canvas.picture` on screen with the overscan colour `border` (0xAARRGGBB): all of it
// when `full` or when the window's size, the picture's size or the border changed, else only
// the part of picture rows [from_y, to_y) that differs from what is on screen. The scopes, when
// `choice` and the window's size show them, are drawn whole with it whenever the window is, from
// what `scopes` then gives (scope_draw_lines draws their lines in between).
void window_draw(SDL_Window *window, WindowCanvas &canvas, uint32_t border, int forced_scale,
                 ScopeChoice choice, ScopeFrame (*scopes)(), bool full, int from_y, int to_y);
