// vemoplay on any file: the loader reads it whole, the damage report looks at it, and the
// engine plays it for a while from a block of exactly the file's size plus the loader's
// spare byte, so that the sanitizers see any read outside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "player/song_image.h"

using namespace vemoplay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vemo_image_fuzz_" + std::to_string(getpid()) + ".vm2"))
                                        .string();
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<uint8_t> loaded;
    if (load_song_image(path, loaded) != ImageLoad::ok) return 0;
    describe_image_damage(loaded, size);
    auto block = std::make_unique<uint8_t[]>(loaded.size());
    std::copy(loaded.begin(), loaded.end(), block.get());

    output_reset(false); // the engine's reading is what is tried, not the chip
    pe = PlayerEngine{};
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{block.get(), loaded.size()};
    if (player_dispatch(Register_Song, args).ok) {
        player_dispatch(Start_Song, args);
        player_dispatch(Start_Timer);
        for (int t = 0; t < 2000; ++t) player_dispatch(Player_Tick);
    }
    player_dispatch(Stop_Player);
    return 0;
}
