/*
 * Turns port accesses into register writes: an address write sets the latch, and later data writes
 * go to that register, reaching the timers first for 02h to 04h, then the sink.
 */
#include "platform/opl2/opl2_bus.h"

void opl2_bus_reset(Opl2Bus &bus) {
    bus.latch = 0;
    opl2_timers_reset(bus.timers);
}

void opl2_bus_write(Opl2Bus &bus, int a0, uint8_t v, int64_t now_ns) {
    if (bus.backend == ChipBackend::none) return;
    if (a0 == 0) {
        bus.latch = v;
        return;
    }
    if (bus.latch >= 0x02 && bus.latch <= 0x04) opl2_timers_write(bus.timers, bus.latch, v, now_ns);
    if (bus.sink) bus.sink(bus.sink_ctx, now_ns, bus.latch, v);
}

uint8_t opl2_bus_read(Opl2Bus &bus, int a0, int64_t now_ns) {
    if (bus.backend == ChipBackend::none || a0 != 0) return 0xFF;
    return opl2_timers_status(bus.timers, now_ns);
}
