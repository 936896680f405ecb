// Note-key latency on a simulated audio device, and the sound chain under uneven callbacks.
#include "tools/key_latency.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/install_hooks.h"
#include "editor/key_tables.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/note_entry.h"
#include "editor/pattern_editing.h"
#include "engine/chip_driver.h"
#include "engine/midi_notes.h"
#include "engine/note_input.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/pattern_store.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi/midi_queue.h"
#include "platform/platform.h"
#include "platform/sound/sound_out.h"
#include "platform/vga.h"
#include "screen/text_mode.h"

using namespace vemo;

namespace {

constexpr uint8_t kScanZ = 0x2C; // the lowest note key
// Its note, C-2, from a MIDI keyboard.
constexpr uint8_t kMidiOn[] = {0x90, 36, 100};
constexpr uint8_t kMidiOff[] = {0x80, 36, 0};

// Sounds at once on key-on and falls silent at once on key-off, so that what is measured is
// the path, not the envelope.
const uint8_t kPromptInstrument[inssize] = {0x06, 0x01, 0x01, 0xF0, 0xF0, 0x0F, 0x0F, 0x00,
                                            0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};

// The first key-on write (register B0h..B8h with bit 5) after `armed_at`.
struct KeyOnWatch {
    bool armed = false;
    int64_t at = -1;
} g_watch;

void watch_and_forward(void *, int64_t t, uint8_t reg, uint8_t value) {
    if (g_watch.armed && g_watch.at < 0 && reg >= 0xB0 && reg <= 0xB8 && (value & 0x20))
        g_watch.at = t;
    sound_write(t, reg, value);
}

int64_t period_start(int64_t t0, int64_t i, int frames, int rate) {
    return t0 + i * int64_t(frames) * 1000000000 / rate;
}

// The program idles (waiting for a key, taking timer ticks) until machine time `t`.
void idle_until(int64_t t) {
    while (machine_time_ns() < t) {
        if (pit_next_due_ns() <= t)
            machine_wait_interrupt();
        else
            clock_advance_to(t);
    }
}

// One turn of the main loop with MIDI bytes waiting, as when the program wakes for them: the
// wait for a key ends (the bytes become events) and the loop takes the note events.
void midi_loop_turn() {
    {
        NoteWait wait;
        KeyPressed();
    }
    take_note_events(main_screen_note);
}

// One turn of the main loop with a key waiting, as when the program wakes for it.
void main_loop_turn() {
    if (!KeyPressed()) return;
    ch = ReadKey();
    if (ch == 0) {
        ch = ReadKey();
        dispatch_extended_key();
    } else {
        dispatch_char_key();
    }
}

// The tracker as it is after start-up, with the instrument that sounds at once as the current
// one and the first key event taken (at start-up the Enter that started the program is not).
void tracker_fresh(bool edit_mode) {
    tracker_start();
    first_int09 = 0;
    std::copy_n(kPromptInstrument, inssize, Instrument[1]);
    Current_ins = 1;
    edit = edit_mode;
}

// Deterministic pseudo-random numbers in [0, 1).
struct Random {
    uint64_t s;
    double next() {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }
};

int64_t g_jitter_clock = 0;
int64_t jitter_clock() {
    return g_jitter_clock;
}

} // namespace

void key_latency_start_machine() {
    static bool started = false;
    if (started) return;
    started = true;
    PlatformOptions options;
    options.headless = true;
    platform_start(options);
    display_open();
    install_editor_hooks();
    install_midi_notes();
    chip_set_write_sink(watch_and_forward, nullptr);
}

