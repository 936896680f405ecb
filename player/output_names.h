#pragma once
// The outputs of a render checked before it starts: none may name the song file it reads, nor
// the file another output of the same run writes (through a link, another case of the name as
// DOS would match it, or a hard link all count as the same file).
#include <string>

#include "player/render_offline.h"

namespace vemoplay {

// False with `error` set (one line naming both) when an output of `o` is the song file `song`
// or the file of another output. Devices such as /dev/null may take several outputs.
bool check_output_names(const RenderOptions &o, const std::string &song, std::string &error);

} // namespace vemoplay
