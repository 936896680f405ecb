#pragma once
// A note source of the tests: note events queued by the test and taken by the program at its
// poll points, as the events of an input device beside the keyboard would be.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/note_input.h"

// The source in place while it lives (with nothing queued, and no note remembered as
// sounding); without it there is no source, as in the program today.
class TestNoteSource {
  public:
    TestNoteSource();
    ~TestNoteSource();
    TestNoteSource(const TestNoteSource &) = delete;
    TestNoteSource &operator=(const TestNoteSource &) = delete;
};

void queue_note_events(std::initializer_list<vemo::NoteEvent> events);
// Events not taken yet.
size_t note_events_waiting();

inline vemo::NoteEvent note_on(uint8_t note, int level = vemo::kNoLevel) {
    return {note, true, static_cast<int8_t>(level)};
}
inline vemo::NoteEvent note_off(uint8_t note) {
    return {note, false, vemo::kNoLevel};
}
