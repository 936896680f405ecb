#include "files/song_load.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_file_versions.h"
#include "files/song_history.h"
#include "platform/console.h"
#include "platform/files/regular_file.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "screen/editor_hooks.h"

namespace vemo {

const char *const kDamagedCellsMessage = "Damaged cells were cleared! - press a key.";

namespace {
// The most any reader takes: the fixed part of a version 1..7 file and 64 raw patterns.
constexpr size_t kMostRead = 1612 + 64 * 2880;

bool load_command(const std::string &args) {
    if (args.empty()) {
        std::fprintf(stderr, "load: a file name is needed\n");
        return false;
    }
    // A step of the undo history, as the load of Alt+L.
    history_begin_song("load song");
    SongLoadResult result = load_song_file(args);
    std::string message;
    if (result.status == SongLoadStatus::ok) {
        recovery_remove();
        Order = 0;
        editor_hooks.show_order();
        history_end();
        if (result.cleared_cells > 0) message = kDamagedCellsMessage;
    } else {
        history_end();
        message = song_load_message(result);
        std::fprintf(stderr, "load %s: %s\n", args.c_str(), message.c_str());
    }
    if (!message.empty()) {
        // The message row shows what Alt+L would show; the script goes on without the key.
        editor_hooks.clearline(false);
        GotoXY(1, 4);
        TextColor(15);
        Write(message);
        Write("\a");
        TextColor(7);
        editor_hooks.position_cursor();
    }
    return true;
}
} // namespace

SongLoadResult read_song_file(const std::string &path, SongData &song) {
    SongLoadResult result;
    clear_song_data(song);
    std::string bytes;
    if (!read_regular_file(path, bytes, kMostRead) || bytes.size() < 5) {
        result.status = SongLoadStatus::io_error;
        return result;
    }
    // The identifier is never compared with anything: the version byte alone decides.
    result.version = static_cast<uint8_t>(bytes[4]);
    SongReader reader = song_reader(result.version);
    if (reader == nullptr) {
        result.status = SongLoadStatus::unknown_version;
        return result;
    }
    std::istringstream in(bytes.substr(5));
    result.status = reader(in, song);
    result.cleared_cells = song.cleared_cells;
    return result;
}

SongLoadResult load_song_file(const std::string &path) {
    SongData song;
    SongLoadResult result = read_song_file(path, song);
    if (result.status == SongLoadStatus::ok) result.status = take_song(song);
    if (result.status != SongLoadStatus::ok) return result;

    TextColor(7);
    TextBackground(0);
    savename = song_save_name(path);
    set_up_loaded_song();
    song_changes_saved();
    show_loaded_song();
    return result;
}

void set_up_loaded_song() {
    Current_line = 0;
    Current_pattern = 0;
    for (bool &on : channel_active) on = true;
    // The stored rate of versions 1..6 becomes the tempo, computed in 16 bits as on the PC.
    if (current_frames != 0)
        Current_BPM = static_cast<uint16_t>(static_cast<uint16_t>(current_frames * 10) / 4);
    // The editor keeps the tempo within 50..255, and the timer cannot be programmed below 46:
    // a stored tempo outside that range is brought into it.
    if (Current_BPM < 50) Current_BPM = 50;
    if (Current_BPM > 255) Current_BPM = 255;
    Set_BPM(Current_BPM);
    Current_speed = 6;
    Current_ins = 1;
}

void show_loaded_song() {
    editor_hooks.show_page(0);
    editor_hooks.show_top();
    TextColor(7);
    TextBackground(0);
    editor_hooks.position_cursor();
}

std::string song_load_message(const SongLoadResult &result) {
    switch (result.status) {
    case SongLoadStatus::ok:
        return "";
    case SongLoadStatus::io_error:
        return "I/O Error! - press a key.";
    case SongLoadStatus::not_enough_memory:
        return "Not enough memory to complete operation! - press any key.";
    case SongLoadStatus::out_of_memory:
        return "Out of Memory! - press any key.";
    case SongLoadStatus::unknown_version:
        return "Unknown File Type (" + std::to_string(result.version) + ")";
    }
    return "";
}

std::string song_load_reason(const std::string &path, const SongLoadResult &result) {
    switch (result.status) {
    case SongLoadStatus::ok:
        return "";
    case SongLoadStatus::not_enough_memory:
    case SongLoadStatus::out_of_memory:
        return "not enough memory";
    case SongLoadStatus::unknown_version:
        return "not a song";
    case SongLoadStatus::io_error:
        break;
    }
    // A file that opens but did not load holds no song the tracker can read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "not a song";
    int fd = open_regular_file(path);
    if (fd >= 0) {
        close(fd);
        return "not a song";
    }
    return errno == ENOENT || errno == ENOTDIR ? "not found" : "unreadable";
}

std::string song_save_name(const std::string &path) {
    return std::filesystem::path(path).stem().string() + ".VM2";
}

void register_song_load_command() {
    headless_register_command("load", load_command);
}

} // namespace vemo
