#include "files/song_history.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_view.h"
#include "platform/heap.h"

namespace vemo {

namespace {
// The song in regions of bytes: the 64 patterns, then the small parts.
enum Region : uint8_t {
    kOrderList = kMaxPatterns, // regions 0..63 are the patterns
    kHeader,                   // song length, restart position, tempo (two bytes)
    kInstruments,              // records 1..31
    kNames,                    // names 1..31 with their length bytes
    kArpeggio,
    kCommands,
    kRegionEnd
};
constexpr size_t kNameSize = sizeof(PascalString<16>);
static_assert(kNameSize == 17);

size_t region_size(int r) {
    switch (r) {
    case kOrderList:
        return sizeof PatternList;
    case kHeader:
        return 4;
    case kInstruments:
        return 31 * inssize;
    case kNames:
        return 31 * kNameSize;
    case kArpeggio:
    case kCommands:
        return sizeof(a_type);
    default:
        return sizeof(pattern);
    }
}

uint8_t *name_bytes(int i) {
    return reinterpret_cast<uint8_t *>(&song_instrument_name(i));
}

// The bytes of region r as the song holds them now.
void region_read(int r, uint8_t *out) {
    switch (r) {
    case kOrderList:
        std::memcpy(out, PatternList, sizeof PatternList);
        break;
    case kHeader:
        out[0] = PLength;
        out[1] = PRestart;
        out[2] = static_cast<uint8_t>(Current_BPM & 0xFF);
        out[3] = static_cast<uint8_t>(Current_BPM >> 8);
        break;
    case kInstruments:
        for (int i = 1; i <= 31; ++i)
            std::memcpy(out + inssize * (i - 1), song_instrument(i), inssize);
        break;
    case kNames:
        for (int i = 1; i <= 31; ++i)
            std::memcpy(out + kNameSize * (i - 1), name_bytes(i), kNameSize);
        break;
    case kArpeggio:
        std::memcpy(out, arpeggio, sizeof arpeggio);
        break;
    case kCommands:
        std::memcpy(out, acommands, sizeof acommands);
        break;
    default:
        if (const pattern *p = song_pattern(r))
            std::memcpy(out, p, sizeof(pattern));
        else
            std::memset(out, 0, sizeof(pattern));
        break;
    }
}

// Writes n bytes at offset `at` of region r. A pattern without a block is left alone (the
// caller gives a block to every pattern that gets cells which are not empty).
void region_write(int r, size_t at, const uint8_t *bytes, size_t n) {
    switch (r) {
    case kOrderList:
        std::memcpy(PatternList + at, bytes, n);
        break;
    case kHeader: {
        uint8_t h[4];
        region_read(kHeader, h);
        std::memcpy(h + at, bytes, n);
        PLength = h[0];
        PRestart = h[1];
        Current_BPM = static_cast<uint16_t>(h[2] | h[3] << 8);
        Set_BPM(Current_BPM);
        break;
    }
    case kInstruments:
        for (size_t k = 0; k < n; ++k)
            song_instrument(1 + int((at + k) / inssize))[(at + k) % inssize] = bytes[k];
        break;
    case kNames:
        for (size_t k = 0; k < n; ++k)
            name_bytes(1 + int((at + k) / kNameSize))[(at + k) % kNameSize] = bytes[k];
        break;
    case kArpeggio:
        std::memcpy(arpeggio + at, bytes, n);
        break;
    case kCommands:
        std::memcpy(acommands + at, bytes, n);
        break;
    default:
        if (pattern *p = song_pattern(r))
            std::memcpy(reinterpret_cast<uint8_t *>(p) + at, bytes, n);
        break;
    }
}

// The small regions one after the other, as a snapshot keeps them.
size_t small_offset(int r) {
    size_t at = 0;
    for (int k = kOrderList; k < r; ++k) at += region_size(k);
    return at;
}
const size_t kSmallSize = small_offset(kRegionEnd);

// A step keeps its changes as runs: region (1 byte), offset and length (2 bytes each, low
// byte first), the bytes before, the bytes after. Differences fewer than kGap bytes apart
// share a run, which costs less than a run header.
constexpr size_t kRunHeader = 5;
constexpr size_t kGap = 4;

// The first offset from i on at which a and b differ (n when none), eight bytes a look.
size_t next_difference(const uint8_t *a, const uint8_t *b, size_t i, size_t n) {
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

void add_runs(std::vector<uint8_t> &runs, int r, const uint8_t *before, const uint8_t *after,
              size_t n) {
    if (std::memcmp(before, after, n) == 0) return;
    for (size_t i = next_difference(before, after, 0, n); i < n;
         i = next_difference(before, after, i, n)) {
        size_t end = i + 1;
        for (size_t j = end; j < n && j - end < kGap; ++j)
            if (before[j] != after[j]) end = j + 1;
        size_t len = end - i;
        runs.push_back(static_cast<uint8_t>(r));
        runs.push_back(static_cast<uint8_t>(i & 0xFF));
        runs.push_back(static_cast<uint8_t>(i >> 8));
        runs.push_back(static_cast<uint8_t>(len & 0xFF));
        runs.push_back(static_cast<uint8_t>(len >> 8));
        runs.insert(runs.end(), before + i, before + end);
        runs.insert(runs.end(), after + i, after + end);
        i = end;
    }
}

struct Run {
    int region;
    size_t at, n;
    const uint8_t *before, *after;
};

// Calls f(Run) for each run of a step.
template <typename F> void each_run(const std::vector<uint8_t> &runs, F f) {
    for (size_t i = 0; i + kRunHeader <= runs.size();) {
        Run run{runs[i], size_t(runs[i + 1] | runs[i + 2] << 8),
                size_t(runs[i + 3] | runs[i + 4] << 8), nullptr, nullptr};
        run.before = runs.data() + i + kRunHeader;
        run.after = run.before + run.n;
        f(run);
        i += kRunHeader + 2 * run.n;
    }
}

struct Step {
    const char *label = "";
    HistoryPlace before, after; // the cursor before the action, and after it
    uint64_t rev_before = 0, rev_after = 0;
    uint16_t count_before = 0, count_after = 0; // PattCount
    bool whole = false;
    std::vector<uint8_t> runs;
    std::string name_before, name_after; // savename, for whole-song steps

    size_t bytes() const {
        auto heap = [](const std::string &s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
        return sizeof(Step) + runs.capacity() + heap(name_before) + heap(name_after);
    }
};

// The action in progress.
struct Open {
    bool open = false;
    uint64_t number = 0; // each begin a new one
    bool whole = false;
    const char *label = "";
    HistoryPlace place;
    uint64_t revision = 0;
    uint16_t count = 0;
    uint16_t pattern = 0; // the pattern a narrow snapshot keeps
    std::string name;
    std::vector<uint8_t> small; // the small regions
    std::vector<uint8_t> cells; // the current pattern, or all 64 for a whole-song action
};

std::deque<Step> g_steps;
size_t g_done = 0; // steps 0 .. g_done - 1 can be undone, the others redone
size_t g_bytes = 0;
size_t g_max_steps = kHistorySteps;
size_t g_max_bytes = kHistoryBytes;
Open g_open;
uint64_t g_actions = 0; // the number of the latest begin

HistoryPlace place_now(HistoryScope scope, int v0, int v1, int v2) {
    HistoryPlace p;
    p.scope = scope;
    p.pattern = Current_pattern;
    p.line = Current_line;
    p.chan = Current_Chan;
    p.pos = Current_pos;
    p.order = Order;
    p.ins = Current_ins;
    p.mode = Current_mode;
    p.view[0] = static_cast<int16_t>(v0);
    p.view[1] = static_cast<int16_t>(v1);
    p.view[2] = static_cast<int16_t>(v2);
    return p;
}

void read_small(std::vector<uint8_t> &out) {
    out.resize(kSmallSize);
    for (int r = kOrderList; r < kRegionEnd; ++r) region_read(r, out.data() + small_offset(r));
}

void begin(const char *label, HistoryScope scope, bool whole, int v0, int v1, int v2) {
    if (g_open.open) history_end();
    g_open.open = true;
    g_open.number = ++g_actions;
    g_open.whole = whole;
    g_open.label = label;
    g_open.place = place_now(scope, v0, v1, v2);
    g_open.revision = song_revision();
    g_open.count = PattCount;
    g_open.pattern = Current_pattern < kMaxPatterns ? Current_pattern : 0;
    g_open.name = whole ? savename : std::string();
    read_small(g_open.small);
    if (whole) {
        g_open.cells.resize(kMaxPatterns * sizeof(pattern));
        for (int t = 0; t < kMaxPatterns; ++t)
            region_read(t, g_open.cells.data() + t * sizeof(pattern));
    } else {
        g_open.cells.resize(sizeof(pattern));
        region_read(g_open.pattern, g_open.cells.data());
    }
}

// Only steps that can be undone go: the first step to redo follows on the present state.
void drop_oldest_beyond_limits() {
    while (g_done > 0 && g_steps.size() > 1 &&
           (g_steps.size() > g_max_steps || g_bytes > g_max_bytes)) {
        g_bytes -= g_steps.front().bytes();
        g_steps.pop_front();
        --g_done;
    }
}

bool all_zero(const uint8_t *p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Gives patterns PattCount .. count - 1 empty blocks. False, with nothing taken, when the heap
// cannot hold them.
bool grow_patterns(int count) {
    const int first = PattCount;
    while (PattCount < count) {
        if (heap_maxavail() <= static_cast<int64_t>(sizeof(pattern))) {
            while (PattCount > first) free_pattern(--PattCount);
            return false;
        }
        patterns[PattCount] = static_cast<pptr>(heap_alloc(sizeof(pattern)));
        std::memset(patterns[PattCount], 0, sizeof(pattern));
        ++PattCount;
    }
    return true;
}

// Frees empty patterns at the end down to `count` blocks; the current pattern stays.
void shrink_patterns(int count) {
    while (PattCount > count && PattCount > 1 && PattCount - 1 != Current_pattern) {
        const pattern *p = song_pattern(PattCount - 1);
        if (p != nullptr && !all_zero(reinterpret_cast<const uint8_t *>(p), sizeof(pattern))) break;
        free_pattern(PattCount - 1);
        --PattCount;
    }
}

void move_main_cursor(const HistoryPlace &p, bool whole) {
    store_work_pattern();
    Current_pattern = p.pattern < PattCount ? p.pattern : static_cast<uint16_t>(PattCount - 1);
    load_work_pattern();
    Current_line = p.line;
    Current_Chan = p.chan;
    Current_pos = p.pos;
    Current_mode = p.mode;
    Order = p.order;
    if (whole) Current_ins = p.ins;
}

// Brings the song to the state before (undo) or after (redo) step s.
bool apply(const Step &s, bool redo, HistoryEntry &e) {
    const HistoryPlace &place = redo && s.whole ? s.after : s.before;
    const bool count_changes = s.count_before != s.count_after;
    const int count = redo ? s.count_after : s.count_before;
    int need = PattCount;
    each_run(s.runs, [&](const Run &run) {
        if (run.region < kMaxPatterns && !all_zero(redo ? run.after : run.before, run.n))
            need = std::max(need, run.region + 1);
    });
    if (place.scope == HistoryScope::main) need = std::max<int>(need, place.pattern + 1);
    if (count_changes) need = std::max(need, count);
    if (!grow_patterns(std::min(need, kMaxPatterns))) return false;
    each_run(s.runs, [&](const Run &run) {
        region_write(run.region, run.at, redo ? run.after : run.before, run.n);
    });
    if (place.scope == HistoryScope::main) move_main_cursor(place, s.whole);
    if (count_changes) shrink_patterns(count);
    if (s.whole) savename = redo ? s.name_after : s.name_before;
    song_changes_set_revision(redo ? s.rev_after : s.rev_before);
    e.label = s.label;
    e.place = place;
    e.whole_song = s.whole;
    return true;
}
} // namespace

void history_begin(const char *label, HistoryScope scope, int v0, int v1, int v2) {
    begin(label, scope, false, v0, v1, v2);
}

void history_begin_song(const char *label) {
    begin(label, HistoryScope::main, true, 0, 0, 0);
}

void history_end() {
    if (!g_open.open) return;
    g_open.open = false;
    Step s;
    static std::vector<uint8_t> now; // kept, so that a step allocates only what it keeps
    read_small(now);
    for (int r = kOrderList; r < kRegionEnd; ++r) {
        size_t at = small_offset(r);
        add_runs(s.runs, r, g_open.small.data() + at, now.data() + at, region_size(r));
    }
    now.resize(std::max(kSmallSize, sizeof(pattern)));
    const int first = g_open.whole ? 0 : g_open.pattern;
    const int last = g_open.whole ? kMaxPatterns - 1 : g_open.pattern;
    for (int t = first; t <= last; ++t) {
        region_read(t, now.data());
        const size_t at = g_open.whole ? t * sizeof(pattern) : 0;
        add_runs(s.runs, t, g_open.cells.data() + at, now.data(), sizeof(pattern));
    }
    const bool renamed = g_open.whole && savename != g_open.name;
    if (s.runs.empty() && !renamed) return;

    // A new revision for the new state. When the action has given the song a revision of its
    // own (a load: the revision of the file) or a check has run meanwhile, the check tells
    // whether that revision still describes the song.
    if (song_revision() == g_open.revision)
        song_changes_step();
    else
        song_changes_check();
    s.label = g_open.label;
    s.before = g_open.place;
    s.after = place_now(g_open.place.scope, g_open.place.view[0], g_open.place.view[1],
                        g_open.place.view[2]);
    s.rev_before = g_open.revision;
    s.rev_after = song_revision();
    s.count_before = g_open.count;
    s.count_after = PattCount;
    s.whole = g_open.whole;
    if (s.whole) {
        s.name_before = g_open.name;
        s.name_after = savename;
    }
    s.runs.shrink_to_fit();

    while (g_steps.size() > g_done) {
        g_bytes -= g_steps.back().bytes();
        g_steps.pop_back();
    }
    g_bytes += s.bytes();
    g_steps.push_back(std::move(s));
    g_done = g_steps.size();
    drop_oldest_beyond_limits();
}

bool history_next_undo(HistoryEntry &e) {
    if (g_done == 0) return false;
    const Step &s = g_steps[g_done - 1];
    e = HistoryEntry{s.label, s.before, s.whole};
    return true;
}

bool history_next_redo(HistoryEntry &e) {
    if (g_done >= g_steps.size()) return false;
    const Step &s = g_steps[g_done];
    e = HistoryEntry{s.label, s.whole ? s.after : s.before, s.whole};
    return true;
}

HistoryResult history_undo(HistoryEntry &e) {
    history_end();
    if (g_done == 0) return HistoryResult::nothing;
    if (!apply(g_steps[g_done - 1], false, e)) return HistoryResult::out_of_memory;
    --g_done;
    return HistoryResult::done;
}

HistoryResult history_redo(HistoryEntry &e) {
    history_end();
    if (g_done >= g_steps.size()) return HistoryResult::nothing;
    if (!apply(g_steps[g_done], true, e)) return HistoryResult::out_of_memory;
    ++g_done;
    return HistoryResult::done;
}

void history_clear() {
    g_steps.clear();
    g_done = 0;
    g_bytes = 0;
    g_open.open = false;
}

uint64_t history_open_action() {
    return g_open.open ? g_open.number : 0;
}

size_t history_undo_steps() {
    return g_done;
}

size_t history_redo_steps() {
    return g_steps.size() - g_done;
}

size_t history_bytes() {
    return g_bytes;
}

void history_set_limits(size_t steps, size_t bytes) {
    g_max_steps = steps;
    g_max_bytes = bytes;
    drop_oldest_beyond_limits();
}

} // namespace vemo
