// The demo song in examples/ is what its generator makes, and it loads as a song.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/song_model.h"
#include "files/song_load.h"
#include "tests/support/files_test_support.h"

using namespace vemo;

// Runs the generator and compares its output byte for byte with the stored example, so a change to
// what the generator writes needs a new example too. The example is then loaded.
TEST(DemoSong, ExampleIsWhatTheGeneratorWrites) {
    std::string made = temp_path("demo.vm2");
    ASSERT_EQ(std::system((std::string(MAKE_DEMO_SONG_BIN) + " " + made).c_str()), 0);
    std::string example = std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2";
    EXPECT_EQ(read_file(made), read_file(example));

    fresh_song();
    ASSERT_EQ(load_song_file(example).status, SongLoadStatus::ok);
    EXPECT_EQ(PattCount, 4);
    EXPECT_EQ(PLength, 5);
    EXPECT_EQ(Ins_names[1].str(), "Pluck bass");
    int notes = 0;
    for (int p = 0; p < PattCount; ++p)
        for (int row = 0; row < 64; ++row)
            for (int c = 0; c < 9; ++c) notes += (*patterns[p])[row][c].note != 0;
    // Out of 4 * 64 * 9 = 2304 cells; a load that left the patterns empty would fail here.
    EXPECT_GT(notes, 300);
}
