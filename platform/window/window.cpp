// The SDL window showing the text screen. The window can be resized and goes full screen with
// Alt+Enter; the picture (720 x 480 in the tracker's mode, 720 x 400 on the 80-column title
// page) is placed and scaled as window_layout.h says, in a 4:3 frame whose border shows the
// overscan colour. A new window is the largest that fits the screen's usable area with the
// window manager's frame around it (placed again when the frame becomes known). The window
// redraws only when the text, the registers, the window's size or the cursor's blink phase
// changed, at most once per frame (window_draw.cpp). Key events become set-1 scan codes by
// physical key; typed text tells the BIOS handler the character of the host layout. Typing
// hides the mouse pointer until the mouse moves. Closing the window (by any means the window
// manager offers) sends the program's quit key, with the keys held until then let go.
#include "platform/window/window.h"

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi/midi_queue.h"
#include "platform/platform.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/sound_out.h"
#include "platform/vga.h"
#include "platform/window/scancodes_sdl.h"
#include "platform/window/text_render.h"
#include "platform/window/window_draw.h"
#include "platform/window/window_layout.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr int64_t kFrameNs = 16666667;
constexpr int64_t kBlinkNs = 16 * kFrameNs; // the cursor changes every 16 frames

SDL_Window *g_window = nullptr;
bool g_fullscreen = false;
int g_forced_scale = 0;          // --scale N; 0 = free
SDL_Rect g_windowed{0, 0, 0, 0}; // the window's place before full screen
SDL_Rect g_usable{0, 0, 0, 0};   // the screen's usable area when it opened
bool g_pointer_hidden = false;
// The new window is placed again, once, as soon as the window manager says how large its frame
// is: some say it only after the window is shown, or start after it.
bool g_placing = false;
WindowCanvas g_canvas;
uint64_t g_last_fingerprint = 0;
bool g_last_cursor_on = false;
int64_t g_last_draw_ns = -kFrameNs;
bool g_force = true;
bool g_in_pump = false;
bool g_held[2][128]; // keys down now, without and with the E0h prefix
// On X11 a wait polls the display connection itself while nothing can be waiting in SDL's or
// Xlib's queues, so that a timer tick costs one system call instead of SDL's event pump (a dozen
// reads of the connection). Anything that talked to the display since SDL last looked (a
// drawing, which waits for the display's reply) and a quarter second gone by send the wait
// through SDL again.
int g_display_fd = -1;
bool g_display_used = true; // the display was talked to since SDL last looked at its events
int64_t g_last_look_ns = 0; // machine time at which SDL last looked
constexpr int64_t kLookNs = 250000000;

// MIDI arriving wakes the wait as a key does: SDL's wait through an event of its own, the
// display's poll through the queue's descriptor.
Uint32 g_midi_event = 0;

void wake_for_midi() {
    SDL_Event e{};
    e.type = g_midi_event;
    SDL_PushEvent(&e);
}

uint8_t g_close_make = 0x10; // Q
bool g_close_ctrl = true;

void release_held_keys();

// A close request (the title bar's button, Alt+F4, the window manager's menu) is the program's
// quit key, pressed alone: the keys held now go up first, or the Alt of Alt+F4, still down,
// would turn Ctrl+Q into Ctrl+Alt+Q.
void push_close_key() {
    release_held_keys();
    if (g_close_ctrl) keyboard_push_key(0x1D, false, true);
    keyboard_push_key(g_close_make, false, true);
    keyboard_push_key(g_close_make, false, false);
    if (g_close_ctrl) keyboard_push_key(0x1D, false, false);
}

// `cursor_only`: nothing but the cursor's blink phase changed, so only its row is drawn again.
void draw(bool full, bool cursor_only) {
    int row = cursor_only && !full ? text_render_cursor_row() : -1;
    text_render(g_canvas.picture, g_last_cursor_on, row);
    int cell = vga_geometry().cell_height;
    int from_y = row >= 0 ? row * cell : 0;
    int to_y = row >= 0 ? (row + 1) * cell : g_canvas.picture.height;
    window_draw(g_window, g_canvas, text_render_dac_rgb(vga_overscan()), g_forced_scale, full,
                from_y, to_y);
    g_display_used = true;
}

