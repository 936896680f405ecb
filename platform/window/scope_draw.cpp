// Drawing the scopes (scope_draw.h).
#include "platform/window/scope_draw.h"

#include "platform/vga.h"
#include "platform/window/text_render.h"

#include <algorithm>

namespace {
// A scope's parts in window pixels: the number's strip at the left, the line's area.
struct ScopeParts {
    int glyph_scale = 1;
    int label_x = 0, label_y = 0;
    LayoutRect line;
    int rule_y = -1; // the rule below the scope (none below the last)
};

// Both drawing functions get their geometry here from the same rectangle and scale, so an update
// lands exactly on the pixels drawn before.
ScopeParts parts_of(const LayoutRect &r, int v, int scale) {
    ScopeParts p;
    int margin = std::max(2, scale * 2);
    // A scope 100 rows high gets glyph scale 2, a number 16 pixels wide and 32 high; with window
    // scale 2 the margin is 4 and the strip 16 + 8 = 24 pixels.
    p.glyph_scale = std::clamp(r.h / 50, 1, 4);
    int label_w = 8 * p.glyph_scale + 2 * margin;
    p.label_x = r.x + margin;
    p.label_y = r.y + margin;
    // The bottom row of each scope but the last is kept out of the line's area, so redrawing the
    // line cannot erase the rule.
    int rule = v < 8 ? 1 : 0;
    p.line = LayoutRect{r.x + label_w, r.y + margin, std::max(0, r.w - label_w - margin),
                        std::max(0, r.h - 2 * margin - rule)};
    if (v < 8) p.rule_y = r.y + r.h - 1;
    return p;
}

uint32_t *pixel_row(SDL_Surface *surf, int y) {
    // The pitch counts bytes and may include padding, so the row is found on a byte pointer before
    // the cast to pixels.
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(surf->pixels) +
                                        static_cast<size_t>(y) * surf->pitch);
}

uint32_t mapped(const SDL_Surface *surf, uint32_t argb) {
    // The top byte of argb is ignored; the result is in the surface's own pixel format.
    return SDL_MapRGB(surf->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void fill(SDL_Surface *surf, int x, int y, int w, int h, uint32_t argb) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(surf, &r, mapped(surf, argb));
}

// Rows top..bottom of pixel column x, clipped to the surface.
void column(SDL_Surface *surf, int x, int top, int bottom, uint32_t pixel) {
    if (x < 0 || x >= surf->w) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, surf->h - 1);
    // An empty range draws nothing; move_column and the blank default ScopeSpan (0 to -1) rely on
    // this.
    if (top > bottom) return;
    // Stepping in whole pixels needs 4 bytes a pixel, which both public drawing functions check
    // first.
    const size_t pitch = size_t(surf->pitch) / 4;
    uint32_t *p = pixel_row(surf, top) + x;
    for (int y = top; y <= bottom; ++y, p += pitch) *p = pixel;
}

// A column's line moved from `was` to `now` (rows from `y0`): only the rows that differ.
void move_column(SDL_Surface *surf, int x, int y0, ScopeSpan was, ScopeSpan now, uint32_t ground,
                 uint32_t line) {
    // Spans that do not meet, or an empty old one, are erased and drawn whole. Otherwise up to
    // four strips change: from 10..20 to 15..25, rows 10..14 are cleared and 21..25 drawn, while
    // the other two ranges are empty. Rows 15..20 are not touched.
    if (was.bottom < was.top || now.bottom < was.top || now.top > was.bottom) {
        column(surf, x, y0 + was.top, y0 + was.bottom, ground);
        column(surf, x, y0 + now.top, y0 + now.bottom, line);
        return;
    }
    // Overlapping: the old rows outside the new go, the new rows outside the old come.
    column(surf, x, y0 + was.top, y0 + now.top - 1, ground);
    column(surf, x, y0 + now.bottom + 1, y0 + was.bottom, ground);
    column(surf, x, y0 + now.top, y0 + was.top - 1, line);
    column(surf, x, y0 + was.bottom + 1, y0 + now.bottom, line);
}

// Only the lit pixels are written. Redrawing the same number in another colour therefore covers
// the old one exactly, without clearing the ground.
void draw_label(SDL_Surface *surf, const ScopeParts &p, int v, uint32_t argb) {
    const uint8_t *glyph = vga_glyph(static_cast<uint8_t>('1' + v));
    uint32_t pixel = mapped(surf, argb);
    int s = p.glyph_scale;
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            if (glyph[gy] & (0x80 >> gx))
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx) {
                        int x = p.label_x + gx * s + dx, y = p.label_y + gy * s + dy;
                        if (x >= 0 && y >= 0 && x < surf->w && y < surf->h)
                            pixel_row(surf, y)[x] = pixel;
                    }
}

