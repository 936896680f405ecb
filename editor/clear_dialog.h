#pragma once
// The clear dialog (Alt-A).

namespace vemo {

void clear_something();

} // namespace vemo
