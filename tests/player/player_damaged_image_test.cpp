// Truncated and corrupted song images: the engine reads nothing outside the image (the images
// here are heap blocks of exactly their size, so the sanitizer build sees any read past them)
// and plays what makes sense.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "player/song_image.h"
#include "tests/support/player_test_support.h"

using namespace vemoplay;

namespace {
// A copy of `bytes` in a block of exactly its size.
struct ExactImage {
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};

ExactImage exact(const std::vector<uint8_t> &bytes) {
    ExactImage e{std::unique_ptr<uint8_t[]>(new uint8_t[bytes.empty() ? 1 : bytes.size()]),
                 bytes.size()};
    std::copy(bytes.begin(), bytes.end(), e.data.get());
    return e;
}

// Starts the image as vemoplay does and runs `ticks` engine ticks without rendering sound.
void run_image(const ExactImage &e, int ticks) {
    output_reset();
    pe = PlayerEngine{};
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{e.data.get(), e.size};
    ASSERT_TRUE(player_dispatch(Register_Song, args).ok);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);
    for (int t = 0; t < ticks; ++t) player_dispatch(Player_Tick);
    player_dispatch(Stop_Player);
}

// A song that uses everything: notes on all voices, arpeggio lists, every effect, jumps.
std::vector<uint8_t> rich_song() {
    TestSong s = new_song();
    std::array<uint8_t, 15> ins = kPlain;
    ins[11] = 1;
    ins[12] = 2;
    for (int i = 1; i <= 31; ++i) instrument(s, i, ins);
    for (int k = 1; k < 255; ++k) {
        s.fixed[1100 + k] = static_cast<uint8_t>(k * 7);
        s.fixed[1356 + k] = static_cast<uint8_t>(k % 5 == 0 ? 254 : k % 7 == 0 ? 251 : k);
    }
    s.fixed[1096] = 4;
    for (int k = 0; k < 4; ++k) s.fixed[966 + k] = static_cast<uint8_t>(k);
    for (int p = 0; p < 4; ++p)
        for (int row = 0; row < 64; ++row)
            for (int c = 0; c < 9; ++c)
                if ((row + c + p) % 3 == 0)
                    cell(s, p, row, c, 1 + (row * 5 + c) % 96, 1 + (row + c) % 31, (row + p) % 16,
                         (row * 13 + c) & 0xFF);
    return image_of(s);
}
} // namespace

TEST(PlayerDamagedImage, TruncatedImagesPlayWithoutReadingPastTheEnd) {
    std::vector<uint8_t> full = rich_song();
    const size_t cuts[] = {0,    1,    5,    100,  966,  1097, 1100,
                           1612, 2000, 2188, 2189, 2190, 2191, 2190 + 192 * 3 + 17};
    for (size_t cut : cuts) {
        std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
        run_image(exact(part), 2000);
    }
    // A cut image still describes what is wrong with it.
    std::vector<uint8_t> part(full.begin(), full.begin() + 2300);
    EXPECT_NE(describe_image_damage(part, part.size()), "");
    EXPECT_EQ(describe_image_damage(full, full.size()), "");
    std::vector<uint8_t> v8 = full;
    v8[4] = 8;
    EXPECT_EQ(describe_image_damage(v8, v8.size()),
              "it is not a song file of the current layout (version 8)");
}

// Header values that point outside the tables: the song plays inside them.
TEST(PlayerDamagedImage, OutOfRangeHeaderValuesStayInsideTheTables) {
    struct Case {
        const char *what;
        void (*damage)(std::vector<uint8_t> &f);
        int position; // where play is after 4 patterns' worth of rows
    };
    const Case cases[] = {
        {"length 200", [](std::vector<uint8_t> &f) { f[1096] = 200; }, 4},
        {"length 0", [](std::vector<uint8_t> &f) { f[1096] = 0; }, 0},
        {"restart 255", [](std::vector<uint8_t> &f) { f[1097] = 255; }, 0},
        {"restart at length", [](std::vector<uint8_t> &f) { f[1097] = 4; }, 0},
        {"pattern 200 in the order list", [](std::vector<uint8_t> &f) { f[966 + 1] = 200; }, 0},
        {"track 255", [](std::vector<uint8_t> &f) { f[1612 + 3] = 255; }, 0},
        {"every table byte FFh",
         [](std::vector<uint8_t> &f) { std::fill(f.begin() + 5, f.begin() + 2190, 0xFF); }, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> f = rich_song();
        c.damage(f);
        ExactImage e = exact(f);
        run_image(e, 4 * 64 * 6);
        EXPECT_LT(pe.song_slot[0].play_ptr, 128) << c.what;
    }
    // Length 200 plays the 128 positions the order list has, then restarts.
    TestSong plain = new_song();
    plain.fixed[1096] = 200;
    plain.fixed[1097] = 150;
    ExactImage e = exact(image_of(plain));
    output_reset();
    pe = PlayerEngine{};
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{e.data.get(), e.size};
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);
    int ticks = 0;
    for (; ticks < 200 * 64 * 6 && pe.song_slot[0].order_wraps == 0; ++ticks)
        player_dispatch(Player_Tick);
    EXPECT_EQ(ticks, 128 * 64 * 6);
    EXPECT_EQ(pe.song_slot[0].play_ptr, 0);
}

// Random damage anywhere in the image, many times over.
TEST(PlayerDamagedImage, RandomCorruption) {
    std::vector<uint8_t> full = rich_song();
    std::mt19937 rng(12345);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> f = full;
        int hits = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < hits; ++k) f[rng() % f.size()] = static_cast<uint8_t>(rng());
        if (round % 3 == 0) f.resize(rng() % f.size());
        run_image(exact(f), 600);
    }
}
