#pragma once
// Drawing the scopes into the window's surface where scope_layout.h puts them: each scope its
// voice number at the left and the line of the voice's last 20 ms (scope_trace.h) in the rest,
// a rule between scopes, all in the text palette's colours and sharp at the window's scale. A
// muted voice's number and line are dimmed and the line lies flat. Once drawn whole, only the
// pixel columns whose line moved are drawn again.
#include "platform/window/scope_layout.h"
#include "platform/window/scope_trace.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

struct ScopeColors {
    uint32_t background = 0, line = 0, muted_line = 0, label = 0, muted_label = 0, rule = 0;
    bool operator==(const ScopeColors &) const = default;
};

// The colours from the text palette (0xAARRGGBB): black ground, light green line, grey
// numbers, dark grey for what is dimmed and for the rules.
ScopeColors scope_palette_colors();

// What one frame of the scopes shows: every voice's latest kScopeRead samples
// (samples[c * kScopeRead + k], oldest first) and the muted voices (bit c for voice c).
struct ScopeFrame {
    const int16_t *samples = nullptr;
    uint16_t muted = 0;
    uint16_t silent = 0; // voices whose samples are all 0 (their line lies flat)
};

struct ScopeCanvas {
    ScopeLayout layout; // of what is on screen
    int scale = 1;      // the window pixels of one picture pixel, rounded: the line's thickness
    ScopeColors colors;
    uint16_t muted = 0;
    std::vector<ScopeSpan> shown[9]; // each scope's line on screen
    std::vector<ScopeSpan> next;
};

// The column whole: ground, rules, numbers and lines (the window is then sent whole).
void scope_draw_all(SDL_Surface *surf, ScopeCanvas &c, const ScopeLayout &layout, int scale,
                    const ScopeColors &colors, const ScopeFrame &frame);
// The lines again where they moved; the window rectangles that changed (at most nine) go to
// `changed`, their count is returned.
int scope_draw_lines(SDL_Surface *surf, ScopeCanvas &c, const ScopeFrame &frame,
                     SDL_Rect changed[9]);
