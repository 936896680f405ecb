#pragma once
// Writing a file the safe way: every file the programs write goes through here (the tracker's
// saves, VEMO.cfg, the recovery file and the export; vemoplay's renders, traces, VGM files and
// stems; the headless dumps, traces and captures).
//
// A regular file (or a name where nothing is yet) is never written in place. The new contents
// go to a temporary file beside it, of a name no file of the user's can have, created
// exclusively (O_EXCL, no link followed) with the final permission bits from the start, so it is
// never readable by more users than the result will be; it is flushed to disk and renamed over
// the old file, and the directory is flushed after. A failure at any point leaves the old file
// whole (or no new file) and no temporary behind; a program killed midway leaves only its
// hidden temporary, which remove_leftover_temporaries clears at the next start.
//
// The file keeps its identity: a name that matches an existing file of the directory only
// regardless of case (as on DOS) replaces that file; through a symbolic link the link's target
// is replaced and the link stays; the replaced file keeps its permission bits; a file without
// write permission for its owner (DOS's read-only attribute) or that the user may not write is
// not replaced.
//
// A target that is not a regular file is what the user means to write into, not to replace:
// a character device (/dev/null, a terminal) or a FIFO (also /dev/stdout onto a pipe) is opened
// and written in place as a stream, and write errors are reported (/dev/full). It is never
// renamed over. A directory, a block device or a socket is refused.
#include <cstddef>
#include <string>

// The file a save to `name` replaces: `name` itself when it exists (or nothing matches), else
// the first file in name order in its directory whose name equals it regardless of case.
std::string file_name_as_on_dos(const std::string &name);

// How a name is taken. The tracker matches names as DOS did; vemoplay and the headless driver,
// command-line tools, take them exactly.
enum ReplaceFlags : unsigned {
    replace_as_on_dos = 0,
    replace_exact_name = 1, // no matching regardless of case
    // A FIFO without a reader is waited for (as a shell's `>` waits) instead of refused at once
    // (ENXIO); an interactive program must not block there.
    replace_wait_for_reader = 2,
};

// The file a write to `name` reaches: matched as on DOS (unless `flags` say exactly), symbolic
// links followed.
std::string replace_target(const std::string &name, unsigned flags = replace_as_on_dos);

// Writes `size` bytes as the file `name` (as above). False when nothing was written (errno
// says why); the old file and the directory are then as they were.
bool replace_file(const std::string &name, const void *data, size_t size,
                  unsigned flags = replace_as_on_dos);

// The last step alone, for paths made in advance: it allocates nothing, so an exit procedure
// may use it after a fatal error. `dir` is the directory of `path`, a regular file or nothing.
// `mode` is given to the file from the start (-1: the default of a new file). False (errno
// says why) when the file could not be replaced.
bool replace_file_in(const char *dir, const char *path, const void *data, size_t size, int mode);

// The same in steps, for contents written as they are made (a rendered sound file). replace_begin
// checks the target and creates the temporary file (or opens the stream) at once, so an
// unusable name is found before any work; the caller writes through `fd` (or replace_write);
// replace_sync flushes the data to disk; replace_commit flushes, closes and renames it into
// place; replace_abandon removes it. Either way the old file stays as it was until the rename.
struct FileReplacement {
    std::string dir, path, temp; // the target's directory, the target, the temporary file
    int fd = -1;                 // open for writing while the replacement is under way
    int mode = -1;               // the old file's permission bits, -1 for a new file
    bool stream = false;         // a device or FIFO written in place: nothing to rename
    int error = 0;               // errno of the first failure, 0 while all is well
};
bool replace_begin(FileReplacement &r, const std::string &name, unsigned flags = replace_as_on_dos);
// Writes all of `data` at the end; false (and `error` set) on failure.
bool replace_write(FileReplacement &r, const void *data, size_t size);
// Flushes what was written to disk (a stream: nothing to do). False on failure.
bool replace_sync(FileReplacement &r);
// Points the replacement at another name before it is committed (the headless capture's later
// `wav` line). The temporary stays where it is and is renamed to the new target at the end.
bool replace_retarget(FileReplacement &r, const std::string &name,
                      unsigned flags = replace_as_on_dos);
// Closes the descriptor and renames; false (and the temporary file removed) on any failure.
bool replace_commit(FileReplacement &r);
void replace_abandon(FileReplacement &r);
// Why a replacement failed, for a message ("No space left on device", "Is a directory").
std::string replace_error_text(int error);

// Removes from `dir` the temporary files of this kind whose program is gone (killed while it
// wrote): only regular files of the current user named as these are, of a process that no
// longer runs (or of this process, before it has made any). Returns how many it removed.
int remove_leftover_temporaries(const std::string &dir);
