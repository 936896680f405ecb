#pragma once
// The chip's output split into its voices, for the stems (player/stem_files.h).
//
// Each stem is the voice's own output within the full render, taken before the mix
// (opl2_generate_voices). The chip's output stage (saturation, and truncation to ten significant
// bits) acts on the mix, not on each voice, and is not linear; so its correction of each sample
// (the output minus the sum of the voices) is shared out among the voices in proportion to their
// magnitudes. The stems of a chip sample then add up to the chip's output exactly.
#include <cstddef>
#include <cstdint>

namespace vemoplay {

// One chip sample's nine voice outputs with the output stage's correction shared out: the
// returned stems add up to `mixed`, the chip's output for that sample. Each voice's share is
// correction * |voice| / (sum of the magnitudes), rounded toward zero; the rest goes to the
// loudest voice (the first of the largest magnitude).
void split_output_stage(const int16_t *voices, int16_t mixed, int16_t *stems);

// The same for `n` samples, the voices in lanes (lane[c][k], the output mixed[k]), in place, a
// few samples at once; sounded[c] is set when voice c's stem is not silent somewhere.
void split_voices(int16_t *const *lane, const int16_t *mixed, size_t n, bool *sounded);

} // namespace vemoplay
