#pragma once
// A reading of VGM files for the tests, written from the layout as documented (header fields,
// commands, waits, GD3 tag), sharing nothing with the program's writer. It reads what our
// exports hold: YM3812 writes, the wait commands, the end command and the tag.
#include <cstdint>
#include <string>
#include <vector>

struct VgmRead {
    bool ok = false;
    std::string error;          // why it is not a file we can read
    std::vector<uint8_t> bytes; // the file (decompressed when it was gzip)
    bool gzip = false;

    uint32_t version = 0, total = 0, loop_offset = 0, loop_samples = 0, rate = 0, clock = 0;
    uint32_t data_start = 0; // absolute offset of the first command

    struct Write {
        uint64_t at; // samples waited before it
        uint8_t reg, val;
    };
    std::vector<Write> writes;
    uint64_t waited = 0;             // the sum of all waits
    bool looped = false;             // the loop offset named a command boundary
    size_t loop_write = 0;           // index of the first write from the loop point on
    uint64_t loop_at = 0;            // samples waited before the loop point
    std::vector<std::u16string> gd3; // the eleven strings, when there is a tag
};

VgmRead read_vgm(const std::vector<uint8_t> &file);
VgmRead read_vgm_file(const std::string &path);
std::vector<uint8_t> file_bytes(const std::string &path);
