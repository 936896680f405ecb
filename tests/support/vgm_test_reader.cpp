/*
 * Decodes a VGM file, compressed or not, into its header values, chip writes stamped with the
 * samples waited before them, loop point and tag strings. read_vgm() unpacks first, then checks
 * the header, walks the commands up to the end command and last reads the tag. The first thing
 * that does not fit stops it with an error, and what was read until then stays in the result.
 */
#include "tests/support/vgm_test_reader.h"

#include <fstream>
#include <iterator>

#include <zlib.h>

namespace {
// Low byte first. The caller has to make sure that four bytes are there.
uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

bool gunzip(const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    uint8_t buf[65536];
    int r = Z_OK;
    // Data cut short ends the loop too: with no input left inflate returns Z_BUF_ERROR, which is
    // not Z_STREAM_END.
    while (r == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

VgmRead fail(VgmRead r, const std::string &why) {
    r.ok = false;
    r.error = why;
    return r;
}
} // namespace

std::vector<uint8_t> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

VgmRead read_vgm_file(const std::string &path) {
    return read_vgm(file_bytes(path));
}

VgmRead read_vgm(const std::vector<uint8_t> &file) {
    VgmRead r;
    r.bytes = file;
    if (file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B) {
        r.gzip = true;
        r.bytes.clear();
        if (!gunzip(file, r.bytes)) return fail(r, "bad gzip data");
    }
    const std::vector<uint8_t> &b = r.bytes;
    // The 40h bytes also cover the header fields read below without a size check of their own, up
    // to the one at 34h.
    if (b.size() < 0x40 || std::string(b.begin(), b.begin() + 4) != "Vgm ")
        return fail(r, "no VGM identifier");
    if (u32(b, 0x04) != b.size() - 4) return fail(r, "end-of-file offset is not length - 4");
    r.version = u32(b, 0x08);
    r.total = u32(b, 0x18);
    r.loop_offset = u32(b, 0x1C);
    r.loop_samples = u32(b, 0x20);
    r.rate = u32(b, 0x24);
    // The offset counts from the field that holds it: 0Ch at 34h gives 40h. Before version 1.50
    // the commands start at 40h.
    r.data_start = r.version >= 0x150 ? 0x34 + u32(b, 0x34) : 0x40;
    if (b.size() >= 0x54) r.clock = u32(b, 0x50);
    uint32_t loop_abs = r.loop_offset == 0 ? 0 : 0x1C + r.loop_offset;

    size_t i = r.data_start;
    bool ended = false;
    while (!ended) {
        if (i >= b.size()) return fail(r, "no end command");
        // Tested before each command is decoded, so a loop offset into the middle of a command
        // never matches and is refused after the walk.
        if (loop_abs != 0 && i == loop_abs) {
            r.looped = true;
            r.loop_write = r.writes.size();
            r.loop_at = r.waited;
        }
        uint8_t c = b[i];
        if (c == 0x5A && i + 2 < b.size()) {
            r.writes.push_back({r.waited, b[i + 1], b[i + 2]});
            i += 3;
        } else if (c == 0x61 && i + 2 < b.size()) {
            uint32_t n = b[i + 1] | b[i + 2] << 8;
            if (n == 0) return fail(r, "wait of 0");
            r.waited += n;
            i += 3;
        } else if (c == 0x62 || c == 0x63) {
            // One frame at 60 Hz or at 50 Hz, in samples of 44100 per second.
            r.waited += c == 0x62 ? 735 : 882;
            ++i;
        } else if (c >= 0x70 && c <= 0x7F) {
            r.waited += c - 0x70 + 1;
            ++i;
        } else if (c == 0x66) {
            ended = true;
            ++i;
        } else {
            return fail(r, "unexpected command " + std::to_string(c) + " at " + std::to_string(i));
        }
    }
    if (loop_abs != 0 && !r.looped) return fail(r, "loop offset names no command");

    uint32_t gd3 = u32(b, 0x14);
    if (gd3 != 0) {
        size_t g = 0x14 + size_t(gd3);
        if (g + 12 > b.size() ||
            std::string(b.begin() + long(g), b.begin() + long(g) + 4) != "Gd3 ")
            return fail(r, "no GD3 identifier");
        if (u32(b, g + 4) != 0x100) return fail(r, "GD3 version is not 1.00");
        size_t end = g + 12 + u32(b, g + 8);
        if (end > b.size()) return fail(r, "GD3 length beyond the file");
        size_t k = g + 12;
        for (int s = 0; s < 11; ++s) {
            std::u16string text;
            for (;;) {
                // A character takes two bytes, and both must lie before the tag's end.
                if (k + 1 >= end) return fail(r, "GD3 string not ended");
                char16_t ch = char16_t(b[k] | b[k + 1] << 8);
                k += 2;
                if (ch == 0) break;
                text.push_back(ch);
            }
            r.gd3.push_back(text);
        }
        if (k != end) return fail(r, "GD3 length does not match its strings");
    }
    r.ok = true;
    return r;
}
