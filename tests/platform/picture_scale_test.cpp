// Sharp scaling by non-whole factors: exact colours inside picture pixels, one mixed pixel at
// most where two meet, and partial redraws that match the whole picture.
#include "platform/window/picture_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<int> taps_of(const ScaleAxis &a, int o) {
    std::vector<int> v;
    for (uint32_t t = a.start[o]; t < a.start[o + 1]; ++t) {
        v.push_back(a.taps[t].source);
        v.push_back(a.taps[t].weight);
    }
    return v;
}

TEST(PictureScale, AxisWeightsAreTheCoveredAreas) {
    ScaleAxis half = scale_axis(4, 3, 2); // 1.5: pixel, half and half, pixel
    ASSERT_EQ(half.output_size, 6);
    EXPECT_EQ(taps_of(half, 0), (std::vector<int>{0, 256}));
    EXPECT_EQ(taps_of(half, 1), (std::vector<int>{0, 128, 1, 128}));
    EXPECT_EQ(taps_of(half, 2), (std::vector<int>{1, 256}));
    ScaleAxis down = scale_axis(4, 1, 2); // halving: two pixels each
    ASSERT_EQ(down.output_size, 2);
    EXPECT_EQ(taps_of(down, 1), (std::vector<int>{2, 128, 3, 128}));
    ScaleAxis third = scale_axis(3, 4, 3); // 1.33: a third and two thirds, rounded to 256
    EXPECT_EQ(taps_of(third, 1), (std::vector<int>{0, 85, 1, 171}));
}

// At every scale of the window's range: the weights add up to 256, an output pixel inside one
// source pixel takes it alone, and only one output pixel at each source edge mixes two.
TEST(PictureScale, OnlyThePixelsAtAnEdgeAreMixed) {
    const int scales[][2] = {{64, 45}, {311, 240}, {47, 36}, {25, 36}, {2, 1}, {719, 720}};
    for (const auto &s : scales) {
        ScaleAxis a = scale_axis(720, s[0], s[1]);
        ASSERT_EQ(a.output_size, 720 * s[0] / s[1]);
        int mixed = 0;
        for (int o = 0; o < a.output_size; ++o) {
            int sum = 0;
            for (uint32_t t = a.start[o]; t < a.start[o + 1]; ++t) sum += a.taps[t].weight;
            ASSERT_EQ(sum, 256) << s[0] << "/" << s[1] << " pixel " << o;
            uint32_t n = a.start[o + 1] - a.start[o];
            if (s[0] >= s[1]) {
                ASSERT_LE(n, 2u);
            }
            if (n > 1) ++mixed;
        }
        if (s[0] >= s[1]) {
            EXPECT_LE(mixed, 719) << s[0] << "/" << s[1];
        }
    }
}

// A checkerboard scaled by 64/45 (1024 x 682 from 720 x 480): pixels that lie in one source
// pixel have its colour exactly, mixed pixels lie between the two colours, and a flat picture
// stays flat.
TEST(PictureScale, ColoursStayExact) {
    const int w = 720, h = 480;
    const uint32_t a = 0xFF0000AA, b = 0xFFFFFF55;
    std::vector<uint32_t> src(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src[y * w + x] = ((x / 8 + y / 16) % 2) ? a : b;
    ScaleAxis ax = scale_axis(w, 64, 45), ay = scale_axis(h, 64, 45);
    std::vector<uint32_t> out(ax.output_size * ay.output_size);
    scale_sharp(src.data(), w, ax, ay, 0, 0, ax.output_size, ay.output_size, out.data(),
                ax.output_size);
    int exact = 0;
    for (int y = 0; y < ay.output_size; ++y)
        for (int x = 0; x < ax.output_size; ++x) {
            uint32_t v = out[y * ax.output_size + x];
            bool single = ax.start[x + 1] - ax.start[x] == 1 && ay.start[y + 1] - ay.start[y] == 1;
            if (single) {
                int sx = ax.taps[ax.start[x]].source, sy = ay.taps[ay.start[y]].source;
                ASSERT_EQ(v, src[sy * w + sx]) << x << "," << y;
                ++exact;
            }
            ASSERT_EQ(v >> 24, 0xFFu);
            ASSERT_LE(v & 0xFF, 0xAAu);
            ASSERT_GE(v & 0xFF, 0x55u);
        }
    // Each source edge mixes one output pixel at most: the others are exact.
    EXPECT_GE(exact, (ax.output_size - (w - 1)) * (ay.output_size - (h - 1)));

    std::vector<uint32_t> flat(w * h, 0xFF123456);
    scale_sharp(flat.data(), w, ax, ay, 0, 0, ax.output_size, ay.output_size, out.data(),
                ax.output_size);
    for (uint32_t v : out) ASSERT_EQ(v, 0xFF123456u);
}

// Redrawing only the output pixels a changed source box reaches gives the same picture as
// drawing all of it again.
TEST(PictureScale, PartialRedrawMatchesTheWhole) {
    const int w = 90, h = 60;
    std::vector<uint32_t> src(w * h);
    for (int i = 0; i < w * h; ++i) src[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    ScaleAxis ax = scale_axis(w, 311, 240), ay = scale_axis(h, 311, 240);
    int ow = ax.output_size, oh = ay.output_size;
    std::vector<uint32_t> before(ow * oh), after(ow * oh);
    scale_sharp(src.data(), w, ax, ay, 0, 0, ow, oh, before.data(), ow);
    const int boxes[][4] = {{10, 5, 11, 6}, {0, 0, 9, 16}, {80, 44, 90, 60}, {33, 17, 57, 41}};
    for (const auto &box : boxes) {
        std::vector<uint32_t> changed = src;
        for (int y = box[1]; y < box[3]; ++y)
            for (int x = box[0]; x < box[2]; ++x) changed[y * w + x] ^= 0x00FFFFFF;
        int ox0, ox1, oy0, oy1;
        scale_axis_range(ax, box[0], box[2], ox0, ox1);
        scale_axis_range(ay, box[1], box[3], oy0, oy1);
        std::vector<uint32_t> partial = before;
        scale_sharp(changed.data(), w, ax, ay, ox0, oy0, ox1, oy1, &partial[oy0 * ow + ox0], ow);
        scale_sharp(changed.data(), w, ax, ay, 0, 0, ow, oh, after.data(), ow);
        EXPECT_EQ(partial, after) << "box " << box[0] << "," << box[1];
        // And the range is no wider than the pixels that reach the box.
        EXPECT_EQ(ax.taps[ax.start[ox0 + 1] - 1].source >= box[0], true);
        EXPECT_LT(ax.taps[ax.start[ox1 - 1]].source, box[2]);
    }
}
} // namespace
