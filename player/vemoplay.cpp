// vemoplay: plays one song file through the emulated chip until a key other than "+" or "-"
// is pressed, or renders it offline to a sound file or a chip-write trace.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio_device.h"
#include "player/exit_codes.h"
#include "player/live_playback.h"
#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/render_offline.h"
#include "player/song_image.h"
#include "player/terminal.h"

namespace {
struct Options {
    std::string file;
    RenderOptions render;
    int audio_rate = 48000;
    int audio_frames = 512;
};

void say(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void usage() {
    say("Usage: vemoplay <filename>\r\n");
}

bool number(const char *text, double &out) {
    char *end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == 0 && out > 0;
}

// Options first; what is left is the file name, its words joined by blanks as a DOS command
// tail keeps them.
bool parse(int argc, char **argv, Options &o) {
    std::vector<std::string> words;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options_done || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        bool has_value = i + 1 < argc;
        double v = 0;
        if (a == "--wav" && has_value) {
            o.render.wav = argv[++i];
        } else if (a == "--trace" && has_value) {
            o.render.trace = argv[++i];
        } else if (a == "--seconds" && has_value && number(argv[i + 1], v)) {
            o.render.seconds = v;
            ++i;
        } else if (a == "--loops" && has_value && number(argv[i + 1], v) && v == int(v)) {
            o.render.loops = static_cast<int>(v);
            ++i;
        } else if (a == "--rate" && has_value && number(argv[i + 1], v)) {
            o.render.rate = static_cast<int>(v);
            ++i;
        } else if (a == "--audio-rate" && has_value && number(argv[i + 1], v)) {
            o.audio_rate = static_cast<int>(v);
            ++i;
        } else if (a == "--audio-frames" && has_value && number(argv[i + 1], v)) {
            o.audio_frames = static_cast<int>(v);
            ++i;
        } else if (a == "--no-progress") {
            o.render.progress = false;
        } else {
            std::fprintf(stderr, "vemoplay: bad option %s (see docs/vemoplay.md)\n", a.c_str());
            return false;
        }
    }
    for (size_t k = 0; k < words.size(); ++k) o.file += (k ? " " : "") + words[k];
    return true;
}

bool chip_answers() {
    const char *chip = std::getenv("VEMO_CHIP");
    return chip == nullptr || std::strcmp(chip, "none") != 0;
}

// The key loop: "+" and "-" change the volume one step, anything else stops.
int play_live(const SongImage &song, const Options &o) {
    terminal_begin();
    live_begin(o.audio_rate, o.audio_frames);
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = song;
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);

    int volume = 64;
    int code = kExitOk;
    for (;;) {
        int key = terminal_read_key(100);
        audio_device_report(); // underruns the audio thread counted
        if (terminal_stop_signal() != 0) {
            code = kExitInterrupt;
            break;
        }
        if (key == -1) continue;
        if (key == '+' || key == '-') {
            int next = key == '+' ? volume + 1 : volume - 1;
            if (next < 0 || next > 64) continue;
            volume = next;
            PlayerArgs v;
            v.volume = volume;
            player_dispatch(Set_Master_Volume, v);
            continue;
        }
        break; // any other key, or the end of the input
    }
    player_dispatch(Stop_Player);
    live_end();
    terminal_restore();
    return code;
}
} // namespace

int main(int argc, char **argv) {
    terminal_catch_signals();
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return kExitUsage;
    }
    if (o.file.empty()) {
        usage();
        return kExitUsage;
    }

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
    size_t file_size = image.size() - 1;
    std::string damage = describe_image_damage(image, file_size);
    if (!damage.empty())
        std::fprintf(stderr, "vemoplay: %s: %s; playing what it holds\n", o.file.c_str(),
                     damage.c_str());

    SongImage song{image.data(), file_size};
    if (!o.render.wav.empty() || !o.render.trace.empty()) return render_offline(song, o.render);
    return play_live(song, o);
}
