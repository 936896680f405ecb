#pragma once
// The data installed beside the programs, in share/vemo/ of the same prefix: the starter
// instruments (instruments/) and the example songs (examples/). It is found from where the
// running program is, so an installation works under any prefix (/usr, /usr/local, ~/.local,
// a staging folder). A program run from the build folder has none.
#include <string>

namespace vemo {

// The path from the programs' folder to the data folder ("../share/vemo" for the usual
// layout of bin/ and share/).
const char *installed_data_from_programs();
// The data folder of the program at `program` (the path of its executable), made absolute and
// without links; "" when it does not exist.
std::string installed_data_dir_for(const std::string &program);
// The installed starter instruments of this program; "" when there are none.
std::string starter_instrument_dir();

} // namespace vemo
