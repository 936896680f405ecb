#pragma once
// What the rest of the platform calls of the MIDI input (the program uses platform/midi.h). The
// MIDI room stands on its own below the machine: the machine's clock comes in as an argument
// (`now_ns`, machine time).
#include <cstdint>
#include <cstdio>
#include <string>

// --- the events (midi_input.cpp) ----------------------------------------------------------
// Parses the bytes that arrived; true when this brought new events. Cheap when nothing came.
bool midi_input_poll(int64_t now_ns);
// True while events wait for the program to take them.
bool midi_events_waiting();
// Says `text` once: on standard error now, and on the program's message row when it asks.
void midi_notice(const std::string &text);
// Forgets every event, byte and notice (the start of the machine, tests).
void midi_input_reset();

// --- the port (midi_ports.cpp) ------------------------------------------------------------
// `setting` is what --midi or VEMO_MIDI says: "" every keyboard present, "none" nothing,
// anything else the part of a source's name to connect to. Opens the port and connects it;
// a missing server or source is said once (midi_notice) and the program goes on.
void midi_open(const std::string &setting);
// Main thread, now and then: a source that went away, or came back, and a server that stopped.
void midi_ports_poll(int64_t now_ns);
void midi_close();
// `--midi list`: one line per source that the sequencers here show (API, name).
void midi_print_sources(std::FILE *to);
