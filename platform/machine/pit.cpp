// Timer channel 0 of the 8253/8254: command 36h on port 43h, then the divisor low and high
// byte on port 40h (0 means 65536). Counting restarts when the divisor is complete; tick n is
// due at exactly n * divisor / 1193180 s after that moment, computed from the start each time
// so that no rounding accumulates.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"

namespace {
constexpr int64_t kInputHz = 1193180;

uint32_t g_divisor = 65536; // in effect
int64_t g_start_ns = 0;     // when it was programmed
int64_t g_next_index = 1;   // index of the next tick since g_start_ns
bool g_expect_high = false; // low byte written, high byte awaited
uint8_t g_low = 0;
int g_access_mode = 3; // 1 low only, 2 high only, 3 low then high

int64_t due_ns(int64_t index) {
    __int128 t = static_cast<__int128>(index) * g_divisor * 1000000000;
    return g_start_ns + static_cast<int64_t>(t / kInputHz);
}

void load_divisor(uint32_t d) {
    g_divisor = d == 0 ? 65536 : d;
    g_start_ns = machine_time_ns();
    g_next_index = 1;
}
} // namespace

void pit_reset() {
    g_divisor = 65536;
    g_start_ns = machine_time_ns();
    g_next_index = 1;
    g_expect_high = false;
    g_low = 0;
    g_access_mode = 3;
}

uint32_t pit_divisor() {
    return g_divisor == 65536 ? 0 : g_divisor;
}

void pit_port_out(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) != 0) return; // channels 1 and 2 drive nothing here
        int access = (value >> 4) & 3;
        if (access == 0) return; // counter latch command
        g_access_mode = access;
        g_expect_high = false;
        return;
    }
    if (port != 0x40) return;
    switch (g_access_mode) {
    case 1:
        load_divisor(value);
        break;
    case 2:
        load_divisor(uint32_t(value) << 8);
        break;
    default:
        if (!g_expect_high) {
            g_low = value;
            g_expect_high = true;
        } else {
            g_expect_high = false;
            load_divisor(g_low | (uint32_t(value) << 8));
        }
    }
}

uint8_t pit_port_in(uint16_t port) {
    if (port != 0x40) return 0xFF;
    // The count runs down from the divisor once per input clock.
    int64_t elapsed = machine_time_ns() - g_start_ns;
    int64_t clocks = static_cast<int64_t>(static_cast<__int128>(elapsed) * kInputHz / 1000000000);
    uint32_t count = g_divisor - static_cast<uint32_t>(clocks % g_divisor);
    return static_cast<uint8_t>(count);
}

int64_t pit_next_due_ns() {
    return due_ns(g_next_index);
}

bool pit_take_due(int64_t now) {
    if (now < due_ns(g_next_index)) return false;
    // Skip to the first tick still in the future; the ones passed merge into this one.
    __int128 clocks = static_cast<__int128>(now - g_start_ns) * kInputHz;
    int64_t passed = static_cast<int64_t>(clocks / (static_cast<__int128>(g_divisor) * 1000000000));
    g_next_index = passed + 1;
    while (due_ns(g_next_index) <= now) ++g_next_index;
    return true;
}
