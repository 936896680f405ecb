// The module reader on any input: an import either replaces the song by a whole one or
// leaves the song exactly as it was, and the heap gets every block back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/song_model.h"
#include "files/module_import.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_fresh_song();
    (*patterns[0])[5][3].note = 12; // a song of its own, to tell whether it was kept
    PLength = 7;
    std::vector<uint8_t> before(reinterpret_cast<const uint8_t *>(patterns[0]),
                                reinterpret_cast<const uint8_t *>(patterns[0]) + sizeof(pattern));
    ModuleImportResult r = import_module_image(data, size);
    fuzz_check_song();
    if (r.status != ModuleImportStatus::ok &&
        (PattCount != 1 || PLength != 7 ||
         std::memcmp(before.data(), patterns[0], sizeof(pattern)) != 0))
        fuzz_fail("a refused module changed the song");
    if (r.status == ModuleImportStatus::ok && (PLength < 1 || PLength > 128))
        fuzz_fail("song length outside 1..128");
    fuzz_release_song();
    return 0;
}
