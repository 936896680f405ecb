#pragma once
// The headless machine on the virtual clock, started once per test program whichever fixture
// asks first; `with_display` also opens the virtual screen.
void start_headless_machine(bool with_display = false);
// The same without the test framework's assertions, for the benchmarks: false when the machine
// or the screen could not be started.
bool headless_machine_start(bool with_display = false);
