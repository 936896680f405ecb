// The song commands of the main loop: Alt-S saves the song to a file of the current layout,
// Alt-L picks a song file of any version with the file requester and makes it the song.
#include "files/song_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "files/song_file.h"
#include "files/song_load.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"
#include "screen/file_requester.h"

namespace vemo {

std::string savename;

namespace {
constexpr int64_t kSongBuffer = 65535;
// The last column a name prompt's field reaches ("Filename: " takes 10 columns, then 78).
constexpr size_t kFieldEnd = 88;

// A failure on the message row in bright white; `bell_first` rings before the text.
void report(const std::string &message, bool bell_first) {
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    if (bell_first) Write("\a");
    Write(message);
    if (!bell_first) Write("\a");
    if (editor_hooks.ReadKey2() == 0) ReadKey();
    editor_hooks.clearline(true);
}

bool pattern_empty(int t) {
    const pptr p = patterns[t];
    if (p == nullptr) return true;
    const auto *b = reinterpret_cast<const uint8_t *>(p);
    for (size_t i = 0; i < sizeof(pattern); ++i)
        if (b[i] != 0) return false;
    return true;
}

// Releases empty patterns at the end of the song; pattern 0 always stays.
void trim_patterns() {
    for (int t = PattCount - 1; t >= 1; --t) {
        if (t == PattCount - 1 && pattern_empty(t)) {
            free_pattern(t);
            --PattCount;
            if (Current_pattern >= PattCount) Current_pattern = static_cast<uint8_t>(PattCount - 1);
        }
    }
    load_work_pattern();
}
} // namespace

uint16_t offered_name_field(std::string &name, size_t prompt_width) {
    // The name is offered whole: the field grows past its 60 characters for a longer name, up
    // to the end of the row. A name longer still is not cut (a save under a cut name would
    // make another file): the user is told and types a new one.
    if (name.size() > kFieldEnd - prompt_width) {
        report("Filename too long to show - type a new one! - press a key.", true);
        name.clear();
    }
    return static_cast<uint16_t>(std::max<size_t>(name.size(), 60));
}

void Save_Song() {
    if (heap_maxavail() < kSongBuffer) {
        report("Not enough memory to complete operation! - press any key.", false);
        return;
    }
    checksongdir();
    TextColor(7);
    TextBackground(0);
    store_work_pattern();
    trim_patterns();

    std::string name = savename;
    const uint16_t field = offered_name_field(name, 10);
    editor_hooks.clearline(false);
    TextColor(7);
    TextBackground(0);
    GotoXY(1, 4);
    Write("Filename: ");
    if (editor_hooks.myread3(name, field, kFileNameFirst, 255) && !name.empty()) {
        savename = name;
        SongSaveStatus status = write_song_file(name);
        if (status == SongSaveStatus::ok) {
            song_changes_saved();
            recovery_remove();
        } else {
            report(song_save_message(status), true);
        }
        show_song_title();
    }
    editor_hooks.clearline(true);
    editor_hooks.show_top();
    editor_hooks.position_cursor();
    back_to_workdir();
}

bool confirm_unsaved() {
    song_changes_check();
    if (!song_unsaved()) return true;
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    Write("Song not saved! Continue? (y/n)");
    char answer = editor_hooks.ReadKey2();
    // An extended key answers no; its second code is taken too.
    if (answer == 0) editor_hooks.ReadKey2();
    TextColor(7);
    editor_hooks.clearline(true);
    editor_hooks.position_cursor();
    return answer == 'y' || answer == 'Y';
}

namespace {
// Loads the chosen file into the song and reports what went wrong or was cleared; with
// `named_as` a failure goes to standard error as well.
bool load_and_report(const std::string &file, const std::string &named_as = "") {
    SongLoadResult result = load_song_file(file);
    bool loaded = result.status == SongLoadStatus::ok;
    if (loaded) recovery_remove();
    if (!loaded) {
        if (!named_as.empty())
            std::fprintf(stderr, "vemo: %s: %s\n", named_as.c_str(),
                         song_load_reason(file, result).c_str());
        report(song_load_message(result), false);
    } else if (result.cleared_cells > 0) {
        report(kDamagedCellsMessage, false);
    }
    return loaded;
}
} // namespace

bool Load_Song() {
    if (!confirm_unsaved()) return false;
    checksongdir();
    std::string file;
    bool loaded = false;
    if (FileRequest("*.vm*", file, true)) {
        // The directory the user picked the file in is where songs are looked for next time.
        songdir = dos_getcwd();
        loaded = load_and_report(file);
    }
    TextColor(7);
    TextBackground(0);
    editor_hooks.position_cursor();
    back_to_workdir();
    return loaded;
}

bool Load_Song_Named(const std::string &path, const std::string &named_as) {
    if (!confirm_unsaved()) return false;
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (ec) file = path;
    std::filesystem::path dir = file.parent_path();
    if (std::filesystem::is_directory(dir, ec)) songdir = dir.string();
    bool loaded = load_and_report(file.string(), named_as);
    TextColor(7);
    TextBackground(0);
    editor_hooks.position_cursor();
    back_to_workdir();
    return loaded;
}

bool Work_empty() {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(work_pattern);
    for (size_t i = 0; i < sizeof(pattern); ++i)
        if (p[i] != 0) return false;
    return true;
}

} // namespace vemo
