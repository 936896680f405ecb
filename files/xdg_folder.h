#pragma once
// The program's own folder under one of the XDG base directories: the configuration under
// $XDG_CONFIG_HOME (~/.config), the recovery file under $XDG_STATE_HOME (~/.local/state).
#include <string>
#include <vector>

namespace vemo {

struct XdgFolder {
    std::string dir;                  // .../vemo; "" when there is no such place
    std::vector<std::string> parents; // the folders it lies in and itself, outermost first
};

// $VARIABLE/vemo when the variable holds an absolute path (a relative one is ignored, as the
// XDG rules say), else $HOME/HOME_RELATIVE/vemo when HOME is absolute, else no folder.
// `home_relative` is a path below the home folder such as ".config" or ".local/state".
XdgFolder xdg_folder(const char *variable, const std::string &home_relative);
// Makes the folder and those above it that are missing (of the variable's path, or below the
// home folder), readable by the user alone (0700).
// Allocates nothing, so that an exit procedure may call it. True when the folder exists.
bool xdg_make_folder(const XdgFolder &folder);

} // namespace vemo
