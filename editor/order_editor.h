#pragma once
// The order list editor (Alt-O).

namespace vemo {

void edit_pattern_order();

} // namespace vemo
