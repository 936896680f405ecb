/*
 * Turns key names or text into key combinations and pushes them to the headless machine at once,
 * with no queue of its own. A word or character without a key fails the test and ends the call;
 * the keys before it stay queued.
 */
#include "tests/support/queued_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/headless/script_keys.h"

void queue_keys(const std::string &names) {
    std::istringstream words(names);
    for (std::string name; words >> name;) {
        std::vector<ScriptKey> modifiers;
        ScriptKey key;
        ASSERT_TRUE(script_parse_combo(name, modifiers, key)) << name;
        script_push_combo(modifiers, key);
    }
}

void queue_text(const std::string &text) {
    for (char c : text) {
        ScriptKey key;
        ASSERT_TRUE(script_key_for_char(c, key)) << c;
        std::vector<ScriptKey> modifiers;
        if (key.shift) {
            ScriptKey shift;
            script_key_by_name("shift", shift);
            modifiers.push_back(shift);
        }
        // Shift is already in the modifier list, so the key itself goes without the mark.
        key.shift = false;
        script_push_combo(modifiers, key);
    }
}
