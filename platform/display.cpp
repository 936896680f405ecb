// The display: the SDL window when live, a virtual screen (text memory only) when headless or
// when the platform was never started (tests). Closing it sends console output back to
// standard output.
#include "platform/machine_internal.h"
#include "platform/midi/midi_internal.h"
#include "platform/platform.h"

#include "platform/psf_font.h"
#include "platform/vga.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
bool g_open = false;
bool g_window = false;
bool g_started = false;
} // namespace

bool platform_start_devices(const PlatformOptions &options) {
    g_started = true;
    if (options.headless) return headless_load_script(options.script);
    // Without a display there is nothing to show: say so before anything else starts.
    window_check_display();
    // The window needs the console font for its glyphs: without it there is nothing to show.
    std::string path = options.font.empty() ? kDefaultFontPath : options.font;
    static uint8_t glyphs[256 * 16];
    std::string error;
    if (!psf_load_cp437(path, glyphs, error)) {
        std::fprintf(stderr, "vemo: %s\n", error.c_str());
        if (options.font.empty())
            std::fprintf(stderr, "vemo: install the console-data package, or name a PSF font "
                                 "with --font PATH or VEMO_FONT\n");
        std::exit(1);
    }
    vga_set_standard_font(glyphs);
    bios_set_video_mode(3);
    return true;
}

namespace {
std::string &title_text() {
    static std::string title = "vemo";
    return title;
}
} // namespace

void platform_set_title(const std::string &title) {
    if (title == title_text()) return;
    title_text() = title;
    if (g_window) window_set_title(title);
}

const std::string &platform_title() {
    return title_text();
}

bool display_open() {
    if (g_open) return true;
    if (g_started && !platform_options().headless) {
        if (!window_open()) return false;
        g_window = true;
    }
    g_open = true;
    return true;
}

void display_close() {
    if (!g_open) return;
    if (g_window) window_close();
    g_window = false;
    g_open = false;
    std::fflush(stdout);
}

bool display_is_open() {
    return g_open;
}

void display_refresh() {
    if (g_window) window_refresh(false);
}

void platform_close() {
    midi_close(); // first: its thread wakes the window's wait
    display_close();
    chip_trace_end();
    headless_close();
    sound_capture_end();
}

namespace {
uint8_t g_close_make = 0x10; // Q
bool g_close_ctrl = true;
} // namespace

void platform_set_close_key(uint8_t make_code, bool with_ctrl) {
    g_close_make = make_code;
    g_close_ctrl = with_ctrl;
}

void platform_close_key(uint8_t &make_code, bool &with_ctrl) {
    make_code = g_close_make;
    with_ctrl = g_close_ctrl;
}