KeyLatencyFigures measure_key_latency(const KeyLatencySetup &s) {
    key_latency_start_machine();
    const int n = s.frames;
    const double period_ns = double(n) * 1e9 / s.rate;
    const int64_t hold_ns = int64_t(s.extra_buffers) * n * 1000000000 / s.rate;
    std::vector<int16_t> block(static_cast<size_t>(n));

    // The device starts, then the tracker sets the chip up.
    const int64_t t0 = machine_time_ns();
    int64_t next = 0; // index of the next callback
    sound_open_manual(s.rate, n, clock_present_ns, s.chain_latency_ms);
    bool last_block_silent = true;
    int64_t pressed_at = -1;
    double heard_ms = -1;
    // Runs the device's callbacks due up to `t`, looking for the note after a press.
    auto run_device_until = [&](int64_t t) {
        for (;;) {
            int64_t at = period_start(t0, next, n, s.rate);
            if (at > t) break;
            idle_until(at);
            sound_live_pull(block.data(), n);
            last_block_silent = true;
            for (int j = 0; j < n; ++j) {
                if (std::abs(int(block[size_t(j)])) < kSoundThreshold) continue;
                last_block_silent = false;
                if (pressed_at >= 0 && heard_ms < 0) {
                    int64_t plays = at + hold_ns + int64_t(j) * 1000000000 / s.rate;
                    heard_ms = double(plays - pressed_at) / 1e6;
                }
                break;
            }
            ++next;
        }
        idle_until(t);
    };
    run_device_until(t0);
    tracker_fresh(s.edit);

    KeyLatencyFigures f;
    double sum = 0;
    for (int k = 0; k < s.phases; ++k) {
        // Quiet first: the voice released and the device played out.
        Release_note(0);
        play_mode = false;
        run_device_until(machine_time_ns() + 60000000);
        // The press, at phase k / phases of a callback period.
        int64_t base = period_start(t0, next, n, s.rate);
        int64_t at = base + int64_t(period_ns * k / s.phases);
        run_device_until(at);
        ++f.presses;
        if (!last_block_silent) ++f.not_silent_before;
        if (Current_line >= 60) Current_line = 0; // keep the note entry inside the pattern
        pressed_at = machine_time_ns();
        heard_ms = -1;
        g_watch = {true, -1};
        if (s.midi) {
            midi_queue_push(kMidiOn, sizeof kMidiOn);
            midi_loop_turn();
        } else {
            keyboard_push_key(kScanZ, false, true);
            main_loop_turn();
            keyboard_push_key(kScanZ, false, false);
            machine_poll();
        }
        if (g_watch.at >= 0)
            f.write_worst_ms = std::max(f.write_worst_ms, double(g_watch.at - pressed_at) / 1e6);
        g_watch.armed = false;
        // Listen for up to 100 ms.
        run_device_until(pressed_at + 100000000 + 2 * int64_t(period_ns) + hold_ns);
        if (s.midi) { // the key goes up after the listening (the note-off releases it)
            midi_queue_push(kMidiOff, sizeof kMidiOff);
            midi_loop_turn();
        }
        if (heard_ms >= 0) {
            if (f.heard == 0 || heard_ms < f.min_ms) f.min_ms = heard_ms;
            f.worst_ms = std::max(f.worst_ms, heard_ms);
            sum += heard_ms;
            ++f.heard;
        }
        pressed_at = -1;
    }
    if (f.heard > 0) f.mean_ms = sum / f.heard;
    sound_close();
    return f;
}

const JitterCase kJitterCases[] = {
    {"steady", 0, 0, 0, 0, false, 0},
    {"drift -300 ppm, late by up to 1 ms", -300, 1.0, 0, 0, false, 0},
    {"drift +300 ppm, late by up to 2 ms, 4 ms every 2 s", 300, 2.0, 4.0, 0, false, 0},
    {"in pairs", 0, 0, 0, 0, true, 0},
    {"burst of 3 at start, late by up to 1 ms", 100, 1.0, 0, 0, false, 3},
};
const int kJitterCaseCount = int(sizeof kJitterCases / sizeof kJitterCases[0]);

JitterFigures simulate_callback_jitter(int rate, int frames, int extra_buffers,
                                       int chain_latency_ms, const JitterCase &c, double seconds) {
    const double period_ns = double(frames) * 1e9 / rate / (1 + c.device_ppm * 1e-6);
    const double hold_ns = extra_buffers * period_ns;
    // Spikes every two seconds when the case names a spike without a spacing.
    int spike_every = c.spike_every;
    if (c.spike_ms > 0 && spike_every == 0) spike_every = std::max(1, int(2e9 / period_ns));
    Random rnd{uint64_t(frames) * 7919 + uint64_t(chain_latency_ms)};
    const int64_t t0 = 1000000000;
    g_jitter_clock = t0;
    sound_open_manual(rate, frames, jitter_clock, chain_latency_ms);
    std::vector<int16_t> block(static_cast<size_t>(frames));
    JitterFigures f;
    for (int i = 0; i < c.start_burst; ++i) sound_live_pull(block.data(), frames);

    // The program's writes: a note every 30 ms, a key-off and a key-on 35 us apart.
    int64_t next_note = t0 + 1000000;
    int note = 0;
    auto write_notes_until = [&](int64_t t) {
        while (next_note <= t) {
            g_jitter_clock = next_note;
            sound_write(next_note, 0xA0, uint8_t(0x41 + 7 * (note % 20)));
            sound_write(next_note + 35000, 0xB0, 0x12);
            sound_write(next_note + 70000, 0xB0, 0x32);
            ++note;
            next_note += 30000000;
        }
        g_jitter_clock = std::max(g_jitter_clock, t);
    };
    for (int w = 0; w < 9; ++w) { // the voice set up once
        static const uint8_t regs[] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xC0};
        static const uint8_t vals[] = {0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0x06};
        sound_write(t0, regs[w], vals[w]);
    }

    const int64_t callbacks = int64_t(seconds * 1e9 / period_ns);
    double last_at = t0;
    for (int64_t i = 0; i < callbacks; ++i) {
        double due = t0 + double(i) * period_ns; // when the device asks
        double at = due + c.jitter_ms * 1e6 * rnd.next();
        if (spike_every > 0 && i % spike_every == spike_every - 1) at = due + c.spike_ms * 1e6;
        if (c.pairs) at = t0 + double(i | 1) * period_ns;
        at = std::max(at, last_at);
        last_at = at;
        // The device plays on from what it holds; a buffer later than that leaves a gap.
        if (at > due + hold_ns + 1) ++f.device_gaps;
        write_notes_until(int64_t(at));
        sound_live_pull(block.data(), frames);
    }
    SoundStats st = sound_stats();
    f.underruns = st.underruns;
    f.late_writes = st.late_writes;
    sound_close();
    return f;
}
