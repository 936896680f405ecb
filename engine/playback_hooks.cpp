#include "engine/playback_hooks.h"

namespace vemo {

namespace {
void no_page(int) {}
void nothing() {}
void no_channel(int) {}
bool not_held(uint8_t) {
    return false;
}
int no_note(const NoteEvent &) {
    return kNoVoice;
}
constexpr PlaybackHooks kNoHooks = {no_page,    nothing,  nothing, nothing, nothing,
                                    nothing,    nothing,  nothing, nothing, nothing,
                                    no_channel, not_held, no_note};
} // namespace

PlaybackHooks playback_hooks = kNoHooks;

void reset_playback_hooks() {
    playback_hooks = kNoHooks;
}

} // namespace vemo
