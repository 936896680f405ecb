// The starter instruments of examples/instruments/ and the tour song: the committed files are
// what the generator writes, each loads back as it is defined, each sounds through the
// tracker's engine as its kind should (a drum dies away, a sustained sound holds), and no two
// sound alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/chip_driver.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "files/instrument_file.h"
#include "files/song_file.h"
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/sound/sound_out.h"
#include "tests/support/engine_test_support.h"
#include "tools/starter_instruments.h"

using namespace vemo;

namespace {
namespace fs = std::filesystem;

const std::string kDir = std::string(VEMO_SOURCE_DIR) + "/examples/instruments/";

std::vector<uint8_t> read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::set<std::string> files_in(const std::string &dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Loads a committed instrument file into empty arpeggio tables, as the instrument editor's
// load does.
void load_committed(const StarterInstrument &ins) {
    clear_arp();
    std::vector<uint8_t> bytes = read_bytes(kDir + ins.file);
    ASSERT_FALSE(bytes.empty()) << ins.file;
    ASSERT_TRUE(load_instrument_image(bytes.data(), bytes.size())) << ins.file;
}

TEST(StarterInstruments, CommittedFilesAreWhatTheGeneratorWrites) {
    std::string out = testing::TempDir() + "starter_" + std::to_string(getpid());
    fs::remove_all(out);
    std::string command = std::string(MAKE_STARTER_BIN) + " " + out + " " + out + "/tour.vm2";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_bytes(out + "/tour.vm2"),
              read_bytes(std::string(VEMO_SOURCE_DIR) + "/examples/starter_tour.vm2"));
    fs::remove(out + "/tour.vm2");
    std::set<std::string> made = files_in(out), committed = files_in(kDir);
    EXPECT_EQ(made, committed);
    for (const std::string &name : made)
        EXPECT_EQ(read_bytes(out + "/" + name), read_bytes(kDir + name)) << name;
    fs::remove_all(out);
}

TEST(StarterInstruments, EveryKindIsThereAndNoTwoAreAlike) {
    const auto &all = starter_instruments();
    EXPECT_GE(all.size(), 24u);
    EXPECT_LE(all.size(), 31u); // the tour song holds them all
    std::set<std::string> files, names;
    std::set<std::vector<uint8_t>> sounds;
    for (const StarterInstrument &ins : all) {
        files.insert(ins.file);
        names.insert(ins.name);
        EXPECT_LE(std::strlen(ins.name), 15u) << ins.file; // the 16th character is not stored
        std::vector<uint8_t> image = starter_file_image(ins);
        image.erase(image.begin() + inssize, image.begin() + inssize + 16); // not the name
        sounds.insert(image);
    }
    EXPECT_EQ(files.size(), all.size());
    EXPECT_EQ(names.size(), all.size());
    EXPECT_EQ(sounds.size(), all.size());
    for (const char *kind : {"piano", "organ", "strings", "brass", "flute", "lead", "bass", "pad",
                             "bell", "kick", "snare", "hihat", "tom", "clap"}) {
        bool found = false;
        for (const StarterInstrument &ins : all) found |= std::strstr(ins.file, kind) != nullptr;
        EXPECT_TRUE(found) << kind;
    }
}

// The tour song holds every instrument as its file does, with its list in the song's table.
TEST(StarterInstruments, TourSongHoldsEveryInstrument) {
    std::vector<uint8_t> song =
        read_bytes(std::string(VEMO_SOURCE_DIR) + "/examples/starter_tour.vm2");
    ASSERT_GT(song.size(), sf_tracks);
    EXPECT_EQ(song[sf_version], sf_current_version);
    const auto &all = starter_instruments();
    for (size_t k = 0; k < all.size(); ++k) {
        const StarterInstrument &def = all[k];
        starter_file_image(def);
        const uint8_t *record = &song[sf_instruments + inssize * k];
        for (int b = 0; b < inssize; ++b)
            if (b != 11) {
                EXPECT_EQ(record[b], work_instrument[b]) << def.file << " byte " << b;
            }
        const uint8_t *name = &song[sf_names + 17 * k];
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(name + 1), std::strlen(def.name)),
                  def.name);
        int start = record[11];
        ASSERT_EQ(start != 0, !def.arp.empty()) << def.file;
        for (size_t s = 0; s < def.arp.size(); ++s) {
            uint8_t value = song[sf_arpeggio + start + s];
            uint8_t command = song[sf_acommands + start + s];
            EXPECT_EQ(command, def.arp[s].command) << def.file << " step " << s;
            // Jump targets count from the list's first position in the song's table.
            EXPECT_EQ(value, command == 254 ? def.arp[s].value + start - 1 : def.arp[s].value)
                << def.file << " step " << s;
        }
    }
}

