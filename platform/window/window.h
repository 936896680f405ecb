#pragma once
// The SDL window, as the platform's start and stop see it, and what it shows for its tests.
#include <string>

#include "platform/window/scope_layout.h"
#include "platform/window/window_layout.h"

// Opens SDL's video system on a driver that reaches a display (never one that draws into
// memory unless SDL_VIDEODRIVER names it); false with the reason when there is none
// (video_driver.cpp).
bool video_open(std::string &reason);
void video_close();
// Live start: ends the program with "vemo: cannot open a window: REASON" and exit code 1 when
// no window can be opened.
void window_check_display();
// Opens the window with `title`; `scale` forces a whole scale of the picture (0 = fit).
bool window_open(const std::string &title, int scale);
void window_close();
void window_set_title(const std::string &title);
void window_refresh(bool force);
// Handles the window's waiting events now (tests of the window).
void window_process_events();
// What the window is showing, for tests of the window.
struct WindowReport {
    bool open = false;
    int x = 0, y = 0, w = 0, h = 0; // the client area on the screen
    int usable_x = 0, usable_y = 0, usable_w = 0, usable_h = 0;
    bool fullscreen = false;
    bool pointer_hidden = false;
    WindowLayout layout;          // of the picture last drawn
    ScopeLayout scopes;           // of the scopes last drawn
    int drawn_w = 0, drawn_h = 0; // the window size it was drawn for
};
WindowReport window_report();
