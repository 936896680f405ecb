#pragma once
// The undo history: each change of the song the user makes is a step that can be taken back
// (undo) and made again (redo).
//
// An action is framed by history_begin and history_end. The begin keeps what the action can
// change: the current pattern, the order list and the song header, the instruments with their
// names and both arpeggio tables, a few kilobytes whatever the size of the song. The end
// compares and keeps only the bytes that differ, with the place of the change and a label
// for the message row. An action that changes other patterns too (loading a song, importing
// a module, clearing the patterns or everything) begins with history_begin_song, which keeps
// every pattern.
//
// The song is seen as a save sees it (files/song_view.h). A pattern without a block holds
// empty cells, so making or freeing an empty pattern at the end is no change; an undo takes
// the blocks it needs from the heap, and gives back those a whole-song step had not.
//
// The history holds at most kHistorySteps steps and kHistoryBytes bytes; the oldest go first.
// A new step after undos drops the steps that could have been redone. Saving keeps the
// history. Each step knows the song revision before and after it, so the unsaved-changes mark
// follows undo and redo (files/song_changes.h).
//
// Only the action's own changes must fall between its begin and end: the change check runs
// after every key of the main loop, and every change inside the editors is a step, so the
// song's revision is up to date when an action begins.
#include <cstddef>
#include <cstdint>

namespace vemo {

// The keys of undo and redo in every screen: Ctrl+Z and Ctrl+Y, as the BIOS key service
// gives them.
constexpr char kUndoKey = 26;
constexpr char kRedoKey = 25;

constexpr size_t kHistorySteps = 10000;
constexpr size_t kHistoryBytes = size_t(64) << 20;

// The screen a step was made in. The main screen undoes every step; the order, instrument and
// arpeggio editors undo the steps made in them (the instrument editor also those of the
// arpeggio editor it opens).
enum class HistoryScope : uint8_t { main, order, instrument, arpeggio };

// Where a step was made: the main screen's cursor, the current instrument, and the cursor of
// the editor that made it (order editor: first position shown, cursor line; instrument
// editor: field; arpeggio editor: first position shown, cursor line, column).
struct HistoryPlace {
    HistoryScope scope = HistoryScope::main;
    uint16_t pattern = 0, line = 0, chan = 0, pos = 0, order = 0, ins = 1;
    uint8_t mode = 0;
    int16_t view[3] = {};
};

// A step as undo and redo report it: its label ("transpose pattern up") and the place the
// cursor goes to.
struct HistoryEntry {
    const char *label = "";
    HistoryPlace place;
    bool whole_song = false;
};

// The start of an action of `scope`; v0..v2 are the editor's own cursor. A begin while an
// action is open ends that one first.
void history_begin(const char *label, HistoryScope scope, int v0 = 0, int v1 = 0, int v2 = 0);
// The start of an action of the main screen that may change every pattern.
void history_begin_song(const char *label);
// The end of the action: what changed since its begin becomes a step (nothing: no step).
void history_end();
// The number of the open action (each begin gives a new one), 0 when none is open: an action
// that stays open over several keys (a held chord) sees whether another begin has ended it.
uint64_t history_open_action();

// The step an undo or a redo would take, if any.
bool history_next_undo(HistoryEntry &e);
bool history_next_redo(HistoryEntry &e);

enum class HistoryResult { done, nothing, out_of_memory };
// Takes back the newest step / makes the next undone step again. The song, the number of
// pattern blocks, the revision and, for a whole-song step, `savename` become those of that
// state; a step of the main screen also puts the main cursor (pattern, row, channel, column,
// order position) where the change was, the work pattern loaded. Out of memory when the heap
// cannot hold the patterns the step needs: then nothing changes.
HistoryResult history_undo(HistoryEntry &e);
HistoryResult history_redo(HistoryEntry &e);

void history_clear();
size_t history_undo_steps();
size_t history_redo_steps();
// The memory the steps take, in bytes.
size_t history_bytes();
// Smaller bounds, for tests; the oldest steps beyond them go at once.
void history_set_limits(size_t steps, size_t bytes);

} // namespace vemo
