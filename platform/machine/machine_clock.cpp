// Machine time. The bus is the clock: every port access costs one microsecond. On the virtual
// clock nothing else moves time, so runs are deterministic. Live, machine time never falls
// behind the wall clock, and when the program runs more than a millisecond ahead of it (a
// delay loop of port reads) the thread sleeps the difference instead of spinning.
// Machine time is read by the audio thread too; only the program's thread writes it.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"

#include <atomic>
#include <ctime>

namespace {
constexpr int64_t kBusAccessNs = 1000;
constexpr int64_t kMaxLeadNs = 1000000;

bool g_virtual = true;
std::atomic<int64_t> g_now{0};
int64_t g_wall_origin = 0;

int64_t now() {
    return g_now.load(std::memory_order_relaxed);
}
void set_now(int64_t t) {
    g_now.store(t, std::memory_order_relaxed);
}

int64_t wall_raw_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t wall_ns() {
    return wall_raw_ns() - g_wall_origin;
}

void sleep_ns(int64_t ns) {
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&ts, nullptr);
}
} // namespace

void clock_reset(bool virtual_clock) {
    g_virtual = virtual_clock;
    set_now(0);
    g_wall_origin = wall_raw_ns();
}

int64_t machine_time_ns() {
    return now();
}

void machine_use_virtual_clock(bool on) {
    clock_reset(on);
}

bool machine_virtual_clock() {
    return g_virtual;
}

void clock_follow_wall() {
    if (g_virtual) return;
    int64_t wall = wall_ns();
    if (now() < wall) set_now(wall);
}

int64_t clock_wall_lag(int64_t t_ns) {
    if (g_virtual) return 0;
    int64_t lag = t_ns - wall_ns();
    return lag > 0 ? lag : 0;
}

void clock_bus_access() {
    int64_t t = now() + kBusAccessNs;
    set_now(t);
    if (g_virtual) return;
    int64_t wall = wall_ns();
    if (t < wall) {
        set_now(wall);
    } else if (t - wall > kMaxLeadNs) {
        sleep_ns(t - wall);
    }
}

void clock_advance_to(int64_t t_ns) {
    if (t_ns > now()) set_now(t_ns);
    if (g_virtual) return;
    sleep_ns(now() - wall_ns());
    clock_follow_wall();
}

int64_t clock_present_ns() {
    int64_t t = now();
    if (g_virtual) return t;
    int64_t wall = wall_ns();
    return wall > t ? wall : t;
}
