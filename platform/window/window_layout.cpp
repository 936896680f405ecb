// The picture's place and scale in a window of any size (window_layout.h).
#include "platform/window/window_layout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {
int scaled(int size, int num, int den) {
    return static_cast<int>(static_cast<int64_t>(size) * num / den);
}

// The frame at scale 1 around a picture of this width: the border on both sides, 4:3.
int frame_w1(int pic_w) {
    return pic_w + 2 * kBorderX;
}
int frame_h1(int pic_w) {
    return frame_w1(pic_w) * 3 / 4;
}

LayoutRect centred(int win_w, int win_h, int w, int h) {
    return LayoutRect{(win_w - w) / 2, (win_h - h) / 2, w, h};
}
} // namespace

WindowLayout window_layout(int win_w, int win_h, int pic_w, int pic_h, int forced_scale) {
    WindowLayout l;
    if (win_w <= 0 || win_h <= 0 || pic_w <= 0 || pic_h <= 0) return l;
    int whole_fit = std::min(win_w / pic_w, win_h / pic_h);
    int num = 1, den = 1;
    if (forced_scale > 0) {
        num = std::max(1, std::min(forced_scale, whole_fit));
    } else {
        // The largest 4:3 area that fits the window.
        bool wide = int64_t(win_w) * 3 > int64_t(win_h) * 4;
        int area_w = wide ? win_h * 4 / 3 : win_w;
        if (whole_fit >= 1 && frame_w1(pic_w) * whole_fit >= area_w) {
            num = whole_fit;
        } else {
            num = area_w, den = pic_w;
            // A picture taller than 3:4 would reach past the window first: its height decides.
            if (scaled(pic_h, num, den) > win_h) num = win_h, den = pic_h;
            int g = std::gcd(num, den);
            num /= g, den /= g;
        }
    }
    l.scale_num = num;
    l.scale_den = den;
    l.picture = centred(win_w, win_h, scaled(pic_w, num, den), scaled(pic_h, num, den));
    int fw = std::max(scaled(frame_w1(pic_w), num, den), l.picture.w);
    int fh = std::max(scaled(frame_h1(pic_w), num, den), l.picture.h);
    l.frame = centred(win_w, win_h, std::min(fw, win_w), std::min(fh, win_h));
    return l;
}

WindowSize default_window_size(int usable_w, int usable_h, int pic_w, int pic_h, int forced_scale) {
    if (forced_scale > 0)
        return WindowSize{frame_w1(pic_w) * forced_scale, frame_h1(pic_w) * forced_scale};
    WindowLayout l = window_layout(std::max(usable_w, kMinWindowW), std::max(usable_h, kMinWindowH),
                                   pic_w, pic_h, 0);
    return WindowSize{std::max(l.frame.w, kMinWindowW), std::max(l.frame.h, kMinWindowH)};
}
