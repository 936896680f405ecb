#pragma once
// The whole song as a save would see it, for comparing states before and after undo and
// redo: every pattern (empty cells where a pattern has no block), the instruments and their
// names, both arpeggio tables, the order list and the header.
#include <cstdint>
#include <string>
#include <vector>

struct SongState {
    std::vector<uint8_t> bytes;
    bool operator==(const SongState &) const = default;
};

SongState song_state();
// "" when the states are equal, else the first part and byte in which they differ.
std::string song_difference(const SongState &want, const SongState &got);
