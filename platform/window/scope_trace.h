#pragma once
// What one scope shows of its voice's recent output, as a function of the samples alone: the
// last 20 ms or so, started at a rising zero crossing so that a steady tone stands still, as a
// line over the scope's pixel columns.
#include <cstddef>
#include <cstdint>

// Chip samples a scope shows: 20 ms at 49716 Hz.
constexpr size_t kScopeShown = 994;
// Samples a scope reads: the shown stretch and as much again before it to find the crossing
// in (so tones down to 50 Hz stand still).
constexpr size_t kScopeRead = 2 * kScopeShown;
// The output that reaches a scope's top (a voice in FM reaches 4084, additive 8168: clipped).
constexpr int kScopeFullScale = 4096;

// Where the shown stretch starts in s[0 .. n): the latest rising zero crossing (a sample at or
// above 0 after the signal was below -hysteresis) from which `shown` samples still fit, the
// hysteresis an eighth of the stretch's peak so that noise about 0 does not trigger; without
// one, n - shown (the latest samples, free running). n >= shown.
size_t scope_trigger(const int16_t *s, size_t n, size_t shown);

// The line's extent in one pixel column, rows top..bottom inclusive (row 0 at the top).
struct ScopeSpan {
    int16_t top = 0, bottom = -1;
    bool operator==(const ScopeSpan &) const = default;
};

// The line of `shown` samples over `width` columns of `height` rows: column x covers samples
// [x * shown / width, (x + 1) * shown / width) (at least one) and reaches to the last row of the
// column before, so the line is unbroken; every span is at least `thickness` rows. A sample v
// lies at row (height - 1) / 2 - v * (height / 2) / kScopeFullScale, clamped to the scope.
// `flat` draws the line at 0 whatever the samples (a muted voice).
void scope_trace(const int16_t *s, size_t shown, int width, int height, int thickness, bool flat,
                 ScopeSpan *out);
