/*
 * Hands queued note events to the program, oldest first, through the note_source hook. The hook is
 * set only while a TestNoteSource lives, and its constructor empties the queue, so events are
 * queued after it is made.
 */
#include "tests/support/note_events.h"

#include <deque>

using namespace vemo;

namespace {
std::deque<NoteEvent> g_events;

bool next_event(NoteEvent &e) {
    if (g_events.empty()) return false;
    e = g_events.front();
    g_events.pop_front();
    return true;
}
} // namespace

TestNoteSource::TestNoteSource() {
    g_events.clear();
    note_input_reset();
    note_source = next_event;
}

TestNoteSource::~TestNoteSource() {
    note_source = nullptr;
    g_events.clear();
    note_input_reset();
}

void queue_note_events(std::initializer_list<NoteEvent> events) {
    g_events.insert(g_events.end(), events);
}

size_t note_events_waiting() {
    return g_events.size();
}
