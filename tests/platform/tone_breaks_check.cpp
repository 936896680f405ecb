// tone_breaks_check FILE.s16 [RATE]: looks for breaks in a held tone recorded as raw signed 16-bit
// little-endian mono (default 48000 Hz), as scripts/key_to_sound.py records it; prints the tone,
// its length and the time of every break. Exit code 0 when there is none, 1 when there are.
#include "tests/platform/tone_breaks.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tone_breaks_check FILE.s16 [RATE]\n");
        return 2;
    }
    int rate = argc == 3 ? std::atoi(argv[2]) : 48000;
    std::FILE *f = std::fopen(argv[1], "rb");
    if (!f || rate <= 0) {
        std::fprintf(stderr, "tone_breaks_check: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<int16_t> x;
    unsigned char b[2];
    while (std::fread(b, 1, 2, f) == 2) x.push_back(int16_t(b[0] | (b[1] << 8)));
    std::fclose(f);
    ToneBreaks t = find_tone_breaks(x, rate);
    std::printf("%.1f s of %.1f Hz tone (peak %d), %zu breaks (worst %.1f, scatter %.2f)\n",
                t.seconds, t.freq, t.peak, t.at.size(), t.worst, t.scatter);
    for (double s : t.at) std::printf("break at %.3f s\n", s);
    return t.at.empty() ? 0 : 1;
}
