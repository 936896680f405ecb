/*
 * Manages the heap blocks behind the `patterns` slots and resets song state around them. An empty
 * slot is a null pointer, which clearing and freeing both tolerate, and PattCount is the slot
 * New_pattern fills next. Resets that replace or blank pattern 0 set Current_pattern to 0 and then
 * call load_work_pattern, so the work copy does not keep old cells.
 */
#include "files/pattern_store.h"

#include <cstring>

#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"

namespace vemo {

void Clear_Pattern(int n) {
    if (n < 0 || n >= kMaxPatterns || patterns[n] == nullptr) return;
    std::memset(patterns[n], 0, sizeof(pattern));
}

bool New_pattern() {
    if (heap_maxavail() <= static_cast<int64_t>(sizeof(pattern)) || PattCount >= kMaxPatterns) {
        editor_hooks.clearline(false);
        GotoXY(1, 4);
        TextColor(15);
        Write("\aOut of Memory! - press any key.");
        if (ReadKey() == 0) ReadKey();
        editor_hooks.clearline(true);
        return false;
    }
    patterns[PattCount] = static_cast<pptr>(heap_alloc(sizeof(pattern)));
    Clear_Pattern(PattCount);
    ++PattCount;
    return true;
}

void free_pattern(int n) {
    if (n < 0 || n >= kMaxPatterns || patterns[n] == nullptr) return;
    heap_free(patterns[n], sizeof(pattern));
    patterns[n] = nullptr;
}

// Allocates as many new blocks as fit before touching the song, so a refusal only has to return
// those. With count 10 and 6 blocks held, getting 5 is enough (5 + 6 >= 10), while getting 3 fails
// and frees the 3. Only after that test are the old blocks released and the remainder allocated.
bool exchange_pattern_blocks(int count) {
    if (count < 1 || count > kMaxPatterns) return false;
    int held = 0;
    for (pptr p : patterns)
        if (p != nullptr) ++held;
    pptr fresh[kMaxPatterns] = {};
    int got = 0;
    while (got < count) {
        fresh[got] = static_cast<pptr>(heap_alloc(sizeof(pattern)));
        if (fresh[got] == nullptr) break;
        ++got;
    }
    if (got + held < count) {
        for (int n = 0; n < got; ++n) heap_free(fresh[n], sizeof(pattern));
        return false;
    }
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    // The blocks of equal size just released hold the rest.
    for (int n = got; n < count; ++n) fresh[n] = static_cast<pptr>(heap_alloc(sizeof(pattern)));
    for (int n = 0; n < count; ++n) {
        patterns[n] = fresh[n];
        if (patterns[n] != nullptr) std::memset(patterns[n], 0, sizeof(pattern));
    }
    PattCount = static_cast<uint16_t>(count);
    return true;
}

// PattCount must be 0 before New_pattern, which then puts the blank block into slot 0.
void Init_Patterns() {
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    Current_pattern = 0;
    PattCount = 0;
    New_pattern();
    load_work_pattern();
    Current_pos = 0;
    Current_line = 0;
    Current_mode = 0;
    PRestart = 0;
    PLength = 1;
    std::memset(PatternList, 0, sizeof PatternList);
    Order = 0;
    copyflag = 0;
}

// Blanks the channel in the work copy only; the stored block is not written here.
void clear_channel() {
    if (Current_Chan > 8) return;
    for (auto &row : work_pattern) row[Current_Chan] = data_type{};
}

void clear_order() {
    std::memset(PatternList, 0, sizeof PatternList);
    PLength = 1;
    PRestart = 0;
}

void clear_patterns() {
    Order = 0;
    // Starts at 1 because slot 0 keeps its block and is merely zeroed, so no allocation is needed.
    for (int n = 1; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 1;
    Current_pattern = 0;
    Clear_Pattern(0);
    load_work_pattern();
}

void clear_all() {
    clear_order();
    clear_instruments();
    clear_patterns();
}

} // namespace vemo
