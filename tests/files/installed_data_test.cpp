// The installed data (share/vemo beside bin/), found from the program's own path, under any
// prefix.
#include "files/installed_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace vemo;

namespace {
namespace fs = std::filesystem;

TEST(InstalledData, FoundFromTheProgramsFolderUnderAnyPrefix) {
    // The usual layout of GNUInstallDirs: bin/ and share/ side by side.
    EXPECT_STREQ(installed_data_from_programs(), "../share/vemo");
    const fs::path base =
        fs::temp_directory_path() / ("vemo_installed_" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path prefix = base / "home/user/.local";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/vemo/instruments");
    std::ofstream(prefix / "bin/vemo") << "program";
    EXPECT_EQ(installed_data_dir_for((prefix / "bin/vemo").string()),
              fs::canonical(prefix / "share/vemo").string());
    // Through a link to the prefix the data is named without it.
    fs::create_directory_symlink(prefix, base / "link");
    EXPECT_EQ(installed_data_dir_for((base / "link/bin/vemo").string()),
              fs::canonical(prefix / "share/vemo").string());
    // A program without data beside it (the build folder) has none.
    fs::create_directories(base / "build/editor");
    EXPECT_EQ(installed_data_dir_for((base / "build/editor/vemo").string()), "");
    fs::remove_all(base);
}

TEST(InstalledData, TheBuildFolderHasNoStarterInstruments) {
    EXPECT_EQ(starter_instrument_dir(), "");
}
} // namespace
