/*
 * Detects changes by hashing the song and comparing the hash with g_fingerprint, the one kept for
 * the current revision. A difference gives the song a fresh number from g_next, and the song
 * counts as unsaved while g_revision and g_saved differ. The functions that record something
 * refresh the window title last, since its mark depends on both numbers.
 */
#include "files/song_changes.h"

#include <cstring>
#include <string>

#include "engine/song_model.h"
#include "files/song_commands.h"
#include "files/song_view.h"
#include "platform/platform.h"

namespace vemo {

namespace {
uint64_t g_revision = 1;
uint64_t g_saved = 1;
// Stays above every revision handed out, so a new state never shares a number with an old one.
uint64_t g_next = 2;
uint64_t g_fingerprint = 0;
bool g_known = false; // g_fingerprint is the current revision's

struct Hash {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void add(const void *data, size_t size) {
        const auto *p = static_cast<const uint8_t *>(data);
        while (size >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
            p += 8;
            size -= 8;
        }
        // The last 0 to 7 bytes, zero-filled, with their number in the top byte: on a
        // little-endian machine a tail never reaches that byte.
        uint64_t w = 0;
        std::memcpy(&w, p, size);
        mix(w ^ (static_cast<uint64_t>(size) << 56));
    }
    void mix(uint64_t w) {
        h ^= w;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
};

bool all_zero(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

const void *pattern_bytes(int t) {
    return song_pattern(t);
}

// A fingerprint of everything that counts as a change (see the header). It allocates
// nothing, so the exit procedure can use it after a fatal error.
uint64_t fingerprint() {
    Hash h;
    int count = PattCount > kMaxPatterns ? kMaxPatterns : PattCount;
    // With PattCount 5 and patterns 3 and 4 empty, count ends at 3, so adding or dropping empty
    // patterns at the end is no change. The first pattern stays.
    while (count > 1 && (pattern_bytes(count - 1) == nullptr ||
                         all_zero(pattern_bytes(count - 1), sizeof(pattern))))
        --count;
    h.add(&count, sizeof count);
    for (int t = 0; t < count; ++t) {
        const void *p = pattern_bytes(t);
        if (p != nullptr)
            h.add(p, sizeof(pattern));
        else
            h.add(&t, sizeof t);
    }
    // The instruments as the instrument editor holds them while it runs.
    for (int i = 1; i <= 31; ++i) h.add(song_instrument(i), sizeof(ins_type));
    for (int i = 1; i <= 31; ++i) h.add(&song_instrument_name(i), sizeof(Ins_names[i]));
    h.add(arpeggio, sizeof arpeggio);
    h.add(acommands, sizeof acommands);
    h.add(PatternList, sizeof PatternList);
    h.add(&PLength, 1);
    h.add(&PRestart, 1);
    h.add(&Current_BPM, sizeof Current_BPM);
    return h.h;
}
} // namespace

uint64_t song_revision() {
    return g_revision;
}

uint64_t song_saved_revision() {
    return g_saved;
}

bool song_unsaved() {
    return g_revision != g_saved;
}

void song_changes_check() {
    uint64_t now = fingerprint();
    // Without a fingerprint there is nothing to compare with: the present state is taken as the
    // current revision's and no number is used up.
    if (!g_known) {
        g_fingerprint = now;
        g_known = true;
    }
    if (now != g_fingerprint) {
        g_fingerprint = now;
        g_revision = g_next++;
    }
    show_song_title();
}

void song_changes_saved() {
    uint64_t now = fingerprint();
    // Without a fingerprint the revision is that of the song as it is (a recorded step).
    if (g_known && now != g_fingerprint) g_revision = g_next++;
    g_fingerprint = now;
    g_known = true;
    g_saved = g_revision;
    show_song_title();
}

bool song_unsaved_now() {
    return (g_known && fingerprint() != g_fingerprint) || g_revision != g_saved;
}

void song_changes_unsaved() {
    g_fingerprint = fingerprint();
    g_known = true;
    // Taken without a comparison, so the song counts as unsaved even when its contents did not
    // change.
    g_revision = g_next++;
    show_song_title();
}

void song_changes_set_revision(uint64_t r) {
    g_fingerprint = fingerprint();
    g_known = true;
    g_revision = r;
    // Keeps later numbers fresh: r = 9 with g_next = 5 moves g_next to 10.
    if (g_next <= r) g_next = r + 1;
    show_song_title();
}

void song_changes_step() {
    g_revision = g_next++;
    g_known = false; // the next check takes the fingerprint of this revision
    show_song_title();
}

void song_changes_accept() {
    // Only the hash moves; the revision stays, so the next check sees no difference.
    g_fingerprint = fingerprint();
    g_known = true;
    show_song_title();
}

void show_song_title() {
    std::string title = "vemo";
    if (!savename.empty()) title += " - " + savename;
    if (song_unsaved()) title += " *";
    platform_set_title(title);
}

} // namespace vemo
