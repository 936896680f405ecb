#pragma once
// Where the text picture goes in the window, as a function of the sizes alone.
//
// The VGA picture (720 x 480 in the tracker's mode) sits in a 4:3 frame that shows the overscan
// colour: at scale 1 the frame is 736 x 552, 8 pixels of border left and right. In a window of
// any size the picture is shown
// - at the largest whole scale at which it fits the window, as long as the frame at that scale
//   is at least as wide as the largest 4:3 area that fits the window: the border is then cut
//   by the window's edges (it shrinks before the picture does);
// - otherwise at the non-whole scale at which the picture fills that 4:3 area's width (drawn
//   sharp by picture_scale.h).
// A forced scale (--scale N) is always whole: N, or less when the picture at N does not fit.
// Picture and frame are centred in the window; the rest of the window is black.

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const LayoutRect &) const = default;
};

struct WindowLayout {
    int scale_num = 1, scale_den = 1; // window pixels per picture pixel: num / den, reduced
    LayoutRect picture;               // the scaled picture (may reach past a too small window)
    LayoutRect frame;                 // the overscan border around it, within the window
    bool whole() const { return scale_den == 1; }
};

struct WindowSize {
    int w = 0, h = 0;
};

// Border pixels left and right of the picture at scale 1; the frame is 4:3 around the picture.
constexpr int kBorderX = 8;
// The picture the default window is made for: the tracker's 90 x 30 cells of 8 x 16 pixels.
constexpr int kMainPictureW = 720, kMainPictureH = 480;

// The layout for a window (client area) of win_w x win_h and a picture of pic_w x pic_h;
// forced_scale 0 chooses freely.
WindowLayout window_layout(int win_w, int win_h, int pic_w, int pic_h, int forced_scale);

// The client size of a new window on a screen whose usable area (without panels and window
// decorations) is usable_w x usable_h: the frame of the layout that area would get, so the
// window holds the largest picture that fits and nothing more. A forced scale N gives the
// frame at N, whatever the screen.
WindowSize default_window_size(int usable_w, int usable_h, int pic_w, int pic_h, int forced_scale);

// The smallest window the user can make: the main picture at half size.
constexpr int kMinWindowW = (kMainPictureW + 2 * kBorderX) / 2;
constexpr int kMinWindowH = kMinWindowW * 3 / 4;
