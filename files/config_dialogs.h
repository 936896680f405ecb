#pragma once
// The directory configuration dialog (Alt-C) and the tempo entry in the header (Alt-B).

namespace vemo {

void dir_configure();
void Configure();

} // namespace vemo
