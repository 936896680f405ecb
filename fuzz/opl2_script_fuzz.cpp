// The chip register script reader of oplrender on any text, and the chip on every script it
// takes: the writes, the sample lines (at most a few thousand samples in all, so long scripts
// stay quick) and the host-side timers alongside. Checks: a refused script names its line; the
// total is the sum of the sample lines; and the same script from a reset chip sounds the same
// twice, so no state outlives the reset.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"

namespace {
constexpr uint64_t kMaxSamples = 8192;

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Plays the script from a reset chip, its sample lines cut once kMaxSamples are made; the
// timer registers go to the host timers as well, and their status is read after every line.
std::vector<int16_t> play(const Opl2Script &script, std::vector<uint8_t> &status) {
    static Opl2Chip chip;
    Opl2Timers timers;
    opl2_reset(chip);
    opl2_timers_reset(timers);
    std::vector<int16_t> out;
    status.clear();
    for (const Opl2ScriptCommand &c : script.commands) {
        int64_t now = opl2_sample_time_ns(static_cast<int64_t>(out.size()));
        if (c.write) {
            opl2_write(chip, c.reg, c.val);
            opl2_timers_write(timers, c.reg, c.val, now);
        } else {
            uint64_t n = c.samples;
            if (n > kMaxSamples - out.size()) n = kMaxSamples - out.size();
            size_t at = out.size();
            out.resize(at + n);
            opl2_generate(chip, out.data() + at, n);
        }
        status.push_back(opl2_timers_status(timers, now));
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    Opl2Script script;
    std::string error;
    if (!opl2_script_parse(text, script, error)) {
        if (error.rfind("line ", 0) != 0) fail("a refused script names no line");
        return 0;
    }
    uint64_t total = 0;
    for (const Opl2ScriptCommand &c : script.commands)
        if (!c.write) total += c.samples;
    if (total != script.total_samples) fail("the total is not the sum of the sample lines");
    std::vector<uint8_t> status1, status2;
    std::vector<int16_t> first = play(script, status1);
    std::vector<int16_t> second = play(script, status2);
    if (first != second) fail("the same script sounds different after a reset");
    if (status1 != status2) fail("the timers differ after a reset");
    return 0;
}
