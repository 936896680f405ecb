#pragma once
// The two key tables of the main loop: `ch` holds the key just read.

namespace vemo {

void dispatch_extended_key(); // `ch` is the second code (scan code) of an extended key
void dispatch_char_key();     // `ch` is an ordinary character

} // namespace vemo
