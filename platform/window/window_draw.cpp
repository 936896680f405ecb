// Drawing the text picture into the window (window_draw.h). The window's own surface keeps its
// contents, so only the part of the picture that changed is drawn and sent again.
#include "platform/window/window_draw.h"

#include <algorithm>
#include <vector>

namespace {
uint32_t to_surface(const SDL_PixelFormat *f, uint32_t argb) {
    return SDL_MapRGB(f, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// True when the surface stores red, green and blue in the same bits as the picture's 0xAARRGGBB,
// so that pixels can be copied without SDL_MapRGB.
bool direct_format(const SDL_Surface *surf) {
    return surf->format->BytesPerPixel == 4 && surf->format->Rmask == 0x00FF0000 &&
           surf->format->Gmask == 0x0000FF00 && surf->format->Bmask == 0x000000FF;
}

// The pitch counts bytes and may exceed width * 4, so the row is found in bytes before the cast to
// pixels.
uint32_t *surface_row(SDL_Surface *surf, int y) {
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(surf->pixels) +
                                        static_cast<size_t>(y) * surf->pitch);
}

// Copies rows y0..y1-1, columns x0..x1-1 of the picture, each pixel as s x s, to (px, py).
void blit_whole(SDL_Surface *surf, const TextPicture &pic, int px, int py, int s, int x0, int y0,
                int x1, int y1) {
    bool direct = direct_format(surf);
    for (int y = y0; y < y1; ++y) {
        const uint32_t *src = &pic.pixels[static_cast<size_t>(y) * pic.width];
        for (int dy = 0; dy < s; ++dy) {
            int oy = py + y * s + dy;
            // A forced scale never goes below 1, so a 720-pixel picture in a 640-pixel window
            // starts at px = -40. Rows and columns outside the surface must be skipped here, or
            // the writes would leave its memory.
            if (oy < 0 || oy >= surf->h) continue;
            uint32_t *row = surface_row(surf, oy);
            for (int x = x0; x < x1; ++x) {
                uint32_t v = direct ? src[x] : to_surface(surf->format, src[x]);
                for (int dx = 0; dx < s; ++dx) {
                    int ox = px + x * s + dx;
                    if (ox >= 0 && ox < surf->w) row[ox] = v;
                }
            }
        }
    }
}

// Draws the scaled picture's pixels [ox0, ox1) x [oy0, oy1) at (px, py) (the picture fits the
// window at a non-whole scale).
void blit_sharp(SDL_Surface *surf, const WindowCanvas &c, int px, int py, int ox0, int oy0, int ox1,
                int oy1) {
    // Leaves before an empty or reversed range can become the size of the row buffer below.
    if (ox0 >= ox1 || oy0 >= oy1) return;
    const uint32_t *src = c.picture.pixels.data();
    if (direct_format(surf)) {
        // The destination pointer is already moved to the first output pixel, and its stride is
        // given in pixels, hence pitch / 4. Nothing is clipped here; the caller's range must lie
        // inside the surface.
        scale_sharp(src, c.picture.width, c.x_axis, c.y_axis, ox0, oy0, ox1, oy1,
                    surface_row(surf, py + oy0) + px + ox0, surf->pitch / 4);
        return;
    }
    int w = ox1 - ox0;
    // Other formats are scaled one output row at a time into this buffer as 0xAARRGGBB, then
    // converted; the buffer starts at column ox0, hence the index x - ox0.
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = oy0; y < oy1; ++y) {
        scale_sharp(src, c.picture.width, c.x_axis, c.y_axis, ox0, y, ox1, y + 1, row.data(), w);
        uint32_t *out = surface_row(surf, py + y) + px;
        for (int x = ox0; x < ox1; ++x) out[x] = to_surface(surf->format, row[x - ox0]);
    }
}

// The bounding box of the pixels that differ from what is on screen; false when none do.
bool changed_box(const WindowCanvas &c, int from_y, int to_y, int &x0, int &y0, int &x1, int &y1) {
    const TextPicture &p = c.picture;
    // The box starts inside out, so the first differing pixel sets all four sides; if none
    // differs, x1 stays 0 and the result is false.
    x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
    from_y = std::max(from_y, 0);
    to_y = std::min(to_y, p.height);
    for (int y = from_y; y < to_y; ++y) {
        const uint32_t *a = &p.pixels[static_cast<size_t>(y) * p.width];
        // Indexed with the current picture's width, so both pictures must have the same size.
        // window_draw ensures it by drawing in full, without calling this, when the sizes differ.
        const uint32_t *b = &c.shown.pixels[static_cast<size_t>(y) * p.width];
        for (int x = 0; x < p.width; ++x)
            if (a[x] != b[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                // Rows are visited downwards, so the latest differing row is also the lowest and
                // needs no max.
                y1 = y + 1;
            }
    }
    return x1 > x0;
}

// window_layout reduces its fractions, so equal scales have equal numerators and denominators.
bool same_layout(const WindowLayout &a, const WindowLayout &b) {
    return a.scale_num == b.scale_num && a.scale_den == b.scale_den && a.picture == b.picture &&
           a.frame == b.frame;
}
} // namespace

// Works in three stages: decide whether everything must be redrawn, otherwise find the changed box
// in picture pixels; turn that box into window pixels, draw it and send it; then record in the
// canvas what is now on screen, which the next call compares against.
void window_draw(SDL_Window *window, WindowCanvas &c, uint32_t border, int forced_scale,
                 ScopeChoice choice, ScopeFrame (*scopes)(), bool full, int from_y, int to_y) {
    // Asked for on each call, since SDL makes the old surface invalid when the window is resized.
    SDL_Surface *surf = SDL_GetWindowSurface(window);
    // The row functions write 32-bit pixels. Leaving here keeps the canvas's record unchanged, so
    // the next call still compares with the last picture drawn.
    if (!surf || surf->format->BytesPerPixel != 4) return;
    const TextPicture &pic = c.picture;
    ScreenLayout screen =
        screen_layout(surf->w, surf->h, pic.width, pic.height, forced_scale, choice);
    const WindowLayout &l = screen.picture;
    ScopeColors colors = scope_palette_colors();
    // A partial draw is valid only over a surface whose size, border, layout and scopes match the
    // record. Scope colours count only while scopes are shown.
    if (c.shown.width != pic.width || c.shown.height != pic.height || border != c.shown_border ||
        surf->w != c.surface_w || surf->h != c.surface_h || !same_layout(l, c.layout) ||
        !(screen.scopes == c.scopes.layout) ||
        (screen.scopes.shown && !(colors == c.scopes.colors)))
        full = true;
    // The axes are used only at non-whole scales and must be ready before scale_axis_range and
    // blit_sharp read them.
    if (!l.whole() &&
        (full || c.x_axis.output_size != l.picture.w || c.y_axis.output_size != l.picture.h)) {
        c.x_axis = scale_axis(pic.width, l.scale_num, l.scale_den);
        c.y_axis = scale_axis(pic.height, l.scale_num, l.scale_den);
    }
    int x0 = 0, y0 = 0, x1 = pic.width, y1 = pic.height;
    // With no pixel changed, nothing is locked or sent, and the record still holds.
    if (!full && !changed_box(c, from_y, to_y, x0, y0, x1, y1)) return;
    // The part of the window the changed pixels cover.
    int ox0, oy0, ox1, oy1;
    if (l.whole()) {
        // Offsets from the picture's corner: columns 8 to 15 at scale 2 become ox0 = 16, ox1 = 32.
        ox0 = x0 * l.scale_num, ox1 = x1 * l.scale_num;
        oy0 = y0 * l.scale_num, oy1 = y1 * l.scale_num;
    } else {
        scale_axis_range(c.x_axis, x0, x1, ox0, ox1);
        scale_axis_range(c.y_axis, y0, y1, oy0, oy1);
    }
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    // Painted from back to front: black over the window, the border frame, the scopes, and then
    // the picture on top.
    if (full) {
        SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
        SDL_Rect frame{l.frame.x, l.frame.y, l.frame.w, l.frame.h};
        SDL_FillRect(surf, &frame, to_surface(surf->format, border));
        // The nearest whole scale: 3/2 gives (3 + 1) / 2 = 2, 4/3 gives (4 + 2) / 3 = 2 after the
        // halves are added, as 3 / 2 counts 1: (4 + 1) / 3 = 1.
        int scale = (l.scale_num + l.scale_den / 2) / l.scale_den;
        scope_draw_all(surf, c.scopes, screen.scopes, scale, colors,
                       screen.scopes.shown ? scopes() : ScopeFrame{});
    }
    // blit_whole takes the box in picture pixels and scales it itself, while blit_sharp takes it
    // in output pixels.
    if (l.whole())
        blit_whole(surf, pic, l.picture.x, l.picture.y, l.scale_num, x0, y0, x1, y1);
    else
        blit_sharp(surf, c, l.picture.x, l.picture.y, ox0, oy0, ox1, oy1);
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    if (full) {
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_Rect r{l.picture.x + ox0, l.picture.y + oy0, ox1 - ox0, oy1 - oy0};
        SDL_Rect all{0, 0, surf->w, surf->h}, clipped;
        // The box can reach past the window when the picture is larger than it, so only the
        // visible part is sent.
        if (SDL_IntersectRect(&r, &all, &clipped))
            SDL_UpdateWindowSurfaceRects(window, &clipped, 1);
    }
    // Only the changed rows differ from what was shown: a cursor blink copies one row.
    if (full || c.shown.pixels.size() != pic.pixels.size()) {
        c.shown = c.picture;
    } else {
        // Whole rows are copied although the box may be narrower; the pixels beside it are equal
        // already. Rows 32 to 47 of a 720-pixel picture are elements 23040 to 34559.
        size_t from = size_t(y0) * size_t(pic.width), to = size_t(y1) * size_t(pic.width);
        std::copy(pic.pixels.begin() + std::ptrdiff_t(from),
                  pic.pixels.begin() + std::ptrdiff_t(to),
                  c.shown.pixels.begin() + std::ptrdiff_t(from));
    }
    c.shown_border = border;
    c.layout = l;
    c.surface_w = surf->w;
    c.surface_h = surf->h;
}
