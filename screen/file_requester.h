#pragma once
// The file requester: a modal pop-up listing the current directory, in which the user picks a
// file. It changes the current directory as the user moves and leaves it there.
#include <string>

namespace vemo {

// `path` is the mask ("*.vm*"); `filena` the name to start at, on success the chosen file's
// full name. With `flag` set the mask is asked for first and again on F3, and a typed name
// that matches no entry is not taken. True when a file was chosen, false on Esc.
bool FileRequest(std::string path, std::string &filena, bool flag);

} // namespace vemo
