#pragma once
// Byte offsets and sizes of the song file of the current layout (version 9), counted from the
// start of the file. The tracker's writer and reader and vemoplay, which plays the file image
// in place, both use them. Constants only: including this links nothing.
#include <cstddef>
#include <cstdint>

#include "engine/instrument_record.h"

constexpr size_t sf_identifier = 0;   // "Vemo", never checked
constexpr size_t sf_version = 4;      // 9
constexpr size_t sf_instruments = 5;  // 31 records of 15 bytes
constexpr size_t sf_names = 470;      // the first 496 bytes of Ins_names[1..31]
constexpr size_t sf_order = 966;      // PatternList, 128 bytes
constexpr size_t sf_pattcount = 1094; // 16 bits
constexpr size_t sf_length = 1096;    // PLength
constexpr size_t sf_restart = 1097;   // PRestart
constexpr size_t sf_bpm = 1098;       // Current_BPM, 16 bits
constexpr size_t sf_arpeggio = 1100;
constexpr size_t sf_acommands = 1356;
constexpr size_t sf_trackorder = 1612; // 64 rows of 9 track numbers
constexpr size_t sf_voicemask = 2188;  // 16 bits, bit 15 = channel 0
constexpr size_t sf_tracks = 2190;     // track 1 first, 192 bytes each
constexpr size_t sf_names_size = 496;
constexpr size_t sf_instrument_size = ins_record::size;
constexpr size_t sf_track_size = 192; // 64 rows of 3 bytes
constexpr int sf_max_tracks = 255;
constexpr uint8_t sf_current_version = 9;