// Places the window on the usable area: the largest size that fits with the window manager's
// frame around it, centred.
void place_window(int top, int left, int bottom, int right) {
    WindowSize size = default_window_size(g_usable.w - left - right, g_usable.h - top - bottom,
                                          kMainPictureW, kMainPictureH, g_forced_scale);
    SDL_SetWindowSize(g_window, size.w, size.h);
    int x = g_usable.x + (g_usable.w - size.w - left - right) / 2 + left;
    int y = g_usable.y + (g_usable.h - size.h - top - bottom) / 2 + top;
    SDL_SetWindowPosition(g_window, x < g_usable.x ? g_usable.x : x,
                          y < g_usable.y ? g_usable.y : y);
}

// Once the frame is known: the window and its frame on the usable area.
void place_with_frame() {
    if (!g_placing || g_fullscreen) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right <= 0)
        return;
    g_placing = false;
    place_window(top, left, bottom, right);
    g_display_used = true;
}

void toggle_fullscreen() {
    g_display_used = true;
    g_placing = false;
    if (!g_fullscreen) {
        SDL_GetWindowPosition(g_window, &g_windowed.x, &g_windowed.y);
        SDL_GetWindowSize(g_window, &g_windowed.w, &g_windowed.h);
    }
    g_fullscreen = !g_fullscreen;
    SDL_SetWindowFullscreen(g_window, g_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back in a window: its old place again (some window systems leave it as it was).
    if (!g_fullscreen) {
        SDL_SetWindowSize(g_window, g_windowed.w, g_windowed.h);
        SDL_SetWindowPosition(g_window, g_windowed.x, g_windowed.y);
    }
    g_force = true;
}

void show_pointer(bool show) {
    if (show == !g_pointer_hidden) return;
    g_display_used = true;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    g_pointer_hidden = !show;
}

void handle_key(const SDL_KeyboardEvent &k, bool down) {
    if (down) show_pointer(false);
    if (k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
        if (down && !k.repeat) toggle_fullscreen();
        return;
    }
    uint8_t make;
    bool grey;
    if (!sdl_scancode_to_set1(k.keysym.scancode, make, grey)) return;
    keyboard_push_key(make, grey, down); // a repeat gives another make code, as typematic does
    g_held[grey][make & 0x7F] = down;
}

// The window lost the keyboard (Alt+Tab, a click elsewhere): the keys held now will never be
// seen going up, so they go up now.
void release_held_keys() {
    for (int grey = 0; grey < 2; ++grey)
        for (int make = 0; make < 128; ++make)
            if (g_held[grey][make]) {
                keyboard_push_key(static_cast<uint8_t>(make), grey != 0, false);
                g_held[grey][make] = false;
            }
}

void handle_event(const SDL_Event &e) {
    switch (e.type) {
    case SDL_QUIT:
        push_close_key();
        break;
    case SDL_KEYDOWN:
        handle_key(e.key, true);
        break;
    case SDL_KEYUP:
        handle_key(e.key, false);
        break;
    case SDL_TEXTINPUT:
        keyboard_set_host_text(e.text.text);
        break;
    case SDL_MOUSEMOTION:
        show_pointer(true);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held_keys();
        g_force = true;
        break;
    default:
        break;
    }
}

// SDL looked at the display's events and took them all.
void looked() {
    g_display_used = false;
    g_last_look_ns = machine_time_ns();
}

void pump() {
    if (!g_window || g_in_pump) return;
    g_in_pump = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    looked();
    place_with_frame();
    window_refresh(false);
    audio_device_report(); // underruns the audio thread counted
    g_in_pump = false;
}

// Sleeps until a window event, the given time, or the cursor's next blink change.
void wait_event(int timeout_ms) {
    if (!g_window) return;
    window_refresh(false);
    sound_idle_poll(); // nothing sounding for a while: the audio device stops calling back
    int64_t to_blink = kBlinkNs - machine_time_ns() % kBlinkNs;
    int blink_ms = static_cast<int>(to_blink / 1000000) + 1;
    if (blink_ms < timeout_ms) timeout_ms = blink_ms;
    SDL_Event e;
    bool quiet = g_display_fd >= 0 && !g_display_used &&
                 machine_time_ns() - g_last_look_ns < kLookNs &&
                 !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (quiet) {
        pollfd fds[2] = {{g_display_fd, POLLIN, 0}, {midi_queue_wake_fd(), POLLIN, 0}};
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms) > 0 && fds[0].revents) {
            while (SDL_PollEvent(&e)) handle_event(e);
            looked();
        }
    } else {
        if (SDL_WaitEventTimeout(&e, timeout_ms)) {
            handle_event(e);
            while (SDL_PollEvent(&e)) handle_event(e);
        }
        looked();
    }
    place_with_frame();
    clock_follow_wall();
    window_refresh(false);
    audio_device_report();
}

