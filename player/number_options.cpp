#include "player/number_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The sound file rate is one the resampler takes; a render is at most an hour, as long as the
// longest one without --seconds, and at least a millisecond, so that it holds sound; the device
// settings are the audio device's own (platform/settings.h).
constexpr NumberOption kOptions[] = {
    {"--seconds", 0.001, 3600, false},
    {"--loops", 1, 1000, true},
    {"--rate", 8000, 192000, true},
    {kAudioRateSetting.option, double(kAudioRateSetting.lo), double(kAudioRateSetting.hi), true},
    {kAudioFramesSetting.option, double(kAudioFramesSetting.lo), double(kAudioFramesSetting.hi),
     true},
};

std::string range_text(const NumberOption &o) {
    char text[128];
    if (o.whole)
        std::snprintf(text, sizeof text, "a whole number from %.0f to %.0f", o.lo, o.hi);
    else
        std::snprintf(text, sizeof text, "a number from %g to %g", o.lo, o.hi);
    return text;
}

// Digits only for a whole number; for any other, what strtod reads, without blanks, hex
// forms, infinities or NaN.
bool read_number(const char *text, bool whole, double &value) {
    if (*text == 0) return false;
    for (const char *p = text; *p; ++p) {
        bool digit = *p >= '0' && *p <= '9';
        bool allowed = digit || (!whole && std::strchr(".eE+-", *p) != nullptr);
        if (!allowed) return false;
    }
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text, &end);
    return *end == 0 && errno == 0 && std::isfinite(value);
}
} // namespace

std::string number_option_range(const char *name) {
    const NumberOption *o = find_number_option(name);
    if (o == nullptr) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%g..%g", o->lo, o->hi);
    return text;
}

const NumberOption *find_number_option(const std::string &name) {
    for (const NumberOption &o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

bool parse_number_option(const NumberOption &option, const char *text, double &value,
                         std::string &error) {
    if (text == nullptr) {
        error = std::string(option.name) + " needs " + range_text(option);
        return false;
    }
    double v = 0;
    bool in_range = read_number(text, option.whole, v) && v >= option.lo && v <= option.hi;
    if (!in_range) {
        error = std::string(option.name) + ": \"" + text + "\" is not " + range_text(option);
        return false;
    }
    value = v;
    return true;
}
