// A small program on the machine layer for the headless driver's tests: it installs its own
// keyboard handler (chaining to the BIOS), echoes every key it reads onto the screen and to
// standard output, and reports through its exit procedure.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/vga.h"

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
        if (a == "close-window") { // as if the user closed the window
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            quit_on_ctrl_q = true;
        }
    }
    Window(1, 1, bda_word(0x4A), bios_data_area()[0x84] + 1);
    TextAttr = 0x1E;
    Write("probe:");
    std::printf("skip_title %d\n", headless_skip_title() ? 1 : 0);
    std::printf("display %d\n", display_is_open() ? 1 : 0);
    old09 = get_intvec(0x09);
    set_exitproc(probe_exit);
    set_intvec(0x09, probe_int09);
    for (;;) {
        if (!KeyPressed()) continue;
        char c = ReadKey();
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
