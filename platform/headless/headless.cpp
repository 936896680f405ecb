// The headless driver: runs the program without window and audio device on the virtual clock,
// driven by a script. Script lines run only at input poll points (a key query with nothing
// waiting, a wait for an interrupt), one line per poll, so each line sees the state after the
// program handled the keys before it; the keys of a `key` or `type` line come one per poll. A
// `wait` line keeps returning to the program, moving machine time to the next timer tick each time,
// until its time has passed. At busy poll points (fast forward, which waits for no tick) the
// script goes on without moving machine time. When the script ends, the program ends through
// its exit chain.
#include "platform/headless/headless.h"

#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/headless/headless_script.h"
#include "platform/headless/screen_dump.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi/midi_queue.h"
#include "platform/platform.h"
#include "platform/sound/sound_capture.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

namespace {
std::map<std::string, ScriptCommand> g_commands;
std::vector<ScriptLine> g_lines;
size_t g_next = 0;
std::string g_script_name;
std::filesystem::path g_base; // relative file names in the script are taken from here
bool g_waiting = false;
int64_t g_wait_end = 0;

[[noreturn]] void script_error(const ScriptLine &line, const std::string &what) {
    std::fprintf(stderr, "%s:%d: %s\n", g_script_name.c_str(), line.number, what.c_str());
    machine_halt(2);
}

std::string file_path(const std::string &name) {
    std::filesystem::path p(name);
    return (p.is_absolute() ? p : g_base / p).string();
}

bool write_file(const std::string &path, const std::string &text) {
    return replace_file(path, text.data(), text.size(), replace_exact_name);
}

// `hold`: says so on standard error and waits (wall time, at most 60 s) for a signal from
// outside, so that a test can stop or kill the program at a known point of its script.
void hold_for_signal() {
    std::fprintf(stderr, "hold: waiting for a signal\n");
    std::fflush(stderr);
    for (int i = 0; i < 6000 && !machine_stop_pending(); ++i) {
        struct timespec ts {
            0, 10 * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
}

void run_line(const ScriptLine &line) {
    if (script_queue_keys(line)) return;
    const std::string &c = line.command;
    const std::string &arg = line.args; // the file name of screen, attrs, trace and wav
    if (c == "wait") {
        int64_t ms = 0;
        script_parse_ms(arg, ms);
        g_wait_end = machine_time_ns() + ms * 1000000;
        g_waiting = ms > 0;
    } else if (c == "screen" || c == "attrs") {
        std::string text = c == "screen" ? screen_dump_text() : screen_dump_attrs();
        if (!write_file(file_path(arg), text)) script_error(line, "cannot write " + arg);
    } else if (c == "trace") {
        if (!chip_trace_begin(file_path(arg))) script_error(line, "cannot write " + arg);
    } else if (c == "wav") {
        if (!sound_capture_begin(file_path(arg), machine_time_ns()))
            std::fprintf(stderr, "wav: sound output not available\n");
    } else if (c == "hold") {
        hold_for_signal();
    } else if (c == "midi") {
        // One message, as the MIDI thread would queue it; it is parsed before the program
        // goes on.
        std::vector<uint8_t> bytes;
        script_parse_midi(arg, bytes);
        midi_queue_push(bytes.data(), bytes.size());
    } else {
        auto it = g_commands.find(c);
        if (it == g_commands.end()) script_error(line, "unknown command \"" + c + "\"");
        if (!it->second(line.args)) script_error(line, c + ": bad line");
    }
}

// A `key` line with several keys and a `type` line with several characters become one line
// per key, so that each key comes at its own poll point, after the program has handled the
// one before it (a note entered, then the cursor moved).
void add_line(const ScriptLine &line) {
    if (line.command == "key") {
        std::istringstream words(line.args);
        for (std::string k; words >> k;) g_lines.push_back({line.number, "key", k});
    } else if (line.command == "type" && line.args.size() > 1) {
        for (char c : line.args) g_lines.push_back({line.number, "type", std::string(1, c)});
    } else {
        g_lines.push_back(line);
    }
}

// One script step at a busy poll point: a wait ends once its time has passed, but the program
// is not waiting, so machine time moves only as the program runs.
void headless_busy_step() {
    sound_capture_pump(machine_time_ns());
    if (g_waiting) {
        if (machine_time_ns() >= g_wait_end) g_waiting = false;
        return;
    }
    if (g_next >= g_lines.size()) machine_halt(0);
    run_line(g_lines[g_next++]);
}

// One script step at an input poll point.
bool headless_step() {
    sound_capture_pump(machine_time_ns());
    if (g_waiting) {
        int64_t due = pit_next_due_ns();
        clock_advance_to(due < g_wait_end ? due : g_wait_end);
        if (machine_time_ns() >= g_wait_end) g_waiting = false;
        return true;
    }
    if (g_next >= g_lines.size()) machine_halt(0);
    run_line(g_lines[g_next++]);
    return true;
}
} // namespace

bool headless_load_script(const std::string &path) {
    g_lines.clear();
    g_next = 0;
    g_waiting = false;
    std::error_code ec;
    g_base = std::filesystem::current_path(ec);
    g_script_name = path.empty() ? "(no script)" : path;
    if (!path.empty()) {
        // A script that is not a regular file (a FIFO without a writer) is refused at once.
        std::string content;
        if (!read_regular_file(path, content, size_t(64) << 20)) {
            std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
            std::exit(2);
        }
        std::istringstream in(content);
        int bad_line = 0;
        std::string message;
        std::vector<ScriptLine> lines;
        if (!script_read_lines(in, lines, bad_line, message)) {
            std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), bad_line, message.c_str());
            std::exit(2);
        }
        for (const ScriptLine &line : lines) add_line(line);
    }
    // Without a script (a test program that starts the platform itself) the input poll points
    // wait for the next interrupt, as live ones do, on the virtual clock.
    if (!path.empty()) {
        machine_set_input_hook(headless_step);
        machine_set_busy_hook(headless_busy_step);
    }
    return true;
}

void headless_close() {
    machine_set_input_hook(nullptr);
    machine_set_busy_hook(nullptr);
}

void headless_register_command(const std::string &name, ScriptCommand fn) {
    if (script_is_builtin(name)) return;
    g_commands[name] = fn;
}
