// vemoplay: plays one song file through the emulated chip until a key other than "+" or "-"
// is pressed, or renders it offline to a sound file or a chip-write trace.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sound/audio_device.h"
#include "platform/version.h"
#include "player/exit_codes.h"
#include "player/live_playback.h"
#include "player/number_options.h"
#include "player/output_names.h"
#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/render_offline.h"
#include "player/song_image.h"
#include "player/terminal.h"

using namespace vemoplay;

namespace {
// Defaults hold for every option the command line leaves out. `file` and `render` matter to both
// ways of running, while audio_rate and audio_frames are read only by play_live.
struct Options {
    bool help = false, version = false;
    std::string file;
    RenderOptions render;
    int audio_rate = static_cast<int>(kAudioRateSetting.fallback);
    int audio_frames = kPlayerAudioFrames;
};

// The flush is needed because some messages end without a newline ("No Adlib found!") and would
// otherwise sit in the buffer. It also keeps stdout text in order with what goes to stderr.
void say(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void usage() {
    say("Usage: vemoplay <filename>\r\n");
}

// Where a numeric option's value goes, once it has been read within its range.
void store_number(Options &o, const std::string &name, double v) {
    // The casts drop any fraction (2.9 becomes 2) and are undefined for a value outside int, so
    // the ranges checked before this call must fit an int. A name without a branch here is dropped
    // silently, so a new numeric option needs one.
    if (name == "--seconds")
        o.render.seconds = v;
    else if (name == "--loops")
        o.render.loops = static_cast<int>(v);
    else if (name == "--rate")
        o.render.rate = static_cast<int>(v);
    else if (name == "--audio-rate")
        o.audio_rate = static_cast<int>(v);
    else if (name == "--audio-frames")
        o.audio_frames = static_cast<int>(v);
}

// The usage with every option (--help, and after a bad option); the ranges are those the
// options are read with.
void full_usage() {
    // The defaults are taken from the same constants and member initialisers that Options starts
    // with, so the printed numbers follow any change to them.
    const std::string rate = std::to_string(RenderOptions{}.rate);
    const std::string device_rate = std::to_string(kAudioRateSetting.fallback);
    const std::string frames = std::to_string(kPlayerAudioFrames);
    // The adjacent literals and the range strings build one temporary std::string. It lives until
    // the end of this statement, which is long enough for say to use the c_str() pointer.
    say(("Usage: vemoplay <filename>\n"
         "       vemoplay [OPTION]... <filename> [OPTION]...\n"
         "Plays a song file of vemo until a key other than + or - is pressed: + and - change\n"
         "the volume, Ctrl-C stops too. With --wav, --trace, --vgm or --stems it renders the\n"
         "song instead.\n"
         "\n"
         "  --wav FILE          render the sound to FILE: 16-bit mono WAV, or FLAC when FILE\n"
         "                      ends in .flac\n"
         "  --trace FILE        render the chip writes to FILE, one \"TICK RR VV\" line each\n"
         "  --vgm FILE          render the chip writes to FILE as a VGM file, gzip-compressed\n"
         "                      when FILE ends in .vgz\n"
         "  --stems DIR         render each voice that sounds to DIR/NAME-voiceN.wav (N 1..9)\n"
         "  --stems-format F    the stems as wav (default) or flac\n"
         "  --seconds S         render S seconds, " +
         number_option_range("--seconds") +
         "\n"
         "  --loops N           render until the order list has gone round N times, " +
         number_option_range("--loops") +
         "\n"
         "                      (default, without --seconds: once round, an hour at most)\n"
         "  --rate HZ           the sound file's rate, " +
         number_option_range("--rate") + " (default " + rate +
         ")\n"
         "  --no-progress       no progress bar on standard error\n"
         "  --audio-rate HZ     playing: the audio device's rate, " +
         number_option_range("--audio-rate") + " (default " + device_rate +
         ")\n"
         "  --audio-frames N    playing: the audio device's buffer, " +
         number_option_range("--audio-frames") + " (default " + frames +
         ")\n"
         "  --help              print this text and exit\n"
         "  --version           print the version and exit\n"
         "  --                  what follows is the file name, even when it starts with --\n"
         "\n"
         "Options may stand before or after the file name. Every word that is neither an\n"
         "option nor its value is a word of the file name; the words are joined by blanks\n"
         "(vemoplay my song.vm2 plays \"my song.vm2\"). After -- every word is one.\n"
         "VEMO_CHIP=none: a machine without a chip. More: docs/vemoplay.md.\n")
            .c_str());
}

// Only picks the wording of parse's error message. An option that takes a value falls through its
// branch when the value is missing, as in "vemoplay --wav", and this list is what tells it from a
// misspelt option. A new option therefore belongs both here and in parse.
bool known_option(const std::string &a) {
    for (const char *o :
         {"--wav", "--trace", "--vgm", "--stems", "--stems-format", "--seconds", "--loops",
          "--rate", "--audio-rate", "--audio-frames", "--no-progress", "--help", "--version"})
        if (a == o) return true;
    return false;
}

// Both failures end in kExitUsage; they differ in what main prints. `usage` is followed by the
// full option list, `bad_number` by nothing beyond the message parse has already written.
enum class ParseResult { ok, usage, bad_number };

// Options first; what is left is the file name, its words joined by blanks as a DOS command
// tail keeps them.
ParseResult parse(int argc, char **argv, Options &o) {
    std::vector<std::string> words;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A single dash does not make an option: "-" and "-x" become words of the file name. The
        // size test keeps one-character and empty arguments out of the prefix comparison.
        if (options_done || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        // A value is whatever word comes next, even one starting with "--": "--wav --trace"
        // renders to a file called "--trace". Each branch that takes a value must step `i` past
        // it, or the value would be read again as a word or an option.
        bool has_value = i + 1 < argc;
        if (const NumberOption *n = find_number_option(a)) {
            double v = 0;
            std::string error;
            // A missing value is passed as a null pointer, so the reader produces the error text
            // for that case as well as for a malformed number.
            if (!parse_number_option(*n, has_value ? argv[i + 1] : nullptr, v, error)) {
                std::fprintf(stderr, "vemoplay: %s\n", error.c_str());
                return ParseResult::bad_number;
            }
            store_number(o, a, v);
            ++i;
        } else if (a == "--wav" && has_value) {
            o.render.wav = argv[++i];
        } else if (a == "--trace" && has_value) {
            o.render.trace = argv[++i];
        } else if (a == "--vgm" && has_value) {
            o.render.vgm = argv[++i];
        } else if (a == "--stems" && has_value) {
            o.render.stems = argv[++i];
        } else if (a == "--stems-format" && has_value &&
                   (std::strcmp(argv[i + 1], "wav") == 0 ||
                    std::strcmp(argv[i + 1], "flac") == 0)) {
            o.render.stems_flac = std::strcmp(argv[++i], "flac") == 0;
        } else if (a == "--no-progress") {
            o.render.progress = false;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            // Also reached by a --stems-format value other than exactly "wav" or "flac": "FLAC"
            // fails both comparisons and is reported as not valid.
            if (known_option(a))
                std::fprintf(stderr, "vemoplay: %s: its value is missing or not valid\n",
                             a.c_str());
            else
                std::fprintf(stderr, "vemoplay: unknown option %s\n", a.c_str());
            return ParseResult::usage;
        }
    }
    // "my" and "song.vm2" give "my song.vm2". Blanks inside one quoted argument survive, but a run
    // of blanks the shell split at comes back as a single one. With no words the name stays empty,
    // which main answers with the short usage.
    for (size_t k = 0; k < words.size(); ++k) o.file += (k ? " " : "") + words[k];
    return ParseResult::ok;
}

// Only the exact value "none" takes the chip away; an unset variable or any other text leaves it
// present.
bool chip_answers() {
    const char *chip = std::getenv("VEMO_CHIP");
    return chip == nullptr || std::strcmp(chip, "none") != 0;
}

// The key loop: "+" and "-" change the volume one step, anything else stops.
int play_live(const SongImage &song, const Options &o) {
    // The output is opened before the player is initialised, and the song is registered before it
    // is started, with the timer last. The same `args` carries the song to both song calls.
    terminal_begin();
    live_begin(o.audio_rate, o.audio_frames);
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = song;
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);

    // 64 is the top of the range the key loop allows, so the first "+" has no effect and only "-"
    // can change anything at the start.
    int volume = 64;
    int code = kExitOk;
    for (;;) {
        // The 100 ms limit bounds how long a noted signal or an underrun report waits when no key
        // is pressed.
        int key = terminal_read_key(100);
        audio_device_report(); // underruns the audio thread counted
        // This must come before the test for -1: a signal also makes the read return -1, and
        // `continue` would then put off the stop by another round.
        if (terminal_stop_signal() != 0) {
            code = kExitInterrupt;
            break;
        }
        if (key == -1) continue;
        if (key == '+' || key == '-') {
            int next = key == '+' ? volume + 1 : volume - 1;
            // At 64 a "+" gives 65, and at 0 a "-" gives -1. Both are ignored without a call to
            // the player, and neither ends playback.
            if (next < 0 || next > 64) continue;
            volume = next;
            PlayerArgs v;
            v.volume = volume;
            player_dispatch(Set_Master_Volume, v);
            continue;
        }
        break; // any other key, or the end of the input
    }
    // Every way out of the loop arrives here, signals included. The player is stopped while the
    // output is still open, then the output is closed and the terminal given back.
    player_dispatch(Stop_Player);
    live_end();
    terminal_restore();
    return code;
}
} // namespace

