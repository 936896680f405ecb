#include "tests/support/headless_machine.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

void start_headless_machine(bool with_display) {
    static bool started = false, displayed = false;
    if (!started) {
        PlatformOptions options;
        options.headless = true;
        ASSERT_TRUE(platform_start(options));
        started = true;
    }
    if (with_display && !displayed) {
        ASSERT_TRUE(display_open());
        displayed = true;
    }
}
