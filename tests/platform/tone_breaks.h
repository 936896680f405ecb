#pragma once
// Listening for breaks in a held sine tone: a sample dropped, repeated or held, a stretch of
// silence or a jump shows as a spike where the tone's own recurrence
// x[n] = 2 cos(w) x[n-1] - x[n-2] no longer holds. The chip's sine is not perfectly pure, so the
// spikes are judged against the tone's own scatter and its slope.
#include <cstdint>
#include <vector>

struct ToneBreaks {
    double seconds = 0;            // length of the tone (from its onset to its end, less the edges)
    double freq = 0;               // its frequency, Hz
    int peak = 0;                  // its amplitude
    std::vector<double> at;        // seconds from the start of the recording of each break
    double worst = 0, scatter = 0; // the largest and the median deviation from the recurrence
};

// Looks at `x` (mono, `rate` Hz) from the tone's onset (the first sample above `threshold`) to
// its end (the last), less 50 ms at either edge.
ToneBreaks find_tone_breaks(const std::vector<int16_t> &x, int rate, int threshold = 500);
