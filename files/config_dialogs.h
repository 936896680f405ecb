#pragma once
// The directory configuration dialog (Alt-C) and the tempo entry in the header (Alt-B).
void dir_configure();
void Configure();
