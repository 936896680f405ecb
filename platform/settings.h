#pragma once
// The platform's numeric settings, each written once: its option, the range it may take and
// its default. The option parser checks a value against the range, the usage texts print
// them, and the part that uses the setting refuses what lies outside it (the audio device
// opens only within its ranges, so an option the device could not take is refused at start).
#include <cstdint>

struct NumberSetting {
    const char *option; // "--audio-frames"
    int64_t lo, hi;     // the range, both ends included
    int64_t fallback;   // the default; 0 where the default is worked out (see the entry)
};

// Window scale, a whole multiple of the picture; 0: the largest picture that fits the screen.
inline constexpr NumberSetting kScaleSetting = {"--scale", 1, 16, 0};
// The DOS-like heap in bytes; 0: VEMO_HEAP, else kDefaultHeapBudget (platform/heap.h). At most
// what the header's memory field, seven digits, can show.
inline constexpr NumberSetting kHeapSetting = {"--heap", 0, 9999999, 0};
// The audio device's rate in Hz: what the resampler and SDL take.
inline constexpr NumberSetting kAudioRateSetting = {"--audio-rate", 8000, 192000, 48000};
// The audio device's buffer in frames: what SDL's devices take. The tracker's default is the
// buffer at which a note key sounds within 8 ms through PulseAudio (the README's figures,
// measured with scripts/key_to_sound.py; tools/latency_probe prints them).
inline constexpr NumberSetting kAudioFramesSetting = {"--audio-frames", 64, 8192, 64};
