// Prints how long a note key takes to sound, for a list of audio buffer sizes, on a simulated
// audio device that holds what the tracker asks an audio server to hold, and how the sound chain
// copes with uneven device callbacks at each size; then the figures measured through a real
// PulseAudio server (scripts/key_to_sound.py) for 64, 128 and 256 frames.
//
// latency_probe [--rate HZ] [--latency MS] [--phases N] [--seconds S]
#include "platform/platform.h"
#include "platform/sound/audio_device.h"
#include "tools/key_latency.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Reads the value that follows the option at argv[i]. i is the caller's loop index, passed by
// reference and moved onto the value, so the loop in main doesn't take the value for another
// option. Trailing characters fail, as in "64x", and so does a number outside lo..hi. One too
// large for long is clamped by strtol and fails the range test too. out is written only on
// success, so a default survives a failure.
bool number_arg(int &i, int argc, char **argv, int lo, int hi, int &out) {
    if (i + 1 >= argc) return false;
    char *end = nullptr;
    long v = std::strtol(argv[++i], &end, 10);
    if (*end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}
} // namespace

int main(int argc, char **argv) {
    PlatformOptions defaults;
    int rate = defaults.audio_rate, latency = sound_default_latency_ms, phases = 64, seconds = 30;
    for (int i = 1; i < argc; ++i) {
        // Stays false for an unknown option, which thus ends in the same usage message as a bad
        // value.
        bool ok = false;
        if (!std::strcmp(argv[i], "--rate"))
            ok = number_arg(i, argc, argv, 8000, 192000, rate);
        else if (!std::strcmp(argv[i], "--latency"))
            ok = number_arg(i, argc, argv, 0, 100, latency);
        else if (!std::strcmp(argv[i], "--phases"))
            ok = number_arg(i, argc, argv, 1, 4096, phases);
        else if (!std::strcmp(argv[i], "--seconds"))
            ok = number_arg(i, argc, argv, 1, 3600, seconds);
        if (!ok) {
            std::fprintf(stderr, "usage: latency_probe [--rate HZ] [--latency MS] [--phases N] "
                                 "[--seconds S]\n");
            return 2;
        }
    }
    std::vector<int> sizes = {64, 128, 256, 512, 1024};
    bool listed = false;
    // The default size gets a row even when it isn't in the list. It is added at the end, so the
    // sizes need not be in ascending order.
    for (int s : sizes) listed = listed || s == defaults.audio_frames;
    if (!listed) sizes.push_back(defaults.audio_frames);

    std::printf("Note key to first sound, %d Hz, chain latency %d ms, %d key phases per size.\n",
                rate, latency, phases);
    std::printf("Device holding what the audio server is asked to hold (S ms, PULSE_LATENCY_MSEC) "
                "or just the buffer being filled (+0);\nedit = note entry, jam = jam mode; MIDI = "
                "the same note as a MIDI note-on, through the MIDI input's queue.\n\n");
    std::printf("frames  buffer ms  S ms | key->write ms | edit S: min   mean  worst | jam S worst "
                "| edit +0 worst | MIDI edit S: mean worst, jam S worst\n");
    for (int frames : sizes) {
        // The server's buffer, besides the one being filled.
        const int held = audio_server_buffers(frames, rate) - 1;
        // One setup serves all five runs, and each run changes only what differs from the one
        // before. The order of the assignments therefore matters: midi and edit go back to their
        // earlier values before the +0 run, which must differ from the first only in
        // extra_buffers. With 64 phases and 64 frames at 48000 Hz, the presses fall about 21 us
        // apart within a 1.33 ms period.
        KeyLatencySetup s;
        s.rate = rate;
        s.frames = frames;
        s.chain_latency_ms = latency;
        s.phases = phases;
        s.extra_buffers = held;
        KeyLatencyFigures edit1 = measure_key_latency(s);
        s.midi = true;
        KeyLatencyFigures midi1 = measure_key_latency(s);
        s.midi = false;
        s.edit = false;
        KeyLatencyFigures jam1 = measure_key_latency(s);
        s.midi = true;
        KeyLatencyFigures midi_jam1 = measure_key_latency(s);
        s.midi = false;
        s.edit = true;
        // With nothing held, a buffer plays from the moment of its callback. Each held buffer
        // would add frames / rate seconds to every latency.
        s.extra_buffers = 0;
        KeyLatencyFigures edit0 = measure_key_latency(s);
        std::printf("%6d %9.2f %5d | %13.3f | %12.2f %6.2f %6.2f | %11.2f | %13.2f | %9.2f %6.2f "
                    "%6.2f%s\n",
                    frames, frames * 1000.0 / rate, audio_server_ms(frames, rate),
                    edit1.write_worst_ms, edit1.min_ms, edit1.mean_ms, edit1.worst_ms,
                    jam1.worst_ms, edit0.worst_ms, midi1.mean_ms, midi1.worst_ms,
                    midi_jam1.worst_ms, frames == defaults.audio_frames ? "  (default)" : "");
        // The latency figures cover only the presses that were heard, so a missed note would not
        // show in the row above. The runs are taken in this order, and one without trouble prints
        // nothing.
        for (const KeyLatencyFigures *f : {&edit1, &jam1, &edit0, &midi1, &midi_jam1})
            if (f->heard != f->presses || f->not_silent_before > 0)
                std::printf("        %d of %d presses heard, %d made while sound played\n",
                            f->heard, f->presses, f->not_silent_before);
    }

    std::printf(
        "\nUneven callbacks, %d s each, device holding the server's buffer: chain underruns "
        "/ late writes / device gaps\n",
        seconds);
    std::printf("%-52s", "case");
    // The width 14 matches a cell below: three counts of 4 characters and two spaces.
    for (int frames : sizes) std::printf(" | %14d", frames);
    std::printf("\n");
    for (int c = 0; c < kJitterCaseCount; ++c) {
        std::printf("%-52s", kJitterCases[c].name);
        for (int frames : sizes) {
            // The random lateness is seeded from the frames and the chain latency, so the same
            // options give the same counts again.
            JitterFigures j =
                simulate_callback_jitter(rate, frames, audio_server_buffers(frames, rate) - 1,
                                         latency, kJitterCases[c], seconds);
            // uint64_t is not the same type on every platform, so the casts make the arguments fit
            // %llu.
            std::printf(" | %4llu %4llu %4llu", (unsigned long long)j.underruns,
                        (unsigned long long)j.late_writes, (unsigned long long)j.device_gaps);
        }
        std::printf("\n");
    }
    // What the simulation leaves out: the audio server's own buffer and the X server.
    std::printf(
        "\nMeasured through a private PulseAudio server (null sink), the tracker under Xvfb, "
        "12 presses through XTest each\n(scripts/key_to_sound.py, 15-core machine, load "
        "1..7; README, \"Latency\"): key to sound, median / worst\n");
    // Fixed text, which the command-line options don't change.
    static const char *const measured[] = {
        "    64 frames, server 8 ms (default)   10.3 / 11.0 ms   (parked first: 10.4 / 10.7 ms)",
        "    64 frames, server 4 ms              6.9 /  7.2 ms   (breaks a held tone under load)",
        "   128 frames, server 8 ms             11.2 / 11.9 ms",
        "   256 frames, server 11 ms            16.0 / 17.6 ms"};
    for (const char *line : measured) std::printf("%s\n", line);
    return 0;
}