class StarterInstrument_ : public testing::TestWithParam<size_t> {
  protected:
    const StarterInstrument &ins() const { return starter_instruments()[GetParam()]; }
};

// The committed file loads back into the fields and the arpeggio list it was made from.
TEST_P(StarterInstrument_, LoadsBackAsDefined) {
    const StarterInstrument &def = ins();
    std::vector<uint8_t> made = starter_file_image(def);
    ins_type expected;
    std::memcpy(expected, work_instrument, inssize);
    ASSERT_NO_FATAL_FAILURE(load_committed(def));
    EXPECT_EQ(std::string(work_name.str()).substr(0, std::strlen(def.name)), def.name);
    for (int b = 0; b < inssize; ++b) EXPECT_EQ(work_instrument[b], expected[b]) << "byte " << b;
    // The whole list is there, end or jump included: nothing after it was cut off.
    int start = work_instrument[11];
    EXPECT_EQ(start != 0, !def.arp.empty());
    for (size_t k = 0; k < def.arp.size(); ++k) {
        EXPECT_EQ(acommands[start + k], def.arp[k].command) << "step " << k;
        EXPECT_EQ(arpeggio[start + k], def.arp[k].value) << "step " << k;
    }
    if (!def.arp.empty()) {
        uint8_t last = def.arp.back().command;
        EXPECT_TRUE(last == 254 || last == 255) << "a list ends or loops";
    }
}

// --- rendering through the tracker's engine ---------------------------------------------------
constexpr double kChipRate = 3579545.0 / 72.0;
std::deque<ChipWrite> g_writes;
void collect(void *, int64_t t, uint8_t reg, uint8_t value) {
    g_writes.push_back({t, reg, value});
}

// Plays `note` with the instrument on channel 0 for `hold` ticks (2 s at tempo 125 is 100, a
// multiple of the speed of 4), then releases it (effect 8) and plays `after` ticks more, all
// within the pattern's 256 ticks. `record_alone`: without its arpeggio list. Returns the
// chip's samples.
std::vector<int16_t> render(const StarterInstrument &def, int hold, int after,
                            const char *note = nullptr, bool record_alone = false) {
    engine_reset();
    load_committed(def);
    std::memcpy(Instrument[1], work_instrument, inssize);
    if (record_alone) Instrument[1][11] = 0;
    Current_speed = 4;
    set_cell(0, 0, 0, note_number(note ? note : def.note), 1, 0, 0);
    if (after > 0) set_cell(0, hold / 4, 0, 0, 0, 8, 0);
    start_pattern(0);
    g_writes.clear();
    int64_t t0 = machine_time_ns();
    chip_set_write_sink(collect, nullptr);
    for (int t = 0; t < hold + after; ++t) {
        play_line();
        machine_wait_interrupt();
    }
    chip_set_write_sink(nullptr, nullptr);
    int64_t t1 = machine_time_ns();
    for (ChipWrite &w : g_writes) w.time_ns -= t0;
    StampedChip chip;
    stamped_chip_reset(chip);
    std::vector<int16_t> out(static_cast<size_t>(opl2_samples_before(t1 - t0)));
    stamped_chip_run(chip, g_writes, static_cast<int64_t>(out.size()), out.data());
    return out;
}

