/*
 * Turns a log of timed chip writes into the bytes of a VGM file and hands them to a file
 * replacement. Writes are stamped in 44100 Hz samples as they are logged, with times that never go
 * backwards, so the encoder can turn each gap into wait commands by plain subtraction. The encoder
 * reserves the header, appends commands and tag, then goes back to fill in the offsets that are
 * known only at the end. For output, a file is opened first, then written once, with gzip chosen
 * by its name; committing it is left to the caller.
 */
#include "platform/vgm/vgm_writer.h"

#include <algorithm>
#include <cctype>

#include <zlib.h>

#include "platform/opl2/opl2.h"

namespace {
// 44100 Hz samples per chip sample, as the fraction kNum / kDen.
constexpr int64_t kNum = int64_t(vgm_rate) * opl2_clocks_per_sample;
constexpr int64_t kDen = opl2_clock_hz;

// Overwrites four bytes, low byte first; `d` must already reach at + 4, since nothing is grown
// here.
void put32(std::vector<uint8_t> &d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void add16(std::vector<uint8_t> &d, uint32_t v) {
    d.push_back(static_cast<uint8_t>(v));
    d.push_back(static_cast<uint8_t>(v >> 8));
}

// A wait of n samples in the fewest commands.
void add_wait(std::vector<uint8_t> &d, uint32_t n) {
    // A wait of 0 adds nothing. 20 becomes 0x7F (16) and 0x73 (4), two bytes where 0x61 would take
    // three; 70000 becomes 0x61 with 65535, then 0x61 with 4465.
    while (n > 0) {
        if (n == 735) {
            d.push_back(0x62);
            n = 0;
        } else if (n == 882) {
            d.push_back(0x63);
            n = 0;
        } else if (n <= 16) {
            d.push_back(static_cast<uint8_t>(0x70 + n - 1));
            n = 0;
        } else if (n <= 32) {
            d.push_back(0x7F); // 16 now, the rest in one more byte
            n -= 16;
        } else {
            uint32_t part = std::min<uint32_t>(n, 65535);
            d.push_back(0x61);
            add16(d, part);
            n -= part;
        }
    }
}

// The next code point of UTF-8 text from s[i] on; a byte that starts no valid sequence (or a
// sequence for a surrogate, an overlong form or beyond U+10FFFF) gives U+FFFD and moves one on.
uint32_t next_code_point(const std::string &s, size_t &i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    // The number of continuation bytes the lead byte announces; -1 for a stray continuation byte
    // or a lead of 0xF8 and up.
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more == 0) {
        ++i;
        return b;
    }
    if (more > 0 && i + static_cast<size_t>(more) < s.size()) {
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 more bytes. C3 A9
        // gives 3, then (3 << 6) | 0x29 = U+00E9.
        uint32_t cp = b & (0x3F >> more);
        bool ok = true;
        for (int k = 1; k <= more && ok; ++k) {
            uint8_t c = byte(i + k);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point that needs each length; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && cp >= least[more] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            i += static_cast<size_t>(more) + 1;
            return cp;
        }
    }
    ++i;
    return 0xFFFD;
}

// A GD3 string: UTF-16LE, ended by a 16-bit 0.
void add_utf16(std::vector<uint8_t> &d, const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_code_point(text, i);
        if (cp >= 0x10000) {
            // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which gives D83D and
            // DE00.
            cp -= 0x10000;
            add16(d, 0xD800 + (cp >> 10));
            add16(d, 0xDC00 + (cp & 0x3FF));
        } else {
            add16(d, cp);
        }
    }
    add16(d, 0);
}

void add_gd3(std::vector<uint8_t> &d, const VgmTags &t) {
    size_t start = d.size();
    for (char c : std::string("Gd3 ")) d.push_back(static_cast<uint8_t>(c));
    // Room for the version and the length; the length is filled in once the strings are there.
    d.resize(d.size() + 8);
    put32(d, start + 4, 0x100);
    // English and Japanese pairs; the Japanese ones stay empty.
    const std::string none;
    for (const std::string *s : {&t.track, &none, &t.game, &none, &t.system, &none, &t.author,
                                 &none, &t.date, &t.creator, &t.notes})
        add_utf16(d, *s);
    // The length counts only the strings, not the 12 bytes of magic, version and length before
    // them.
    put32(d, start + 8, static_cast<uint32_t>(d.size() - start - 12));
}
} // namespace

