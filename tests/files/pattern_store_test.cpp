// The pattern store at the edge of the heap: "Out of Memory!" and the low-memory warning.
#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
using PatternStore = Editor;

TEST_F(PatternStore, PageDownWithExactly2880BytesLeftIsOutOfMemory) {
    reset(2 * 2880);
    ASSERT_EQ(heap_maxavail(), 2880);
    bios_key_flush();
    keyboard_push_key(0x39, false, true); // the key that answers the message
    keyboard_push_key(0x39, false, false);
    extended(0x51);
    EXPECT_EQ(PattCount, 1);
    EXPECT_EQ(Current_pattern, 0);
    EXPECT_EQ(row(7).substr(3, 2), "00");
    // The message row is restored with the low-memory warning.
    EXPECT_EQ(row(4).substr(0, 34), "Low Memory! Better save your song!");
    EXPECT_FALSE(bios_key_waiting());
}

TEST_F(PatternStore, PageDownWithOneBlockMoreAddsAPattern) {
    reset(2 * 2880 + 8);
    extended(0x51);
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ(Current_pattern, 1);
    EXPECT_EQ(heap_maxavail(), 8);
    EXPECT_EQ(row(4).substr(0, 34), "Low Memory! Better save your song!");
    EXPECT_EQ(attr(18, 5), 0x0C);
}
} // namespace
