// The main thread's side of the MIDI input: the bytes of the queue through the parser into
// events, which wait for the program to take them.
#include "platform/midi.h"

#include "platform/midi/midi_internal.h"
#include "platform/midi/midi_parser.h"
#include "platform/midi/midi_queue.h"

#include <cstdio>
#include <deque>
#include <set>
#include <vector>

namespace {
// Events wait here; beyond this many, new ones are dropped (a program that takes none for
// long). A note-off is kept up to the larger bound: dropping it would leave its note sounding.
constexpr size_t kMaxEvents = 256;
constexpr size_t kMaxWithNoteOffs = 4096;

MidiParser g_parser;
std::deque<MidiEvent> g_events;
std::vector<uint8_t> g_bytes;
std::deque<std::string> g_notices;
std::set<std::string> g_said;

bool room_for(const MidiEvent &e) {
    return g_events.size() < (e.kind == MidiEventKind::note_off ? kMaxWithNoteOffs : kMaxEvents);
}
} // namespace

bool midi_input_poll(int64_t now_ns) {
    g_bytes.clear();
    bool lost = false;
    bool got = midi_queue_take(g_bytes, lost);
    if (lost) midi_parser_resync(g_parser);
    size_t before = g_events.size();
    if (got) {
        MidiEvent e;
        for (uint8_t b : g_bytes)
            if (midi_parse_byte(g_parser, b, e) && room_for(e)) g_events.push_back(e);
    }
    midi_ports_poll(now_ns);
    return g_events.size() > before;
}

bool midi_events_waiting() {
    return !g_events.empty();
}

bool midi_take_event(MidiEvent &event) {
    if (g_events.empty()) return false;
    event = g_events.front();
    g_events.pop_front();
    return true;
}

void midi_notice(const std::string &text) {
    if (!g_said.insert(text).second) return;
    std::fprintf(stderr, "vemo: %s\n", text.c_str());
    g_notices.push_back(text);
}

bool midi_take_notice(std::string &text) {
    if (g_notices.empty()) return false;
    text = g_notices.front();
    g_notices.pop_front();
    return true;
}

void midi_input_reset() {
    midi_queue_reset();
    midi_parser_resync(g_parser);
    g_events.clear();
    g_notices.clear();
    g_said.clear();
}
