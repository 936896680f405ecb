// PSF console fonts. The glyph for each code page 437 code is found through the font's Unicode
// table; a font without one is taken to be in CP437 order already.
#include "platform/window/psf_font.h"
#include "platform/files/regular_file.h"
#include "platform/machine/cp437.h"

#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {
constexpr size_t kMaxFontFile = 4 << 20;

bool read_all(const std::string &path, std::vector<uint8_t> &data) {
    // Only a regular file, opened without blocking: a FIFO or a device is no font.
    int fd = open_regular_file(path);
    if (fd < 0) return false;
    gzFile f = gzdopen(fd, "rb"); // reads plain files as they are
    if (!f) {
        close(fd);
        return false;
    }
    uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > kMaxFontFile) break;
    }
    bool ok = n >= 0 && data.size() <= kMaxFontFile;
    gzclose(f);
    return ok;
}

uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

struct Font {
    size_t count = 0, height = 0, row_bytes = 1, glyph_bytes = 0;
    const uint8_t *glyphs = nullptr;
    std::map<uint32_t, size_t> by_unicode;
};

// PSF1 table: per glyph, 16-bit code points up to FFFFh; FFFEh starts a sequence (skipped).
void psf1_table(const uint8_t *p, const uint8_t *end, Font &font) {
    for (size_t g = 0; g < font.count && p + 1 < end; ++g) {
        bool sequence = false;
        while (p + 1 < end) {
            uint32_t u = p[0] | p[1] << 8;
            p += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE)
                sequence = true;
            else if (!sequence)
                font.by_unicode.emplace(u, g);
        }
    }
}

// PSF2 table: per glyph, UTF-8 code points up to FFh; FEh starts a sequence (skipped).
void psf2_table(const uint8_t *p, const uint8_t *end, Font &font) {
    for (size_t g = 0; g < font.count && p < end; ++g) {
        bool sequence = false;
        while (p < end) {
            uint8_t b = *p;
            if (b == 0xFF) {
                ++p;
                break;
            }
            if (b == 0xFE) {
                sequence = true;
                ++p;
                continue;
            }
            uint32_t u = b;
            int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            u = more == 3 ? b & 7 : more == 2 ? b & 15 : more == 1 ? b & 31 : b;
            ++p;
            for (int i = 0; i < more && p < end; ++i) u = u << 6 | (*p++ & 0x3F);
            if (!sequence) font.by_unicode.emplace(u, g);
        }
    }
}

bool parse(const std::vector<uint8_t> &d, Font &font) {
    const uint8_t *end = d.data() + d.size();
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        uint8_t mode = d[2];
        font.height = d[3];
        font.count = (mode & 1) ? 512 : 256;
        font.glyph_bytes = font.height;
        font.glyphs = d.data() + 4;
        if (font.height == 0 || 4 + font.count * font.glyph_bytes > d.size()) return false;
        if (mode & 6) psf1_table(font.glyphs + font.count * font.glyph_bytes, end, font);
        return true;
    }
    if (d.size() >= 32 && le32(&d[0]) == 0x864AB572) {
        // Every field is taken into 64 bits before any arithmetic: a 32-bit row size or glyph
        // size would wrap for widths near 2^32 and let a zero glyph size through.
        const uint64_t header = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]);
        const uint64_t glyph_bytes = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
        const uint64_t row_bytes = (width + 7) / 8;
        if (header < 32 || header > d.size()) return false;
        if (count == 0 || count > 65536) return false;
        if (height == 0 || width == 0 || glyph_bytes == 0 || glyph_bytes > 4096) return false;
        if (glyph_bytes < height * row_bytes) return false; // below 2^32 times 2^29: fits
        if ((d.size() - header) / glyph_bytes < count) return false;
        font.count = count;
        font.glyph_bytes = glyph_bytes;
        font.height = height;
        font.row_bytes = row_bytes;
        font.glyphs = d.data() + header;
        if (flags & 1) psf2_table(font.glyphs + font.count * font.glyph_bytes, end, font);
        return true;
    }
    return false;
}

// Copies one glyph into 16 rows of 8 pixels, centred vertically if the font is shorter.
void copy_glyph(const Font &font, size_t g, uint8_t *out) {
    std::memset(out, 0, 16);
    const uint8_t *src = font.glyphs + g * font.glyph_bytes;
    size_t rows = font.height < 16 ? font.height : 16;
    size_t top = (16 - rows) / 2;
    for (size_t r = 0; r < rows; ++r) out[top + r] = src[r * font.row_bytes];
}
} // namespace

bool psf_font_cp437(const std::vector<uint8_t> &data, uint8_t glyphs[256 * 16]) {
    Font font;
    if (!parse(data, font)) return false;
    for (int c = 0; c < 256; ++c) {
        uint8_t *out = glyphs + c * 16;
        std::memset(out, 0, 16);
        if (c == 0) continue; // code 0 is blank on the PC
        if (font.by_unicode.empty()) {
            if (static_cast<size_t>(c) < font.count) copy_glyph(font, c, out);
            continue;
        }
        auto it = font.by_unicode.find(cp437_to_unicode(static_cast<uint8_t>(c)));
        if (it == font.by_unicode.end()) it = font.by_unicode.find('?');
        if (it != font.by_unicode.end()) copy_glyph(font, it->second, out);
    }
    return true;
}

bool psf_load_cp437(const std::string &path, uint8_t glyphs[256 * 16], std::string &error) {
    std::vector<uint8_t> data;
    if (!read_all(path, data)) {
        error = "cannot read the font " + path;
        return false;
    }
    if (!psf_font_cp437(data, glyphs)) {
        error = path + " is not a PSF console font";
        return false;
    }
    return true;
}
