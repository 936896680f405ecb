#pragma once
// The title page shown once at start, in the 80 x 25 mode.

namespace vemo {

void show_title();

} // namespace vemo
