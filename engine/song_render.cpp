#include "engine/song_render.h"

#include <cstring>
#include <vector>

#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace vemo {

namespace {
constexpr int64_t kPitHz = 1193180;
constexpr int64_t kPortNs = 1000;

// The machine under the render: its clock and timer channel 0.
struct RenderMachine {
    const SongRenderOutput *out = nullptr;
    int64_t now = 0;
    uint32_t divisor = 65536;
    int64_t timer_start = 0;
    int64_t next_tick = 1;
};
RenderMachine rm;

void render_chip_write(uint8_t reg, uint8_t val) {
    // Address, six settling reads, data, 35 settling reads.
    if (rm.out->write != nullptr) rm.out->write(rm.out->ctx, rm.now + 8 * kPortNs, reg, val);
    rm.now += 43 * kPortNs;
}

void render_program_timer(uint16_t divisor) {
    rm.now += 3 * kPortNs; // command, low byte, high byte: counting starts at the high byte
    rm.divisor = divisor == 0 ? 65536 : divisor;
    rm.timer_start = rm.now;
    rm.next_tick = 1;
}

// Waits for the next timer tick, as wait_tick does.
void wait_for_tick() {
    __int128 t = static_cast<__int128>(rm.next_tick) * rm.divisor * 1000000000;
    int64_t due = rm.timer_start + static_cast<int64_t>(t / kPitHz);
    if (rm.now < due) rm.now = due;
    ++rm.next_tick;
}

// The state the render changes, copied whole and put back.
struct Saved {
    std::vector<std::pair<void *, std::vector<uint8_t>>> parts;
    void keep(volatile void *p, size_t n) {
        auto *b = static_cast<uint8_t *>(const_cast<void *>(p));
        parts.emplace_back(b, std::vector<uint8_t>(b, b + n));
    }
    void put_back() {
        for (auto &[p, bytes] : parts) std::memcpy(p, bytes.data(), bytes.size());
    }
};

#define KEEP(x) s.keep(&(x), sizeof(x))
void keep_engine_state(Saved &s) {
    KEEP(work_pattern);
    if (pattern_allocated(Current_pattern)) s.keep(patterns[Current_pattern], sizeof(pattern));
    KEEP(Order);
    KEEP(Current_speed);
    KEEP(Current_BPM);
    KEEP(current_frames);
    KEEP(mainvol);
    KEEP(Current_ins);
    KEEP(Current_Chan);
    KEEP(Current_pattern);
    KEEP(Current_line);
    KEEP(Current_pos);
    KEEP(Current_mode);
    KEEP(channel_active);
    KEEP(voice_solo);
    KEEP(channel_ins);
    KEEP(channel_note);
    KEEP(channel_note2);
    KEEP(channel_vol);
    KEEP(channel_vol2);
    KEEP(channel_eff);
    KEEP(channel_freq);
    KEEP(channel_fshift);
    KEEP(channel_pspeed);
    KEEP(channel_pdest);
    KEEP(channel_vpos);
    KEEP(channel_vspeed);
    KEEP(channel_vdepth);
    KEEP(channel_vsubt);
    KEEP(channel_acurpos);
    KEEP(channel_aspeed);
    KEEP(channel_acursp);
    KEEP(channel_bars);
    KEEP(channel_barsd);
    KEEP(ausschlag);
    KEEP(oldaus);
    KEEP(l);
    KEEP(count);
    KEEP(play_ptr);
    KEEP(pattern_break);
    KEEP(break_pos);
    KEEP(Position_jump);
    KEEP(new_position);
    KEEP(timer_flag);
    KEEP(play_mode);
    KEEP(trace);
    KEEP(playback);
    KEEP(register_bypass);
    KEEP(outs);
    KEEP(maxouts);
    KEEP(pattern_ended);
    KEEP(playback_stop_key);
    KEEP(playback_hooks);
    KEEP(engine_divert);
    // play_line's diagnostic row writes into text memory.
    s.keep(vga_text_memory(), kTextMemorySize);
}
#undef KEEP

// Plays pattern `p` from its first row to its end; false when the bound came first.
bool render_pattern(int p, int64_t max_ns) {
    begin_pattern(p);
    for (;;) {
        if (count == 0 && rm.out->row != nullptr) rm.out->row(rm.out->ctx, Order, l, rm.now);
        play_line();
        bool ended = pattern_ended;
        wait_for_tick();
        if (count == 0 && ended) return true;
        if (rm.now >= max_ns) return false;
    }
}
} // namespace

SongRenderResult song_render(const SongRenderOutput &out, int64_t max_ns) {
    Saved saved;
    keep_engine_state(saved);
    bool interrupts_were_on = interrupts_enabled();
    cli();
    rm = RenderMachine{};
    rm.out = &out;
    reset_playback_hooks();
    engine_divert = {render_chip_write, render_program_timer};

    // As a song starts after loading, from the beginning, with the song's own voices, on a
    // timer programmed to its tempo once the chip is reset.
    bool voices[9]; // all read before any is set: setting one ends the solo
    for (int c = 0; c < 9; ++c) voices[c] = song_voice_on(c);
    for (int c = 0; c < 9; ++c) channel_active[c] = voices[c];
    start_play({});
    Current_speed = 6;
    Set_BPM(Current_BPM);
    enter_play();
    break_pos = 0;

    SongRenderResult result;
    int pos = 0;
    for (;;) {
        int from = pos;
        pos = order_enter(pos);
        if (out.progress != nullptr) out.progress(out.progress_ctx, double(from) / song_length());
        if (!render_pattern(Current_pattern, max_ns)) {
            result.bounded = true;
            break;
        }
        pos = order_after_pattern(pos);
        if (pos <= from) {
            result.loop_pos = pos;
            result.loop_row = break_pos < 64 ? break_pos : 0;
            break;
        }
        if (rm.now >= max_ns) {
            result.bounded = true;
            break;
        }
    }
    result.end_ns = rm.now;

    saved.put_back();
    rm = RenderMachine{};
    if (interrupts_were_on) sti();
    return result;
}

} // namespace vemo
