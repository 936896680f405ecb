#pragma once
// The order list editor (Alt-O).
void edit_pattern_order();
