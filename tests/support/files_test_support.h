#pragma once
// A fresh empty song on the headless machine for every test, and song files built byte by
// byte from the layout.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_model.h"

// Starts the headless machine once; then heap, instruments, order list and one empty pattern.
void fresh_song();
// Allocates patterns until PattCount is n.
void make_patterns(int n);
void set_cell(int p, int row, int ch, int note, int ins, int effect, int param);

// A version 9 file image: the fixed part (2190 bytes, "Vemo", version 9, PattCount 1,
// PLength 1, tempo 125, all voices on) followed by `tracks` empty 192-byte tracks.
std::vector<uint8_t> fixture(int tracks = 0);
void put16(std::vector<uint8_t> &f, size_t at, uint16_t v);
// Packed cell bytes for row `row` of track k (1-based) of a fixture.
void put_track_cell(std::vector<uint8_t> &f, int k, int row, uint8_t b0, uint8_t b1, uint8_t b2);

std::string temp_path(const std::string &name);
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> read_file(const std::string &path);
