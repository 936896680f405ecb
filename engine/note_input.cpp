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
bool note_wait_open = false;

namespace {
// The voice + 1 each note's last note-on sounded on, 0 for none: what its note-off releases;
// and when, so that the oldest of a chord gives way first.
uint8_t g_sounding[97];
uint32_t g_since[97];
uint32_t g_count = 0;

// Releases the held note `note` and forgets it.
void let_go(uint8_t note) {
    if (g_sounding[note] != 0) release_note_on(g_sounding[note] - 1, note);
    g_sounding[note] = 0;
}

// The held note sounding on `voice`, 0 for none.
uint8_t held_on(int voice) {
    for (uint8_t n = 1; n <= 96; ++n)
        if (g_sounding[n] == voice + 1) return n;
    return 0;
}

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
        if (e.kind != NoteEventKind::note) {
            if (handler != nullptr) handler(e);
            continue;
        }
        if (!playable(e.note)) continue;
        if (e.on) {
            let_go(e.note); // struck again while it sounds (two keyboards)
            const int voice = handler != nullptr ? handler(e) : kNoVoice;
            if (voice_ok(voice)) {
                g_sounding[e.note] = static_cast<uint8_t>(voice + 1);
                g_since[e.note] = ++g_count;
            }
            continue;
        }
        if (g_sounding[e.note] == 0) continue; // its note-on sounded nothing, or gave way
        if (handler != nullptr) handler(e);
        let_go(e.note);
    }
}

void take_unclaimed_notes() {
    if (!note_wait_open) take_note_events(nullptr);
}

int chord_voice(int first) {
    if (!voice_ok(first)) return kNoVoice;
    uint8_t oldest = 0;
    for (int i = 0; i < 9; ++i) {
        const int v = (first + i) % 9;
        if (i > 0 && !channel_active[v]) continue;
        const uint8_t held = held_on(v);
        if (held == 0) return v;
        if (oldest == 0 || g_since[held] < g_since[oldest]) oldest = held;
    }
    const int voice = g_sounding[oldest] - 1;
    let_go(oldest);
    return voice;
}

int notes_held() {
    int n = 0;
    for (uint8_t v : g_sounding) n += v != 0;
    return n;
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
    g_count = 0;
}

} // namespace vemo
