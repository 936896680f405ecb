#pragma once
// Starting and stopping the platform, the display window, and the headless driver.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/settings.h"

struct PlatformOptions {
    bool headless = false;  // no window, no audio device, virtual clock
    std::string script;     // headless script file
    bool title = false;     // headless: stop at the title page instead of skipping it
    int scale = 0;          // window scale (whole multiple); 0 = fit the desktop
    std::string font;       // PSF font path; default VEMO_FONT, then console-data's
    bool chip_none = false; // the "none" chip backend (VEMO_CHIP=none)
    int64_t heap = 0;       // heap budget; 0 = VEMO_HEAP or the default
    int audio_rate = static_cast<int>(kAudioRateSetting.fallback);
    int audio_frames = static_cast<int>(kAudioFramesSetting.fallback);
    // MIDI input: "" connects every keyboard present, "none" opens no port, "list" prints the
    // sources and exits, anything else is part of the names of the sources to connect.
    // Default VEMO_MIDI. Headless, only a --midi option opens a port.
    std::string midi;
    bool midi_given = false; // --midi was on the command line (VEMO_MIDI is not looked at)
};

// Takes the platform's own options out of argv (--headless, --script FILE, --title,
// --scale N, --font PATH, --chip none|emulated, --heap BYTES, --audio-rate HZ,
// --audio-frames N, --midi PORT|none|list) and returns the program's arguments (argv[0]
// excluded). The numbers are checked against their ranges (platform/settings.h). On a malformed
// option or a number outside its range, prints a message naming the option and its range and
// sets `ok` false.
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
// `TICK RR VV` (TICK = timer ticks completed since the trace began), the safe way
// (platform/files/file_replace.h): the file is put in place when the trace ends. Empty path
// stops it.
bool chip_trace_begin(const std::string &path);
// Ends the trace; false (said on standard error) when it could not be written.
bool chip_trace_end();
// Closing the window acts as this key combination (the program's quit key); set by the program.
void platform_set_close_key(uint8_t make_code, bool with_ctrl);
