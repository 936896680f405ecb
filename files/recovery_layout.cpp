/*
 * Packs the song held in the editor's globals into one byte image and unpacks such an image into a
 * separate SongData. Writing and reading walk the same fields in the same order with no tags
 * between them, so a change to one side needs the same change to the other. Both go through small
 * cursors whose failure flag stays set, which lets long runs of fields go unchecked until a single
 * test of `ok`. A checksum over all earlier bytes closes the image and must match before any
 * pattern is unpacked.
 */
#include "files/recovery_layout.h"

#include <cstring>

#include "engine/song_model.h"

namespace vemo {

namespace {
constexpr char kMagic[8] = {'V', 'e', 'm', 'o', 'R', 'c', 'v', 1};
constexpr size_t kCellBytes = 5;
constexpr size_t kPatternBytes = 64 * 9 * kCellBytes;
// Patterns are copied as raw memory, so padding or a wider cell would silently change the file; 64
// * 9 * 5 = 2880 bytes must be the whole type.
static_assert(kPatternBytes == sizeof(pattern));

uint32_t fnv1a(const uint8_t *p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Appends bytes at `at` of `out`, while they fit into `cap`.
struct Writer {
    uint8_t *out;
    size_t cap;
    size_t at = 0;
    bool ok = true;
    void bytes(const void *p, size_t n) {
        // `at` never passes `cap`, so the subtraction cannot wrap, whereas `at + n` could. After
        // one refusal even a shorter piece is refused, so no field is left out in the middle.
        if (!ok || n > cap - at) {
            ok = false;
            return;
        }
        std::memcpy(out + at, p, n);
        at += n;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        bytes(b, 4);
    }
};

// Takes bytes from `data` while there are enough.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool ok = true;
    // Returns a pointer into `data`, not a copy, or nullptr without moving on. Taking 0 bytes
    // succeeds, so an empty name or folder is no failure.
    const uint8_t *take(size_t n) {
        if (!ok || n > size - at) {
            ok = false;
            return nullptr;
        }
        const uint8_t *p = data + at;
        at += n;
        return p;
    }
    uint8_t u8() {
        const uint8_t *p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() {
        const uint8_t *p = take(2);
        return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
    }
    void into(void *dest, size_t n) {
        // When too few bytes are left, `dest` keeps what it held; only `ok` tells.
        if (const uint8_t *p = take(n)) std::memcpy(dest, p, n);
    }
};

size_t folder_length(const RecoveryFolder &f) {
    size_t n = f.first ? f.first->size() : 0;
    // The 1 is for the joining '/': pieces of 7 and 5 characters need 13.
    if (f.second && !f.second->empty()) n += 1 + f.second->size();
    return n;
}
} // namespace

bool build_recovery_image(uint8_t *out, size_t cap, size_t &len, bool work_copy,
                          const std::string &savename, const RecoveryFolder &folder) {
    Writer w{out, cap};
    w.bytes(kMagic, sizeof kMagic);
    // The length has one byte in the image, so a name of 300 characters is stored as its first
    // 255.
    const size_t name_len = savename.size() > 255 ? 255 : savename.size();
    w.u8(static_cast<uint8_t>(name_len));
    w.bytes(savename.data(), name_len);
    // A folder too long to keep is left out: the song then saves in the song folder in use.
    const size_t folder_len =
        folder_length(folder) <= kRecoveryFolderMost ? folder_length(folder) : 0;
    w.u16(static_cast<uint16_t>(folder_len));
    if (folder_len > 0) {
        w.bytes(folder.first->data(), folder.first->size());
        if (folder.second && !folder.second->empty()) {
            w.u8('/');
            w.bytes(folder.second->data(), folder.second->size());
        }
    }
    for (int i = 1; i <= 31; ++i) w.bytes(Instrument[i], inssize);
    for (int i = 1; i <= 31; ++i) {
        w.u8(Ins_names[i].length);
        w.bytes(Ins_names[i].chars, sizeof Ins_names[i].chars);
    }
    w.bytes(arpeggio, sizeof arpeggio);
    w.bytes(acommands, sizeof acommands);
    w.bytes(PatternList, sizeof PatternList);
    w.u8(PLength);
    w.u8(PRestart);
    w.u16(Current_BPM);
    // The reader refuses a count of 0, so an empty song still writes one pattern.
    const int count = PattCount < 1 ? 1 : PattCount > kMaxPatterns ? kMaxPatterns : PattCount;
    w.u8(static_cast<uint8_t>(count));
    static const pattern empty{};
    for (int t = 0; t < count; ++t) {
        const pattern *cells = patterns[t];
        // Edits to the current pattern may exist only in work_pattern. A slot with no memory is
        // still written as an empty pattern, even when it is the current one.
        if (work_copy && t == Current_pattern && cells != nullptr) cells = &work_pattern;
        w.bytes(cells != nullptr ? cells : &empty, kPatternBytes);
    }
    if (!w.ok) return false;
    // The sum is computed before its own four bytes are appended. They may still not fit, so `len`
    // counts only when the result is true.
    w.u32(fnv1a(out, w.at));
    len = w.at;
    return w.ok;
}

SongLoadStatus read_recovery_image(const uint8_t *data, size_t size, SongData &song,
                                   std::string &savename, std::string &folder) {
    // `song` is filled while reading, so after io_error it may hold part of an image; `savename`
    // and `folder` change only on success.
    clear_song_data(song);
    Reader r{data, size};
    const uint8_t *magic = r.take(sizeof kMagic);
    if (magic == nullptr || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return SongLoadStatus::io_error;
    const size_t name_len = r.u8();
    const uint8_t *name = r.take(name_len);
    const size_t folder_len = r.u16();
    if (folder_len > kRecoveryFolderMost) return SongLoadStatus::io_error;
    const uint8_t *dir = r.take(folder_len);
    for (int i = 1; i <= 31; ++i) r.into(song.instruments[i], inssize);
    for (int i = 1; i <= 31; ++i) {
        song.names[i].length = r.u8();
        r.into(song.names[i].chars, sizeof song.names[i].chars);
        if (song.names[i].length > 16) song.names[i].length = 16;
    }
    r.into(song.arp, sizeof song.arp);
    r.into(song.acmd, sizeof song.acmd);
    r.into(song.order, sizeof song.order);
    song.length = r.u8();
    song.restart = r.u8();
    song.has_bpm = true;
    song.bpm = r.u16();
    const int count = r.u8();
    // This one test covers every read since the magic, as a short read yields 0 or leaves its
    // target alone.
    if (!r.ok || count < 1 || count > kMaxPatterns) return SongLoadStatus::io_error;
    const uint8_t *cells = r.take(static_cast<size_t>(count) * kPatternBytes);
    const uint8_t *sum = r.take(4);
    // Bytes left over after the checksum are refused too, and `sum` is not null past this point.
    if (!r.ok || r.at != size) return SongLoadStatus::io_error;
    // The top byte is widened before its shift, because a value of 128 or more would reach the
    // sign bit of an int.
    const uint32_t stored = static_cast<uint32_t>(sum[0] | (sum[1] << 8) | (sum[2] << 16)) |
                            (static_cast<uint32_t>(sum[3]) << 24);
    if (stored != fnv1a(data, size - 4)) return SongLoadStatus::io_error;

    song.patterns.resize(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        std::memcpy(song.patterns[t].data(), cells + t * kPatternBytes, kPatternBytes);
        for (auto &row : song.patterns[t])
            for (data_type &c : row)
                if (clear_damaged_fields(c)) ++song.cleared_cells;
    }
    savename.assign(reinterpret_cast<const char *>(name), name_len);
    folder.assign(reinterpret_cast<const char *>(dir), folder_len);
    return SongLoadStatus::ok;
}

} // namespace vemo
