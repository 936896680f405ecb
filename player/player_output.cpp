/*
 * Stands in for the PC under the engine: port writes go through the chip bus, come back through
 * sink stamped with the first sample they affect, and wait in a queue. The render loop alternates
 * between running the timer handler when a tick is due and generating samples up to the next tick
 * or queued write. Everything lives in one instance, m, guarded by one lock. output_reset has to
 * come before rendering, because it connects the sink to the bus and puts a callable handler on
 * the timer vector.
 */
#include "player/player_output.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include <unistd.h>

#include "platform/files/file_replace.h"
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_bus.h"
#include "player/player_host.h"

namespace vemoplay {

namespace {
constexpr int64_t kPitHz = 1193180;

struct Write {
    int64_t sample; // first sample it affects
    uint8_t reg, val;
};

// The whole machine under the engine.
struct Machine {
    // Recursive because render holds it while the tick handler runs, and that handler takes it
    // again through the port functions and host_cli.
    std::recursive_mutex lock;
    Opl2Chip chip;
    Opl2Bus bus;
    int64_t bus_ns = 0;  // bus time of the next port access
    int64_t samples = 0; // chip samples produced
    // Kept in sample order: bus time only moves forward between resets, so looking at the front is
    // enough to find the next write due.
    std::deque<Write> pending;

    // Timer channel 0: tick n is due n * divisor / 1193180 s after it was programmed.
    uint32_t divisor = 65536;
    int64_t timer_start_ns = 0;
    int64_t next_index = 1;
    bool expect_high = false;
    uint8_t low = 0;
    uint64_t ticks = 0;
    TimerHandler vector8 = nullptr;
    bool in_tick = false;

    std::FILE *trace = nullptr;
    FileReplacement trace_out; // the trace file output_trace_begin(path) made itself
    OutputWriteObserver observer = nullptr;
    OutputWriteListener write_listener = nullptr;
    void *write_ctx = nullptr;
    OutputTickListener tick_listener = nullptr;
    void *tick_ctx = nullptr;
    uint64_t trace_base = 0;
};

Machine m;

void bios_timer_tick() {} // the system's own tick: nothing the player needs

// Computed from the tick's index rather than by adding periods, so rounding never builds up. With
// divisor 65536, tick 1 is due 54,925,493 ns after the start. The product needs 128 bits: at that
// divisor it would overflow 64 bits after about 140,000 ticks, a little over two hours.
int64_t tick_due_ns(int64_t index) {
    __int128 t = static_cast<__int128>(index) * m.divisor * 1000000000;
    return m.timer_start_ns + static_cast<int64_t>(t / kPitHz);
}

// A foreground access happens no earlier than the sample about to be produced; a tick's
// accesses run on from the tick's own time.
void sync_bus() {
    if (m.in_tick) return;
    int64_t now = opl2_sample_time_ns(m.samples);
    if (m.bus_ns < now) m.bus_ns = now;
}

void sink(void *, int64_t now_ns, uint8_t reg, uint8_t val) {
    m.pending.push_back(Write{opl2_samples_before(now_ns), reg, val});
    if (m.observer != nullptr) m.observer(now_ns, m.pending.back().sample, reg, val);
    if (m.write_listener != nullptr)
        m.write_listener(m.write_ctx, m.pending.back().sample, reg, val);
    // render raises the tick count only after the handler returns, so writes made inside the first
    // traced tick are labelled 0.
    if (m.trace != nullptr)
        std::fprintf(m.trace, "%llu %02X %02X\n",
                     static_cast<unsigned long long>(m.ticks - m.trace_base), reg, val);
}

// A divisor of 0 counts as 65536. The phase restarts too: the next tick comes one full new period
// after the current bus time, whatever was left of the old one.
void load_divisor(uint32_t d) {
    m.divisor = d == 0 ? 65536 : d;
    m.timer_start_ns = m.bus_ns;
    m.next_index = 1;
}

void apply_writes_due() {
    while (!m.pending.empty() && m.pending.front().sample <= m.samples) {
        opl2_write(m.chip, m.pending.front().reg, m.pending.front().val);
        m.pending.pop_front();
    }
}
} // namespace

void host_port_out(uint16_t port, uint8_t value) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    sync_bus();
    switch (port) {
    case 0x388:
        opl2_bus_write(m.bus, 0, value, m.bus_ns);
        break;
    case 0x389:
        opl2_bus_write(m.bus, 1, value, m.bus_ns);
        break;
    case 0x43:
        // Forgets a half-sent divisor, so the next byte to 40h is taken as the low one again.
        m.expect_high = false;
        break; // command 36h: channel 0, low then high byte
    case 0x40:
        if (!m.expect_high) {
            m.low = value;
            m.expect_high = true;
        } else {
            m.expect_high = false;
            // Bytes 00h then 40h give 4000h = 16384, about 72.8 ticks per second.
            load_divisor(m.low | (uint32_t(value) << 8));
        }
        break;
    default:
        break; // 20h: end of interrupt, nothing to do here
    }
}

// Reads cost a microsecond of bus time each: the engine's settling reads make a chip write
// take 35 us.
uint8_t host_port_in(uint16_t port) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    sync_bus();
    uint8_t v = 0xFF;
    if (port == 0x388 || port == 0x389) v = opl2_bus_read(m.bus, port - 0x388, m.bus_ns);
    m.bus_ns += 1000;
    return v;
}

TimerHandler host_get_timer_vector() {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    return m.vector8;
}

void host_set_timer_vector(TimerHandler handler) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    // Null becomes the idle handler, since render calls the vector without checking it.
    m.vector8 = handler != nullptr ? handler : bios_timer_tick;
}

