// The tracker's command line: options of its own, the song file, the usage text.
#include "editor/command_line.h"

#include "platform/heap.h"
#include "platform/version.h"
#include "platform/window/psf_font.h"

namespace vemo {

namespace {
bool is_option(const std::string &a) {
    return a.size() > 1 && a[0] == '-';
}

void bad_argument(const std::string &line) {
    std::fprintf(stderr, "vemo: %s\n", line.c_str());
    print_usage(stderr);
}
} // namespace

void print_usage(std::FILE *to) {
    std::fprintf(
        to,
        "Usage: vemo [-o] [OPTION]... [FILE]\n"
        "The OPL2 tracker: songs for the nine FM voices of the YM3812 (AdLib) chip.\n"
        "FILE, a song file (*.VM2, or an older layout's *.VM*), is loaded at start-up as\n"
        "Alt+L loads it.\n"
        "\n"
        "  -o, -O                as the first argument: start even when no OPL2 chip answers\n"
        "  --scale N             window scale, a whole number 1..16 (default: the largest\n"
        "                        picture that fits the screen; the window can be resized,\n"
        "                        Alt+Enter toggles full screen)\n"
        "  --font FILE           the PC font, PSF 1 or 2, gzip allowed (default: $VEMO_FONT,\n"
        "                        else %s)\n"
        "  --chip none|emulated  no chip, or the emulated one (default: $VEMO_CHIP, else\n"
        "                        emulated)\n"
        "  --heap BYTES          the DOS-like heap the memory figure shows (default:\n"
        "                        $VEMO_HEAP, else %lld)\n"
        "  --audio-rate HZ       the audio device's rate, 8000..192000 (default 48000)\n"
        "  --audio-frames N      the audio device's buffer, 16..65536 frames (default 64)\n"
        "  --headless            no window, no audio device, a virtual clock: the run is\n"
        "                        driven by the --script FILE (see docs/headless.md)\n"
        "  --script FILE         the script of a headless run\n"
        "  --title               headless: stop at the title page instead of skipping it\n"
        "  -h, --help            print this text and exit\n"
        "  --version             print the version and exit\n"
        "\n"
        "The manual is VEMO.DOC; in the tracker, F1 shows the keys.\n",
        kDefaultFontPath, static_cast<long long>(kDefaultHeapBudget));
}

CommandLineResult parse_command_line(const std::vector<std::string> &args, CommandLine &out) {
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
            } else if (a == "--version") {
                std::printf("vemo %s\n", kVersion);
                return CommandLineResult::exit_ok;
            } else if (a == "--") {
                options_done = true;
            } else {
                bad_argument("unknown option \"" + a + "\"");
                return CommandLineResult::exit_usage;
            }
            continue;
        }
        if (!out.song.empty()) {
            bad_argument("one song file at most (\"" + out.song + "\", then \"" + a + "\")");
            return CommandLineResult::exit_usage;
        }
        out.song = a;
    }
    return CommandLineResult::run;
}

} // namespace vemo
