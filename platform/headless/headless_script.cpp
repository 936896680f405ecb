/*
 * Turns script text into checked lines, and key lines into scan codes for the keyboard queue.
 * script_read_lines splits each kept line into command and arguments and passes it through
 * check_line, stopping at the first that fails. script_queue_keys parses the arguments a second
 * time when the line runs and ignores the parsers' results, so it may be given only lines that
 * passed that check. The two must therefore accept the same syntax for press, release, key and
 * type.
 */
#include "platform/headless/headless_script.h"
#include "platform/headless/script_keys.h"
#include "platform/keyboard.h"
#include "platform/midi/midi_queue.h"

#include <cctype>
#include <sstream>

namespace {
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

// The scan-code bytes of pressing (or releasing) a key with its modifiers.
size_t press_bytes(const std::vector<ScriptKey> &modifiers, const ScriptKey &key) {
    // A grey key counts two bytes, any other key one: shift with grey up is 1 + 2 = 3.
    size_t n = key.grey ? 2 : 1;
    for (const ScriptKey &m : modifiers) n += m.grey ? 2 : 1;
    return n;
}

// Checks a line of one of the platform's own commands; the message says what is wrong. A key
// line is queued whole before the program goes on, so it may not queue more than the
// keyboard queue holds: the rest would be lost.
bool check_line(const ScriptLine &line, std::string &message) {
    const std::string &c = line.command;
    std::vector<std::string> w = words(line.args);
    std::vector<ScriptKey> mods;
    ScriptKey key;
    size_t bytes = 0;
    if (c == "press" || c == "release") {
        // The comma operator stores the message and then makes false the returned value.
        if (w.size() != 1) return message = c + " takes one key name", false;
        if (!script_parse_combo(w[0], mods, key))
            return message = "unknown key \"" + w[0] + "\"", false;
    } else if (c == "key") {
        if (w.empty()) return message = "key needs at least one key name", false;
        for (const std::string &k : w) {
            if (!script_parse_combo(k, mods, key))
                return message = "unknown key \"" + k + "\"", false;
            // Doubled because script_push_combo queues a press and a release: ctrl+up takes 2 * (1
            // + 2) = 6.
            bytes += 2 * press_bytes(mods, key);
        }
    } else if (c == "type") {
        for (char ch : line.args) {
            if (!script_key_for_char(ch, key))
                return message = std::string("no key types \"") + ch + "\"", false;
            // Shift adds its own press and release, so "aB" counts 2 + 4 = 6.
            bytes += key.shift ? 4 : 2;
        }
    } else if (c == "wait") {
        int64_t ms;
        if (w.size() != 1 || !script_parse_ms(w[0], ms))
            return message = "wait takes a number of milliseconds", false;
    } else if (c == "screen" || c == "attrs" || c == "trace" || c == "wav") {
        if (w.size() != 1) return message = c + " takes one file name", false;
    } else if (c == "hold") {
        if (!w.empty()) return message = "hold takes nothing", false;
    } else if (c == "midi") {
        // Hides the scan-code count of the same name, which stays 0 for a midi line and so passes
        // the test below.
        std::vector<uint8_t> bytes;
        if (!script_parse_midi(line.args, bytes))
            return message = "midi takes bytes as pairs of hex digits (midi 90 3C 64)", false;
        if (bytes.size() > kMidiQueueBytes)
            return message =
                       "midi: a message of more than " + std::to_string(kMidiQueueBytes) + " bytes",
                   false;
    }
    if (bytes > kKeyboardQueueBytes)
        return message = c + ": more keys than the keyboard queue holds (" +
                         std::to_string(kKeyboardQueueBytes) + " scan codes); split the line",
               false;
    return true; // an extension command is checked when it runs
}
} // namespace

bool script_read_lines(std::istream &in, std::vector<ScriptLine> &lines, int &bad_line,
                       std::string &message) {
    lines.clear();
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        // getline leaves the CR of a CRLF ending, and a `type` line, which is cut from raw, would
        // otherwise type it as Enter.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string t = trim(raw);
        if (t.empty() || t[0] == '#') continue;
        ScriptLine line{number, t, ""};
        size_t sp = t.find_first_of(" \t");
        if (sp != std::string::npos) {
            line.command = t.substr(0, sp);
            // For `type` this value is replaced: in "  type  ab " the command is found at 2, the
            // text starts at 2 + 4 + 1 = 7, and " ab " keeps its outer blanks.
            line.args = t.substr(sp + 1);
            // `type` keeps its text as written (one separating blank taken off).
            line.args = line.command == "type"
                            ? raw.substr(raw.find(line.command) + line.command.size() + 1)
                            : trim(line.args);
        }
        if (!check_line(line, message)) {
            bad_line = number;
            return false;
        }
        lines.push_back(line);
    }
    return true;
}

// headless_register_command refuses the names listed here, so a new built-in command belongs in
// this list as well as in check_line.
bool script_is_builtin(const std::string &c) {
    return c == "press" || c == "release" || c == "key" || c == "type" || c == "wait" ||
           c == "screen" || c == "attrs" || c == "trace" || c == "wav" || c == "hold" ||
           c == "midi";
}

bool script_parse_ms(const std::string &s, int64_t &ms) {
    // Twelve digits stay below 10^12 ms, which is still under 10^18 once the driver multiplies by
    // 1000000 for nanoseconds, so int64_t holds it.
    if (s.empty() || s.size() > 12) return false;
    ms = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        ms = ms * 10 + (c - '0');
    }
    return true;
}

bool script_parse_midi(const std::string &text, std::vector<uint8_t> &bytes) {
    bytes.clear();
    for (const std::string &w : words(text)) {
        // Both characters are tested first because std::stoi throws on text without digits and
        // would accept a sign, as in "-1".
        if (w.size() != 2 || !std::isxdigit(static_cast<unsigned char>(w[0])) ||
            !std::isxdigit(static_cast<unsigned char>(w[1])))
            return false;
        bytes.push_back(static_cast<uint8_t>(std::stoi(w, nullptr, 16)));
    }
    return !bytes.empty();
}

bool script_queue_keys(const ScriptLine &line) {
    const std::string &c = line.command;
    std::vector<ScriptKey> mods;
    ScriptKey key;
    if (c == "press" || c == "release") {
        std::vector<std::string> w = words(line.args);
        script_parse_combo(w[0], mods, key);
        script_push_press(mods, key, c == "press");
    } else if (c == "key") {
        for (const std::string &k : words(line.args)) {
            script_parse_combo(k, mods, key);
            script_push_combo(mods, key);
        }
    } else if (c == "type") {
        for (char ch : line.args) {
            script_key_for_char(ch, key);
            std::vector<ScriptKey> shift;
            // script_push_press reads only make and grey, so Shift has to go in as a modifier: 'A'
            // queues 0x2A down, 0x1E down, 0x1E up, 0x2A up.
            if (key.shift) shift.push_back({0x2A, false, false});
            key.shift = false;
            script_push_combo(shift, key);
        }
    } else {
        return false;
    }
    return true;
}
