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
    bool armed = false;
    size_t found = last;
    bool any = false;
    for (size_t i = 0; i <= last; ++i) {
        if (s[i] < -hysteresis) {
            armed = true;
        } else if (armed && s[i] >= 0) {
            found = i;
            any = true;
            armed = false;
        }
    }
    return any ? found : last;
}

namespace {
int row_of(int v, int height) {
    int mid = (height - 1) / 2;
    int row = mid - static_cast<int>(int64_t(v) * (height / 2) / kScopeFullScale);
    return std::clamp(row, 0, height - 1);
}
} // namespace

void scope_trace(const int16_t *s, size_t shown, int width, int height, int thickness, bool flat,
                 ScopeSpan *out) {
    if (width <= 0 || height <= 0) return;
    thickness = std::clamp(thickness, 1, height);
    int prev = -1; // the row the column before ended at
    for (int x = 0; x < width; ++x) {
        size_t a = size_t(x) * shown / size_t(width);
        size_t b = std::max(a + 1, size_t(x + 1) * shown / size_t(width));
        b = std::min(b, shown);
        int top = height, bottom = -1, end = row_of(0, height);
        for (size_t i = a; i < b && !flat; ++i) {
            end = row_of(s[i], height);
            top = std::min(top, end);
            bottom = std::max(bottom, end);
        }
        if (flat || a >= b) top = bottom = end;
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
