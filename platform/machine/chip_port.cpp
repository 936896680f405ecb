// The OPL2 chip at ports 388h (address latch / status) and 389h (data), through the chip's bus
// model: its timers and status register run on machine time, and every data write reaching
// the chip is stamped with machine time and passed on to the trace and the sound output. The
// "none" backend answers nothing: status reads FFh, writes are dropped.
#include "platform/machine/chip_port.h"
#include "platform/files/file_replace.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/opl2/opl2_bus.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {
Opl2Bus g_bus;
ChipWriteSink g_sink = nullptr;
void *g_sink_ctx = nullptr;
FILE *g_trace = nullptr;      // the trace's own stream onto g_trace_file
FileReplacement g_trace_file; // the trace, put in place when it ends
uint64_t g_trace_tick0 = 0;

void on_chip_write(void *, int64_t now_ns, uint8_t reg, uint8_t value) {
    if (g_trace)
        std::fprintf(g_trace, "%llu %02X %02X\n",
                     static_cast<unsigned long long>(machine_tick_count() - g_trace_tick0), reg,
                     value);
    if (g_sink) g_sink(g_sink_ctx, now_ns, reg, value);
}
} // namespace

void chip_reset(bool none_backend) {
    g_bus.backend = none_backend ? ChipBackend::none : ChipBackend::emulated;
    g_bus.sink = on_chip_write;
    g_bus.sink_ctx = nullptr;
    opl2_bus_reset(g_bus);
}

bool chip_is_none() {
    return g_bus.backend == ChipBackend::none;
}

void chip_set_write_sink(ChipWriteSink sink, void *ctx) {
    g_sink = sink;
    g_sink_ctx = ctx;
}

void chip_port_out(uint16_t port, uint8_t value) {
    opl2_bus_write(g_bus, port & 1, value, machine_time_ns());
}

uint8_t chip_port_in(uint16_t port) {
    return opl2_bus_read(g_bus, port & 1, machine_time_ns());
}

bool chip_trace_begin(const std::string &path) {
    chip_trace_end();
    if (path.empty()) return true;
    g_trace_tick0 = machine_tick_count();
    if (!replace_begin(g_trace_file, path, replace_exact_name)) return false;
    int fd = dup(g_trace_file.fd);
    g_trace = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (g_trace != nullptr) return true;
    if (fd >= 0) close(fd);
    replace_abandon(g_trace_file);
    return false;
}

bool chip_trace_end() {
    if (!g_trace) return true;
    bool ok = std::fflush(g_trace) == 0 && std::ferror(g_trace) == 0;
    ok = std::fclose(g_trace) == 0 && ok;
    g_trace = nullptr;
    ok = ok ? replace_commit(g_trace_file) : (replace_abandon(g_trace_file), false);
    if (!ok)
        std::fprintf(
            stderr, "trace: cannot write %s: %s\n", g_trace_file.path.c_str(),
            replace_error_text(g_trace_file.error != 0 ? g_trace_file.error : errno).c_str());
    return ok;
}