// Root mean square level of the samples from `from` to `to` seconds.
double level(const std::vector<int16_t> &s, double from, double to) {
    size_t a = static_cast<size_t>(from * kChipRate), b = static_cast<size_t>(to * kChipRate);
    b = std::min(b, s.size());
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

// The loudest 20 ms of the first half second.
double attack_level(const std::vector<int16_t> &s) {
    double best = 0;
    for (double t = 0; t < 0.5; t += 0.01) best = std::max(best, level(s, t, t + 0.02));
    return best;
}

TEST_P(StarterInstrument_, SoundsAsItsKindShould) {
    const StarterInstrument &def = ins();
    const int hold = 100, after = 75; // ticks of 20 ms
    std::vector<int16_t> s = render(def, hold, after);
    double peak = attack_level(s);
    double held = level(s, 1.5, 2.0);
    double released = level(s, 2.0 + 1.0, 2.0 + 1.5);
    SCOPED_TRACE("levels: attack " + std::to_string(int(peak)) + ", held " +
                 std::to_string(int(held)) + ", released " + std::to_string(int(released)));
    EXPECT_GT(peak, 300.0) << "not silent"; // one voice at full volume is about 2900
    switch (def.envelope) {
    case Envelope::drum:
        EXPECT_LT(held, peak / 30) << "a drum dies away within a second";
        break;
    case Envelope::sustained:
        EXPECT_GT(held, peak / 4) << "a sustained sound holds while the note is held";
        EXPECT_LT(released, held / 2) << "and fades once it is released";
        break;
    case Envelope::fading:
        EXPECT_LT(held, peak / 2) << "it dies away by itself";
        EXPECT_GT(level(s, 0.5, 0.7), peak / 30) << "but not at once";
        break;
    }
}

// --- how alike two instruments sound ----------------------------------------------------------
// The spectrum of the first second of A-4 held, the record alone (the arpeggio list would
// give a drum a character its record lacks): the energy in bands 220 Hz wide around each
// multiple of 220 Hz (every frequency two operators at A-4 make is one: the multipliers are
// whole or 1/2) up to 11 kHz, as levels in dB below the strongest band, floored at -40 dB.
constexpr int kBands = 50;
constexpr double kClearlyApartDb = 6;
constexpr double kFloorDb = -30;

void fft(std::vector<std::complex<double>> &a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::vector<double> band_levels(const StarterInstrument &def) {
    std::vector<int16_t> s = render(def, 52, 0, "A-4", true);
    const size_t second = static_cast<size_t>(kChipRate), n = 65536;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < second && i < s.size(); ++i) a[i] = s[i];
    fft(a);
    std::vector<double> energy(kBands, 0);
    for (size_t bin = 1; bin < n / 2; ++bin) {
        double hz = double(bin) * kChipRate / double(n);
        int band = static_cast<int>(std::floor(hz / 220 + 0.5)) - 1;
        if (band >= 0 && band < kBands) energy[band] += std::norm(a[bin]);
    }
    double top = *std::max_element(energy.begin(), energy.end());
    std::vector<double> db(kBands, kFloorDb);
    for (int k = 0; k < kBands; ++k)
        if (top > 0 && energy[k] > 0) db[k] = std::max(kFloorDb, 10 * std::log10(energy[k] / top));
    return db;
}

// The typical difference of level, in dB, over the bands either sound has above the floor
// (root mean square): 0 for one spectrum at two volumes, 40 for sines an octave apart.
double spectral_distance(const std::vector<double> &a, const std::vector<double> &b) {
    double sum = 0;
    int bands = 0;
    for (int k = 0; k < kBands; ++k) {
        if (a[k] <= kFloorDb && b[k] <= kFloorDb) continue;
        sum += (a[k] - b[k]) * (a[k] - b[k]);
        ++bands;
    }
    return bands > 0 ? std::sqrt(sum / bands) : 0;
}

// Every pair of instruments differs by a clear margin on its record alone. Prints the nearest
// pairs.
TEST(StarterInstruments, EachSoundsClearlyItsOwnOnItsRecordAlone) {
    const auto &all = starter_instruments();
    std::vector<std::vector<double>> levels;
    for (const StarterInstrument &ins : all) levels.push_back(band_levels(ins));
    struct Pair {
        double d;
        size_t a, b;
    };
    std::vector<Pair> pairs;
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            pairs.push_back({spectral_distance(levels[a], levels[b]), a, b});
    std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.d < y.d; });
    for (size_t k = 0; k < pairs.size() && k < 8; ++k)
        std::printf("%5.1f dB  %s / %s\n", pairs[k].d, all[pairs[k].a].name, all[pairs[k].b].name);
    for (const Pair &p : pairs)
        EXPECT_GE(p.d, kClearlyApartDb) << all[p.a].name << " and " << all[p.b].name;
}

std::string test_name(const testing::TestParamInfo<size_t> &info) {
    std::string name = starter_instruments()[info.param].file;
    name = name.substr(0, name.find('.'));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Each, StarterInstrument_,
                         testing::Range<size_t>(0, starter_instruments().size()), test_name);
} // namespace
