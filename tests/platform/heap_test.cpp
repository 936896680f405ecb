// The accounting heap: budget, first fit, 8-byte granularity, MemAvail and MaxAvail.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Heap, BudgetRoundingAndRelease) {
    heap_set_budget(1000);
    EXPECT_EQ(heap_memavail(), 1000);
    EXPECT_EQ(heap_maxavail(), 1000);
    void *a = heap_alloc(1);
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xAA, 8);
    EXPECT_EQ(heap_memavail(), 992);
    void *b = heap_alloc(13);
    EXPECT_EQ(heap_memavail(), 976);
    heap_free(a, 1);
    heap_free(b, 13);
    EXPECT_EQ(heap_memavail(), 1000);
    EXPECT_EQ(heap_maxavail(), 1000);
}

TEST(Heap, FirstFitLeavesFragmentsThatShowInMaxAvail) {
    heap_set_budget(10000);
    void *a = heap_alloc(2880);
    void *b = heap_alloc(2880);
    void *c = heap_alloc(2880);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(heap_alloc(2880), nullptr); // 1360 left
    heap_free(b, 2880);
    EXPECT_EQ(heap_memavail(), 10000 - 2 * 2880);
    EXPECT_EQ(heap_maxavail(), 2880);
    // A small block goes into the first hole that fits: the freed middle block.
    void *d = heap_alloc(100);
    EXPECT_EQ(heap_maxavail(), 2880 - 104); // the rest of the hole, not the 1360 at the end
    EXPECT_EQ(heap_alloc(2880), nullptr);
    heap_free(a, 2880);
    heap_free(d, 100);
    EXPECT_EQ(heap_maxavail(), 2 * 2880); // neighbours merged
    heap_free(c, 2880);
    EXPECT_EQ(heap_maxavail(), 10000);
}

TEST(Heap, UnknownAndDoubleFreesAreIgnored) {
    heap_set_budget(800);
    int local = 0;
    void *a = heap_alloc(80);
    heap_free(&local, 4);
    heap_free(nullptr, 4);
    heap_free(a, 80);
    heap_free(a, 80);
    EXPECT_EQ(heap_memavail(), 800);
}

TEST(Heap, DefaultBudgetIsADosLikeFigure) {
    heap_set_budget(kDefaultHeapBudget);
    EXPECT_EQ(heap_memavail(), kDefaultHeapBudget);
    EXPECT_LT(kDefaultHeapBudget, 10000000); // fits the 7-digit memory field
    EXPECT_GT(kDefaultHeapBudget, 90000);    // no low-memory warning at start
}
