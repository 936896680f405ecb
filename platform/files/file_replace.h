#pragma once
// Replacing a file the safe way, as every save of the tracker does. The new contents go to a
// temporary file of a name no file of the user's can have (created exclusively), are flushed
// to disk, and are renamed over the old file, and the directory is flushed after: a failure
// at any point leaves the old file as it was.
//
// The file keeps its identity: a name that matches an existing file of the directory only
// regardless of case (as on DOS) replaces that file; through a symbolic link the link's target
// is replaced and the link stays; the replaced file keeps its permission bits; a file without
// write permission for its owner (DOS's read-only attribute) or that the user may not write is
// not replaced, nor is anything that is not a regular file.
#include <cstddef>
#include <string>

// The file a save to `name` replaces: `name` itself when it exists (or nothing matches), else
// the first file in name order in its directory whose name equals it regardless of case.
std::string file_name_as_on_dos(const std::string &name);

// Writes `size` bytes as the file `name` (resolved as above, links followed). False when
// nothing was replaced; the old file and the directory are then as they were.
bool replace_file(const std::string &name, const void *data, size_t size);

// The last step alone, for paths made in advance: it allocates nothing, so an exit procedure
// may use it after a fatal error. `dir` is the directory of `path`. `mode` is given to the
// file (-1: the default of a new file).
bool replace_file_in(const char *dir, const char *path, const void *data, size_t size, int mode);

// The same replacement in steps, for contents written as they are made (a rendered sound file):
// replace_begin checks the target as replace_file does and creates the temporary file beside it
// at once, so an unusable name is found before any work; the caller writes through `fd`;
// replace_commit flushes it, gives it the old file's permission bits and renames it into place;
// replace_abandon removes it. Either way the old file stays as it was until the rename.
struct FileReplacement {
    std::string dir, path, temp; // the target's directory, the target, the temporary file
    int fd = -1;                 // open for writing while the replacement is under way
    int mode = -1;               // the old file's permission bits, -1 for a new file
};
bool replace_begin(FileReplacement &r, const std::string &name);
// Closes the descriptor and renames; false (and the temporary file removed) on any failure.
bool replace_commit(FileReplacement &r);
void replace_abandon(FileReplacement &r);
