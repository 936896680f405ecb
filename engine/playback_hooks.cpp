/*
 * Fills the table through which the engine calls the editor with stubs, from program start and
 * again after a reset, so the engine can call any entry without testing it for null.
 */
#include "engine/playback_hooks.h"

namespace vemo {

namespace {
void no_page(int) {}
void nothing() {}
void no_channel(int) {}
// Answering false keeps wait_tick out of its fast-forward branch.
bool not_held(uint8_t) {
    return false;
}
int no_note(const NoteEvent &) {
    return kNoVoice;
}
void no_text(const char *) {}
constexpr PlaybackHooks kNoHooks = {
    .show_page = no_page,
    .show_bpm = nothing,
    .position_cursor = nothing,
    .show_order = nothing,
    .show_pattern_num = nothing,
    .show_ins_num = nothing,
    .show_time = nothing,
    .init_ausschlag = nothing,
    .do_ausschlag = nothing,
    .do_bars = nothing,
    .pattern_down = nothing,
    .Toggle_Channel = no_channel,
    .key_held = not_held,
    .note_event = no_note,
    .show_note = no_text,
};
} // namespace

PlaybackHooks playback_hooks = kNoHooks;

void reset_playback_hooks() {
    playback_hooks = kNoHooks;
}

} // namespace vemo
