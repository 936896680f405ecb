#pragma once
// The song rendered offline through the tracker's own engine: the order walk of song playback
// and one play_line per timer tick, as Ctrl-P plays it, but with no waiting, no keys and no
// screen updates, and with every chip write and timer setting going to the caller instead of
// the machine. Machine time is the render's own: each chip write costs its 43 port accesses
// (43 us, the data reaching the chip after 8 of them) and each timer tick comes when the timer,
// as the engine has programmed it, would deliver it.
//
// It starts as a song does after loading: the chip and the voices reset (Init_Adlib_HW,
// init_adlib_Tables), speed 6, the timer at the song's tempo, the song's voices (a solo is no
// change of the song), order position 0, row 0. It plays the order list `passes` times through:
// each pass ends with the tick after which the song would go back, to the restart position at
// the end of the list or by a jump (or break) to a position no later than the one playing, and
// the next pass goes on there, as playback does; a song still going after `max_ns` of sound ends
// there. Everything of the engine and the chip driver it touches
// is saved first and put back afterwards, the register shadow and the text memory included;
// the machine's chip and timer receive nothing, and no interrupt is delivered meanwhile.
#include <cstdint>

namespace vemo {

struct SongRenderOutput {
    void *ctx = nullptr;
    // Every chip write, in order, with its machine time.
    void (*write)(void *ctx, int64_t time_ns, uint8_t reg, uint8_t val) = nullptr;
    // The first tick of row `row` of order position `pos` is about to run at `time_ns`.
    void (*row)(void *ctx, int pos, int row, int64_t time_ns) = nullptr;
    // Now and then: how far the render has come (order position / song length).
    void (*progress)(void *progress_ctx, double fraction) = nullptr;
    void *progress_ctx = nullptr;
};

struct SongRenderResult {
    int64_t end_ns = 0;   // the length of the sound: the time of the tick after the last
    bool bounded = false; // ended by the bound, not by going round
    // Where the song goes on after its end: the loop target of a VGM file.
    int loop_pos = 0, loop_row = 0;
};

constexpr int64_t kSongRenderMaxNs = 3600LL * 1000000000; // an hour

SongRenderResult song_render(const SongRenderOutput &out, int64_t max_ns = kSongRenderMaxNs,
                             int passes = 1);

} // namespace vemo
