// Playback from the main key table: Alt-T loops the current pattern, Alt-P plays the song from
// the current order position, Shift-F9 from there at the cursor row, Ctrl-P from its
// beginning. Each starts play through the engine's one start (start_play), plays until a stop
// key, and puts the screen back.
#include "editor/play_keys.h"

#include <cstring>

#include "editor/key_tables.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/undo_keys.h"
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"

namespace vemo {

namespace {
constexpr uint8_t kScanS = 0x1F; // Alt-S
constexpr uint8_t kScanL = 0x26; // Alt-L
bool g_play_again = false;       // play_from_start_after_stop

bool take_play_again() {
    const bool again = g_play_again;
    g_play_again = false;
    return again;
}

// After a playback other than Ctrl-P's: Ctrl-P, as the key table runs it, when asked for.
void play_again_if_asked() {
    if (!take_play_again()) return;
    ch = 'P' & 0x1F;
    dispatch_char_key();
}

void after_play() {
    std::memset(channel_barsd, 0, sizeof channel_barsd);
    do_bars();
    show_page(Current_line);
    clear_all_voices();
    show_top();
    // The song's own tempo effects are not changes of the user's.
    song_changes_accept();
    // Alt-S, Alt-L, Ctrl-Z and Ctrl-Y stop playback at the end of the row like any other key,
    // and then do what they do in the editor: the save prompt, the load requester, undo, redo.
    const uint16_t key = playback_stop_key;
    playback_stop_key = 0;
    if (key == 0x100 + kScanS || key == 0x100 + kScanL) {
        ch = static_cast<char>(key - 0x100);
        dispatch_extended_key();
    } else if (key == static_cast<uint8_t>(kUndoKey) || key == static_cast<uint8_t>(kRedoKey)) {
        ch = static_cast<char>(key);
        dispatch_char_key();
    }
}

// Every play key: what the user changed before playing counts as a change, the start of play,
// then the play loop until a stop key, and the screen put back.
void play_with(const PlayStart &start, void (*loop)(uint16_t first_row), uint16_t first_row) {
    song_changes_check();
    start_play(start);
    loop(first_row);
    after_play();
}

void pattern_loop(uint16_t) {
    play_pattern_loop(Current_pattern);
}

void song_from_beginning(uint16_t) {
    Order = 0;
    play_song(0);
}
} // namespace

void key_play_pattern() {
    play_with({}, pattern_loop, 0);
    play_again_if_asked();
}

void key_play_song_here() {
    play_with({}, play_song, 0);
    play_again_if_asked();
}

void key_play_song_from_cursor() {
    play_with({}, play_song, Current_line);
    play_again_if_asked();
}

// From the beginning, on the chip and the voices as they are.
void key_play_song() {
    do {
        play_with({.reset_chip = false}, song_from_beginning, 0);
    } while (take_play_again());
}

void play_from_start_after_stop() {
    g_play_again = true;
}

} // namespace vemo
