// The recovery file's reader on any input, as the start-up offer runs it: the image read into a
// song held apart, then taken into memory. A song read must be whole, written back in the same
// layout it must read the same, a refused file must leave the song as it was, and the heap must
// get every block back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/recovery_layout.h"
#include "files/song_file.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_fresh_song();
    SongData song;
    std::string name, folder;
    SongLoadStatus status = read_recovery_image(data, size, song, name, folder);
    if (status == SongLoadStatus::ok) {
        if (name.size() > 255 || folder.size() > kRecoveryFolderMost)
            fuzz_fail("a name or folder longer than the layout holds");
        status = take_song(song);
    }
    if (status == SongLoadStatus::ok) {
        fuzz_check_song();
        // What was taken, written again, is the same song.
        static std::vector<uint8_t> again(kRecoveryLargest);
        size_t len = 0;
        if (!build_recovery_image(again.data(), again.size(), len, false, name,
                                  RecoveryFolder{&folder, nullptr}))
            fuzz_fail("a song read cannot be written back");
        SongData back;
        std::string name2, folder2;
        if (read_recovery_image(again.data(), len, back, name2, folder2) != SongLoadStatus::ok ||
            name2 != name || folder2 != folder || back.patterns.size() != song.patterns.size())
            fuzz_fail("the song written back does not read the same");
        for (size_t t = 0; t < back.patterns.size(); ++t)
            if (std::memcmp(back.patterns[t].data(), song.patterns[t].data(), sizeof(pattern)) != 0)
                fuzz_fail("a pattern written back differs");
    } else if (PattCount != 1 || patterns[0] == nullptr) {
        fuzz_fail("a refused file changed the song");
    }
    fuzz_release_song();
    return 0;
}
