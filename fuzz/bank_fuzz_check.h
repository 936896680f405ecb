#pragma once
// What the fuzz targets of the bank readers check on every input: a file is either refused
// with a message and no entries, or read whole (the number of entries its format has, names
// without control characters, kinds in range); and every entry read goes into an instrument
// record the chip can take.
#include <cstddef>

#include "files/banks/bank_entry.h"

// `count` is the number of entries the format always has, 0 for any.
void fuzz_check_bank(const vemo::Bank &b, size_t count);
[[noreturn]] void fuzz_bank_fail(const char *what);
