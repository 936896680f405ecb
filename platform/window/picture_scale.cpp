// Area-weighted scaling of the picture (picture_scale.h).
#include "platform/window/picture_scale.h"

#include <algorithm>
#include <vector>

ScaleAxis scale_axis(int source_size, int num, int den) {
    ScaleAxis a;
    if (source_size <= 0 || num <= 0 || den <= 0) return a;
    a.source_size = source_size;
    a.output_size = static_cast<int>(int64_t(source_size) * num / den);
    a.start.reserve(a.output_size + 1);
    // Output pixel o covers [o * den, (o + 1) * den) in units of which a source pixel has num.
    for (int o = 0; o < a.output_size; ++o) {
        a.start.push_back(static_cast<uint32_t>(a.taps.size()));
        int64_t lo = int64_t(o) * den, hi = lo + den;
        int first = static_cast<int>(lo / num);
        int last = std::min(static_cast<int>((hi - 1) / num), source_size - 1);
        int total = 0;
        size_t largest = a.taps.size();
        for (int i = first; i <= last; ++i) {
            int64_t overlap = std::min(int64_t(i + 1) * num, hi) - std::max(int64_t(i) * num, lo);
            auto w = static_cast<uint16_t>(overlap * 256 / den);
            if (w == 0) continue;
            if (a.taps.size() == largest || w > a.taps[largest].weight) largest = a.taps.size();
            a.taps.push_back({i, w});
            total += w;
        }
        if (a.taps.size() == a.start.back()) { // a sliver of every pixel: the nearest one
            a.taps.push_back({first, 0});
            largest = a.taps.size() - 1;
        }
        a.taps[largest].weight = static_cast<uint16_t>(a.taps[largest].weight + 256 - total);
    }
    a.start.push_back(static_cast<uint32_t>(a.taps.size()));
    return a;
}

void scale_axis_range(const ScaleAxis &axis, int s0, int s1, int &o0, int &o1) {
    o0 = axis.output_size, o1 = 0;
    if (s0 >= s1 || axis.output_size == 0) return;
    // Output pixels reach ever higher source pixels: search the first and the last that
    // reach into [s0, s1).
    auto first_source = [&](int o) { return axis.taps[axis.start[o]].source; };
    auto last_source = [&](int o) { return axis.taps[axis.start[o + 1] - 1].source; };
    int lo = 0, hi = axis.output_size;
    while (lo < hi) { // first o whose last source >= s0
        int mid = (lo + hi) / 2;
        if (last_source(mid) < s0)
            lo = mid + 1;
        else
            hi = mid;
    }
    o0 = lo;
    lo = o0, hi = axis.output_size;
    while (lo < hi) { // first o whose first source >= s1
        int mid = (lo + hi) / 2;
        if (first_source(mid) < s1)
            lo = mid + 1;
        else
            hi = mid;
    }
    o1 = lo;
    if (o1 < o0) o1 = o0;
}

namespace {
// Red and blue are summed side by side in one word: a channel times a weight stays below
// 65536, and so does a sum whose weights add up to 256.
uint32_t blend(const ScaleAxis::Tap *taps, int n, const uint32_t *pixels, int stride) {
    uint32_t rb = 0x00800080, g = 0x00008000;
    for (int i = 0; i < n; ++i) {
        uint32_t w = taps[i].weight, c = pixels[static_cast<int64_t>(taps[i].source) * stride];
        rb += (c & 0x00FF00FF) * w;
        g += (c & 0x0000FF00) * w;
    }
    return 0xFF000000u | ((rb >> 8) & 0x00FF00FF) | ((g >> 8) & 0x0000FF00);
}
} // namespace

void scale_sharp(const uint32_t *source, int source_w, const ScaleAxis &x_axis,
                 const ScaleAxis &y_axis, int x0, int y0, int x1, int y1, uint32_t *out,
                 int out_pitch) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, x_axis.output_size), y1 = std::min(y1, y_axis.output_size);
    if (x0 >= x1 || y0 >= y1) return;
    // First across: every source row the output rows reach, scaled to output columns x0..x1.
    int w = x1 - x0;
    int first_row = y_axis.taps[y_axis.start[y0]].source;
    int last_row = y_axis.taps[y_axis.start[y1] - 1].source;
    std::vector<uint32_t> across(static_cast<size_t>(last_row - first_row + 1) * w);
    for (int sy = first_row; sy <= last_row; ++sy) {
        const uint32_t *src = source + static_cast<int64_t>(sy) * source_w;
        uint32_t *dst = &across[static_cast<size_t>(sy - first_row) * w];
        for (int x = x0; x < x1; ++x) {
            const ScaleAxis::Tap *t = &x_axis.taps[x_axis.start[x]];
            int n = static_cast<int>(x_axis.start[x + 1] - x_axis.start[x]);
            dst[x - x0] = n == 1 ? src[t[0].source] : blend(t, n, src, 1);
        }
    }
    // Then down: each output row from the rows it covers.
    std::vector<ScaleAxis::Tap> local;
    for (int y = y0; y < y1; ++y) {
        const ScaleAxis::Tap *t = &y_axis.taps[y_axis.start[y]];
        int n = static_cast<int>(y_axis.start[y + 1] - y_axis.start[y]);
        uint32_t *row = out + static_cast<int64_t>(y - y0) * out_pitch;
        if (n == 1) {
            std::copy_n(&across[static_cast<size_t>(t[0].source - first_row) * w], w, row);
            continue;
        }
        local.assign(t, t + n);
        for (ScaleAxis::Tap &tap : local) tap.source -= first_row;
        for (int x = 0; x < w; ++x) row[x] = blend(local.data(), n, &across[x], w);
    }
}
