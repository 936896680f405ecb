#pragma once
// Opening the files the programs read. A name that is not a regular file (a FIFO, a device, a
// socket, a directory) is refused at once: it is opened without blocking and looked at with
// fstat before anything is read, so a FIFO without a writer never stalls the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A descriptor open for reading on the regular file `path`, or -1 (errno says why; EINVAL
// for a name that is not a regular file). The descriptor blocks again for its reads.
int open_regular_file(const std::string &path);

// Reads at most `limit` bytes of the regular file `path` into `data`. False when it cannot be
// opened, is not a regular file, or a read fails; `data` then holds nothing.
bool read_regular_file(const std::string &path, std::vector<uint8_t> &data, size_t limit);
bool read_regular_file(const std::string &path, std::string &text, size_t limit);
