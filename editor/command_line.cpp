// The tracker's command line: options of its own, the song file, the usage text.
#include "editor/command_line.h"

#include "platform/heap.h"
#include "platform/settings.h"
#include "platform/version.h"
#include "platform/window/psf_font.h"

namespace vemo {

namespace {
// The length test leaves a lone "-" out, so it is taken as a file name, and so is an empty
// argument; a[0] is read only once the string is known to hold at least two characters.
bool is_option(const std::string &a) {
    return a.size() > 1 && a[0] == '-';
}

// A variadic call converts nothing to match its format, and int64_t is plain long on some
// platforms, so each number printed with %lld has to pass through here.
long long ll(int64_t n) {
    return static_cast<long long>(n);
}

// Only reports: it names the fault first, then prints the usage, both on standard error. The
// caller still has to return exit_usage itself.
void bad_argument(const std::string &line) {
    std::fprintf(stderr, "vemo: %s\n", line.c_str());
    print_usage(stderr);
}
} // namespace

// The arguments after the text must keep the order and types of its conversions: scale range, font
// path, heap range and default, then range and fallback for the audio rate and again for the
// frames. Limits come from the settings' own constants, so a changed range shows here without
// touching the text.
void print_usage(std::FILE *to) {
    std::fprintf(
        to,
        "Usage: vemo [-o] [OPTION]... [FILE]\n"
        "The OPL2 tracker: songs for the nine FM voices of the YM3812 (AdLib) chip.\n"
        "FILE, a song file (*.VM2, or an older layout's *.VM*), is loaded at start-up as\n"
        "Alt+L loads it.\n"
        "\n"
        "  -o, -O                as the first argument: start even when no OPL2 chip answers\n"
        "  --scale N             window scale, a whole number %lld..%lld (default: the largest\n"
        "                        picture that fits the screen; the window can be resized,\n"
        "                        Alt+Enter toggles full screen)\n"
        "  --font FILE           the PC font, PSF 1 or 2, gzip allowed (default: $VEMO_FONT,\n"
        "                        else %s)\n"
        "  --chip none|emulated  no chip, or the emulated one (default: $VEMO_CHIP, else\n"
        "                        emulated)\n"
        "  --heap BYTES          the DOS-like heap the memory figure shows, %lld..%lld\n"
        "                        (default: $VEMO_HEAP, else %lld)\n"
        "  --audio-rate HZ       the audio device's rate, %lld..%lld (default %lld)\n"
        "  --audio-frames N      the audio device's buffer, %lld..%lld frames (default %lld)\n"
        "  --midi PORT|none|list the MIDI input vemo:in connects to the sources whose name\n"
        "                        contains PORT (default: $VEMO_MIDI, else every keyboard\n"
        "                        present at start-up); none opens no port; list prints the\n"
        "                        sources (API, name) and exits\n"
        "  --midi-velocity       a MIDI keyboard's velocity sets the level of its notes\n"
        "                        (Alt+V turns it on and off)\n"
        "  --headless            no window, no audio device, a virtual clock: the run is\n"
        "                        driven by the --script FILE (see docs/headless.md)\n"
        "  --script FILE         the script of a headless run\n"
        "  --title               headless: stop at the title page instead of skipping it\n"
        "  -h, --help            print this text and exit\n"
        "  --version             print the version and exit\n"
        "\n"
        "The manual is VEMO.DOC; in the tracker, F1 shows the keys.\n",
        ll(kScaleSetting.lo), ll(kScaleSetting.hi), kDefaultFontPath, ll(kHeapSetting.lo),
        ll(kHeapSetting.hi), ll(kDefaultHeapBudget), ll(kAudioRateSetting.lo),
        ll(kAudioRateSetting.hi), ll(kAudioRateSetting.fallback), ll(kAudioFramesSetting.lo),
        ll(kAudioFramesSetting.hi), ll(kAudioFramesSetting.fallback));
}

// Reads the arguments from left to right and stops at the first that settles the outcome: "--help
// --bad" prints the usage and gives exit_ok, "--bad --help" gives exit_usage. On such an early
// return, out keeps what was read up to then.
CommandLineResult parse_command_line(const std::vector<std::string> &args, CommandLine &out) {
    // Clears what an earlier call may have left; the test for a second song file below relies on
    // song starting empty.
    out = CommandLine{};
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!options_done && is_option(a)) {
            if (a == "-o" || a == "-O") {
                // Only the first argument overrides the chip test; later it changes nothing.
                if (i == 0) out.override = true;
            } else if (a == "-h" || a == "--help") {
                print_usage(stdout);
                return CommandLineResult::exit_ok;
            } else if (a == "--midi-velocity") {
                out.midi_velocity = true;
            } else if (a == "--version") {
                std::printf("vemo %s\n", kVersion);
                return CommandLineResult::exit_ok;
            } else if (a == "--") {
                // From here on a leading dash means nothing, so "-- -x.VM2" loads the file
                // "-x.VM2", and a second "--" would itself be a file name.
                options_done = true;
            } else {
                bad_argument("unknown option \"" + a + "\"");
                return CommandLineResult::exit_usage;
            }
            continue;
        }
        // An empty argument leaves song empty, so it does not count as the one file allowed.
        if (!out.song.empty()) {
            bad_argument("one song file at most (\"" + out.song + "\", then \"" + a + "\")");
            return CommandLineResult::exit_usage;
        }
        out.song = a;
    }
    return CommandLineResult::run;
}

} // namespace vemo
