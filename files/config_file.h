#pragma once
// The configuration file "VEMO.cfg" with the three working directories (songs, instruments,
// modules), and making them current.
#include <string>

namespace vemo {

extern std::string workdir;        // the directory current at start-up
extern std::string directories[3]; // the settings as shown and stored, 50 characters at most
extern std::string songdir, insdir, moddir; // the directories in use; "" = the current one
extern std::string starterdir; // the installed starter instruments, "" for none (set at start)

constexpr size_t kDirSettingLength = 50;
constexpr size_t kDirLength = 80;

// The configuration file: VEMO.cfg in `workdir` when there is one there (its name matched
// without regard to case), else VEMO.cfg in $XDG_CONFIG_HOME/vemo/ (~/.config/vemo/), so that
// a start from the desktop leaves no file in the home folder; without any home, in `workdir`.
std::string config_file_path();
// Reads the settings from the configuration file; without a file all three are empty. Takes
// them into use.
void readconfig();
// Writes the settings into the configuration file (beside it first, then renamed into place;
// the folder under ~/.config is made when missing) and takes them into use. False when the
// file could not be written; the old file is then left as it was.
bool writeconfig();

// Make songdir, moddir or insdir current. When that fails the previous directory stays current:
// songs and modules say so on the message row and wait for a key, instruments ring the bell.
void checksongdir();
void checkmoddir();
// For the instrument requester: while insdir is empty (no instrument folder set, none picked
// yet), the installed starter instruments when there are any.
void checkinsdir_to_load();
// For an instrument save: the installed starter instruments are never written into; when insdir
// is their folder (an instrument was picked there), the save goes to the instrument folder of
// the settings instead ("" = the start-up directory).
void checkinsdir_to_save();
// Makes the start-up directory current again.
void back_to_workdir();

} // namespace vemo
