#pragma once
// The editor's routines that the engine calls while it plays: the screen follows the music
// (view, header fields, meters, the cursor row), Alt-1..9 switch voices, the held-key state
// decides fast forward, and a note event from another source than the keyboard is played.
// The engine sits below the editor, so it reaches them through this table, which the editor
// fills at start-up (install_editor_hooks). Until then every entry does nothing and no key
// is held, so the engine also runs without the editor (tests, offline rendering).
#include <cstdint>

#include "engine/note_input.h"

namespace vemo {

struct PlaybackHooks {
    void (*show_page)(int l);            // pattern view redrawn centred on row l
    void (*show_bpm)();                  // tempo field of the header
    void (*position_cursor)();           // text cursor back into the pattern
    void (*show_order)();                // order position field
    void (*show_pattern_num)();          // pattern number field
    void (*show_ins_num)();              // current instrument field
    void (*show_time)();                 // play-time clock
    void (*init_ausschlag)();            // note analyzer and level bars cleared
    void (*do_ausschlag)();              // note analyzer moved by one tick
    void (*do_bars)();                   // level bars drawn
    void (*pattern_down)();              // cursor one row down, the view scrolling along
    void (*Toggle_Channel)(int c);       // voice c on/off
    bool (*key_held)(uint8_t scan);      // is the key with this scan code held down
    NoteHandler note_event;              // a note event while the song plays
    void (*show_note)(const char *text); // a note on the message row (Alt+V while playing)
};
extern PlaybackHooks playback_hooks;

// Every entry back to doing nothing.
void reset_playback_hooks();

} // namespace vemo
