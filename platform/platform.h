#pragma once
// Starting and stopping the platform, the display window, and the headless driver.
#include <cstdint>
#include <string>
#include <vector>

struct PlatformOptions {
    bool headless = false;  // no window, no audio device, virtual clock
    std::string script;     // headless script file
    bool title = false;     // headless: stop at the title page instead of skipping it
    int scale = 0;          // window scale (whole multiple); 0 = fit the desktop
    std::string font;       // PSF font path; default VEMO_FONT, then console-data's
    bool chip_none = false; // the "none" chip backend (VEMO_CHIP=none)
    int64_t heap = 0;       // heap budget; 0 = VEMO_HEAP or the default
    int audio_rate = 48000;
    int audio_frames = 64; // a note key then sounds within 8 ms (README, scripts/key_to_sound.py)
};

// Takes the platform's own options out of argv (--headless, --script FILE, --title,
// --scale N, --font PATH, --chip none|emulated, --heap BYTES, --audio-rate HZ,
// --audio-frames N) and returns the program's arguments (argv[0] excluded).
// On a malformed option, prints a message and sets `ok` false.
std::vector<std::string> platform_parse_args(int argc, char **argv, PlatformOptions &options,
                                             bool &ok);
// Brings the machine up: clock, timer at the BIOS rate, BIOS handlers on 08h/09h, chip bus,
// sound output (live or offline), headless script. Signals and escaping exceptions are routed
// to the exit chain as run-time errors.
bool platform_start(const PlatformOptions &options);
const PlatformOptions &platform_options();
// Opens the window (live) or the virtual screen (headless) that shows text memory; until then
// and after display_close, console writes go to standard output.
bool display_open();
void display_close();
bool display_is_open();
// The window's title (kept when headless, so tests can read it back). Default "vemo".
void platform_set_title(const std::string &title);
const std::string &platform_title();
// Redraw the window now if text memory changed (also done at every poll point when due).
void display_refresh();

// Headless: the program asks whether the title page should wait for a key.
bool headless_skip_title();
// Headless script commands beyond the platform's own: `name ARGS...` calls fn(args);
// fn returns false (with a message on stderr) when the line is bad.
using ScriptCommand = bool (*)(const std::string &args);
void headless_register_command(const std::string &name, ScriptCommand fn);

// The chip-write trace: from now on every write that reaches the chip is written as
// `TICK RR VV` (TICK = timer ticks completed since the trace began). Empty path stops it.
bool chip_trace_begin(const std::string &path);
void chip_trace_end();
// Closing the window acts as this key combination (the program's quit key); set by the program.
void platform_set_close_key(uint8_t make_code, bool with_ctrl);
