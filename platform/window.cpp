// The SDL window showing text memory.
#include "platform/machine_internal.h"

#include <cstdio>

bool window_open() {
    std::fprintf(stderr, "vemo: the window is not available in this build; use --headless\n");
    return false;
}
void window_close() {}
void window_refresh(bool) {}
