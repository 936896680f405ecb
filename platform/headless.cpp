// The headless driver: runs the program without window and audio device on the virtual clock,
// driven by a script. Script lines run only at input poll points (a key query with nothing
// waiting, a wait for an interrupt), one line per poll, so each line sees the state after the
// program handled the keys before it. A `wait` line keeps returning to the program, moving
// machine time to the next timer tick each time, until its time has passed. When the script
// ends, the program ends through its exit chain.
#include "platform/chip_port.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/platform.h"
#include "platform/screen_dump.h"
#include "platform/script_keys.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {
struct Line {
    int number;
    std::string command;
    std::string args;
};

std::map<std::string, ScriptCommand> g_commands;
std::vector<Line> g_lines;
size_t g_next = 0;
std::string g_script_name;
std::filesystem::path g_base; // relative file names in the script are taken from here
bool g_waiting = false;
int64_t g_wait_end = 0;

[[noreturn]] void script_error(const Line &line, const std::string &what) {
    std::fprintf(stderr, "%s:%d: %s\n", g_script_name.c_str(), line.number, what.c_str());
    machine_halt(2);
}

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

std::string file_path(const std::string &name) {
    std::filesystem::path p(name);
    return (p.is_absolute() ? p : g_base / p).string();
}

bool parse_ms(const std::string &s, int64_t &ms) {
    if (s.empty() || s.size() > 12) return false;
    ms = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        ms = ms * 10 + (c - '0');
    }
    return true;
}

bool write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// Checks a line of one of the platform's own commands; the message says what is wrong.
bool check_line(const Line &line, std::string &message) {
    const std::string &c = line.command;
    std::vector<std::string> w = words(line.args);
    std::vector<ScriptKey> mods;
    ScriptKey key;
    if (c == "press" || c == "release") {
        if (w.size() != 1) return message = c + " takes one key name", false;
        if (!script_parse_combo(w[0], mods, key))
            return message = "unknown key \"" + w[0] + "\"", false;
    } else if (c == "key") {
        if (w.empty()) return message = "key needs at least one key name", false;
        for (const std::string &k : w)
            if (!script_parse_combo(k, mods, key))
                return message = "unknown key \"" + k + "\"", false;
    } else if (c == "type") {
        for (char ch : line.args)
            if (!script_key_for_char(ch, key))
                return message = std::string("no key types \"") + ch + "\"", false;
    } else if (c == "wait") {
        int64_t ms;
        if (w.size() != 1 || !parse_ms(w[0], ms))
            return message = "wait takes a number of milliseconds", false;
    } else if (c == "screen" || c == "attrs" || c == "trace" || c == "wav") {
        if (w.size() != 1) return message = c + " takes one file name", false;
    } else {
        return true; // an extension command, checked when it runs
    }
    return true;
}

bool is_builtin(const std::string &c) {
    return c == "press" || c == "release" || c == "key" || c == "type" || c == "wait" ||
           c == "screen" || c == "attrs" || c == "trace" || c == "wav";
}

void run_line(const Line &line) {
    const std::string &c = line.command;
    std::vector<std::string> w = words(line.args);
    std::vector<ScriptKey> mods;
    ScriptKey key;
    if (c == "press" || c == "release") {
        script_parse_combo(w[0], mods, key);
        script_push_press(mods, key, c == "press");
    } else if (c == "key") {
        for (const std::string &k : w) {
            script_parse_combo(k, mods, key);
            script_push_combo(mods, key);
        }
    } else if (c == "type") {
        for (char ch : line.args) {
            script_key_for_char(ch, key);
            std::vector<ScriptKey> shift;
            if (key.shift) shift.push_back({0x2A, false, false});
            key.shift = false;
            script_push_combo(shift, key);
        }
    } else if (c == "wait") {
        int64_t ms = 0;
        parse_ms(w[0], ms);
        g_wait_end = machine_time_ns() + ms * 1000000;
        g_waiting = ms > 0;
    } else if (c == "screen" || c == "attrs") {
        std::string text = c == "screen" ? screen_dump_text() : screen_dump_attrs();
        if (!write_file(file_path(w[0]), text)) script_error(line, "cannot write " + w[0]);
    } else if (c == "trace") {
        if (!chip_trace_begin(file_path(w[0]))) script_error(line, "cannot write " + w[0]);
    } else if (c == "wav") {
        if (!sound_capture_begin(file_path(w[0])))
            std::fprintf(stderr, "wav: sound output not available\n");
    } else {
        auto it = g_commands.find(c);
        if (it == g_commands.end()) script_error(line, "unknown command \"" + c + "\"");
        if (!it->second(line.args)) script_error(line, c + ": bad line");
    }
}

// One script step at an input poll point.
bool headless_step() {
    sound_capture_pump();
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
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
            std::exit(2);
        }
        std::string text;
        int number = 0;
        for (std::string raw; std::getline(in, raw);) {
            ++number;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            std::string t = trim(raw);
            if (t.empty() || t[0] == '#') continue;
            Line line{number, t, ""};
            size_t sp = t.find_first_of(" \t");
            if (sp != std::string::npos) {
                line.command = t.substr(0, sp);
                line.args = t.substr(sp + 1);
                // `type` keeps its text as written (one separating blank taken off).
                line.args = line.command == "type"
                                ? raw.substr(raw.find(line.command) + line.command.size() + 1)
                                : trim(line.args);
            }
            std::string message;
            if (!check_line(line, message)) {
                std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, message.c_str());
                std::exit(2);
            }
            g_lines.push_back(line);
        }
    }
    // Without a script (a test program that starts the platform itself) the input poll points
    // wait for the next interrupt, as live ones do, on the virtual clock.
    if (!path.empty()) machine_set_input_hook(headless_step);
    return true;
}

void headless_close() {
    machine_set_input_hook(nullptr);
}

bool headless_skip_title() {
    return platform_options().headless && !platform_options().title;
}

void headless_register_command(const std::string &name, ScriptCommand fn) {
    if (is_builtin(name)) return;
    g_commands[name] = fn;
}
