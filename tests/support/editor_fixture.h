#pragma once
// A fresh editor on the headless machine for each test: an empty song, the main screen drawn,
// the virtual clock, and helpers that read text memory back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

class Editor : public testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override { reset(); }
    void TearDown() override;
    // Empty song on a heap of `heap` bytes, cursor at row 0, screen drawn.
    static void reset(int64_t heap = 420000);

    // Row y (1-based) as 90 characters of code page 437.
    static std::string row(int y);
    static uint8_t attr(int x, int y);
    static uint8_t chr(int x, int y);
    // The cursor as 1-based (column, row).
    static std::pair<int, int> cursor();
    // Runs one key of the main loop's tables: an extended key by scan code, or a character.
    static void extended(uint8_t scan);
    static void character(char c);
    // A note key as the keyboard handler leaves it: its scan code as the last event, then
    // the character through the table.
    static void note_key(uint8_t scan, char c);
};

// Converts text with box-drawing characters (UTF-8) to code page 437 bytes.
std::string in_cp437(std::string_view utf8);