// Holds the lock render needs, so a tick on another thread waits. Each call must be matched by
// host_sti on the same thread.
void host_cli() {
    m.lock.lock();
}
void host_sti() {
    m.lock.unlock();
}

// Ends a running trace first, while its state is still intact. Observers and listeners are left
// registered across a reset.
void output_reset(bool chip_answers) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    output_trace_end();
    opl2_reset(m.chip);
    m.bus = Opl2Bus{};
    m.bus.backend = chip_answers ? ChipBackend::emulated : ChipBackend::none;
    m.bus.sink = sink;
    opl2_bus_reset(m.bus);
    m.bus_ns = 0;
    m.samples = 0;
    m.pending.clear();
    m.divisor = 65536;
    m.timer_start_ns = 0;
    m.next_index = 1;
    m.expect_high = false;
    m.ticks = 0;
    m.vector8 = bios_timer_tick;
}

bool output_trace_begin(const std::string &path) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    output_trace_end();
    if (!replace_begin(m.trace_out, path, replace_exact_name | replace_wait_for_reader))
        return false;
    if (output_trace_begin(m.trace_out.fd)) return true;
    replace_abandon(m.trace_out);
    return false;
}

bool output_trace_begin(int fd) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    // The test matters: the path overload arrives here with trace_out already begun but no stream
    // yet, and an unconditional output_trace_end would put that empty file in place.
    if (m.trace != nullptr) output_trace_end();
    // The stream gets its own duplicate, so closing it at the end leaves the caller's descriptor
    // open for syncing and renaming.
    int own = dup(fd);
    m.trace = own >= 0 ? fdopen(own, "w") : nullptr;
    if (m.trace == nullptr && own >= 0) close(own);
    m.trace_base = m.ticks;
    return m.trace != nullptr;
}

bool output_trace_failed() {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    return m.trace != nullptr && std::ferror(m.trace) != 0;
}

bool output_trace_end() {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    bool ok = true;
    if (m.trace != nullptr) {
        // A flush can succeed after an earlier write failed, so the stream's error flag is checked
        // as well.
        ok = std::fflush(m.trace) == 0 && std::ferror(m.trace) == 0;
        // fclose stands first so that it runs even when ok is already false.
        ok = std::fclose(m.trace) == 0 && ok;
    }
    m.trace = nullptr;
    // Only a trace begun by path has a file here to commit or abandon; one begun on a descriptor
    // is left to its caller.
    if (m.trace_out.fd >= 0)
        ok = ok ? replace_commit(m.trace_out) : (replace_abandon(m.trace_out), false);
    return ok;
}

namespace {
// Produces up to n samples, running ticks as they fall due; with `one_tick` it stops before a
// second tick would run. Returns the samples produced.
size_t render(int16_t *out, size_t n, bool one_tick, int16_t *voices, size_t stride) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    size_t done = 0;
    bool ticked = false;
    while (done < n) {
        int64_t due = tick_due_ns(m.next_index);
        int64_t tick_sample = opl2_samples_before(due);
        if (tick_sample <= m.samples) {
            // The second tick stays due, and the next call runs it first.
            if (one_tick && ticked) break;
            // The tick runs at its own time; writes of a long tick spill into later samples.
            if (m.bus_ns < due) m.bus_ns = due;
            // Advanced before the handler runs: if the handler reprograms the timer, load_divisor
            // sets the index to 1, and a later increment would skip that tick.
            ++m.next_index;
            if (m.tick_listener != nullptr) m.tick_listener(m.tick_ctx, m.samples);
            m.in_tick = true;
            m.vector8();
            m.in_tick = false;
            ++m.ticks;
            ticked = true;
            // Looks at the due time afresh, as the handler may have changed the divisor or another
            // tick may fall on the same sample.
            continue;
        }
        apply_writes_due();
        int64_t until = tick_sample;
        if (!m.pending.empty() && m.pending.front().sample < until)
            until = m.pending.front().sample;
        // Never 0, since due ticks and writes have been dealt with by now. At sample 100 with a
        // write at 120, a tick at 150 and 30 samples wanted, this makes 20, applies the write,
        // then makes the last 10.
        size_t chunk = static_cast<size_t>(until - m.samples);
        if (chunk > n - done) chunk = n - done;
        if (voices != nullptr && stride != 0)
            opl2_generate_voice_lanes(m.chip, out + done, voices + done, stride, chunk);
        else if (voices != nullptr)
            opl2_generate_voices(m.chip, out + done, voices + 9 * done, chunk);
        else
            opl2_generate(m.chip, out + done, chunk);
        done += chunk;
        m.samples += static_cast<int64_t>(chunk);
    }
    return done;
}
} // namespace

void output_render(int16_t *out, size_t n, int16_t *voices, size_t stride) {
    render(out, n, false, voices, stride);
}

size_t output_render_tick(int16_t *out, size_t max, int16_t *voices, size_t stride) {
    return render(out, max, true, voices, stride);
}

void output_observe_writes(OutputWriteObserver observer) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    m.observer = observer;
}

void output_listen_writes(OutputWriteListener listener, void *ctx) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    m.write_listener = listener;
    m.write_ctx = ctx;
}

void output_listen_ticks(OutputTickListener listener, void *ctx) {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    m.tick_listener = listener;
    m.tick_ctx = ctx;
}

uint64_t output_tick_count() {
    return m.ticks;
}
int64_t output_sample_count() {
    return m.samples;
}
uint32_t output_timer_divisor() {
    return m.divisor;
}

} // namespace vemoplay
