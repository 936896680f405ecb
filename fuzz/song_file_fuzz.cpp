// The song file readers of every version on any input, as the load command runs them: the
// identifier (never checked), the version byte, that version's reader into a song held apart,
// then the song taken into memory. A song read must be whole, a refused file must leave the
// song as it was, and the heap must get every block back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_fresh_song();
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    char identifier[4];
    in.read(identifier, 4);
    const int version = in.get();
    SongLoadStatus status = SongLoadStatus::io_error;
    SongData song;
    clear_song_data(song);
    if (in && version != std::char_traits<char>::eof()) {
        SongReader reader = song_reader(version);
        status = reader != nullptr ? reader(in, song) : SongLoadStatus::unknown_version;
    }
    if (status == SongLoadStatus::ok) status = take_song(song);
    switch (status) {
    case SongLoadStatus::ok:
        fuzz_check_song();
        break;
    default:
        // A refused file leaves the song as it was: one empty pattern.
        if (PattCount != 1 || patterns[0] == nullptr) fuzz_fail("a refused file changed the song");
        for (int n = 1; n < kMaxPatterns; ++n)
            if (patterns[n] != nullptr) fuzz_fail("a refused file left a pattern block");
        break;
    }
    fuzz_release_song();
    return 0;
}
