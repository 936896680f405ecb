// Area-weighted scaling of the picture (picture_scale.h).
#include "platform/picture_scale.h"

#include <algorithm>

// Works out, for one direction at the ratio num / den, which source pixels each output pixel
// overlaps and how much each counts. The taps of output pixel o lie at start[o] up to start[o +
// 1], in rising source order, and their weights sum to 256. The range search relies on that order
// to map changed source pixels to output pixels, and the blend relies on that sum, taking one axis
// for columns and one for rows.
ScaleAxis scale_axis(int source_size, int num, int den) {
    ScaleAxis a;
    if (source_size <= 0 || num <= 0 || den <= 0) return a;
    a.source_size = source_size;
    // The fraction is dropped: 5 pixels at 1/2 give 2, and the fifth source pixel reaches no
    // output.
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
            // Ties keep the earlier tap; the first test holds until this pixel has a tap to
            // compare with.
            if (a.taps.size() == largest || w > a.taps[largest].weight) largest = a.taps.size();
            a.taps.push_back({i, w});
            total += w;
        }
        if (a.taps.size() == a.start.back()) { // a sliver of every pixel: the nearest one
            a.taps.push_back({first, 0});
            largest = a.taps.size() - 1;
        }
        // Truncated weights fall short of 256, so the largest tap takes the rest: at 1/3, three
        // taps of 85 become 86, 85, 85.
        a.taps[largest].weight = static_cast<uint16_t>(a.taps[largest].weight + 256 - total);
    }
    // The closing entry lets start[o + 1] be read for the last output pixel too.
    a.start.push_back(static_cast<uint32_t>(a.taps.size()));
    return a;
}

void scale_axis_range(const ScaleAxis &axis, int s0, int s1, int &o0, int &o1) {
    // An empty result has o0 above o1, so a loop from o0 to o1 does nothing.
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

void scale_sharp(const uint32_t *source, int source_w, const ScaleAxis &x_axis,
                 const ScaleAxis &y_axis, int x0, int y0, int x1, int y1, uint32_t *out,
                 int out_pitch) {
    // `out` corresponds to the corner after this clamping, not to a negative x0 or y0 as passed.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, x_axis.output_size), y1 = std::min(y1, y_axis.output_size);
    for (int y = y0; y < y1; ++y) {
        const ScaleAxis::Tap *ty = &y_axis.taps[y_axis.start[y]];
        int ny = static_cast<int>(y_axis.start[y + 1] - y_axis.start[y]);
        uint32_t *row = out + static_cast<int64_t>(y - y0) * out_pitch;
        for (int x = x0; x < x1; ++x) {
            const ScaleAxis::Tap *tx = &x_axis.taps[x_axis.start[x]];
            int nx = static_cast<int>(x_axis.start[x + 1] - x_axis.start[x]);
            // A lone tap weighs 256, so the pixel is copied whole, top byte included; blended
            // pixels get FFh there.
            if (nx == 1 && ny == 1) {
                row[x - x0] = source[static_cast<int64_t>(ty[0].source) * source_w + tx[0].source];
                continue;
            }
            // Weight products sum to 65536, so starting at half of that rounds to nearest: 0 and
            // 255 in equal parts give 128. The largest sum, 255 * 65536 + 32768, fits 32 bits.
            uint32_t r = 32768, g = 32768, b = 32768;
            for (int j = 0; j < ny; ++j) {
                const uint32_t *src = source + static_cast<int64_t>(ty[j].source) * source_w;
                for (int i = 0; i < nx; ++i) {
                    uint32_t w = uint32_t(tx[i].weight) * ty[j].weight, c = src[tx[i].source];
                    r += ((c >> 16) & 0xFF) * w;
                    g += ((c >> 8) & 0xFF) * w;
                    b += (c & 0xFF) * w;
                }
            }
            row[x - x0] = 0xFF000000u | (r >> 16) << 16 | (g >> 16) << 8 | (b >> 16);
        }
    }
}
