// The MIDI input's events as note events.
#include "engine/midi_notes.h"

#include "engine/note_input.h"
#include "platform/midi.h"

namespace vemo {

bool midi_velocity = false;

namespace {
constexpr uint8_t kLowestKey = 12;   // C-0
constexpr uint8_t kHighestKey = 107; // B-7

// Ignored events are skipped inside the loop, because take_note_events stops at the first false:
// false has to mean that no event is waiting, not that one was unusable.
bool midi_note_source(NoteEvent &e) {
    MidiEvent m;
    while (midi_take_event(m)) {
        // Cleared for each event, so level stays kNoLevel for note-offs and while velocity is off.
        e = NoteEvent{};
        switch (m.kind) {
        case MidiEventKind::note_on:
        case MidiEventKind::note_off:
            e.note = note_of_midi_key(m.key);
            if (e.note == 0) continue;
            e.on = m.kind == MidiEventKind::note_on;
            if (e.on && midi_velocity) e.level = static_cast<int8_t>(level_of_velocity(m.velocity));
            return true;
        case MidiEventKind::program_change:
            if (m.key > 30) continue; // programs 0..30 are the instruments 1..31
            e.kind = NoteEventKind::program_change;
            e.program = static_cast<uint8_t>(m.key + 1);
            return true;
        case MidiEventKind::start:
            e.kind = NoteEventKind::start;
            return true;
        case MidiEventKind::resume:
            e.kind = NoteEventKind::resume;
            return true;
        case MidiEventKind::stop:
            e.kind = NoteEventKind::stop;
            return true;
        }
    }
    return false;
}
} // namespace

uint8_t note_of_midi_key(uint8_t key) {
    // Key 60 gives 49, which is C-4; the ends 12 and 107 give 1 and 96. 0 is free to mean no note.
    return key >= kLowestKey && key <= kHighestKey ? static_cast<uint8_t>(key - 11) : 0;
}

int level_of_velocity(uint8_t velocity) {
    // Adding 63 before the division rounds to nearest: velocity 64 gives 4095 / 127 = 32, and 127
    // gives 63. Velocity 1 gives 0, still a level and not kNoLevel.
    return (velocity * 63 + 63) / 127;
}

const char *toggle_midi_velocity() {
    midi_velocity = !midi_velocity;
    // At most 47 characters: the instrument editor's message field.
    return midi_velocity ? "MIDI velocity on: each key sets its level"
                         : "MIDI velocity off: the instrument's levels";
}

void install_midi_notes() {
    note_source = midi_note_source;
}

} // namespace vemo
