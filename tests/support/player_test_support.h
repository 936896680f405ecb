#pragma once
// Song images built byte by byte from the song file layout, and the player engine run on them
// through its sound output, tick by tick.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// An FM instrument: multiplier 1, attack F, levels op1 16, op2 0, no arpeggio list.
extern const std::array<uint8_t, 15> kPlain;

struct TestSong {
    std::vector<uint8_t> fixed = std::vector<uint8_t>(2190, 0);
    // One stored track per (pattern, channel) that has a cell.
    std::map<std::pair<int, int>, std::array<uint8_t, 192>> tracks;
};

// Length 1, restart 0, tempo 125, every voice on, instrument 1 = kPlain, order list all 0.
TestSong new_song();
void cell(TestSong &s, int p, int row, int ch, int note, int ins, int effect = 0, int param = 0);
void instrument(TestSong &s, int i, const std::array<uint8_t, 15> &bytes);
void put16(std::vector<uint8_t> &f, size_t at, uint16_t v);
std::vector<uint8_t> image_of(const TestSong &s);

// Resets the output, starts the image as vemoplay does (functions 1, 2, 4, 6) with the trace
// on, then renders until `ticks` timer ticks have run. Returns the trace lines of the writes
// after function 1's chip reset ("TICK RR VV", TICK counted as the trace counts).
std::vector<std::string> play(const std::vector<uint8_t> &image, int ticks);
// Renders until `ticks` more timer ticks have run.
void run_ticks(int ticks);
// Only the lines writing one of the registers.
std::vector<std::string> only(const std::vector<std::string> &lines,
                              std::initializer_list<int> regs);

std::string temp_path(const std::string &name);
std::vector<std::string> read_lines(const std::string &path);

// Runs the program `bin` with `args`, standard input and output on /dev/null; returns its exit
// code, its standard error in `err`.
int run_program(const char *bin, const std::vector<std::string> &args, std::string *err = nullptr);
// The same with `in_child` run in the child just before the program starts (limits, signals).
int run_program(const char *bin, const std::vector<std::string> &args, std::string *err,
                void (*in_child)());
// A song image written as the file `path`.
void write_song_file(const std::string &path, const std::vector<uint8_t> &image);
