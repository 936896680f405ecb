#pragma once
// The plain step-by-step model (test oracle). It shares the register handling and key
// evaluation of the chip model and replaces only opl2_generate.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

// With `voices`, also each channel's output before the mix: voices[9 * k + c] for sample k.
void opl2_reference_generate(Opl2Chip &chip, int16_t *out, size_t n, int16_t *voices = nullptr);
