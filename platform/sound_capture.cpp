// The headless `wav` command's capture of the chip's sound. No sound output is built in yet,
// so a capture cannot start.
#include "platform/machine_internal.h"

bool sound_capture_begin(const std::string &) {
    return false;
}
void sound_capture_end() {}
