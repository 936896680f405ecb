// The console font reader on any file content: PSF 1 and 2 headers, glyph data and Unicode
// tables. A font taken has a blank code 0, and reading the same bytes twice gives the same
// glyphs. Input that starts like a gzip stream goes through the file reader as well, so the
// decompression and its size bound are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/window/psf_font.h"

namespace {
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool blank_code_0(const uint8_t *glyphs) {
    for (int r = 0; r < 16; ++r)
        if (glyphs[r] != 0) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    static uint8_t first[256 * 16], second[256 * 16];
    bool taken = psf_font_cp437(bytes, first);
    if (taken && !blank_code_0(first)) fail("code 0 is not blank");
    if (psf_font_cp437(bytes, second) != taken) fail("the same font read twice differs");
    if (taken && std::memcmp(first, second, sizeof first) != 0) fail("glyphs differ between reads");

    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        static const std::string path = (std::filesystem::temp_directory_path() /
                                         ("vemo_psf_fuzz_" + std::to_string(getpid()) + ".gz"))
                                            .string();
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) fail("cannot write the temporary font");
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::string error;
        if (!psf_load_cp437(path, first, error) && error.empty()) fail("refused without a message");
        std::remove(path.c_str());
    }
    return 0;
}
