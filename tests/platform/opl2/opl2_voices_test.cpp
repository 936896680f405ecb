// The per-voice tap: each channel's own output before the mix. The chip must run exactly as it
// does without the tap, each voice must be what the plain model's channel adds to its mix, and
// the nine voices through the chip's output stage must give back every sample exactly.
#include "platform/opl2/opl2_script.h"
#include "tests/platform/opl2/opl2_reference_model.h"
#include "tests/platform/opl2/opl2_traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Renders `script` plainly, with the tap (the voices interleaved, and in lanes), and on the plain
// model with its voices; checks that they agree and that the voices mix back into the samples.
void check_voices(const Opl2Script &script, const std::string &name) {
    static Opl2Chip plain_chip, tapped, laned, model;
    std::vector<int16_t> plain, out(script.total_samples), model_out(script.total_samples);
    std::vector<int16_t> voices(9 * script.total_samples), model_voices(voices.size());
    std::vector<int16_t> lanes_out(script.total_samples), lanes(voices.size());
    opl2_script_render(script, plain_chip, plain);
    opl2_reset(tapped);
    opl2_reset(laned);
    opl2_reset(model);
    size_t at = 0;
    for (const Opl2ScriptCommand &c : script.commands) {
        if (c.write) {
            opl2_write(tapped, c.reg, c.val);
            opl2_write(laned, c.reg, c.val);
            opl2_write(model, c.reg, c.val);
            continue;
        }
        opl2_generate_voices(tapped, out.data() + at, voices.data() + 9 * at, c.samples);
        opl2_generate_voice_lanes(laned, lanes_out.data() + at, lanes.data() + at,
                                  script.total_samples, c.samples);
        opl2_reference_generate(model, model_out.data() + at, c.samples,
                                model_voices.data() + 9 * at);
        at += c.samples;
    }
    ASSERT_EQ(out, plain) << name << ": the tap changed the samples";
    ASSERT_EQ(lanes_out, plain) << name << ": the tap in lanes changed the samples";
    ASSERT_TRUE(same_chip_state(tapped, plain_chip)) << name;
    for (size_t k = 0; k < out.size(); k++) {
        for (int c = 0; c < 9; c++)
            ASSERT_EQ(voices[9 * k + c], model_voices[9 * k + c])
                << name << ": sample " << k << ", channel " << c;
        for (int c = 0; c < 9; c++)
            ASSERT_EQ(lanes[size_t(c) * out.size() + k], voices[9 * k + c])
                << name << ": in lanes, sample " << k << ", channel " << c;
        ASSERT_EQ(opl2_mix_voices(&voices[9 * k]), out[k]) << name << ": sample " << k;
    }
}

std::vector<std::string> bundled_cases() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(VEMO_OPL2_CASES_DIR))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class VoiceTap : public testing::TestWithParam<std::string> {};

TEST_P(VoiceTap, VoicesMixBackIntoTheSamples) {
    Opl2Script script;
    std::string error;
    ASSERT_TRUE(
        opl2_script_load(std::string(VEMO_OPL2_CASES_DIR "/") + GetParam() + ".txt", script, error))
        << error;
    check_voices(script, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Opl2, VoiceTap, testing::ValuesIn(bundled_cases()),
                         [](const auto &info) { return info.param; });

// Random traffic reaches what the cases may not: rhythm mode on and off, CSM key-on, runs of
// every length.
TEST(Opl2VoiceTap, RandomTrafficVoicesMixBackIntoTheSamples) {
    for (unsigned seed = 1; seed <= 6; seed++) {
        Traffic traffic(seed);
        Opl2Script script;
        for (int event = 0; event < 200; event++) {
            for (int w = traffic.below(6); w > 0; w--) {
                Opl2ScriptCommand c{};
                c.write = true;
                traffic.next_write(c.reg, c.val);
                script.commands.push_back(c);
            }
            Opl2ScriptCommand run{};
            run.samples = traffic.next_run();
            script.commands.push_back(run);
            script.total_samples += run.samples;
        }
        check_voices(script, "seed " + std::to_string(seed));
    }
}
