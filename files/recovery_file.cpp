#include "files/recovery_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/config_file.h"
#include "files/recovery_layout.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_load.h"
#include "files/song_view.h"
#include "files/xdg_folder.h"
#include "platform/console.h"
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/machine.h"
#include "screen/editor_hooks.h"
#include "screen/message_row.h"

namespace vemo {

namespace {
constexpr char kPrefix[] = "recovery-";
constexpr char kSuffix[] = ".vmr";
constexpr char kLockSuffix[] = ".lock";
// The single recovery file of earlier versions, offered once as any other whose program is gone.
constexpr char kOldName[] = "recovery.vm2";
constexpr char kOldNamePath[] = "recovery.name";

XdgFolder g_folder;      // .../vemo and the folders above it to make
std::string g_path;      // .../vemo/recovery-PID.vmr
std::string g_lock_path; // .../vemo/recovery-PID.lock
int g_lock_fd = -1;
int64_t g_next_due = -1;
uint64_t g_written = 0; // the revision last written, 0 for none
bool g_told = false;    // the present failure of the autosave was told
bool g_in_autosave = false;
uint8_t g_image[kRecoveryLargest];

std::string file_time(time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &t);
    return text;
}

std::string at_dir(const std::string &name) {
    return g_folder.dir + "/" + name;
}

// The lock file of the recovery file `name` (recovery-PID.vmr), "" for the old single file.
std::string lock_name_of(const std::string &name) {
    if (name == kOldName) return "";
    return name.substr(0, name.size() - (sizeof kSuffix - 1)) + kLockSuffix;
}

// The process number in a recovery file's name, 0 when the name is not one.
long owner_of(const std::string &name) {
    const size_t pre = sizeof kPrefix - 1, suf = sizeof kSuffix - 1;
    if (name.size() <= pre + suf || name.compare(0, pre, kPrefix) != 0 ||
        name.compare(name.size() - suf, suf, kSuffix) != 0 || name.size() - pre - suf > 9)
        return 0;
    long pid = 0;
    for (size_t i = pre; i < name.size() - suf; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// A recovery file whose program is gone, claimed while it is offered: its program's lock is
// held (so that a tracker starting at the same moment leaves it alone).
struct Orphan {
    std::string name;
    timespec when{};
    int lock_fd = -1;
};

// Takes the lock of the recovery file `name` when its program is gone. False while it runs.
bool claim(const std::string &name, int &lock_fd) {
    lock_fd = -1;
    const long pid = owner_of(name);
    if (name == kOldName) return true;
    // This instance has written nothing yet: a file of its number is of a program long gone.
    if (pid == getpid()) return true;
    const std::string lock = at_dir(lock_name_of(name));
    int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT; // no lock at all: its program is gone
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lock_fd = fd;
    return true;
}

// A lock file whose program is gone and that guards no recovery file goes (a program killed
// with nothing unsaved leaves it).
void remove_stale_lock(const std::string &name) {
    const size_t suf = sizeof kLockSuffix - 1;
    if (name.size() <= suf || name.compare(name.size() - suf, suf, kLockSuffix) != 0) return;
    const std::string recovery = name.substr(0, name.size() - suf) + kSuffix;
    if (owner_of(recovery) == 0 || owner_of(recovery) == getpid()) return;
    struct stat st;
    if (lstat(at_dir(recovery).c_str(), &st) == 0) return; // offered with its file
    int fd = ::open(at_dir(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(at_dir(name).c_str());
    ::close(fd);
}

// Every recovery file of the folder whose program is gone, newest first.
std::vector<Orphan> find_orphans() {
    std::vector<Orphan> found;
    DIR *d = opendir(g_folder.dir.c_str());
    if (d == nullptr) return found;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        remove_stale_lock(name);
        if (name != kOldName && owner_of(name) == 0) continue;
        struct stat st;
        // Only a regular file can be a recovery file: a directory or a FIFO of that name is
        // left as it is.
        if (lstat(at_dir(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        Orphan o{name, st.st_mtim, -1};
        if (claim(name, o.lock_fd)) found.push_back(o);
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const Orphan &a, const Orphan &b) {
        if (a.when.tv_sec != b.when.tv_sec) return a.when.tv_sec > b.when.tv_sec;
        if (a.when.tv_nsec != b.when.tv_nsec) return a.when.tv_nsec > b.when.tv_nsec;
        return a.name < b.name;
    });
    return found;
}

// Gives up a claim; with `remove`, the recovery file and its lock go too.
void release(Orphan &o, bool remove) {
    if (remove) {
        unlink(at_dir(o.name).c_str());
        if (o.name == kOldName)
            unlink(at_dir(kOldNamePath).c_str());
        else if (owner_of(o.name) != getpid())
            unlink(at_dir(lock_name_of(o.name)).c_str());
    }
    if (o.lock_fd >= 0) ::close(o.lock_fd);
    o.lock_fd = -1;
}

// The song of a recovery file, held apart until the offer is answered.
struct Recovered {
    SongLoadStatus status = SongLoadStatus::io_error;
    SongData song;
    std::string savename, folder;
};

Recovered read_orphan(const Orphan &o) {
    Recovered r;
    clear_song_data(r.song);
    if (o.name == kOldName) {
        // A song file of the current layout, its save name beside it.
        r.status = read_song_file(at_dir(o.name), r.song).status;
        read_regular_file(at_dir(kOldNamePath), r.savename, 255);
        return r;
    }
    std::vector<uint8_t> bytes;
    if (!read_regular_file(at_dir(o.name), bytes, kRecoveryLargest + 1)) return r;
    r.status = read_recovery_image(bytes.data(), bytes.size(), r.song, r.savename, r.folder);
    return r;
}

void message_row(const std::string &text) {
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    Write(text.substr(0, 78));
}

// What a failed load says, with a key to go on.
void say_and_wait(const std::string &text) {
    message_row(text);
    Write("\a");
    if (editor_hooks.ReadKey2() == 0) editor_hooks.ReadKey2();
    TextColor(7);
    editor_hooks.clearline(true);
}

// Asks about one file; true when it became the song in memory.
bool offer(Orphan &o) {
    Recovered r = read_orphan(o);
    std::string shown = r.savename;
    // The question fits the message row: a long name is shown by its end.
    constexpr size_t kNameRoom = 40;
    if (shown.size() > kNameRoom) shown = "..." + shown.substr(shown.size() - (kNameRoom - 3));
    message_row("Recover unsaved song " + (shown.empty() ? "" : shown + " ") + "from " +
                file_time(o.when.tv_sec) + "? (y/n)");
    char answer = editor_hooks.ReadKey2();
    if (answer == 0) editor_hooks.ReadKey2();
    TextColor(7);
    editor_hooks.clearline(true);
    if (answer != 'y' && answer != 'Y') {
        release(o, true);
        return false;
    }
    if (r.status == SongLoadStatus::ok) r.status = take_song(r.song);
    if (r.status != SongLoadStatus::ok) {
        // The file stays: what cannot be read now is not thrown away.
        SongLoadResult failed;
        failed.status = r.status;
        say_and_wait(song_load_message(failed));
        release(o, false);
        return false;
    }
    savename = r.savename;
    // The song saves where it came from.
    if (!r.folder.empty()) songdir = r.folder;
    set_up_loaded_song();
    song_changes_unsaved();
    Order = 0;
    editor_hooks.show_order();
    show_loaded_song();
    // The song is this instance's now: its own file holds it before the old one goes.
    if (recovery_write()) {
        g_written = song_revision();
        release(o, true);
    } else {
        release(o, false);
    }
    return true;
}

// Takes this instance's lock before its first recovery file exists (a tracker that never needs
// one leaves nothing in the state folder). Another tracker starting may remove a lock file it
// finds unlocked between its creation and the lock: the lock counts only once the name still
// leads to the locked file. Allocates nothing.
void take_lock() {
    for (int attempt = 0; attempt < 10 && g_lock_fd < 0; ++attempt) {
        int fd = ::open(g_lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        struct stat held, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            stat(g_lock_path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            g_lock_fd = fd;
            return;
        }
        ::close(fd);
    }
}

const char *failure_reason(int error) {
    return error == ENOENT && g_path.empty() ? "no folder for it (HOME is not set)"
                                             : std::strerror(error);
}
} // namespace

void recovery_init() {
    if (g_lock_fd >= 0) {
        ::close(g_lock_fd);
        unlink(g_lock_path.c_str());
    }
    g_lock_fd = -1;
    g_path.clear();
    g_lock_path.clear();
    g_written = 0;
    g_next_due = -1;
    g_told = false;
    g_folder = xdg_folder("XDG_STATE_HOME", ".local/state");
    if (g_folder.dir.empty()) return;
    const std::string pid = std::to_string(getpid());
    g_path = at_dir(kPrefix + pid + kSuffix);
    g_lock_path = at_dir(kPrefix + pid + kLockSuffix);
}

const std::string &recovery_path() {
    return g_path;
}

const std::string &recovery_folder() {
    return g_folder.dir;
}

bool recovery_write() {
    if (g_path.empty()) {
        errno = ENOENT;
        return false;
    }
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
    // The folder the song saves in: the song folder, from the start folder when it is relative.
    RecoveryFolder folder{&songdir, nullptr};
    if (songdir.empty() || songdir[0] != '/') folder = RecoveryFolder{&workdir, &songdir};
    // While a song plays, work_pattern holds the playing pattern and the blocks hold the song.
    const bool built =
        build_recovery_image(g_image, sizeof g_image, len, !playback_active(), savename, folder);
    if (working) {
        std::memcpy(Instrument[Current_ins], kept, inssize);
        Ins_names[Current_ins] = kept_name;
    }
    if (!built) {
        errno = EOVERFLOW;
        return false;
    }
    xdg_make_folder(g_folder);
    take_lock();
    return replace_file_in(g_folder.dir.c_str(), g_path.c_str(), g_image, len, 0600);
}

void recovery_remove() {
    if (g_path.empty()) return;
    unlink(g_path.c_str());
    g_written = 0;
}

void autosave_poll() {
    if (g_in_autosave) return;
    int64_t now = machine_time_ns();
    if (g_next_due < 0) g_next_due = now + kAutosaveNs;
    if (now < g_next_due) return;
    g_next_due = now + kAutosaveNs;
    g_in_autosave = true;
    // While a song plays, work_pattern holds the playing pattern: the revision stays as it was.
    if (!playback_active()) song_changes_check();
    if (song_unsaved() && song_revision() != g_written) {
        if (recovery_write()) {
            g_written = song_revision();
            g_told = false;
        } else if (!g_told) {
            g_told = true;
            const std::string why = failure_reason(errno);
            std::fprintf(stderr, "vemo: cannot write the recovery file %s: %s\n", g_path.c_str(),
                         why.c_str());
            notice_post("Recovery file cannot be written: " + why);
        }
    }
    g_in_autosave = false;
}

void recovery_on_exit() {
    if (g_path.empty()) return;
    const bool fatal = run_error().set;
    const bool asked = fatal || machine_stop_signal() != 0;
    const bool unsaved = song_unsaved_now();
    if (asked && unsaved) {
        // After a fatal error the program's state may be damaged: should the write hang, the
        // alarm ends the process rather than leaving it stuck.
        if (fatal) alarm(10);
        if (!recovery_write())
            std::fprintf(stderr, "vemo: cannot write the recovery file %s: %s\n", g_path.c_str(),
                         std::strerror(errno));
        if (fatal) alarm(0);
    } else if (!unsaved) {
        // Nothing to bring back (the quit prompt wrote what was unsaved).
        unlink(g_path.c_str());
    }
    if (g_lock_fd >= 0) {
        unlink(g_lock_path.c_str());
        ::close(g_lock_fd);
        g_lock_fd = -1;
    }
}

void offer_recovery() {
    if (g_folder.dir.empty()) return;
    std::vector<Orphan> orphans = find_orphans();
    size_t k = 0;
    for (; k < orphans.size(); ++k)
        if (offer(orphans[k])) break;
    for (++k; k < orphans.size(); ++k) release(orphans[k], false);
    editor_hooks.position_cursor();
}

} // namespace vemo
