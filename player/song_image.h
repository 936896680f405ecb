#pragma once
// Loading a song file whole into memory for the engine, and a look at what it holds.
#include <cstdint>
#include <string>
#include <vector>

namespace vemoplay {

enum class ImageLoad { ok, cannot_open, no_memory };

// The largest file the player takes: the memory a DOS machine had for the song block. A song
// file of the current layout is at most 51150 bytes.
constexpr size_t kMaxImageSize = 640 * 1024;

// Reads the file at `path` byte for byte into `image` (plus one spare zero byte at the end, as
// the block on the PC is at least one byte longer than the file). The file is opened for
// reading only, so a read-only song plays.
ImageLoad load_song_image(const std::string &path, std::vector<uint8_t> &image);

// Describes, in one line, why the image is not a whole song of the current layout (shorter
// than its tables, a track number past the stored tracks, an order list or restart position
// outside the list); "" when it is whole. The engine plays such images as far as they go.
std::string describe_image_damage(const std::vector<uint8_t> &image, size_t file_size);

} // namespace vemoplay
