#pragma once
// The heap of a DOS program: a fixed budget that every allocation of the program goes
// through, with first-fit placement, so that the total free memory (MemAvail) and the
// largest free block (MaxAvail) behave as on the PC. Blocks are rounded to 8 bytes.
#include <cstddef>
#include <cstdint>

constexpr int64_t kDefaultHeapBudget = 420000; // a DOS-like figure for the memory field
void heap_set_budget(int64_t bytes);           // resets the heap; nothing may be allocated
// nullptr when no free block is large enough.
void *heap_alloc(size_t size);
void heap_free(void *block, size_t size);
int64_t heap_memavail(); // total free bytes
int64_t heap_maxavail(); // largest free block
