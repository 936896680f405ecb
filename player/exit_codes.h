#pragma once
// The exit codes of vemoplay.

namespace vemoplay {

constexpr int kExitOk = 0;          // stopped by a key, or the render finished
constexpr int kExitUsage = 1;       // no file name, or an option it does not know
constexpr int kExitNoFile = 2;      // the song file cannot be opened
constexpr int kExitNoMemory = 3;    // the song does not fit into memory
constexpr int kExitNoChip = 4;      // no chip answers
constexpr int kExitOutput = 5;      // the sound file or the trace cannot be written
constexpr int kExitInterrupt = 130; // stopped by Ctrl-C or another termination signal

} // namespace vemoplay
