#pragma once
// Messages on the message row (row 4) that stay until the next key, in bright white: the undo
// and redo reports, and notices. A notice is a message that arises where the user may not see
// standard error (a start from the desktop has no terminal) or before the main screen is up:
// no audio device at start-up, and any other such condition (a missing MIDI input). Notices
// are queued and shown one at a time whenever the main loop waits for a key; each text is
// shown once per run. A condition found by the platform (which sits below this layer) is
// asked for by the editor after start-up and posted from there.
#include <string>

namespace vemo {

// The message row's width that the row's restore clears: longer texts are cut to it.
constexpr size_t kMessageRowWidth = 71;

// Shows `text` now (after a bell when `bell`), until message_row_end.
void message_row_show(const std::string &text, bool bell);
// At every key of the main loop: a message shown by message_row_show goes.
void message_row_end();
bool message_row_shown();

// Queues a notice. A text already posted in this run is not queued again.
void notice_post(const std::string &text);
// Called where the main loop waits for a key: when the row holds no message, shows the next
// queued notice (with a bell). True when one was shown.
bool notice_show_next();
// Forgets the queue and the texts posted (a new run of the editor, in tests).
void notices_reset();

} // namespace vemo
