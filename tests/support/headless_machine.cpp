/*
 * Starts the platform and, once a caller asks for it, the display, each a single time per program;
 * a failed start leaves its flag unset, so the next call tries again.
 */
#include "tests/support/headless_machine.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

bool headless_machine_start(bool with_display) {
    static bool started = false, displayed = false;
    if (!started) {
        PlatformOptions options;
        options.headless = true;
        if (!platform_start(options)) return false;
        started = true;
    }
    if (with_display && !displayed) {
        if (!display_open()) return false;
        displayed = true;
    }
    return true;
}

void start_headless_machine(bool with_display) {
    ASSERT_TRUE(headless_machine_start(with_display));
}
