// The headless tracker plays the demo song for three seconds and writes its sound: the same
// samples on every run, and audible.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::string temp_file(const std::string &name) {
    return testing::TempDir() + name + "_" + std::to_string(getpid());
}

// Plays the song with Alt-P for three seconds, stops, and returns the WAV file's bytes.
std::vector<char> render(const std::string &tag) {
    std::string wav = temp_file("render_" + tag) + ".wav";
    std::string script = temp_file("render_" + tag) + ".txt";
    {
        std::ofstream s(script);
        s << "load " << VEMO_SONG << "\n"
          << "wav " << wav << "\n"
          << "key alt+p\nwait 3000\nkey esc\nwait 300\n";
    }
    std::string command = "XDG_STATE_HOME=" + temp_file("render_" + tag) + ".state " +
                          std::string(VEMO_BIN) + " --headless --script " + script + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    std::remove(script.c_str());
    return bytes;
}

// The 16-bit samples of the file's data chunk.
std::vector<int16_t> samples_of(const std::vector<char> &wav) {
    for (size_t i = 12; i + 8 <= wav.size();) {
        uint32_t size;
        std::memcpy(&size, &wav[i + 4], 4);
        if (std::memcmp(&wav[i], "data", 4) == 0) {
            size = std::min<uint32_t>(size, static_cast<uint32_t>(wav.size() - i - 8));
            std::vector<int16_t> out(size / 2);
            std::memcpy(out.data(), &wav[i + 8], out.size() * 2);
            return out;
        }
        i += 8 + size + (size & 1);
    }
    return {};
}

TEST(SoundRender, PlayingTheSongGivesTheSameSamplesEveryRun) {
    std::vector<char> first = render("a");
    std::vector<char> second = render("b");
    std::vector<int16_t> samples = samples_of(first);
    ASSERT_GT(samples.size(), 48000u * 3); // three seconds and the rest of the last row
    EXPECT_EQ(first, second);
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 2000);
}
} // namespace
