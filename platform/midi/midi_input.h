#pragma once
// MIDI input as the program sees it: one input port, `vemo` (ALSA: client "vemo", port "in";
// JACK: vemo:in), connected at start-up to the keyboards present (platform/midi/midi_ports.h),
// and the events of what they play, taken by the program's loops where they take keys.
//
// The events are parsed on the main thread at its poll points; the program takes them in the
// loops that play notes (the main loop, playback, the instrument editor), each of which takes
// every waiting event at least once a timer tick. A screen that takes none (a dialog) lets them
// go: an event still waiting two timer ticks after it arrived is dropped, so notes played into
// a dialog do not come out after it closes.
#include "platform/midi/midi_event.h"

#include <string>

// The next waiting event; false when none waits.
bool midi_take_event(MidiEvent &event);
// A message about the MIDI input for the program's message row (no server, a keyboard gone),
// each said once; it was written to standard error when it arose. False when none waits.
bool midi_take_notice(std::string &text);
