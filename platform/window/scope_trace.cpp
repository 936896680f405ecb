// A scope's trigger and line (scope_trace.h).
#include "platform/window/scope_trace.h"

#include <algorithm>
#include <cstdlib>

size_t scope_trigger(const int16_t *s, size_t n, size_t shown) {
    if (n <= shown) return 0;
    const size_t last = n - shown; // the latest start that still fits
    int peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(s[i])));
    const int hysteresis = std::max(1, peak / 8);
    // From the latest start back: a sample at or above 0 after one below 0, in whose negative
    // half-wave before it the signal went below -hysteresis.
    for (size_t i = last; i > 0;) {
        if (!(s[i] >= 0 && s[i - 1] < 0)) {
            --i;
            continue;
        }
        size_t k = i;
        int low = 0;
        while (k > 0 && s[k - 1] < 0) low = std::min(low, int(s[--k]));
        if (low < -hysteresis) return i;
        i = k;
    }
    return last;
}

namespace {
// Rows from the top for a sample: the middle row less v's share of half the height.
struct RowMap {
    int mid, half, height;
    int operator()(int v) const {
        int row = mid - static_cast<int>(int64_t(v) * half / kScopeFullScale);
        return std::clamp(row, 0, height - 1);
    }
};
} // namespace

void scope_trace(const int16_t *s, size_t shown, int width, int height, int thickness, bool flat,
                 ScopeSpan *out) {
    if (width <= 0 || height <= 0) return;
    thickness = std::clamp(thickness, 1, height);
    const RowMap row_of{(height - 1) / 2, height / 2, height};
    int prev = -1; // the row the column before ended at
    // Column x starts at sample x * shown / width: the quotient and remainder stepped along.
    const size_t step = shown / size_t(width), rest = shown % size_t(width);
    size_t start = 0, remainder = 0;
    for (int x = 0; x < width; ++x) {
        size_t a = start;
        start += step;
        remainder += rest;
        if (remainder >= size_t(width)) remainder -= size_t(width), ++start;
        size_t b = std::min(std::max(a + 1, start), shown);
        int top, bottom, end;
        if (flat || a >= b) {
            top = bottom = end = row_of(0);
        } else {
            // The row mapping falls as the sample rises: the highest sample is the top row.
            int lo = s[a], hi = s[a];
            for (size_t i = a + 1; i < b; ++i)
                lo = std::min(lo, int(s[i])), hi = std::max(hi, int(s[i]));
            top = row_of(hi);
            bottom = row_of(lo);
            end = row_of(s[b - 1]);
        }
        if (prev >= 0) {
            top = std::min(top, prev);
            bottom = std::max(bottom, prev);
        }
        prev = end;
        // Thick enough: grown about its middle, within the scope.
        int grow = thickness - (bottom - top + 1);
        if (grow > 0) {
            top -= grow / 2;
            bottom += grow - grow / 2;
            if (top < 0) bottom -= top, top = 0;
            if (bottom > height - 1) top -= bottom - (height - 1), bottom = height - 1;
        }
        out[x] = ScopeSpan{int16_t(top), int16_t(bottom)};
    }
}
