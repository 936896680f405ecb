/*
 * Feeds queued keys to a dialog through the machine's input hook and records the screen between
 * them. Tests fill the `pending` queue with keys and type before the dialog runs; each time the
 * program finds no key, next_key moves one combination from the queue to the machine. Snapshot
 * marks travel in the same queue, so a picture is taken only when the program has come back for
 * more input. The Dialogs fixture clears the queue and the snapshots and installs the hook, and
 * InTempDir adds a working directory of its own.
 */
#include "tests/support/dialogs_support.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/dos.h"
#include "platform/headless/script_keys.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/vga.h"

namespace {
struct Combo {
    std::vector<ScriptKey> modifiers;
    ScriptKey key;
    bool snap = false; // take a snapshot of the screen instead of a key
};
// Keys handed to the program one at a time, when it looks for a key and finds none: the BIOS
// buffer holds only 15, as on the PC.
std::deque<Combo> pending;
// Counts the Esc keys invented since SetUp, to report the shortage once and to end a program that
// keeps asking.
int forced_esc = 0;
} // namespace

std::vector<std::vector<std::string>> snapshots;
std::vector<std::vector<std::string>> attr_snapshots;
std::vector<int> cursor_snapshots;

namespace {

bool next_key() {
    if (pending.empty()) {
        // The dialog wants more keys than the test gave: Esc until it gives up.
        if (forced_esc++ == 0) ADD_FAILURE() << "the program waited for a key no test gave";
        // A dialog that ignores Esc would otherwise loop forever; the first 500 calls each give an
        // Esc and the 501st aborts the test program.
        if (forced_esc > 500) {
            std::fprintf(stderr, "the program does not leave on Esc\n");
            std::abort();
        }
        ScriptKey esc;
        script_key_by_name("esc", esc);
        script_push_combo({}, esc);
        return true;
    }
    // Marks in a row are all handled here, each adding one entry to all three lists, so the same
    // index in them means the same moment.
    while (!pending.empty() && pending.front().snap) {
        std::vector<std::string> rows;
        std::vector<std::string> attrs;
        for (int y = 1; y <= 30; ++y) {
            rows.push_back(Dialogs::screen_row(y));
            std::string a;
            for (int x = 1; x <= 90; ++x) a += static_cast<char>(Dialogs::cell_attr(x, y));
            attrs.push_back(a);
        }
        snapshots.push_back(rows);
        attr_snapshots.push_back(attrs);
        cursor_snapshots.push_back(vga_cursor_offset());
        pending.pop_front();
    }
    // A mark at the end of the queue leaves no key to hand over, so the second call takes the Esc
    // branch above and reports the shortage.
    if (pending.empty()) return next_key();
    script_push_combo(pending.front().modifiers, pending.front().key);
    pending.pop_front();
    return true;
}
} // namespace

void keys(const std::string &words) {
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        Combo c;
        if (w == "@snap") {
            c.snap = true;
            pending.push_back(c);
            continue;
        }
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
        // The character's key only says that it needs shift; the press itself has to be given as a
        // modifier.
        if (c.key.shift) {
            ScriptKey shift;
            script_key_by_name("lshift", shift);
            c.modifiers.push_back(shift);
        }
        pending.push_back(c);
    }
}

// A key can still be waiting in three places: the test's own queue, the keyboard queue and the
// BIOS buffer. All three must be empty.
bool keys_used() {
    machine_poll();
    return pending.empty() && keyboard_queue_empty() && !bios_key_waiting();
}

std::string Dialogs::text_at(int x, int y, int n) {
    // Column 1 is index 0: text_at(5, 2, 3) gives the characters at indexes 4 to 6 of row 2.
    return row(y).substr(static_cast<size_t>(x - 1), static_cast<size_t>(n));
}

void Dialogs::SetUp() {
    Editor::SetUp();
    pending.clear();
    snapshots.clear();
    attr_snapshots.clear();
    cursor_snapshots.clear();
    forced_esc = 0;
    machine_poll();
    bios_key_flush();
    // Installed last, when the old keys are flushed and the queue is empty.
    machine_set_input_hook(next_key);
}

void Dialogs::TearDown() {
    // The hook goes first, so nothing in the rest of the teardown can ask next_key for keys.
    machine_set_input_hook(nullptr);
    pending.clear();
    Editor::TearDown();
}

void InTempDir::SetUp() {
    Dialogs::SetUp();
    static int n = 0;
    old_cwd = dos_getcwd();
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one. Process 1234567 uses /tmp/vd34567_0 for its first test and /tmp/vd34567_1 for its
    // second.
    base = "/tmp/vd" + std::to_string(getpid() % 100000) + "_" + std::to_string(n++);
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    ASSERT_TRUE(dos_chdir(base));
}

void InTempDir::TearDown() {
    // The old directory is made current before the temporary one is deleted, so the program is not
    // left standing in a removed directory.
    dos_chdir(old_cwd);
    std::filesystem::remove_all(base);
    Dialogs::TearDown();
}

void InTempDir::file(const std::string &name, size_t bytes) {
    std::ofstream(base + "/" + name, std::ios::binary) << std::string(bytes, 'x');
}

void InTempDir::directory(const std::string &name) {
    std::filesystem::create_directories(base + "/" + name);
}
