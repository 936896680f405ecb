#pragma once
// The list of the file requester: the current directory's subdirectories and the files that
// match a mask, sorted by name, behind the drive-list entry.
#include <cstdint>
#include <string>
#include <vector>

namespace vemo {

constexpr uint8_t kDirFlag = 0x10;       // a directory
constexpr uint8_t kDriveListFlag = 0xF0; // the "[DRIVES]" entry
constexpr uint8_t kDriveFlag = 0xFF;     // a drive (here: the root directory "/")
// The most entries the list holds, the drive-list entry included. A folder holding more is
// read in bounded memory, and the names that sort last are left out.
constexpr int kMaxDir = 10000;

struct dirstruct {
    std::string name;
    int64_t size = 0;
    uint8_t flag = 0; // kDirFlag, kDriveListFlag, kDriveFlag, or 0 for a file
};

extern std::vector<dirstruct> dir; // entries 1..maxdir; entry 0 is not used
extern int maxdir;

// True when `name` matches `mask` ("*" any run, "?" any one character), case ignored; masks
// joined by ";" match a name that any of them matches.
bool mask_match(const std::string &mask, const std::string &name);
// Names compared with case ignored.
bool name_before(const std::string &a, const std::string &b);
// The order of the list: case ignored, then by character code.
bool name_less(const std::string &a, const std::string &b);
bool name_equal(const std::string &a, const std::string &b);
// Entry 1 becomes "[DRIVES]".
void set_drive_list_entry();
// Lists the current directory: entry 1 kept, the directories, then the files matching `mask`,
// sorted; "." and ".." head the list outside the root directory. False when the directory
// holds more than kMaxDir entries: the list then holds the first kMaxDir in sorted order.
bool readdir(const std::string &mask);
// The drive list: the root directory, the only drive there is.
void read_drives();
// The first entry from 2 on whose name does not sort before `n` (the last entry when every
// name does, entry 1 when the list holds nothing else); `exact` tells whether it equals `n`.
int find_entry(const std::string &n, bool &exact);
// The current directory's full name joined with `name` (an absolute name stays as it is).
std::string full_name(const std::string &name);
// Tries to make `a` the current directory; true when it is.
bool IsAvailable(const std::string &a);

} // namespace vemo
