#pragma once
// An X server of the test's own, for the tests of the live window: Xvfb on a display number it
// picks itself (-displayfd), so that tests started at the same moment never race for a number
// or share a server; optionally a window manager (openbox, in a folder of its own) on it. And
// what a test reads of a window from outside: its place, the window manager's frame around it,
// its pixels.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct XServer {
    pid_t xvfb = -1, wm = -1;
    std::string display; // ":N", once started
    std::string folder;  // the window manager's home and configuration, removed at the end

    // Starts Xvfb with one screen of w x h; false (with the reason in `why`) if it cannot.
    bool start(int w, int h, std::string &why);
    // Starts openbox and returns once it manages the screen.
    bool start_window_manager(std::string &why);
    ~XServer();
};

// Whether a program is on the PATH.
bool have_program(const char *name);

// Waits (up to a minute) for a window of the display whose name matches the regular
// expression; its id, or 0.
unsigned long x_wait_window(const std::string &display, const std::string &name_regex);

struct XPlace {
    bool ok = false;
    int x = 0, y = 0, w = 0, h = 0;               // the client area, in screen coordinates
    bool framed = false;                          // the window manager has said its frame
    int left = 0, right = 0, top = 0, bottom = 0; // its frame (_NET_FRAME_EXTENTS)
    bool mapped = false;
};
XPlace x_window_place(const std::string &display, unsigned long window);

// The window's pixels as 0xRRGGBB, row by row (empty if it cannot be read).
struct XPixels {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};
XPixels x_window_pixels(const std::string &display, unsigned long window);
