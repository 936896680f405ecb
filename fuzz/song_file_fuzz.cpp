// The song file readers of every version on any input, as the load command runs them: the
// pattern slots emptied, the identifier (never checked), the version byte, then that
// version's reader. A song read must be whole, a refused file must leave no block allocated,
// and the heap must get every block back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "files/song_file_versions.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_fresh_song();
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 0;
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    char identifier[4];
    in.read(identifier, 4);
    const int version = in.get();
    SongLoadStatus status = SongLoadStatus::io_error;
    if (in && version != std::char_traits<char>::eof()) {
        SongVersionReader reader = version == 9 ? load_version_9 : old_version_reader(version);
        status = reader != nullptr ? reader(in) : SongLoadStatus::unknown_version;
    }
    switch (status) {
    case SongLoadStatus::ok:
        fuzz_check_song();
        break;
    case SongLoadStatus::out_of_memory:
        // The patterns read so far stay; the load command adds pattern 0 when there is none.
        if (PattCount > 0) fuzz_check_song();
        break;
    default:
        for (pptr p : patterns)
            if (p != nullptr) fuzz_fail("a refused file left a pattern block");
        break;
    }
    fuzz_release_song();
    return 0;
}
