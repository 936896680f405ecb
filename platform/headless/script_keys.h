#pragma once
// Key names of the headless script and the scan codes they stand for.
#include <cstdint>
#include <string>
#include <vector>

struct ScriptKey {
    uint8_t make = 0;
    bool grey = false;  // E0h prefix
    bool shift = false; // the name implies Shift (an upper-case letter, "!", "?", ...)
};

// A single key name: a..z, 0..9, punctuation, f1..f12, esc, enter, ... False when unknown.
bool script_key_by_name(const std::string &name, ScriptKey &key);
// The key that types `c` on a US keyboard. False when no key types it.
bool script_key_for_char(char c, ScriptKey &key);
// A combination such as "ctrl+q", "shift+f5", "alt+1", "+" or "ctrl++": the modifiers in order,
// then the key. False when a part is unknown.
bool script_parse_combo(const std::string &text, std::vector<ScriptKey> &modifiers, ScriptKey &key);
// Queues the make and break codes: modifiers down, key down, key up, modifiers up.
void script_push_combo(const std::vector<ScriptKey> &modifiers, const ScriptKey &key);
void script_push_press(const std::vector<ScriptKey> &modifiers, const ScriptKey &key, bool press);
