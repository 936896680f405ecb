#pragma once
// The numeric options of vemoplay and their ranges: each number is read whole and checked
// against its range before the program converts or uses it.
#include <string>

#include "platform/settings.h"

struct NumberOption {
    const char *name; // "--rate"
    double lo, hi;    // the range, both ends included
    bool whole;       // a whole decimal number ("44100"), else any decimal ("2.5", "1e2")
};

// vemoplay's audio buffer when none is given: larger than the tracker's, since nothing it plays
// waits on a key, so that a loaded machine breaks the sound less often.
constexpr int kPlayerAudioFrames = 512;
static_assert(kPlayerAudioFrames >= kAudioFramesSetting.lo &&
              kPlayerAudioFrames <= kAudioFramesSetting.hi);

// The option of that name, or nullptr when it takes no number.
const NumberOption *find_number_option(const std::string &name);
// Reads `text` (null when the option had no value) as the option's number. False with a
// one-line message naming the option and its range in `error` when it is not a number or is
// out of range.
bool parse_number_option(const NumberOption &option, const char *text, double &value,
                         std::string &error);
// The option's range as the usage shows it ("8000..192000"); "" for an option without a number.
std::string number_option_range(const char *name);
