// A small program on the machine layer for the headless driver's tests: it installs its own
// keyboard handler (chaining to the BIOS), echoes every key it reads onto the screen and to
// standard output, and reports through its exit procedure.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
InterruptHandler old09;
bool quit_on_ctrl_q = false;

void probe_int09() {
    uint8_t b = port_in(0x60);
    std::printf("int09 %02X\n", b);
    old09();
}

void probe_exit() {
    set_intvec(0x09, old09);
    std::printf("exit ms=%lld ticks=%llu\n", static_cast<long long>(machine_time_ns() / 1000000),
                static_cast<unsigned long long>(machine_tick_count()));
    std::fflush(stdout);
}

bool echo_command(const std::string &args) {
    if (args == "bad") {
        std::fprintf(stderr, "probe-echo: bad argument\n");
        return false;
    }
    std::printf("echo %s\n", args.c_str());
    return true;
}

void chip(uint8_t r, uint8_t v) {
    port_out(0x388, r);
    for (int i = 0; i < 6; ++i) port_in(0x388);
    port_out(0x389, v);
    for (int i = 0; i < 35; ++i) port_in(0x388);
}

// A plain sine tone on channel 0 (the carrier alone, full attack, no decay).
void play_tone() {
    chip(0x20, 0x01);
    chip(0x23, 0x01);
    chip(0x40, 0x3F);
    chip(0x43, 0x00);
    chip(0x60, 0xF0);
    chip(0x63, 0xF0);
    chip(0x80, 0x00);
    chip(0x83, 0x00);
    chip(0xC0, 0x01);
    chip(0xA0, 0x41);
    chip(0xB0, 0x32);
}

void print_window() {
    WindowReport r = window_report();
    const WindowLayout &l = r.layout;
    std::printf("window open=%d pos=%d,%d size=%dx%d usable=%d,%d,%dx%d full=%d hidden=%d "
                "scale=%d/%d picture=%d,%d,%dx%d frame=%d,%d,%dx%d\n",
                r.open, r.x, r.y, r.w, r.h, r.usable_x, r.usable_y, r.usable_w, r.usable_h,
                r.fullscreen, r.pointer_hidden, l.scale_num, l.scale_den, l.picture.x, l.picture.y,
                l.picture.w, l.picture.h, l.frame.x, l.frame.y, l.frame.w, l.frame.h);
    std::fflush(stdout);
}

// Lets the window system and the window work until `done` holds (at most about a hundred
// timer ticks: the X server answers in its own time).
template <typename Done> void settle(Done done) {
    auto drawn = [] {
        WindowReport r = window_report();
        return r.drawn_w == r.w && r.drawn_h == r.h;
    };
    // Two ticks at least: the window redraws at most once a frame of machine time.
    for (int i = 0; i < 100; ++i) {
        machine_wait_interrupt();
        if (i >= 1 && done() && drawn()) break;
    }
}

