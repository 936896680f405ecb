// The chip model against the conformance cases: every register script must render to exactly
// the expected samples. The `case*` scripts travel with the repository; the full set is used
// when the shared folder is next to the checkout.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Inflates the whole file and joins byte pairs low byte first, whatever the host's byte order. The
// result is false if the file cannot be opened, the stream is damaged or the byte count is odd.
static bool read_gz_samples(const fs::path &path, std::vector<int16_t> &out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // gzread returns 0 at the end of the data and a negative number on an error, so only 0 counts
    // as a complete read.
    bool ok = n == 0;
    gzclose(f);
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return ok && bytes.size() % 2 == 0;
}

static std::vector<std::string> case_names(const fs::path &dir, const std::string &prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception, which
    // matters because the lists are built before any test runs.
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        // rfind from position 0 is a starts-with test; an empty prefix accepts every script.
        if (e.path().extension() == ".txt" && name.rfind(prefix, 0) == 0)
            names.push_back(e.path().stem().string());
    }
    // Directory order is unspecified, so sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Renders dir/NAME.txt and compares it with dir/NAME.s16.gz, naming the first differing sample.
static void check_case(const fs::path &dir, const std::string &name) {
    Opl2Script script;
    std::string error;
    ASSERT_TRUE(opl2_script_load((dir / (name + ".txt")).string(), script, error)) << error;
    std::vector<int16_t> want;
    ASSERT_TRUE(read_gz_samples(dir / (name + ".s16.gz"), want)) << "cannot read expected output";
    static Opl2Chip chip;
    std::vector<int16_t> got;
    opl2_script_render(script, chip, got);
    // Only the common length is compared here. A render that is too short or too long but
    // otherwise equal passes this part and is caught by the size check at the end.
    size_t n = std::min(got.size(), want.size());
    size_t first = std::mismatch(got.begin(), got.begin() + n, want.begin()).first - got.begin();
    if (first < n) {
        size_t diffs = 0;
        // Counting starts at the first difference and tells a single wrong sample from a stream
        // that has drifted apart.
        for (size_t i = first; i < n; i++) diffs += got[i] != want[i];
        FAIL() << name << ": first difference at sample " << first << ": got " << got[first]
               << ", expected " << want[first] << " (" << diffs << " samples differ)";
    }
    EXPECT_EQ(got.size(), want.size()) << name << ": sample count";
}

class BundledCase : public testing::TestWithParam<std::string> {};

TEST_P(BundledCase, BitExact) {
    check_case(VEMO_OPL2_CASES_DIR, GetParam());
}

// File names become test names unchanged, so bundled scripts may use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Opl2, BundledCase,
                         testing::ValuesIn(case_names(VEMO_OPL2_CASES_DIR, "case")),
                         [](const auto &info) { return info.param; });

// An empty folder would produce no bundled case that could fail, so the count is checked
// separately. It is a lower bound; adding cases does not break it.
TEST(Opl2Bundled, CasesPresent) {
    EXPECT_GE(case_names(VEMO_OPL2_CASES_DIR, "case").size(), 24u);
}

// The full set, when ../shared is beside the repository; a single skipped test otherwise.
static std::vector<std::string> shared_names() {
    std::vector<std::string> names = case_names(VEMO_OPL2_VECTORS_DIR, "");
    // One empty name keeps the suite from being empty, and the test body turns it into a visible
    // skip.
    if (names.empty()) names.push_back("");
    return names;
}

class SharedVector : public testing::TestWithParam<std::string> {};

TEST_P(SharedVector, BitExact) {
    if (GetParam().empty())
        GTEST_SKIP() << "no conformance vectors at " << VEMO_OPL2_VECTORS_DIR
                     << " (the shared folder is not beside this checkout); only the bundled "
                        "cases were run";
    check_case(VEMO_OPL2_VECTORS_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Opl2, SharedVector, testing::ValuesIn(shared_names()),
                         [](const auto &info) {
                             std::string n = info.param.empty() ? "missing" : info.param;
                             // GoogleTest does not accept hyphens in test names, so a-b becomes
                             // a_b. Script names must remain distinct after this change.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });
