#pragma once
// Readers of the earlier song file layouts, versions 1 to 8, reached through song_reader()
// (files/song_file.h). Like the version 9 reader each is called with the file positioned
// behind the version byte and reads into a SongData, touching nothing in memory: a file that
// ends early or holds a pattern count outside 1..64 gives io_error. A raw cell field that no
// song can hold (a note past 127, an instrument past 31, a digit past 15) becomes 0, and the
// SongData counts the cells so cleared.
#include "files/song_file.h"
