#include "files/song_load.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "files/song_file_versions.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace {
using VersionReader = SongLoadStatus (*)(std::istream &);

// The reader of each version byte; versions without one are reported as unknown.
VersionReader reader_for(int version) {
    switch (version) {
    case 9:
        return load_version_9;
    default:
        return old_version_reader(version);
    }
}

// The empty song that clearing left, with its pattern 0, when the reader allocated none.
void ensure_pattern_zero() {
    if (PattCount > 0 && patterns[0] != nullptr) return;
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 0;
    patterns[0] = static_cast<pptr>(heap_alloc(sizeof(pattern)));
    if (patterns[0] != nullptr) {
        std::memset(patterns[0], 0, sizeof(pattern));
        PattCount = 1;
    }
    std::memset(work_pattern, 0, sizeof(pattern));
}

SongLoadResult read_song(const std::string &path) {
    SongLoadResult result;
    std::ifstream in(path, std::ios::binary);
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 0;
    current_frames = 0;
    if (!in) {
        result.status = SongLoadStatus::io_error;
        return result;
    }
    char identifier[4];
    in.read(identifier, 4);
    int version = in.get();
    if (!in || version == std::char_traits<char>::eof()) {
        result.status = SongLoadStatus::io_error;
        return result;
    }
    result.version = version;
    VersionReader reader = reader_for(version);
    result.status = reader != nullptr ? reader(in) : SongLoadStatus::unknown_version;
    return result;
}

bool load_command(const std::string &args) {
    if (args.empty()) {
        std::fprintf(stderr, "load: a file name is needed\n");
        return false;
    }
    SongLoadResult result = load_song_file(args);
    Order = 0;
    editor_hooks.show_order();
    if (result.status != SongLoadStatus::ok) {
        std::string message = song_load_message(result);
        std::fprintf(stderr, "load %s: %s\n", args.c_str(), message.c_str());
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

SongLoadResult load_song_file(const std::string &path) {
    clear_all();
    TextColor(7);
    TextBackground(0);
    SongLoadResult result = read_song(path);
    ensure_pattern_zero();

    savename = song_save_name(path);
    Current_line = 0;
    Current_pattern = 0;
    for (bool &on : channel_active) on = true;
    if (current_frames != 0) Current_BPM = static_cast<uint16_t>((current_frames * 10) / 4);
    // The editor keeps the tempo within 50..255, and the timer cannot be programmed below 46:
    // a stored tempo outside that range is brought into it.
    if (Current_BPM < 50) Current_BPM = 50;
    if (Current_BPM > 255) Current_BPM = 255;
    Set_BPM(Current_BPM);
    Current_speed = 6;
    Current_ins = 1;
    editor_hooks.show_page(0);
    editor_hooks.show_top();
    TextColor(7);
    TextBackground(0);
    editor_hooks.position_cursor();
    return result;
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

std::string song_save_name(const std::string &path) {
    return std::filesystem::path(path).stem().string() + ".VM2";
}

void register_song_load_command() {
    headless_register_command("load", load_command);
}

} // namespace vemo
