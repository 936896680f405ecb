// The SDL window showing the text screen. The picture (720 x 480 in the tracker's mode, 720 x
// 400 on the 80-column title page) is scaled by a whole multiple and centred in a 4:3 frame
// whose border shows the overscan colour. The window redraws only when the text, the registers
// or the cursor's blink phase changed, at most once per frame: it draws into the window's own
// surface, which keeps its contents, and sends only the part that changed (a blinking cursor is
// one cell). Key events become set-1 scan codes by physical key; typed text tells the BIOS
// handler the character of the host layout. Closing the window sends the program's quit key.
#include "platform/audio_device.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/platform.h"
#include "platform/scancodes_sdl.h"
#include "platform/text_render.h"
#include "platform/vga.h"

#include <SDL.h>
#include <cstdio>

namespace {
constexpr int kFrameW = 736, kFrameH = 552; // 720 x 480 and an 8-pixel border, 4:3
constexpr int64_t kFrameNs = 16666667;
constexpr int64_t kBlinkNs = 16 * kFrameNs; // the cursor changes every 16 frames

SDL_Window *g_window = nullptr;
bool g_fullscreen = false;
int g_scale = 1;                // of the window; full screen takes the largest that fits
TextPicture g_picture, g_shown; // the picture now and the one on screen
uint32_t g_shown_border = 0;
uint64_t g_last_fingerprint = 0;
bool g_last_cursor_on = false;
int64_t g_last_draw_ns = -kFrameNs;
bool g_force = true;
bool g_in_pump = false;
bool g_held[2][128]; // keys down now, without and with the E0h prefix

int fitting_scale() {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    int s = 1;
    while (kFrameW * (s + 1) <= r.w && kFrameH * (s + 1) <= r.h - 32) ++s;
    return s;
}

void push_close_key() {
    uint8_t make;
    bool ctrl;
    platform_close_key(make, ctrl);
    if (ctrl) keyboard_push_key(0x1D, false, true);
    keyboard_push_key(make, false, true);
    keyboard_push_key(make, false, false);
    if (ctrl) keyboard_push_key(0x1D, false, false);
}

uint32_t to_surface(const SDL_PixelFormat *f, uint32_t argb) {
    return SDL_MapRGB(f, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Copies rows y0..y1-1, columns x0..x1-1 of the picture, each pixel as s x s, to (px, py).
void blit_scaled(SDL_Surface *surf, int px, int py, int s, int x0, int y0, int x1, int y1) {
    if (surf->format->BytesPerPixel != 4) return;
    bool direct = surf->format->Rmask == 0x00FF0000 && surf->format->Gmask == 0x0000FF00 &&
                  surf->format->Bmask == 0x000000FF;
    auto *base = static_cast<uint8_t *>(surf->pixels);
    for (int y = y0; y < y1; ++y) {
        const uint32_t *src = &g_picture.pixels[static_cast<size_t>(y) * g_picture.width];
        for (int dy = 0; dy < s; ++dy) {
            int oy = py + y * s + dy;
            if (oy < 0 || oy >= surf->h) continue;
            auto *row = reinterpret_cast<uint32_t *>(base + static_cast<size_t>(oy) * surf->pitch);
            for (int x = x0; x < x1; ++x) {
                uint32_t v = direct ? src[x] : to_surface(surf->format, src[x]);
                for (int dx = 0; dx < s; ++dx) {
                    int ox = px + x * s + dx;
                    if (ox >= 0 && ox < surf->w) row[ox] = v;
                }
            }
        }
    }
}

// The bounding box of the pixels that differ from what is on screen; false when none do.
bool changed_box(int from_y, int to_y, int &x0, int &y0, int &x1, int &y1) {
    x0 = g_picture.width, y0 = g_picture.height, x1 = 0, y1 = 0;
    if (from_y < 0) from_y = 0;
    if (to_y > g_picture.height) to_y = g_picture.height;
    for (int y = from_y; y < to_y; ++y) {
        const uint32_t *a = &g_picture.pixels[static_cast<size_t>(y) * g_picture.width];
        const uint32_t *b = &g_shown.pixels[static_cast<size_t>(y) * g_picture.width];
        for (int x = 0; x < g_picture.width; ++x)
            if (a[x] != b[x]) {
                if (x < x0) x0 = x;
                if (x >= x1) x1 = x + 1;
                if (y < y0) y0 = y;
                y1 = y + 1;
            }
    }
    return x1 > x0;
}

// `cursor_only`: nothing but the cursor's blink phase changed, so only its row is drawn again.
void draw(bool full, bool cursor_only) {
    int row = cursor_only && !full ? text_render_cursor_row() : -1;
    text_render(g_picture, g_last_cursor_on, row);
    int cell = vga_geometry().cell_height;
    int from_y = row >= 0 ? row * cell : 0, to_y = row >= 0 ? (row + 1) * cell : g_picture.height;
    SDL_Surface *surf = SDL_GetWindowSurface(g_window);
    if (!surf) return;
    int s = 1;
    while (kFrameW * (s + 1) <= surf->w && kFrameH * (s + 1) <= surf->h) ++s;
    SDL_Rect frame{(surf->w - kFrameW * s) / 2, (surf->h - kFrameH * s) / 2, kFrameW * s,
                   kFrameH * s};
    int px = (surf->w - g_picture.width * s) / 2, py = (surf->h - g_picture.height * s) / 2;
    uint32_t border = text_render_dac_rgb(vga_overscan());
    if (g_shown.width != g_picture.width || g_shown.height != g_picture.height ||
        border != g_shown_border)
        full = true;
    int x0 = 0, y0 = 0, x1 = g_picture.width, y1 = g_picture.height;
    if (!full && !changed_box(from_y, to_y, x0, y0, x1, y1)) return;
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    if (full) {
        SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
        SDL_FillRect(surf, &frame, to_surface(surf->format, border));
    }
    blit_scaled(surf, px, py, s, x0, y0, x1, y1);
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    if (full) {
        SDL_UpdateWindowSurface(g_window);
    } else {
        SDL_Rect r{px + x0 * s, py + y0 * s, (x1 - x0) * s, (y1 - y0) * s};
        SDL_UpdateWindowSurfaceRects(g_window, &r, 1);
    }
    g_shown = g_picture;
    g_shown_border = border;
}

void handle_key(const SDL_KeyboardEvent &k, bool down) {
    if (k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
        if (down && !k.repeat) {
            g_fullscreen = !g_fullscreen;
            SDL_SetWindowFullscreen(g_window, g_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            // Back in a window: its old size again (some window systems leave it as it was).
            if (!g_fullscreen) SDL_SetWindowSize(g_window, kFrameW * g_scale, kFrameH * g_scale);
            g_force = true;
        }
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
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held_keys();
        g_force = true;
        break;
    default:
        break;
    }
}

void pump() {
    if (!g_window || g_in_pump) return;
    g_in_pump = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    window_refresh(false);
    audio_device_report(); // underruns the audio thread counted
    g_in_pump = false;
}

// Sleeps until a window event, the given time, or the cursor's next blink change.
void wait_event(int timeout_ms) {
    if (!g_window) return;
    window_refresh(false);
    int64_t to_blink = kBlinkNs - machine_time_ns() % kBlinkNs;
    int blink_ms = static_cast<int>(to_blink / 1000000) + 1;
    if (blink_ms < timeout_ms) timeout_ms = blink_ms;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms)) {
        handle_event(e);
        while (SDL_PollEvent(&e)) handle_event(e);
    }
    clock_follow_wall();
    window_refresh(false);
}
} // namespace

bool window_open() {
    if (g_window) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vemo: cannot open the display: %s\n", SDL_GetError());
        return false;
    }
    g_scale = platform_options().scale > 0 ? platform_options().scale : fitting_scale();
    g_window = SDL_CreateWindow("vemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kFrameW * g_scale, kFrameH * g_scale, 0);
    if (!g_window || !SDL_GetWindowSurface(g_window)) {
        std::fprintf(stderr, "vemo: cannot open the window: %s\n", SDL_GetError());
        window_close();
        return false;
    }
    SDL_StartTextInput();
    SDL_Keymod mods = SDL_GetModState();
    bios_keyboard_set_locks((mods & KMOD_CAPS) != 0, (mods & KMOD_NUM) != 0);
    g_force = true;
    machine_set_event_hooks(pump, wait_event);
    window_refresh(true);
    return true;
}

void window_close() {
    machine_set_event_hooks(nullptr, nullptr);
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_shown = TextPicture{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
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