int main(int argc, char **argv) {
    // Handlers go in before anything else, so a signal that arrives before the key loop is noted
    // and ends playback on the loop's first pass.
    terminal_catch_signals();
    Options o;
    switch (parse(argc, argv, o)) {
    case ParseResult::ok:
        break;
    case ParseResult::usage:
        full_usage();
        return kExitUsage;
    case ParseResult::bad_number:
        return kExitUsage; // its message said what is wrong
    }
    // Help wins over --version when both are given, and neither needs a file name, so both are
    // answered before the empty-name check.
    if (o.help) {
        full_usage();
        return kExitOk;
    }
    if (o.version) {
        say((std::string("vemoplay ") + kVersion + "\n").c_str());
        return kExitOk;
    }
    if (o.file.empty()) {
        usage();
        return kExitUsage;
    }

    // One output option is enough to choose rendering; live playback is what remains when all four
    // names are empty. Clashing names are refused here, before the song is loaded or any rendering
    // starts.
    const bool offline = !o.render.wav.empty() || !o.render.trace.empty() ||
                         !o.render.vgm.empty() || !o.render.stems.empty();
    std::string clash;
    if (offline && !check_output_names(o.render, o.file, clash)) {
        std::fprintf(stderr, "vemoplay: %s\n", clash.c_str());
        return kExitUsage;
    }

    // The reset tells the output whether a chip is there, so it has to precede detection.
    // Detection in turn precedes loading: when it fails, that exit code is returned even if the
    // song file does not exist.
    output_reset(chip_answers());
    if (!player_dispatch(Detect_Chip).ok) {
        say("\aNo Adlib found!");
        return kExitNoChip;
    }

    std::vector<uint8_t> image;
    switch (load_song_image(o.file, image)) {
    case ImageLoad::ok:
        break;
    case ImageLoad::cannot_open:
        say(("\aError! Can't find the file '" + o.file + "'\r\n").c_str());
        return kExitNoFile;
    case ImageLoad::no_memory:
        // The PC reset the display to 80x25 text first, which cleared it.
        if (isatty(STDOUT_FILENO)) say("\x1b[H\x1b[2J");
        say("\aSorry dude! Your machine hasn't got enough memory.");
        return kExitNoMemory;
    }
    // The image holds one byte more than the file. The subtraction relies on a successful load
    // leaving at least that byte, since an empty vector would wrap to a huge size.
    size_t file_size = image.size() - 1;
    std::string damage = describe_image_damage(image, file_size);
    if (!damage.empty())
        std::fprintf(stderr, "vemoplay: %s: %s; playing what it holds\n", o.file.c_str(),
                     damage.c_str());

    // `song` points into `image`, so the vector must stay alive and must not be resized until
    // playing or rendering has returned.
    SongImage song{image.data(), file_size};
    o.render.file = o.file;
    if (offline) return render_offline(song, o.render);
    return play_live(song, o);
}
