// Block marking by its state table, the copy taken at marking time, and the clipped pastes.
#include <cstring>

#include "editor/block_operations.h"
#include "editor/main_program.h"
#include "engine/song_model.h"
#include "platform/vga.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
using Blocks = Editor;

constexpr uint8_t kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kShiftF4 = 0x57, kCtrlF4 = 0x61;

void at(uint16_t line, uint16_t chan) {
    Current_line = line;
    Current_Chan = chan;
    Current_pos = 9 * chan;
}

// Fills every cell with a value that tells its row and channel apart.
void fill_pattern() {
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 9; ++c)
            work_pattern[r][c] = {uint8_t(r + 1), uint8_t(c + 1), uint8_t(c), uint8_t(r % 16),
                                  uint8_t(r / 16)};
}

TEST_F(Blocks, StateTable) {
    // From each state, mark a corner so that the block is valid or not.
    struct Case {
        uint8_t from;
        uint8_t key;
        bool valid;
        uint8_t to;
    } cases[] = {
        {0, kF2, true, 1},  {0, kF3, true, 2},  {1, kF2, true, 1},  {1, kF3, true, 3},
        {1, kF3, false, 2}, {2, kF2, true, 3},  {2, kF2, false, 1}, {2, kF3, true, 2},
        {3, kF2, true, 3},  {3, kF2, false, 1}, {3, kF3, true, 3},  {3, kF3, false, 2},
    };
    for (const Case &c : cases) {
        copyflag = c.from;
        // The other corner is at (20, 4); the new one lands before or after it.
        if (c.key == kF2) {
            celine = 20;
            cechannel = 4;
            at(c.valid ? 10 : 30, c.valid ? 2 : 6);
        } else {
            csline = 20;
            cschannel = 4;
            at(c.valid ? 30 : 10, c.valid ? 6 : 2);
        }
        extended(c.key);
        EXPECT_EQ(copyflag, c.to) << int(c.from) << " key " << int(c.key) << " " << c.valid;
    }
}

TEST_F(Blocks, EndBeforeBeginThenBeginCopiesTheBlock) {
    fill_pattern();
    at(5, 3);
    extended(kF3);
    EXPECT_EQ(copyflag, 2);
    at(5, 3); // the same cell: a 1 x 1 block
    extended(kF2);
    EXPECT_EQ(copyflag, 3);
    EXPECT_EQ(copy_buffer[0][0].note, 6);
    EXPECT_EQ(copy_buffer[0][0].ins, 4);
}

TEST_F(Blocks, InvalidBlockPastesNothingButRedraws) {
    fill_pattern();
    at(10, 5);
    extended(kF2);
    at(8, 5);
    extended(kF3); // end above the begin
    EXPECT_EQ(copyflag, 2);
    at(40, 0);
    work_pattern[40][0] = {};
    std::memset(vga_text_memory() + 180 * 18, 0, 180); // row 19 wiped
    extended(kF4);
    EXPECT_EQ(work_pattern[40][0].note, 0);
    EXPECT_EQ(row(19).substr(0, 5), in_cp437("█  40"));
}

TEST_F(Blocks, CopyIsTakenWhenTheSecondCornerIsMarked) {
    fill_pattern();
    at(0, 0);
    extended(kF2);
    at(1, 1);
    extended(kF3);
    work_pattern[0][0].note = 77; // edited after marking
    at(20, 4);
    extended(kF4);
    EXPECT_EQ(work_pattern[20][4].note, 1);
    EXPECT_EQ(work_pattern[21][5].note, 2);
    EXPECT_EQ(work_pattern[21][5].ins, 2);
    EXPECT_EQ(work_pattern[22][4].note, 23); // outside the block: untouched
    EXPECT_EQ(work_pattern[20][6].ins, 7);
    EXPECT_EQ(Current_line, 20);
}

TEST_F(Blocks, PastesAreClippedAtRow63AndChannel8) {
    fill_pattern();
    at(0, 0);
    extended(kF2);
    at(3, 2); // 4 rows by 3 channels
    extended(kF3);
    std::memset(work_pattern, 0, sizeof work_pattern);
    at(62, 7);
    extended(kF4);
    EXPECT_EQ(work_pattern[62][7].note, 1);
    EXPECT_EQ(work_pattern[62][8].ins, 2);
    EXPECT_EQ(work_pattern[63][7].note, 2);
    EXPECT_EQ(work_pattern[63][8].effect, 1);
    int written = 0;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 9; ++c) written += work_pattern[r][c].note != 0;
    EXPECT_EQ(written, 4);
    // Nothing wrapped around into row 0 or channel 0.
    EXPECT_EQ(work_pattern[0][0].note, 0);
    EXPECT_EQ(work_pattern[62][0].note, 0);
}

TEST_F(Blocks, NotePasteKeepsEffectsAndCommandPasteKeepsNotes) {
    work_pattern[0][0] = {40, 3, 0, 0, 0};
    work_pattern[1][0] = {0, 0, 10, 1, 2};
    at(0, 0);
    extended(kF2);
    at(1, 0);
    extended(kF3);
    for (int r = 30; r < 32; ++r) work_pattern[r][0] = {50, 9, 12, 4, 4};
    at(30, 0);
    extended(kCtrlF4);
    EXPECT_EQ(work_pattern[30][0].note, 40);
    EXPECT_EQ(work_pattern[30][0].ins, 3);
    EXPECT_EQ(work_pattern[30][0].effect, 12);
    EXPECT_EQ(work_pattern[31][0].note, 0); // empty cells of the block paste too
    EXPECT_EQ(work_pattern[31][0].p1, 4);
    for (int r = 30; r < 32; ++r) work_pattern[r][0] = {50, 9, 12, 4, 4};
    extended(kShiftF4);
    EXPECT_EQ(work_pattern[30][0].note, 50);
    EXPECT_EQ(work_pattern[30][0].effect, 0);
    EXPECT_EQ(work_pattern[31][0].ins, 9);
    EXPECT_EQ(work_pattern[31][0].effect, 10);
    EXPECT_EQ(work_pattern[31][0].p2, 2);
}

TEST_F(Blocks, BlockTravelsToAnotherPattern) {
    work_pattern[2][2] = {60, 5, 0, 0, 0};
    at(2, 2);
    extended(kF2);
    extended(kF3);
    extended(0x51); // PgDn to a new pattern
    at(7, 8);
    extended(kF4);
    EXPECT_EQ(work_pattern[7][8].note, 60);
    EXPECT_EQ(Current_pattern, 1);
}
} // namespace
