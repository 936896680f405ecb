// The configuration file reader on any file content: three settings of at most 50
// characters each, taken into use.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "files/config_file.h"
#include "platform/dos.h"
#include "tracker_fuzz_support.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Empty only on the first call, so the setup and the change of directory happen once per
    // process; the relative name VEMO.cfg below depends on that directory.
    static std::string dir;
    if (dir.empty()) {
        fuzz_fresh_song();
        // The process id keeps fuzzers running side by side from overwriting each other's file.
        dir = (std::filesystem::temp_directory_path() /
               ("vemo_config_fuzz_" + std::to_string(getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        if (!dos_chdir(dir)) fuzz_fail("cannot enter the temporary directory");
    }
    // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it; an
    // empty input leaves an empty file.
    FILE *f = std::fopen("VEMO.cfg", "wb");
    if (f == nullptr) fuzz_fail("cannot write VEMO.cfg");
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    readconfig();
    for (const std::string &d : directories)
        if (d.size() > kDirSettingLength) fuzz_fail("a setting longer than 50 characters");
    if (songdir != directories[0] || insdir != directories[1] || moddir != directories[2])
        fuzz_fail("settings not taken into use");
    return 0;
}
