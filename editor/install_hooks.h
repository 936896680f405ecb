#pragma once
// Points the tables through which the lower layers reach the editor (engine/playback_hooks.h,
// screen/editor_hooks.h) at the editor's own routines. Called once at start-up, before
// anything is drawn; tests that drive the editor call it too.

namespace vemo {

void install_editor_hooks();

} // namespace vemo
