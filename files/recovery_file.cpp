#include "files/recovery_file.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_file.h"
#include "files/song_load.h"
#include "files/song_view.h"
#include "files/xdg_folder.h"
#include "platform/console.h"
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/machine.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace {
XdgFolder g_folder;      // .../vemo and the folders above it to make
std::string g_path;      // .../vemo/recovery.vm2
std::string g_name_path; // .../vemo/recovery.name
int64_t g_next_due = -1;
uint64_t g_written = 0; // the revision last written, 0 for none
uint8_t g_image[sf_largest_song];

std::string file_time(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "?";
    std::tm t{};
    time_t when = st.st_mtime;
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &t);
    return text;
}
} // namespace

void recovery_init() {
    g_path.clear();
    g_name_path.clear();
    g_written = 0;
    g_next_due = -1;
    g_folder = xdg_folder("XDG_STATE_HOME", ".local/state");
    if (g_folder.dir.empty()) return;
    g_path = g_folder.dir + "/recovery.vm2";
    g_name_path = g_folder.dir + "/recovery.name";
}

const std::string &recovery_path() {
    return g_path;
}

bool recovery_write() {
    if (g_path.empty()) return false;
    size_t len = 0;
    // While the instrument editor runs, its working record is the current instrument: the
    // image holds that one, and the song's entries are put back afterwards.
    const bool working = instrument_in_work && valid_instrument(Current_ins);
    ins_type kept;
    PascalString<16> kept_name;
    if (working) {
        std::memcpy(kept, Instrument[Current_ins], inssize);
        kept_name = Ins_names[Current_ins];
        std::memcpy(Instrument[Current_ins], work_instrument, inssize);
        Ins_names[Current_ins] = work_name;
    }
    // While a song plays, work_pattern holds the playing pattern and the blocks hold the song.
    const SongSaveStatus built =
        build_saved_song_image(g_image, sizeof g_image, len, !playback_active());
    if (working) {
        std::memcpy(Instrument[Current_ins], kept, inssize);
        Ins_names[Current_ins] = kept_name;
    }
    if (built != SongSaveStatus::ok) return false;
    xdg_make_folder(g_folder);
    bool ok = replace_file_in(g_folder.dir.c_str(), g_name_path.c_str(), savename.data(),
                              savename.size(), -1);
    ok = replace_file_in(g_folder.dir.c_str(), g_path.c_str(), g_image, len, -1) && ok;
    return ok;
}

void recovery_remove() {
    if (g_path.empty()) return;
    unlink(g_path.c_str());
    unlink(g_name_path.c_str());
    g_written = 0;
}

void autosave_poll() {
    if (g_path.empty()) return;
    int64_t now = machine_time_ns();
    if (g_next_due < 0) g_next_due = now + kAutosaveNs;
    if (now < g_next_due) return;
    g_next_due = now + kAutosaveNs;
    song_changes_check();
    if (!song_unsaved() || song_revision() == g_written) return;
    if (recovery_write()) g_written = song_revision();
}

void recovery_on_exit() {
    if (g_path.empty()) return;
    const bool fatal = run_error().set;
    if (!fatal && machine_stop_signal() == 0) return;
    if (!song_unsaved_now()) return;
    // After a fatal error the program's state may be damaged: should the write hang, the
    // alarm ends the process rather than leaving it stuck.
    if (fatal) alarm(10);
    recovery_write();
    if (fatal) alarm(0);
}

void offer_recovery() {
    if (g_path.empty()) return;
    struct stat st;
    if (stat(g_path.c_str(), &st) != 0) return;
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    Write("Recover unsaved song from " + file_time(g_path) + "? (y/n)");
    char answer = editor_hooks.ReadKey2();
    if (answer == 0) editor_hooks.ReadKey2();
    TextColor(7);
    editor_hooks.clearline(true);
    if (answer != 'y' && answer != 'Y') {
        recovery_remove();
        editor_hooks.position_cursor();
        return;
    }
    std::string name;
    read_regular_file(g_name_path, name, 255);
    SongLoadResult result = load_song_file(g_path);
    if (result.status != SongLoadStatus::ok) {
        // The file stays: what cannot be read now is not thrown away.
        editor_hooks.clearline(false);
        GotoXY(1, 4);
        TextColor(15);
        Write(song_load_message(result));
        Write("\a");
        if (editor_hooks.ReadKey2() == 0) editor_hooks.ReadKey2();
        TextColor(7);
        editor_hooks.clearline(true);
        editor_hooks.position_cursor();
        return;
    }
    savename = name;
    song_changes_unsaved();
    g_written = song_revision();
    Order = 0;
    editor_hooks.show_order();
    editor_hooks.show_top();
    editor_hooks.position_cursor();
}

} // namespace vemo
