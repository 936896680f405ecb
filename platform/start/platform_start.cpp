// The platform's command-line options, the environment settings, the start of the machine and
// its stop.
#include "platform/start/start.h"

#include "platform/headless/headless.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi/midi_internal.h"
#include "platform/platform.h"
#include "platform/sound/sound_capture.h"
#include "platform/sound/sound_out.h"
#include "platform/vga.h"
#include "platform/window/psf_font.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
PlatformOptions g_options;

bool parse_number(const char *text, int64_t lo, int64_t hi, int64_t &out) {
    if (!text || !*text) return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The numeric option of that name, or nullptr.
const NumberSetting *number_setting(const char *name) {
    for (const NumberSetting *s :
         {&kScaleSetting, &kHeapSetting, &kAudioRateSetting, &kAudioFramesSetting})
        if (!std::strcmp(name, s->option)) return s;
    return nullptr;
}

// Opens what the chosen mode needs besides the machine: the headless script, or the window's
// display and font (a missing font or a bad script ends the process with its message).
bool start_devices(const PlatformOptions &options) {
    display_set_window(!options.headless, options.scale);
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

// Sound: every chip write goes to the sound output; live, the audio device opens.
void sound_start(const PlatformOptions &options) {
    sound_capture_reset(options.audio_rate);
    chip_set_write_sink(sound_capture_chip_write, nullptr);
    if (!options.headless)
        sound_open_live(options.audio_rate, options.audio_frames, clock_present_ns);
}
} // namespace

std::vector<std::string> platform_parse_args(int argc, char **argv, PlatformOptions &options,
                                             bool &ok) {
    ok = true;
    std::vector<std::string> rest;
    auto value_of = [&](int &i, const char *name) -> const char * {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", name);
            ok = false;
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        int64_t n = 0;
        if (!std::strcmp(a, "--headless")) {
            options.headless = true;
        } else if (!std::strcmp(a, "--title")) {
            options.title = true;
        } else if (!std::strcmp(a, "--script")) {
            if (const char *v = value_of(i, a)) options.script = v;
        } else if (!std::strcmp(a, "--midi")) {
            if (const char *v = value_of(i, a)) {
                options.midi = v;
                options.midi_given = true;
            }
        } else if (!std::strcmp(a, "--font")) {
            if (const char *v = value_of(i, a)) options.font = v;
        } else if (!std::strcmp(a, "--chip")) {
            const char *v = value_of(i, a);
            if (!v) continue;
            if (!std::strcmp(v, "none")) {
                options.chip_none = true;
            } else if (!std::strcmp(v, "emulated")) {
                options.chip_none = false;
            } else {
                std::fprintf(stderr, "--chip: unknown backend \"%s\" (none, emulated)\n", v);
                ok = false;
            }
        } else if (const NumberSetting *setting = number_setting(a)) {
            const char *v = value_of(i, a);
            if (!v) continue;
            if (!parse_number(v, setting->lo, setting->hi, n)) {
                std::fprintf(stderr, "%s: \"%s\" is not a number from %lld to %lld\n", a, v,
                             static_cast<long long>(setting->lo),
                             static_cast<long long>(setting->hi));
                ok = false;
                continue;
            }
            if (setting == &kScaleSetting)
                options.scale = static_cast<int>(n);
            else if (setting == &kHeapSetting)
                options.heap = n;
            else if (setting == &kAudioRateSetting)
                options.audio_rate = static_cast<int>(n);
            else
                options.audio_frames = static_cast<int>(n);
        } else {
            rest.emplace_back(a);
        }
    }
    return rest;
}

const PlatformOptions &platform_options() {
    return g_options;
}

bool headless_skip_title() {
    return g_options.headless && !g_options.title;
}

void machine_reset(bool virtual_clock) {
    // The exit chain closes the rest of the platform through this.
    machine_set_closer(platform_close);
    clock_reset(virtual_clock);
    interrupts_reset();
    pic_reset();
    pit_reset();
    keyboard_reset();
    console_keys_reset();
    video_bios_reset();
    console_reset();
    chip_reset(g_options.chip_none);
    midi_input_reset();
}

bool platform_start(const PlatformOptions &options) {
    g_options = options;
    if (!g_options.midi_given && !g_options.headless)
        if (const char *midi = std::getenv("VEMO_MIDI")) g_options.midi = midi;
    if (g_options.midi == "list") {
        midi_print_sources(stdout);
        std::exit(0);
    }
    if (const char *chip = std::getenv("VEMO_CHIP")) {
        if (!std::strcmp(chip, "none"))
            g_options.chip_none = true;
        else if (std::strcmp(chip, "emulated") != 0 && *chip)
            std::fprintf(stderr, "VEMO_CHIP: unknown backend \"%s\", using the emulated chip\n",
                         chip);
    }
    if (options.chip_none) g_options.chip_none = true;
    if (g_options.font.empty())
        if (const char *font = std::getenv("VEMO_FONT")) g_options.font = font;
    if (g_options.heap == 0) {
        int64_t n = 0;
        const char *env = std::getenv("VEMO_HEAP");
        if (env && parse_number(env, kHeapSetting.lo, kHeapSetting.hi, n))
            g_options.heap = n;
        else if (env)
            std::fprintf(stderr, "VEMO_HEAP: \"%s\" is not a byte count from %lld to %lld\n", env,
                         static_cast<long long>(kHeapSetting.lo),
                         static_cast<long long>(kHeapSetting.hi));
    }
    heap_set_budget(g_options.heap > 0 ? g_options.heap : kDefaultHeapBudget);
    machine_reset(g_options.headless);
    // The platform handles the signals itself (SDL would turn them into window events).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_fatal_handlers();
    std::atexit(platform_close); // a program that returns from main closes the platform too
    if (!start_devices(g_options)) return false;
    sound_start(g_options);
    // Headless runs take MIDI from the script's `midi` lines, on the virtual clock; a port
    // is opened only when the command line names one (VEMO_MIDI is not looked at there).
    if (!g_options.headless || g_options.midi_given) midi_open(g_options.midi);
    return true;
}

void platform_close() {
    midi_close(); // first: its thread wakes the window's wait
    display_close();
    chip_trace_end();
    headless_close();
    sound_capture_end(machine_time_ns());
}
