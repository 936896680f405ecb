#pragma once
// Sharp scaling of the picture by a non-whole factor: each window pixel takes the colours of
// the picture pixels it covers, weighted by the area it covers of each. A window pixel inside
// one picture pixel gets exactly its colour; only the pixels where two picture pixels meet
// mix them, so nothing is blurred beyond one window pixel at each edge. (It is what scaling up
// by the next whole factor with nearest neighbour and then down to the size would give.)
#include <cstdint>
#include <vector>

// One axis of the scaling: for each output pixel, the source pixels it covers and their
// weights in 256ths (summing to 256).
struct ScaleAxis {
    struct Tap {
        int32_t source;
        uint16_t weight;
    };
    int source_size = 0, output_size = 0;
    std::vector<uint32_t> start; // taps of output pixel o: taps[start[o]] .. taps[start[o + 1] - 1]
    std::vector<Tap> taps;
};

// The axis for a source of `source_size` pixels scaled by num / den (output: size * num / den).
ScaleAxis scale_axis(int source_size, int num, int den);

// The output pixels [o0, o1) whose taps reach source pixels [s0, s1).
void scale_axis_range(const ScaleAxis &axis, int s0, int s1, int &o0, int &o1);

// Writes output pixels [x0, x1) x [y0, y1) of the scaled `source` (0xAARRGGBB, `source_w`
// pixels a row): output pixel (x, y) goes to out[(y - y0) * out_pitch + (x - x0)].
void scale_sharp(const uint32_t *source, int source_w, const ScaleAxis &x_axis,
                 const ScaleAxis &y_axis, int x0, int y0, int x1, int y1, uint32_t *out,
                 int out_pitch);