// The voice's line as it is now, into c.next.
void trace(ScopeCanvas &c, const ScopeFrame &f, int v, const ScopeParts &p) {
    // One span for each pixel column, in a buffer reused from voice to voice, so the result must
    // be used or copied before the next call.
    c.next.resize(size_t(std::max(0, p.line.w)));
    if (p.line.w <= 0 || p.line.h <= 0) return;
    // Missing samples force a flat line, so scope_trace does not read the null pointer it is then
    // given.
    bool flat = (((f.muted | f.silent) >> v) & 1) || f.samples == nullptr;
    const int16_t *s = f.samples ? f.samples + size_t(v) * kScopeRead : nullptr;
    // The trigger returns at most kScopeRead - kScopeShown, so the kScopeShown samples from there
    // stay within this voice's block.
    size_t from = s ? scope_trigger(s, kScopeRead, kScopeShown) : 0;
    scope_trace(s ? s + from : nullptr, kScopeShown, p.line.w, p.line.h, c.scale, flat,
                c.next.data());
}
} // namespace

ScopeColors scope_palette_colors() {
    auto color = [](int c) { return text_render_dac_rgb(vga_color_dac_index(c)); };
    ScopeColors k;
    k.background = color(0);
    k.line = color(10);
    k.muted_line = color(8);
    k.label = color(7);
    k.muted_label = color(8);
    k.rule = color(8);
    return k;
}

void scope_draw_all(SDL_Surface *surf, ScopeCanvas &c, const ScopeLayout &layout, int scale,
                    const ScopeColors &colors, const ScopeFrame &f) {
    // Stored before the early return below, because scope_draw_lines takes its layout, scale and
    // colours from the canvas and not from its caller.
    c.layout = layout;
    c.scale = std::max(1, scale);
    c.colors = colors;
    c.muted = f.muted;
    // The old spans describe pixels that are about to be painted over, or a column no longer
    // shown.
    for (auto &s : c.shown) s.clear();
    if (!layout.shown || surf->format->BytesPerPixel != 4) return;
    const LayoutRect &col = layout.column;
    fill(surf, col.x, col.y, col.w, col.h, colors.background);
    for (int v = 0; v < 9; ++v) {
        ScopeParts p = parts_of(layout.scope[v], v, c.scale);
        bool muted = (f.muted >> v) & 1;
        if (p.rule_y >= 0) fill(surf, col.x, p.rule_y, col.w, 1, colors.rule);
        draw_label(surf, p, v, muted ? colors.muted_label : colors.label);
        trace(c, f, v, p);
        uint32_t pixel = mapped(surf, muted ? colors.muted_line : colors.line);
        for (int x = 0; x < p.line.w; ++x)
            column(surf, p.line.x + x, p.line.y + c.next[size_t(x)].top,
                   p.line.y + c.next[size_t(x)].bottom, pixel);
        // A copy of what is now on screen, against which scope_draw_lines compares the next frame.
        c.shown[v] = c.next;
    }
}

// Needs the surface as scope_draw_all or the last call here left it: ground and rules are not
// repainted. Only the first entries of `changed`, as many as the returned count, are written.
int scope_draw_lines(SDL_Surface *surf, ScopeCanvas &c, const ScopeFrame &f, SDL_Rect changed[9]) {
    if (!c.layout.shown || surf->format->BytesPerPixel != 4) return 0;
    int count = 0;
    uint32_t ground = mapped(surf, c.colors.background);
    for (int v = 0; v < 9; ++v) {
        ScopeParts p = parts_of(c.layout.scope[v], v, c.scale);
        bool muted = (f.muted >> v) & 1;
        // Muted or back on since the last frame: the number and the whole line change colour.
        bool recolour = muted != (((c.muted >> v) & 1) != 0);
        if (recolour) draw_label(surf, p, v, muted ? c.colors.muted_label : c.colors.label);
        trace(c, f, v, p);
        std::vector<ScopeSpan> &shown = c.shown[v];
        // After a change of width the blank spans differ from any drawn line, so each column is
        // painted without erasing anything.
        if (shown.size() != c.next.size()) shown.assign(c.next.size(), ScopeSpan{});
        uint32_t pixel = mapped(surf, muted ? c.colors.muted_line : c.colors.line);
        // Starts as an empty range, so a scope in which nothing moved adds no rectangle.
        int x0 = p.line.w, x1 = -1;
        for (int x = 0; x < p.line.w; ++x) {
            const ScopeSpan &was = shown[size_t(x)], &now = c.next[size_t(x)];
            if (was == now && !recolour) continue;
            // The rows shared by the old and new line need the new colour as well, and move_column
            // would leave them in the old one.
            if (recolour) {
                column(surf, p.line.x + x, p.line.y + was.top, p.line.y + was.bottom, ground);
                column(surf, p.line.x + x, p.line.y + now.top, p.line.y + now.bottom, pixel);
            } else {
                move_column(surf, p.line.x + x, p.line.y, was, now, ground, pixel);
            }
            shown[size_t(x)] = now;
            x0 = std::min(x0, x);
            x1 = x;
        }
        // This makes x0 negative: with a 24 pixel strip it is -24, and the rectangle starts at the
        // scope's left edge. Even without line columns, x1 = -1 still leaves the strip's 24
        // pixels.
        if (recolour) x0 = c.layout.scope[v].x - p.line.x; // the number's strip too
        if (x1 >= x0)
            changed[count++] =
                SDL_Rect{p.line.x + x0, c.layout.scope[v].y, x1 - x0 + 1, c.layout.scope[v].h};
    }
    // Stored after the loop, since each voice compares its bit with the previous frame's.
    c.muted = f.muted;
    return count;
}
