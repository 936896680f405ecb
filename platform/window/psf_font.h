#pragma once
// Console fonts in PSF format (version 1 or 2, plain or gzip-compressed), mapped onto code
// page 437 through the font's Unicode table.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Loads the font and fills `glyphs` with 256 glyphs of 16 rows (bit 7 leftmost), one for each
// CP437 code. False with a message in `error` when the file cannot be read or is no PSF font.
bool psf_load_cp437(const std::string &path, uint8_t glyphs[256 * 16], std::string &error);
// The same for a font already read (and uncompressed): false when it is no PSF font, or its
// header promises more than the data holds.
bool psf_font_cp437(const std::vector<uint8_t> &data, uint8_t glyphs[256 * 16]);
