#pragma once
// The screen updates the engine asks for while it plays. They do nothing until the main
// screen points them at its own routines at start-up, so the engine also runs without the
// editor (tests, offline rendering).
struct DisplayHooks {
    void (*show_page)(int l);  // pattern view redrawn centred on row l
    void (*show_bpm)();        // tempo field of the header
    void (*position_cursor)(); // text cursor back into the pattern
};
extern DisplayHooks display_hooks;
