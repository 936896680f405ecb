// The note entry points shared by every screen that sounds a note, and the taking of note
// events from another source than the keyboard.
#include "engine/note_input.h"

#include "engine/effects.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "platform/machine.h"

namespace vemo {

bool (*note_source)(NoteEvent &e) = nullptr;
NoteHandler note_focus = nullptr;

namespace {
// The voice + 1 each note's last note-on sounded on, 0 for none: what its note-off releases.
uint8_t g_sounding[97];

bool playable(uint8_t note) {
    return note >= 1 && note <= 96;
}
bool voice_ok(int voice) {
    return voice >= 0 && voice < 9;
}
} // namespace

void take_note_events(NoteHandler handler) {
    if (note_source == nullptr) return;
    NoteEvent e;
    while (note_source(e)) {
        if (!playable(e.note)) continue;
        if (e.on) {
            const int voice = handler != nullptr ? handler(e) : kNoVoice;
            if (voice_ok(voice)) g_sounding[e.note] = static_cast<uint8_t>(voice + 1);
            continue;
        }
        if (handler != nullptr) handler(e);
        if (g_sounding[e.note] != 0) release_note_on(g_sounding[e.note] - 1, e.note);
        g_sounding[e.note] = 0;
    }
}

void start_note(uint8_t note, int voice, int level) {
    if (!playable(note) || !voice_ok(voice)) return;
    if (channel_ins[voice] != Current_ins && valid_instrument(Current_ins))
        Init_Instrument(Instrument[Current_ins], voice, static_cast<uint8_t>(Current_ins));
    set_note_level(voice, level);
    my_play(note, voice);
}

void set_note_level(int voice, int level) {
    if (level < 0 || !voice_ok(voice)) return;
    // Held apart from the timer hook's arpeggio step of the voice, as every set-up of a
    // voice is.
    const bool was_on = interrupts_enabled();
    cli();
    set_volume_both(voice, static_cast<uint8_t>(level));
    if (was_on) sti();
}

void sound_note(uint8_t note, int voice, int level) {
    if (!playable(note) || !voice_ok(voice)) return;
    start_note(note, voice, level);
    if (!playback_active()) play_mode = true;
}

void release_note_on(int voice, uint8_t note) {
    if (!voice_ok(voice)) return;
    if (note == kAnyNote || channel_note[voice] == note) Release_note(voice);
}

void note_input_reset() {
    for (uint8_t &v : g_sounding) v = 0;
}

} // namespace vemo