[[noreturn]] void cannot_open(const std::string &reason) {
    std::fprintf(stderr, "vemo: cannot open a window: %s\n", reason.c_str());
    SDL_Quit();
    std::exit(1);
}
} // namespace

void window_check_display() {
    std::string reason;
    if (!video_open(reason)) cannot_open(reason);
}

void platform_set_close_key(uint8_t make_code, bool with_ctrl) {
    g_close_make = make_code;
    g_close_ctrl = with_ctrl;
}

bool window_open(const std::string &title, int scale) {
    if (g_window) return true;
    std::string reason;
    if (!video_open(reason)) cannot_open(reason);
    g_forced_scale = scale;
    if (SDL_GetDisplayUsableBounds(0, &g_usable) != 0 || g_usable.w <= 0 || g_usable.h <= 0)
        g_usable = SDL_Rect{0, 0, 1024, 768};
    WindowSize size =
        default_window_size(g_usable.w, g_usable.h, kMainPictureW, kMainPictureH, g_forced_scale);
    g_window = SDL_CreateWindow(title.c_str(), g_usable.x + (g_usable.w - size.w) / 2,
                                g_usable.y + (g_usable.h - size.h) / 2, size.w, size.h,
                                SDL_WINDOW_RESIZABLE);
    if (!g_window || !SDL_GetWindowSurface(g_window)) {
        reason = SDL_GetError();
        window_close();
        cannot_open(reason);
    }
    SDL_SetWindowMinimumSize(g_window, kMinWindowW, kMinWindowH);
    // With the window manager's frame, the window must still fit the screen.
    g_placing = true;
    SDL_PumpEvents();
    place_with_frame();
    SDL_StartTextInput();
    g_display_fd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(g_window, &wm) && wm.subsystem == SDL_SYSWM_X11)
        g_display_fd = ConnectionNumber(wm.info.x11.display);
#endif
    g_display_used = true;
    SDL_Keymod mods = SDL_GetModState();
    bios_keyboard_set_locks((mods & KMOD_CAPS) != 0, (mods & KMOD_NUM) != 0);
    g_force = true;
    machine_set_event_hooks(pump, wait_event);
    if (g_midi_event == 0) g_midi_event = SDL_RegisterEvents(1);
    if (g_midi_event != Uint32(-1)) midi_queue_set_wake_hook(wake_for_midi);
    window_refresh(true);
    return true;
}

void window_set_title(const std::string &title) {
    g_display_used = true;
    if (g_window) SDL_SetWindowTitle(g_window, title.c_str());
}

void window_close() {
    midi_queue_set_wake_hook(nullptr);
    machine_set_event_hooks(nullptr, nullptr);
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_display_fd = -1;
    g_fullscreen = false;
    g_placing = false;
    g_pointer_hidden = false;
    g_canvas = WindowCanvas{};
    video_close();
}

void window_refresh(bool force) {
    if (!g_window) return;
    int64_t now = machine_time_ns();
    if (!force && !g_force && now - g_last_draw_ns < kFrameNs) return;
    bool cursor_on = (now / kBlinkNs) % 2 == 0;
    uint64_t fp = text_render_fingerprint();
    if (!force && !g_force && fp == g_last_fingerprint && cursor_on == g_last_cursor_on) return;
    bool fp_changed = fp != g_last_fingerprint;
    g_last_fingerprint = fp;
    g_last_cursor_on = cursor_on;
    g_last_draw_ns = now;
    bool full = force || g_force;
    g_force = false;
    draw(full, !fp_changed);
}

void window_process_events() {
    pump();
}

WindowReport window_report() {
    WindowReport r;
    if (!g_window) return r;
    r.open = true;
    SDL_GetWindowPosition(g_window, &r.x, &r.y);
    SDL_GetWindowSize(g_window, &r.w, &r.h);
    r.usable_x = g_usable.x, r.usable_y = g_usable.y;
    r.usable_w = g_usable.w, r.usable_h = g_usable.h;
    r.fullscreen = g_fullscreen;
    r.pointer_hidden = g_pointer_hidden;
    r.layout = g_canvas.layout;
    r.drawn_w = g_canvas.surface_w;
    r.drawn_h = g_canvas.surface_h;
    return r;
}
