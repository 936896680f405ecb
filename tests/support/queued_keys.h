#pragma once
// Keys queued for the code under test to read: the keyboard events of named keys and text.
#include <string>

// Space-separated key names or combinations of the headless scripts: "esc", "ctrl+a", "+".
void queue_keys(const std::string &names);
// The keys that type `text` on a US keyboard.
void queue_text(const std::string &text);
