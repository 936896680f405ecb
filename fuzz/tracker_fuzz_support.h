#pragma once
// What the tracker's fuzz targets share: the headless machine started once, a fresh song of
// one empty pattern before every input, and the checks that the song left behind is one the
// editor and the engine can work with.
#include <cstddef>
#include <cstdint>

// Starts the headless machine on the first call; then an empty song of one pattern.
void fuzz_fresh_song();
// Aborts when the song is not whole: a pattern count outside 1..64, a missing block within
// it, a block beyond it, or a cell out of its range (note 0..127, instrument 0..31, effect and
// parameter digits 0..15).
void fuzz_check_song();
// Releases the song's blocks and aborts when the heap has not got back every byte it had
// before fuzz_fresh_song: a reader that lost track of a block.
void fuzz_release_song();
// Aborts with `what` on stderr.
[[noreturn]] void fuzz_fail(const char *what);
