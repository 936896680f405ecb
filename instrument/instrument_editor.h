#pragma once
// The FM instrument editor (Alt-I); the caller redraws the main screen afterwards.
void define_instrument();