void push_key(SDL_Scancode code, uint16_t mod, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// The colour of a window pixel as RRGGBB.
uint32_t window_pixel(int x, int y) {
    SDL_Window *w = SDL_GetKeyboardFocus();
    if (!w) w = SDL_GetWindowFromID(1);
    SDL_Surface *s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xFFFFFFFF;
    uint32_t v = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(s->pixels) +
                                              static_cast<size_t>(y) * s->pitch)[x];
    uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The window commands of the probe: window-report, window-size=WxH, window-fullscreen,
// window-type (a key hides the pointer, a mouse move shows it), window-pixels, window-shot=FILE.
void window_command(const std::string &a) {
    if (a == "window-report") {
        settle([] { return true; });
        print_window();
    } else if (a.rfind("window-size=", 0) == 0) {
        int w = 0, h = 0;
        std::sscanf(a.c_str() + 12, "%dx%d", &w, &h);
        SDL_SetWindowSize(SDL_GetWindowFromID(1), w, h);
        settle([&] {
            WindowReport r = window_report();
            return r.w == w && r.h == h;
        });
        print_window();
    } else if (a == "window-fullscreen") {
        WindowReport before = window_report();
        push_key(SDL_SCANCODE_RETURN, KMOD_LALT, true);
        push_key(SDL_SCANCODE_RETURN, KMOD_LALT, false);
        settle([&] { return window_report().w != before.w; });
        print_window();
    } else if (a == "window-type") {
        push_key(SDL_SCANCODE_A, 0, true);
        push_key(SDL_SCANCODE_A, 0, false);
        window_process_events();
        std::printf("typed hidden=%d cursor=%d\n", window_report().pointer_hidden,
                    SDL_ShowCursor(SDL_QUERY));
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        SDL_PushEvent(&e);
        window_process_events();
        std::printf("moved hidden=%d cursor=%d\n", window_report().pointer_hidden,
                    SDL_ShowCursor(SDL_QUERY));
    } else if (a == "window-pixels") {
        // The frame's corner (border), the picture's first pixel (cell 0's background), and
        // the window's corner (black unless the frame reaches it).
        WindowLayout l = window_report().layout;
        std::printf("pixels frame=%06X picture=%06X corner=%06X\n",
                    window_pixel(l.frame.x, l.frame.y), window_pixel(l.picture.x, l.picture.y),
                    window_pixel(0, 0));
    } else if (a.rfind("window-shot=", 0) == 0) {
        SDL_Surface *s = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
        if (s) SDL_SaveBMP(s, a.c_str() + 12);
    }
}

void tracker_geometry(bool debug_rows) {
    constexpr uint8_t crtc[25] = {0x6D, 0x59, 0x5A, 0x90, 0x60, 0x8B, 0x0B, 0x3E, 0x00,
                                  0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xEA, 0xAC,
                                  0xDF, 0x2D, 0x1F, 0xE7, 0x04, 0xA3, 0xFF};
    port_out(0x3C4, 1);
    port_out(0x3C5, port_in(0x3C5) | 1);
    port_out(0x3D4, 0x11);
    port_out(0x3D5, port_in(0x3D5) & 0x7F);
    for (int i = 0; i < 25; ++i) {
        port_out(0x3D4, static_cast<uint8_t>(i));
        port_out(0x3D5, static_cast<uint8_t>(i == 9 && debug_rows ? 0x4E : crtc[i]));
    }
    bda_set_word(0x4A, 90);
    bios_data_area()[0x84] = 29;
}
} // namespace

int main(int argc, char **argv) {
    PlatformOptions options;
    bool ok = true;
    std::vector<std::string> args = platform_parse_args(argc, argv, options, ok);
    if (!ok) return 3;
    if (!platform_start(options)) return 1;
    headless_register_command("probe-echo", echo_command);
    display_open();
    for (const std::string &a : args) {
        if (a == "90") tracker_geometry(false);
        if (a == "90debug") tracker_geometry(true);
        if (a == "tone") play_tone();
        if (a == "border") { // overscan colour 4 (red): the frame stands out from black
            port_in(0x3DA);
            port_out(0x3C0, 0x31);
            port_out(0x3C0, 4);
        }
    }
    Window(1, 1, bda_word(0x4A), bios_data_area()[0x84] + 1);
    TextAttr = 0x1E;
    Write("probe:");
    std::printf("skip_title %d\n", headless_skip_title() ? 1 : 0);
    std::printf("display %d\n", display_is_open() ? 1 : 0);
    for (const std::string &a : args) {
        if (a.rfind("window-", 0) == 0) window_command(a);
        if (a == "close-window") { // as if the user closed the window
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            quit_on_ctrl_q = true;
        }
    }
    old09 = get_intvec(0x09);
    set_exitproc(probe_exit);
    set_intvec(0x09, probe_int09);
    // MIDI events are taken as keys are, unless `midi-deaf` (a screen that takes none) is given:
    // then the idle task drops them at once, until the key m.
    bool hear_midi = true;
    for (const std::string &a : args) hear_midi = hear_midi && a != "midi-deaf";
    if (!hear_midi)
        machine_set_idle_task([] {
            for (MidiEvent e; midi_take_event(e);) {
            }
        });
    for (;;) {
        MidiEvent e;
        while (hear_midi && midi_take_event(e))
            std::printf("midi %d %d %d %d tick=%llu\n", static_cast<int>(e.kind), e.channel, e.key,
                        e.velocity, static_cast<unsigned long long>(machine_tick_count()));
        if (!KeyPressed()) continue;
        char c = ReadKey();
        if (c == 'm') {
            hear_midi = true;
            machine_set_idle_task(nullptr);
        }
        if (c == 0) {
            char s = ReadKey();
            std::printf("key 00 %02X\n", static_cast<uint8_t>(s));
        } else {
            std::printf("key %02X\n", static_cast<uint8_t>(c));
            if (c == 0x11 && quit_on_ctrl_q) machine_halt(0);
            char text[2] = {c, 0};
            Write(text);
        }
    }
}
