// Key names of the headless script, by their position on a US keyboard.
#include "platform/headless/script_keys.h"
#include "platform/keyboard.h"

#include <cctype>
#include <cstring>

namespace {
struct Named {
    const char *name;
    uint8_t make;
    bool grey;
};

// Make codes repeat, and grey tells such a pair apart: 0x48 is "up" when grey and "kp8" when not.
// Names are in lower case because script_key_by_name lowers its input before comparing.
constexpr Named kNamed[] = {
    {"esc", 0x01, false},        {"enter", 0x1C, false},     {"space", 0x39, false},
    {"tab", 0x0F, false},        {"backspace", 0x0E, false}, {"up", 0x48, true},
    {"down", 0x50, true},        {"left", 0x4B, true},       {"right", 0x4D, true},
    {"pgup", 0x49, true},        {"pgdn", 0x51, true},       {"home", 0x47, true},
    {"end", 0x4F, true},         {"ins", 0x52, true},        {"del", 0x53, true},
    {"lshift", 0x2A, false},     {"rshift", 0x36, false},    {"shift", 0x2A, false},
    {"ctrl", 0x1D, false},       {"lctrl", 0x1D, false},     {"rctrl", 0x1D, true},
    {"alt", 0x38, false},        {"lalt", 0x38, false},      {"ralt", 0x38, true},
    {"kp0", 0x52, false},        {"kp1", 0x4F, false},       {"kp2", 0x50, false},
    {"kp3", 0x51, false},        {"kp4", 0x4B, false},       {"kp5", 0x4C, false},
    {"kp6", 0x4D, false},        {"kp7", 0x47, false},       {"kp8", 0x48, false},
    {"kp9", 0x49, false},        {"kpdel", 0x53, false},     {"kpenter", 0x1C, true},
    {"kpplus", 0x4E, false},     {"kpminus", 0x4A, false},   {"kpstar", 0x37, false},
    {"kpslash", 0x35, true},     {"capslock", 0x3A, false},  {"numlock", 0x45, false},
    {"scrolllock", 0x46, false},
};

// The US layout: unshifted and shifted character of each make code that types one.
constexpr const char *kPlain = "\0\0331234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
// Must stay in step with kPlain: the index in both is the make code, so index 2 is '1' there and
// '!' here. A \0 fills codes that type nothing, such as 0x1D.
constexpr const char *kShifted = "\0\033!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
// Given as a number since strlen would stop at the \0 at index 0; the last index is 0x35, the
// slash.
constexpr int kLayoutLength = 0x36;

std::string lower(const std::string &s) {
    std::string r = s;
    for (char &c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
} // namespace

bool script_key_for_char(char c, ScriptKey &key) {
    // Space has make code 0x39, past the end of both layout strings.
    if (c == ' ') {
        key = {0x39, false, false};
        return true;
    }
    // A zero would match the filler at 0x1D in kShifted.
    if (c == '\0') return false;
    for (int i = 2; i < kLayoutLength; ++i) {
        if (kPlain[i] == c && c != '\0') {
            key = {static_cast<uint8_t>(i), false, false};
            return true;
        }
        if (kShifted[i] == c) {
            key = {static_cast<uint8_t>(i), false, true};
            return true;
        }
    }
    return false;
}

bool script_key_by_name(const std::string &name, ScriptKey &key) {
    if (name.empty()) return false;
    if (name.size() == 1) {
        char c = name[0];
        // The layout strings hold backspace, tab and CR, so these are turned away here; such keys
        // go by names like "tab".
        if (std::isspace(static_cast<unsigned char>(c)) ||
            std::iscntrl(static_cast<unsigned char>(c)))
            return false;
        // Case counts for a single character: "A" comes back with shift set, "a" without.
        return script_key_for_char(c, key);
    }
    std::string n = lower(name);
    for (const Named &k : kNamed)
        if (n == k.name) {
            key = {k.make, k.grey, false};
            return true;
        }
    // At most two digits follow, so f stays under 100. A lone "f" does not get here, as
    // one-character names return above.
    if (n[0] == 'f' && n.size() <= 3) {
        int f = 0;
        for (size_t i = 1; i < n.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
            f = f * 10 + (n[i] - '0');
        }
        // F1 is 0x3A + 1 = 0x3B and F10 is 0x44; F11 and F12 do not follow on but sit at 0x57 and
        // 0x58.
        if (f >= 1 && f <= 10) {
            key = {static_cast<uint8_t>(0x3A + f), false, false};
            return true;
        }
        if (f == 11 || f == 12) {
            key = {static_cast<uint8_t>(0x57 + f - 11), false, false};
            return true;
        }
    }
    return false;
}

bool script_parse_combo(const std::string &text, std::vector<ScriptKey> &modifiers,
                        ScriptKey &key) {
    modifiers.clear();
    if (text.empty()) return false;
    std::string rest = text;
    std::string last;
    if (rest == "+") {
        last = "+";
        rest.clear();
    } else if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "++") == 0) {
        // "ctrl++" means ctrl with the plus key: last becomes "+" and rest "ctrl".
        last = "+";
        rest.erase(rest.size() - 2);
    } else {
        size_t p = rest.rfind('+');
        if (p == std::string::npos) {
            last = rest;
            rest.clear();
        } else {
            last = rest.substr(p + 1);
            rest.erase(p);
        }
    }
    size_t start = 0;
    // start may equal the size so that an empty last part is seen and refused: "ctrl++a" leaves
    // rest as "ctrl+", whose second part is empty.
    while (!rest.empty() && start <= rest.size()) {
        size_t p = rest.find('+', start);
        std::string part =
            rest.substr(start, p == std::string::npos ? std::string::npos : p - start);
        ScriptKey m;
        if (!script_key_by_name(part, m)) return false;
        modifiers.push_back(m);
        if (p == std::string::npos) break;
        start = p + 1;
    }
    if (!script_key_by_name(last, key)) return false;
    // Makes Shift an ordinary modifier: "ctrl+A" gives ctrl and 0x2A before key 0x1E, and both the
    // byte count and the queueing include it.
    if (key.shift) {
        modifiers.push_back({0x2A, false, false});
        key.shift = false;
    }
    return true;
}

void script_push_press(const std::vector<ScriptKey> &modifiers, const ScriptKey &key, bool press) {
    if (press) {
        for (const ScriptKey &m : modifiers) keyboard_push_key(m.make, m.grey, true);
        keyboard_push_key(key.make, key.grey, true);
    } else {
        // Release mirrors press: the key goes up while its modifiers are still down, then they go
        // up, last one first.
        keyboard_push_key(key.make, key.grey, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            keyboard_push_key(it->make, it->grey, false);
    }
}

void script_push_combo(const std::vector<ScriptKey> &modifiers, const ScriptKey &key) {
    script_push_press(modifiers, key, true);
    script_push_press(modifiers, key, false);
}
