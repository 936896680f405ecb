#pragma once
// The player's replay engine: plays song files of the current layout straight from their
// image in memory, without unpacking them, driven by the timer interrupt. A host reaches it
// through player_dispatch with a function number:
//   0 Detect_Chip, 1 Init_Player, 2 Register_Song, 3 Release_Song, 4 Start_Song,
//   5 Player_Tick, 6 Start_Timer, 7 Set_Master_Volume, 8 and 9 nothing, 10 Stop_Player.
// Up to nine songs (slots 0..8) can play at once on disjoint sets of voices.
#include <cstddef>
#include <cstdint>

namespace vemoplay {

// A song file loaded byte for byte: file offset 0 at data[0]. The engine reads it in place and
// never outside data[0 .. size - 1].
struct SongImage {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

enum PlayerFunction {
    Detect_Chip = 0,
    Init_Player = 1,
    Register_Song = 2,
    Release_Song = 3,
    Start_Song = 4,
    Player_Tick = 5,
    Start_Timer = 6,
    Set_Master_Volume = 7,
    Stop_Player = 10,
};

struct PlayerArgs {
    int slot = 0;   // functions 2, 3, 4
    SongImage song; // function 2
    int volume = 0; // function 7: 0..64
};

struct PlayerResult {
    bool ok = true;
    int error = 0; // function 0: 4 when no chip answers
};

PlayerResult player_dispatch(int function, const PlayerArgs &args = {});

// The engine's timer interrupt handler: one tick, then the end-of-interrupt to the controller.
void player_timer_handler();

} // namespace vemoplay
