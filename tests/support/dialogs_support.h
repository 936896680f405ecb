#pragma once
// Keys queued for a dialog before it runs, and reading the screen back.
#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"

// Queues the keys of a headless script line such as "7 enter" or "alt+o down f5": each word
// is pressed and released in turn. The word "@snap" stands for no key: when the program gets
// there, the screen rows are added to `snapshots`.
void keys(const std::string &words);
// Queues the keys that type `text` on a US keyboard.
void type(const std::string &text);
// True when every queued key has been taken by the program.
bool keys_used();
extern std::vector<std::vector<std::string>> snapshots;      // rows 1..30 at index 0..29
extern std::vector<std::vector<std::string>> attr_snapshots; // their attribute bytes
extern std::vector<int> cursor_snapshots; // the cell the hardware cursor is drawn at

class Dialogs : public Editor {
  protected:
    void SetUp() override;
    void TearDown() override;
    // `n` characters of screen row y from column x (1-based).
    static std::string text_at(int x, int y, int n);

  public:
    static std::string screen_row(int y) { return row(y); }
    static uint8_t cell_attr(int x, int y) { return attr(x, y); }
};

// A fresh directory under the temporary directory, made current; the old current directory
// comes back and the directory goes when the test ends.
class InTempDir : public Dialogs {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Creates a file (with `bytes` bytes) or a directory below the temporary directory.
    void file(const std::string &name, size_t bytes = 0);
    void directory(const std::string &name);
    std::string base; // the temporary directory
    std::string old_cwd;
};
