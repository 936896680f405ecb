#pragma once
// Keys queued for a dialog before it runs, and reading the screen back.
#include <string>

#include "editor_fixture.h"

// Queues the keys of a headless script line such as "7 enter" or "alt+o down f5": each word
// is pressed and released in turn.
void keys(const std::string &words);
// Queues the keys that type `text` on a US keyboard.
void type(const std::string &text);
// True when every queued key has been taken by the program.
bool keys_used();
class Dialogs : public Editor {
  protected:
    void SetUp() override;
    void TearDown() override;
    // `n` characters of screen row y from column x (1-based).
    static std::string text_at(int x, int y, int n);
};
