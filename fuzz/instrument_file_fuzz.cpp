// The instrument file reader on any input, once into empty arpeggio tables and once into
// tables with only a few positions free: nothing outside the file is read, nothing outside
// the tables written, and the tables' used part is left as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/song_model.h"
#include "files/instrument_file.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

namespace {
void load_into(int used, const uint8_t *data, size_t size) {
    std::memset(arpeggio, 0, sizeof arpeggio);
    std::memset(acommands, 0, sizeof acommands);
    for (int p = 1; p <= used; ++p) {
        arpeggio[p] = static_cast<uint8_t>(p);
        acommands[p] = 1;
    }
    a_type values, commands;
    std::memcpy(values, arpeggio, sizeof values);
    std::memcpy(commands, acommands, sizeof commands);
    load_instrument_image(data, size);
    if (std::memcmp(values, arpeggio, static_cast<size_t>(used) + 1) != 0 ||
        std::memcmp(commands, acommands, static_cast<size_t>(used) + 1) != 0)
        fuzz_fail("an instrument list overwrote the used part of the tables");
    if (work_name.length > 16) fuzz_fail("instrument name longer than 16");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_fresh_song();
    load_into(0, data, size);
    load_into(250, data, size);
    fuzz_release_song();
    return 0;
}
