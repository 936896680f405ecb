// oplrender SCRIPT OUT.s16 [--rate HZ]
//                            renders a chip register script as raw signed 16-bit little-endian
//                            mono samples: at the chip's own rate (3579545 / 72 Hz), bit-exact,
//                            or resampled to HZ by the offline renders' resampler (as vemoplay's
//                            sound files are), to measure the filter on exact chip output
// oplrender --bench SCRIPT [SECONDS]
//                            renders the script repeatedly for about SECONDS of wall time
//                            (default 3) and prints the throughput
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"
#include "platform/sound/offline_resampler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

static int usage() {
    std::fprintf(stderr, "usage: oplrender SCRIPT OUT.s16 [--rate HZ]\n"
                         "       oplrender --bench SCRIPT [SECONDS]\n");
    return 2;
}

// Splits each sample into bytes by hand, so the output is little-endian on any host: -2 becomes
// 0xFFFE and is stored as FE FF. Up to 4096 samples go out per pass.
static bool write_le16(std::FILE *f, const int16_t *s, size_t n) {
    unsigned char buf[8192];
    while (n > 0) {
        size_t k = n < sizeof buf / 2 ? n : sizeof buf / 2;
        for (size_t i = 0; i < k; i++) {
            buf[2 * i] = uint8_t(uint16_t(s[i]) & 0xFF);
            buf[2 * i + 1] = uint8_t(uint16_t(s[i]) >> 8);
        }
        if (std::fwrite(buf, 2, k, f) != k) return false;
        s += k;
        n -= k;
    }
    return true;
}

// rate 0: the chip's own rate.
static int render(const Opl2Script &script, const char *out_path, int rate) {
    OfflineResampler resampler;
    if (rate != 0 && !offline_resampler_init(resampler, rate)) {
        std::fprintf(stderr, "oplrender: no output at %d Hz (8000..192000)\n", rate);
        return 2;
    }
    // Written the safe way: a failed render leaves an older file whole.
    FileReplacement out;
    int fd = replace_begin(out, out_path, replace_exact_name | replace_wait_for_reader)
                 ? dup(out.fd)
                 : -1;
    std::FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        replace_abandon(out);
        std::fprintf(stderr, "oplrender: cannot write %s: %s\n", out_path,
                     replace_error_text(out.error).c_str());
        return 1;
    }
    static Opl2Chip chip;
    opl2_reset(chip);
    std::vector<int16_t> buf(65536), resampled;
    bool ok = true;
    int64_t total = 0;
    auto emit = [&](const int16_t *s, size_t n) {
        if (rate == 0) return write_le16(f, s, n);
        resampled.clear();
        offline_resampler_push(resampler, s, n, resampled);
        return write_le16(f, resampled.data(), resampled.size());
    };
    for (const Opl2ScriptCommand &c : script.commands) {
        if (c.write) {
            opl2_write(chip, c.reg, c.val);
            continue;
        }
        for (uint32_t left = c.samples; left > 0 && ok;) {
            uint32_t k = left < buf.size() ? left : uint32_t(buf.size());
            opl2_generate(chip, buf.data(), k);
            ok = emit(buf.data(), k);
            total += k;
            left -= k;
        }
    }
    if (rate != 0 && ok) { // as long as the chip's samples: the filter's tail takes silence
        resampled.clear();
        offline_resampler_end_at(resampler, offline_resampled_length(total, rate), resampled);
        ok = write_le16(f, resampled.data(), resampled.size());
    }
    if (std::fclose(f) != 0) ok = false;
    ok = ok ? replace_commit(out) : (replace_abandon(out), false);
    if (!ok) {
        std::fprintf(stderr, "oplrender: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}

static int bench(const Opl2Script &script, const char *name, double seconds) {
    if (script.total_samples == 0) {
        std::fprintf(stderr, "oplrender: %s produces no samples\n", name);
        return 1;
    }
    if (script.total_samples > 100000000) { // the benchmark keeps the whole render in memory
        std::fprintf(stderr, "oplrender: %s is too long to benchmark (over 100 million samples)\n",
                     name);
        return 1;
    }
    static Opl2Chip chip;
    std::vector<int16_t> out;
    using clock = std::chrono::steady_clock;
    opl2_script_render(script, chip, out); // warm-up
    double best = 0, total = 0;
    int runs = 0;
    auto start = clock::now();
    // Testing the time after the run guarantees at least one run, which the divisions below need;
    // the last run may overshoot the limit.
    do {
        auto t0 = clock::now();
        opl2_script_render(script, chip, out);
        double dt = std::chrono::duration<double>(clock::now() - t0).count();
        // The first run seeds best, since its initial 0 would otherwise never be beaten.
        best = runs == 0 || dt < best ? dt : best;
        total += dt;
        runs++;
    } while (std::chrono::duration<double>(clock::now() - start).count() < seconds);
    double n = double(script.total_samples);
    std::printf("%s: %.0f samples, %d runs\n", name, n, runs);
    std::printf("mean: %.2f million samples/s, %.0f x real time\n", n * runs / total / 1e6,
                n * runs / total / opl2_sample_rate);
    std::printf("best: %.2f million samples/s, %.0f x real time\n", n / best / 1e6,
                n / best / opl2_sample_rate);
    return 0;
}

int main(int argc, char **argv) {
    bool bench_mode = argc >= 2 && std::string(argv[1]) == "--bench";
    int rate = 0;
    if (!bench_mode && argc == 5 && std::string(argv[3]) == "--rate") {
        char *end;
        long v = std::strtol(argv[4], &end, 10);
        if (*end || v < 8000 || v > 192000) return usage();
        rate = int(v);
        argc = 3;
    }
    if (bench_mode ? (argc < 3 || argc > 4) : argc != 3) return usage();
    const char *script_path = argv[bench_mode ? 2 : 1];
    Opl2Script script;
    std::string error;
    // A script that is not a regular file (a FIFO without a writer) is refused at once.
    std::string text;
    if (!read_regular_file(script_path, text, size_t(64) << 20)) {
        std::fprintf(stderr, "oplrender: cannot open %s\n", script_path);
        return 1;
    }
    if (!opl2_script_parse(text, script, error)) {
        std::fprintf(stderr, "oplrender: %s: %s\n", script_path, error.c_str());
        return 1;
    }
    if (!bench_mode) return render(script, argv[2], rate);
    double seconds = 3;
    if (argc == 4) {
        char *end;
        seconds = std::strtod(argv[3], &end);
        if (*end || !(seconds > 0 && seconds < 3600)) return usage();
    }
    return bench(script, script_path, seconds);
}
