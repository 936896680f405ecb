#pragma once
// Counting the allocations (operator new) a stretch of code makes: the program's replacement of
// the global operator new counts while a count runs. For tests of code that must not allocate.
void allocation_count_begin();
// The allocations since allocation_count_begin.
int allocation_count_end();
