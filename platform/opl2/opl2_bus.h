#pragma once
// The chip as the program's port accesses see it (ports 388h/389h): the address latch, the
// timers and status on machine time, and the backend choice. The sound itself is made
// elsewhere: every data write goes to the sink, stamped with its machine time.
#include "platform/opl2/opl2.h"

enum class ChipBackend { emulated, none };

using Opl2WriteSink = void (*)(void *ctx, int64_t now_ns, uint8_t reg, uint8_t val);

struct Opl2Bus {
    ChipBackend backend = ChipBackend::emulated;
    uint8_t latch = 0;
    Opl2Timers timers;
    Opl2WriteSink sink = nullptr; // may be null
    void *sink_ctx = nullptr;
};

// Back to the power-on state (latch 0, timers stopped, flags clear); keeps backend and sink.
void opl2_bus_reset(Opl2Bus &bus);
// a0 = 0: address latch; a0 = 1: data write to the latched register (updates the timers and
// passes the write to the sink). With backend none nothing happens.
void opl2_bus_write(Opl2Bus &bus, int a0, uint8_t v, int64_t now_ns);
// a0 = 0: status register; a0 = 1: FFh. With backend none every read returns FFh.
uint8_t opl2_bus_read(Opl2Bus &bus, int a0, int64_t now_ns);
