#pragma once
// The headless machine on the virtual clock, started once per test program whichever fixture
// asks first; `with_display` also opens the virtual screen.
void start_headless_machine(bool with_display = false);
