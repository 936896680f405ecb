// The console's key service over the BIOS key buffer. An extended key is returned as 0, and its
// scan code by the next ReadKey. Asking with nothing waiting is an input poll point: it waits
// for the next interrupt (or runs the next headless script step), so loops around KeyPressed
// never spin a core and always let machine time move on.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"

namespace {
bool g_scan_pending = false;
uint8_t g_pending_scan = 0;

// The machine is told, so that no headless script line runs while a key is half read.
void set_scan_pending(bool pending) {
    g_scan_pending = pending;
    machine_set_key_unfinished(pending);
}
} // namespace

void console_keys_reset() {
    set_scan_pending(false);
}

bool KeyPressed() {
    if (g_scan_pending) return true;
    machine_poll();
    if (bios_key_waiting()) return true;
    machine_input_idle();
    return bios_key_waiting();
}

char ReadKey() {
    if (g_scan_pending) {
        set_scan_pending(false);
        return static_cast<char>(g_pending_scan);
    }
    machine_poll();
    uint8_t character = 0, scan = 0;
    while (!bios_key_take(character, scan)) machine_input_idle();
    if (character == 0) {
        set_scan_pending(true);
        g_pending_scan = scan;
    }
    return static_cast<char>(character);
}
