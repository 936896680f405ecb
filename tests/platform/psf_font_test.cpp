// PSF console fonts onto code page 437, and the code page itself.
#include "platform/machine/cp437.h"
#include "platform/window/psf_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <vector>
#include <zlib.h>

namespace {
std::string temp(const std::string &name) {
    return ::testing::TempDir() + "psf_" + name;
}

void write_plain(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void write_gzip(const std::string &path, const std::vector<uint8_t> &bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
}

void le32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A 256-glyph PSF1 font whose glyph g has every row = g; glyph 1 is mapped to U+2591 (CP437
// B0h), glyph 2 to 'A', and the rest to nothing.
std::vector<uint8_t> psf1() {
    std::vector<uint8_t> v = {0x36, 0x04, 0x02, 16};
    for (int g = 0; g < 256; ++g)
        for (int r = 0; r < 16; ++r) v.push_back(static_cast<uint8_t>(g));
    for (int g = 0; g < 256; ++g) {
        auto u16 = [&](uint16_t u) {
            v.push_back(static_cast<uint8_t>(u));
            v.push_back(static_cast<uint8_t>(u >> 8));
        };
        if (g == 1) u16(0x2591);
        if (g == 2) {
            u16('A');
            u16(0xFFFE); // a sequence: not a mapping of its own
            u16('B');
        }
        u16(0xFFFF);
    }
    return v;
}

// A PSF2 font of 8 x 14 glyphs, glyph g rows = g, with a UTF-8 table mapping glyph 3 to U+2588
// (CP437 DBh) and glyph 4 to '?'.
std::vector<uint8_t> psf2() {
    std::vector<uint8_t> v = {0x72, 0xB5, 0x4A, 0x86};
    le32(v, 0);
    le32(v, 32);
    le32(v, 1);
    le32(v, 8);  // glyphs
    le32(v, 14); // bytes per glyph
    le32(v, 14); // height
    le32(v, 8);  // width
    for (int g = 0; g < 8; ++g)
        for (int r = 0; r < 14; ++r) v.push_back(static_cast<uint8_t>(g));
    for (int g = 0; g < 8; ++g) {
        if (g == 3) v.insert(v.end(), {0xE2, 0x96, 0x88});
        if (g == 4) v.push_back('?');
        v.push_back(0xFF);
    }
    return v;
}
} // namespace

TEST(PsfFont, Psf1GlyphsArePlacedThroughTheUnicodeTable) {
    std::string path = temp("one.psf");
    write_plain(path, psf1());
    uint8_t glyphs[256 * 16];
    std::string error;
    ASSERT_TRUE(psf_load_cp437(path, glyphs, error)) << error;
    EXPECT_EQ(glyphs[0xB0 * 16 + 5], 1);
    EXPECT_EQ(glyphs['A' * 16 + 15], 2);
    EXPECT_EQ(glyphs['B' * 16], 0); // only in a sequence: no glyph
    EXPECT_EQ(glyphs[0], 0);        // code 0 blank
    std::remove(path.c_str());
}

TEST(PsfFont, GzipPsf2WithShorterGlyphsAndFallback) {
    std::string path = temp("two.psf.gz");
    write_gzip(path, psf2());
    uint8_t glyphs[256 * 16];
    std::string error;
    ASSERT_TRUE(psf_load_cp437(path, glyphs, error)) << error;
    EXPECT_EQ(glyphs[0xDB * 16 + 0], 0); // 14 rows centred: one blank row above
    EXPECT_EQ(glyphs[0xDB * 16 + 1], 3);
    EXPECT_EQ(glyphs[0xDB * 16 + 14], 3);
    EXPECT_EQ(glyphs[0xDB * 16 + 15], 0);
    EXPECT_EQ(glyphs['x' * 16 + 1], 4); // not in the font: the question mark
    std::remove(path.c_str());
}

TEST(PsfFont, MissingAndDamagedFilesAreReportedNotCrashedOn) {
    uint8_t glyphs[256 * 16];
    std::string error;
    EXPECT_FALSE(psf_load_cp437("/nonexistent/font.psf", glyphs, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    std::string path = temp("bad.psf");
    std::vector<uint8_t> good = psf2();
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> v = good;
        v.resize(rng() % (v.size() + 1));
        for (int k = 0; k < 4 && !v.empty(); ++k) v[rng() % v.size()] = static_cast<uint8_t>(rng());
        write_plain(path, v);
        psf_load_cp437(path, glyphs, error); // must not read outside the data
    }
    write_plain(path, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(psf_load_cp437(path, glyphs, error));
    EXPECT_NE(error.find("not a PSF"), std::string::npos);
    std::remove(path.c_str());
}

// PSF2 header fields at the edges of their 32 bits: each font is refused with the message,
// never divided by zero or read outside. A width of FFFFFFF9h or more once made the row size
// wrap to 0, and a glyph size of 0 then passed the size check.
TEST(PsfFont, Psf2HeaderFieldsThatWouldWrapAreRefused) {
    struct Case {
        const char *what;
        int field; // index of the 32-bit header word changed
        uint32_t value;
    };
    const Case cases[] = {
        {"width FFFFFFF9h, glyph size 0", 7, 0xFFFFFFF9},
        {"width FFFFFFFFh", 7, 0xFFFFFFFF},
        {"height FFFFFFFFh", 6, 0xFFFFFFFF},
        {"glyph size FFFFFFFFh", 5, 0xFFFFFFFF},
        {"glyph size 0", 5, 0},
        {"glyph count FFFFFFFFh", 4, 0xFFFFFFFF},
        {"header size FFFFFFFFh", 2, 0xFFFFFFFF},
        {"header size shorter than the header", 2, 4},
    };
    std::string path = temp("edge.psf");
    uint8_t glyphs[256 * 16];
    for (const Case &c : cases) {
        std::vector<uint8_t> v = psf2();
        for (int i = 0; i < 4; ++i) v[c.field * 4 + i] = static_cast<uint8_t>(c.value >> (8 * i));
        if (c.field == 7 && c.value == 0xFFFFFFF9)
            for (int i = 0; i < 4; ++i) v[5 * 4 + i] = 0; // glyph size 0 as well
        write_plain(path, v);
        std::string error;
        EXPECT_FALSE(psf_load_cp437(path, glyphs, error)) << c.what;
        EXPECT_NE(error.find("is not a PSF console font"), std::string::npos) << c.what;
    }
    std::remove(path.c_str());
}

TEST(PsfFont, DebianConsoleFontCoversCodePage437) {
    std::string error;
    uint8_t glyphs[256 * 16];
    if (!psf_load_cp437(kDefaultFontPath, glyphs, error)) GTEST_SKIP() << error;
    int empty = 0;
    for (int c = 1; c < 256; ++c) {
        bool any = false;
        for (int r = 0; r < 16; ++r) any |= glyphs[c * 16 + r] != 0;
        if (!any && c != ' ' && c != 0xFF) ++empty;
    }
    EXPECT_EQ(empty, 0);
}

TEST(Cp437, EveryCodeHasItsOwnCodePointBothWays) {
    std::set<uint32_t> seen;
    for (int c = 1; c < 256; ++c) {
        uint32_t u = cp437_to_unicode(static_cast<uint8_t>(c));
        EXPECT_TRUE(seen.insert(u).second) << c;
        EXPECT_EQ(cp437_from_unicode(u), c);
    }
    EXPECT_EQ(cp437_to_unicode(0xB0), 0x2591u);
    EXPECT_EQ(cp437_to_unicode(0xFF), 0x00A0u);
    EXPECT_EQ(cp437_to_utf8(std::string("\x00\xF0", 2)), " \xE2\x89\xA1");
}
