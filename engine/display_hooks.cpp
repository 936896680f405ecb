/*
 * Gives each display hook a do-nothing default, so callers need no null check.
 */
#include "engine/display_hooks.h"

namespace {
void no_page(int) {}
void nothing() {}
} // namespace

DisplayHooks display_hooks = {no_page, nothing, nothing};
