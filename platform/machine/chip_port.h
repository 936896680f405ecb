#pragma once
// Where the chip's data writes go besides the chip's own registers: the sound output takes
// every write reaching the chip, stamped with its machine time.
#include <cstdint>

using ChipWriteSink = void (*)(void *ctx, int64_t now_ns, uint8_t reg, uint8_t value);
void chip_set_write_sink(ChipWriteSink sink, void *ctx);
// True with the "none" backend (nothing answers at 388h/389h).
bool chip_is_none();
