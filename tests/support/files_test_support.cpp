/*
 * Gives file tests a fresh song and builds song file images by hand, so that the expected bytes do
 * not depend on the program's own writer. fixture makes an image, put16 and put_track_cell change
 * it in place, and write_file and read_file carry it to and from disk.
 */
#include "tests/support/files_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "engine/chip_driver.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

void fresh_song() {
    start_headless_machine();
    for (auto &p : patterns) p = nullptr; // the blocks belong to the heap reset here
    heap_set_budget(kDefaultHeapBudget);
    init_adlib_Tables();
    init_adlib_first();
    clear_instruments();
    Init_Patterns();
    Current_BPM = 125;
}

void make_patterns(int n) {
    while (PattCount < n) ASSERT_TRUE(New_pattern());
}

void set_cell(int p, int row, int ch, int note, int ins, int effect, int param) {
    (*patterns[p])[row][ch] = cell_of(note, ins, effect, param);
}

void put16(std::vector<uint8_t> &f, size_t at, uint16_t v) {
    // Low byte first: 0xFF80 is stored as 80 FF. The image must already reach past at + 1.
    f[at] = static_cast<uint8_t>(v & 0xFF);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> fixture(int tracks) {
    // A track is 64 rows of 3 bytes, hence 192.
    std::vector<uint8_t> f(2190 + 192 * static_cast<size_t>(tracks), 0);
    std::memcpy(f.data(), "Vemo", 4);
    f[4] = 9;
    put16(f, 1094, 1);   // PattCount
    f[1096] = 1;         // PLength
    f[1097] = 0;         // PRestart
    put16(f, 1098, 125); // tempo
    put16(f, 2188, 0xFF80);
    return f;
}

void put_track_cell(std::vector<uint8_t> &f, int k, int row, uint8_t b0, uint8_t b1, uint8_t b2) {
    // Tracks count from 1 and rows from 0: row 5 of track 2 starts at 2190 + 192 + 15 = 2397.
    size_t at = 2190 + 192 * static_cast<size_t>(k - 1) + 3 * static_cast<size_t>(row);
    f[at] = b0;
    f[at + 1] = b1;
    f[at + 2] = b2;
}

std::string temp_path(const std::string &name) {
    // The process number keeps test programs that run side by side from sharing a file.
    return testing::TempDir() + "files_" + std::to_string(getpid()) + "_" + name;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
