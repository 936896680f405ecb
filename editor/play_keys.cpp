// Playback from the main key table: Alt-T loops the current pattern, Alt-P plays the song from
// the current order position, Shift-F9 from there at the cursor row, Ctrl-P from its
// beginning. Each prepares the chip and the meters, plays until a stop key, and puts the
// screen back.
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
} // namespace

void key_play_pattern() {
    song_changes_check(); // what the user changed before playing counts
    trace = false;
    play_mode = false;
    init_outs();
    init_max();
    Init_Adlib_HW();
    init_adlib_Tables();
    init_ausschlag();
    // The seconds wrap to 0 at the first clock step, which then shows 00:00.
    playback.time = {0, 255, static_cast<uint8_t>(current_frames)};
    store_work_pattern();
    clear_all_voices();
    timer_flag = 0; // a tick flagged while the editor was idle is not the first row's
    bool stop;
    do {
        break_pos = 0;
        stop = play_pattern(Current_pattern);
    } while (!stop);
    // The tick that ended the pattern may have loaded the pattern of the next order position
    // into the work copy; the editor goes on with its own.
    load_work_pattern();
    after_play();
    play_again_if_asked();
}

namespace {
// Song play from the current order position: chip, meters and counters reset, then the song
// from `first_row` of the first pattern.
void play_song_from(uint16_t first_row) {
    song_changes_check(); // what the user changed before playing counts
    trace = false;
    play_mode = false;
    Init_Adlib_HW();
    init_adlib_Tables();
    init_ausschlag();
    init_max();
    init_outs();
    play_song(first_row);
    after_play();
    play_again_if_asked();
}
} // namespace

void key_play_song_here() {
    play_song_from(0);
}

void key_play_song_from_cursor() {
    play_song_from(Current_line);
}

void key_play_song() {
    do {
        song_changes_check(); // what the user changed before playing counts
        init_ausschlag();
        Order = 0;
        trace = false;
        play_mode = false;
        init_max();
        init_outs();
        play_song();
        after_play();
    } while (take_play_again());
}

void play_from_start_after_stop() {
    g_play_again = true;
}

} // namespace vemo
