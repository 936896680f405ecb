#pragma once
// Where a note from the player's hands enters the program: the note keys of the computer
// keyboard, and note events from another source (a MIDI keyboard). Each screen that takes
// notes does so through a few entry points, which take a note number, never a key:
//
//   enter a note at the cursor    enter_note (editor/note_entry.h)
//   sound a note on a voice       sound_note here (jam), audition_note (instrument editor)
//   release it                    release_note_on here
//
// The keyboard computes the note from its scan code and calls them. Note events from another
// source arrive through `note_source` and are taken at the poll points of the loops that play
// notes, by take_note_events with the loop's handler: the main loop (edit and jam mode), the
// playback's key reader and the tick-paced key reader of the dialogs (ReadKey2), where the
// dialog that has the note focus (the instrument editor) takes them. These loops wait in a
// NoteWait; every other wait of the program takes the events at once with no handler.
#include <cstdint>

namespace vemo {

constexpr int kNoLevel = -1;    // a note without a level of its own: the instrument's levels
constexpr uint8_t kAnyNote = 0; // release_note_on: whatever the voice sounds
constexpr int kNoVoice = -1;    // a handler took no note

// What else such a source may send besides notes: a program change (which instrument is
// current) and the transport of a sequencer (Start, Continue, Stop), which each screen takes
// as its instrument and play keys.
enum class NoteEventKind : uint8_t { note, program_change, start, resume, stop };

// A note pressed or released at another source than the computer keyboard.
struct NoteEvent {
    uint8_t note = 0;        // 1..96 = C-0 .. B-7; events with other notes are ignored
    bool on = true;          // pressed (note-on) or released (note-off)
    int8_t level = kNoLevel; // 0..63 (63 loudest, as effect C), or kNoLevel
    NoteEventKind kind = NoteEventKind::note;
    uint8_t program = 0; // program_change: the instrument 1..31 it asks for
};

// The source of note events; true with the next waiting event. None until an input device
// fills it at start-up: then take_note_events does nothing.
extern bool (*note_source)(NoteEvent &e);

// What a screen does with a note event. A note-on sounds or enters the note and the handler
// returns the voice it sounds on (kNoVoice: the screen took nothing); for a note-off the
// return value does not matter.
using NoteHandler = int (*)(const NoteEvent &e);

// Takes every waiting note event and gives it to `handler` (none: note-ons are dropped). A
// note-off then releases the voice its note-on sounded on, if that voice still sounds that
// note, whichever screen has the focus now: a note is never left hanging by a dialog. The
// handler sees only the note-offs of held notes (not those whose note-on sounded nothing or
// whose note gave way to a chord's). A note-on of a note that still sounds releases it first.
// The other kinds go to the handler.
void take_note_events(NoteHandler handler);

// A wait after which its loop takes the note events: the main loop's key check and its tempo
// keys' pause, the play loop's tick, the dialogs' key reader. While one is open the events
// wait for that loop. Every other wait of the program (a question, a message, a dialog that
// reads its keys itself) takes them at once as no screen takes them, by take_unclaimed_notes:
// its note-ons are dropped, so that they never sound after the dialog closes, and its
// note-offs release their voices now.
extern bool note_wait_open;
struct NoteWait {
    bool previous;
    NoteWait() : previous(note_wait_open) { note_wait_open = true; }
    ~NoteWait() { note_wait_open = previous; }
    NoteWait(const NoteWait &) = delete;
    NoteWait &operator=(const NoteWait &) = delete;
};
// At every wait of the program (the tracker's idle task): take_note_events(nullptr), unless a
// NoteWait is open.
void take_unclaimed_notes();

// Notes held together (a chord from a MIDI keyboard) sound together: the voice for a note-on
// while others sound is the first voice from `first` rightwards, wrapping after the ninth,
// that no held note sounds on (`first` itself, then the switched-on voices after it); when
// every one is taken, the oldest held note gives way (it is released). `first` is the
// screen's own voice for a single note (the cursor's).
int chord_voice(int first);
// How many notes of note events sound now (note-ons not yet released).
int notes_held();

// The handler of the dialog that has the note focus, for the dialogs' key reader (ReadKey2):
// the instrument editor's audition while it reads its keys, none in the other dialogs.
extern NoteHandler note_focus;

// Sets the note focus while it lives, and puts the previous one back.
struct NoteFocus {
    NoteHandler previous;
    explicit NoteFocus(NoteHandler h) : previous(note_focus) { note_focus = h; }
    ~NoteFocus() { note_focus = previous; }
    NoteFocus(const NoteFocus &) = delete;
    NoteFocus &operator=(const NoteFocus &) = delete;
};

// Starts `note` on `voice` as a note key does: the current instrument is programmed into the
// voice first when it holds another one; a level (0..63) replaces the instrument's levels.
void start_note(uint8_t note, int voice, int level);
// Both operators of `voice` at `level` (0..63, as effect C sets them), before its note starts
// so that it starts at that level; kNoLevel leaves the voice's levels.
void set_note_level(int voice, int level);
// The jam: start_note, then, unless a song is playing (its engine steps the lists itself),
// the timer hook steps the note's arpeggio list (play_mode).
void sound_note(uint8_t note, int voice, int level);
// Key off on `voice`, if it still sounds `note` (kAnyNote: whatever it sounds).
void release_note_on(int voice, uint8_t note);

// Forgets which voices the note events sounded on (a source that starts afresh: the tests).
void note_input_reset();

} // namespace vemo
