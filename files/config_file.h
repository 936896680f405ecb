#pragma once
// The configuration file "VEMO.cfg" in the start-up directory with the three working
// directories (songs, instruments, modules), and making them current.
#include <string>

namespace vemo {

extern std::string workdir;        // the directory current at start-up, where VEMO.cfg lives
extern std::string directories[3]; // the settings as shown and stored, 50 characters at most
extern std::string songdir, insdir, moddir; // the directories in use; "" = the current one

constexpr size_t kDirSettingLength = 50;
constexpr size_t kDirLength = 80;

// Reads the settings from the configuration file in the current directory (its name matched
// without regard to case); without a file all three are empty. Takes them into use.
void readconfig();
// Writes the settings into the configuration file in `workdir` (beside it first, then renamed
// into place) and takes them into use. False when the file could not be written; the old file
// is then left as it was.
bool writeconfig();

// Make songdir, moddir or insdir current. When that fails the previous directory stays current:
// songs and modules say so on the message row and wait for a key, instruments ring the bell.
void checksongdir();
void checkmoddir();
void checkinsdir();
// Makes the start-up directory current again.
void back_to_workdir();

} // namespace vemo
