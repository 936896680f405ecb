#pragma once
// The quick help pages (F1): the tracker's three and a fourth of our own keys; the main screen
// is redrawn before it returns.

namespace vemo {

void Quickhelp();
// Each writes one help page of 30 full rows from the cursor (put at the top-left cell first).
void p1();
void p2();
void p3();
void p4(); // our own keys

} // namespace vemo
