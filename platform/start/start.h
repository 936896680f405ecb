#pragma once
// The start and stop of the platform (platform_start.cpp): it knows every part and brings them
// up and down in order; the parts do not call back into it (the exit chain closes the platform
// through the closer the start sets).

// Brings every piece of the machine back to its power-on state on the virtual clock (for tests).
void machine_reset(bool virtual_clock = true);
// Closes the display, the chip trace, the headless script and the sound capture.
void platform_close();
// Whether display_open opens the window (live) and at which whole scale (0 = fit the desktop);
// until the start says so, the display is the virtual screen (display.cpp).
void display_set_window(bool use_window, int scale);
