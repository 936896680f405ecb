// The display: the SDL window when the start chose it (live), a virtual screen (text memory
// only) when headless or when the platform was never started (tests). Closing it sends console
// output back to standard output.
#include "platform/start/start.h"

#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/window/window.h"

#include <cstdio>
#include <string>

namespace {
bool g_use_window = false; // the display is the window
int g_scale = 0;           // the window's forced scale; 0 = fit
bool g_window = false;     // the window is open

std::string &title_text() {
    static std::string title = "vemo";
    return title;
}
} // namespace

void display_set_window(bool use_window, int scale) {
    g_use_window = use_window;
    g_scale = scale;
}

void platform_set_title(const std::string &title) {
    if (title == title_text()) return;
    title_text() = title;
    if (g_window) window_set_title(title);
}

const std::string &platform_title() {
    return title_text();
}

bool display_open() {
    if (display_is_open()) return true;
    if (g_use_window) {
        if (!window_open(title_text(), g_scale)) return false;
        g_window = true;
    }
    console_set_display_open(true);
    return true;
}

void display_close() {
    if (!display_is_open()) return;
    if (g_window) window_close();
    g_window = false;
    console_set_display_open(false);
    std::fflush(stdout);
}

void display_refresh() {
    if (g_window) window_refresh(false);
}
