#include "dialogs_support.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/script_keys.h"

namespace {
struct Combo {
    std::vector<ScriptKey> modifiers;
    ScriptKey key;
};
// Keys handed to the program one at a time, when it looks for a key and finds none: the BIOS
// buffer holds only 15, as on the PC.
std::deque<Combo> pending;
int forced_esc = 0;

bool next_key() {
    if (pending.empty()) {
        // The dialog wants more keys than the test gave: Esc until it gives up.
        if (forced_esc++ == 0) ADD_FAILURE() << "the program waited for a key no test gave";
        if (forced_esc > 500) {
            std::fprintf(stderr, "the program does not leave on Esc\n");
            std::abort();
        }
        ScriptKey esc;
        script_key_by_name("esc", esc);
        script_push_combo({}, esc);
        return true;
    }
    script_push_combo(pending.front().modifiers, pending.front().key);
    pending.pop_front();
    return true;
}
} // namespace

void keys(const std::string &words) {
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        Combo c;
        if (!script_parse_combo(w, c.modifiers, c.key))
            ADD_FAILURE() << "unknown key " << w;
        else
            pending.push_back(c);
    }
}

void type(const std::string &text) {
    for (char ch : text) {
        Combo c;
        if (!script_key_for_char(ch, c.key)) {
            ADD_FAILURE() << "no key types " << ch;
            continue;
        }
        if (c.key.shift) {
            ScriptKey shift;
            script_key_by_name("lshift", shift);
            c.modifiers.push_back(shift);
        }
        pending.push_back(c);
    }
}

bool keys_used() {
    machine_poll();
    return pending.empty() && keyboard_queue_empty() && !bios_key_waiting();
}

std::string Dialogs::text_at(int x, int y, int n) {
    return row(y).substr(static_cast<size_t>(x - 1), static_cast<size_t>(n));
}

void Dialogs::SetUp() {
    Editor::SetUp();
    pending.clear();
    forced_esc = 0;
    machine_poll();
    bios_key_flush();
    machine_set_input_hook(next_key);
}

void Dialogs::TearDown() {
    machine_set_input_hook(nullptr);
    pending.clear();
    Editor::TearDown();
}