uint32_t vgm_time_of_chip_sample(int64_t chip_sample) {
    if (chip_sample <= 0) return 0;
    // Checking against this limit first keeps the product below from overflowing.
    constexpr int64_t kLast = int64_t(UINT32_MAX) * kDen / kNum; // well inside int64 below
    if (chip_sample > kLast) return UINT32_MAX;
    // Adding half the divisor rounds to nearest: chip sample 100 is 88.70 output samples and gives
    // 89.
    int64_t t = (chip_sample * kNum * 2 + kDen) / (2 * kDen);
    return t > int64_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(t);
}

void vgm_log_write(VgmLog &log, int64_t chip_sample, uint8_t reg, uint8_t val) {
    uint32_t at = vgm_time_of_chip_sample(chip_sample);
    if (!log.events.empty()) at = std::max(at, log.events.back().at);
    log.events.push_back(VgmEvent{at, reg, val});
}

VgmMark vgm_log_mark(const VgmLog &log, int64_t chip_sample) {
    uint32_t at = vgm_time_of_chip_sample(chip_sample);
    if (!log.events.empty()) at = std::max(at, log.events.back().at);
    return VgmMark{log.events.size(), at};
}

std::vector<uint8_t> vgm_encode(const VgmLog &log, int64_t end_chip_sample, const VgmTags &tags) {
    uint32_t end = vgm_time_of_chip_sample(end_chip_sample);
    // A loop at or after the end would have no length, so it is dropped and both loop fields stay
    // 0.
    bool loop = log.has_loop && log.loop.at < end && log.loop.events <= log.events.size();
    std::vector<uint8_t> d(vgm_header_size, 0);
    size_t loop_at = 0;
    uint32_t now = 0;
    // Runs one step past the last write, so that a loop mark set after every write is still
    // placed.
    for (size_t i = 0; i <= log.events.size(); ++i) {
        if (loop && i == log.loop.events) {
            // The mark must not lie before the write ahead of it, or this unsigned difference
            // would wrap; vgm_log_mark ensures that.
            add_wait(d, log.loop.at - now);
            now = log.loop.at;
            loop_at = d.size();
        }
        if (i == log.events.size()) break;
        const VgmEvent &e = log.events[i];
        // Held between the time already reached and the end, so neither this wait nor the final
        // one can go negative.
        uint32_t at = std::min(std::max(e.at, now), end);
        add_wait(d, at - now);
        now = at;
        d.push_back(0x5A);
        d.push_back(e.reg);
        d.push_back(e.val);
    }
    add_wait(d, end - now);
    d.push_back(0x66);
    size_t gd3_at = d.size();
    add_gd3(d, tags);

    std::copy_n("Vgm ", 4, d.begin());
    // The offsets in the header count from their own field, hence the position subtracted from
    // each.
    put32(d, 0x04, static_cast<uint32_t>(d.size() - 4));
    put32(d, 0x08, vgm_version);
    put32(d, 0x14, static_cast<uint32_t>(gd3_at - 0x14));
    put32(d, 0x18, end);
    put32(d, 0x1C, loop ? static_cast<uint32_t>(loop_at - 0x1C) : 0);
    put32(d, 0x20, loop ? end - log.loop.at : 0);
    put32(d, 0x34, vgm_header_size - 0x34);
    put32(d, 0x50, static_cast<uint32_t>(opl2_clock_hz));
    return d;
}

bool vgm_is_compressed_name(const std::string &path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".vgz";
}

bool vgm_gzip(const std::vector<uint8_t> &data, std::vector<uint8_t> &out) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Sized for the worst case, so a single deflate call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool vgm_file_open(VgmFile &f, const std::string &path, std::string &error) {
    f.path = path;
    // A FIFO is waited for until a program reads it, as a shell's `>` waits.
    if (replace_begin(f.out, path, replace_exact_name | replace_wait_for_reader)) return true;
    error = "cannot write " + path + ": " + replace_error_text(f.out.error);
    return false;
}

bool vgm_file_write(VgmFile &f, const std::vector<uint8_t> &vgm, std::string &error) {
    std::vector<uint8_t> packed;
    const std::vector<uint8_t> *bytes = &vgm;
    bool ok = f.out.fd >= 0;
    if (ok && vgm_is_compressed_name(f.path)) {
        ok = vgm_gzip(vgm, packed);
        bytes = &packed;
    }
    // Skipped after a failed open or compression, so a half-made buffer never reaches the file.
    ok = ok && replace_write(f.out, bytes->data(), bytes->size());
    if (!ok) {
        error = "cannot write " + f.path + ": " + replace_error_text(f.out.error);
        vgm_file_abandon(f);
    }
    return ok;
}

void vgm_file_abandon(VgmFile &f) {
    replace_abandon(f.out);
}
