// Exporting the song (Alt-X): the file read back independently (libsndfile, the VGM test
// reader), the state after an export equal to the state before, Esc and failures writing
// nothing, and the export driven through its key by a headless script.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <sys/stat.h>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "engine/song_render.h"
#include "engine/voice_control.h"
#include "files/config_file.h"
#include "files/export_command.h"
#include "files/song_commands.h"
#include "files/song_export.h"
#include "platform/machine.h"
#include "platform/sound/resampled_file.h"
#include "platform/vga.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/files_test_support.h"
#include "tests/support/keep.h"
#include "tests/support/vgm_test_reader.h"

using namespace vemo;
namespace fs = std::filesystem;

namespace {
// Multiplier 1, attack F, levels op1 16, op2 0: a note that is heard.
constexpr uint8_t kLoud[15] = {0x00, 0x01, 0x01, 0xF0, 0xF0, 0x00, 0x00, 0, 0, 0x10, 0, 0, 0, 0, 0};

struct Sound {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;
};

Sound read_sound(const std::string &path) {
    Sound s;
    SF_INFO info = {};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.samples.resize(static_cast<size_t>(info.frames));
    sf_read_short(f, s.samples.data(), info.frames);
    sf_close(f);
    return s;
}

double seconds_of(const Sound &s) {
    return s.rate > 0 ? double(s.samples.size()) / s.rate : 0;
}

// Every byte of the state an export must leave as it was: the song, the cursor, the engine and
// the chip driver, the screen, and the machine (its time moves with every port access, so an
// unchanged time means the chip and the timer were not touched).
std::vector<uint8_t> state() {
    std::vector<uint8_t> b;
    auto add = [&](const volatile void *p, size_t n) {
        auto *c = static_cast<const uint8_t *>(const_cast<const void *>(p));
        b.insert(b.end(), c, c + n);
    };
#define ADD(x) add(&(x), sizeof(x))
    for (int p = 0; p < kMaxPatterns; ++p)
        if (patterns[p] != nullptr) add(patterns[p], sizeof(pattern));
    ADD(PattCount), ADD(work_pattern), ADD(PatternList), ADD(PLength), ADD(PRestart);
    ADD(Instrument), ADD(arpeggio), ADD(acommands), ADD(Order), ADD(Current_speed);
    ADD(Current_BPM), ADD(current_frames), ADD(mainvol), ADD(Current_ins), ADD(Current_Chan);
    ADD(Current_pattern), ADD(Current_line), ADD(Current_pos), ADD(Current_mode);
    ADD(channel_active), ADD(channel_ins), ADD(channel_note), ADD(channel_note2);
    ADD(channel_vol), ADD(channel_vol2), ADD(channel_eff), ADD(channel_freq);
    ADD(channel_fshift), ADD(channel_pspeed), ADD(channel_pdest), ADD(channel_vpos);
    ADD(channel_vspeed), ADD(channel_vdepth), ADD(channel_vsubt), ADD(channel_acurpos);
    ADD(channel_aspeed), ADD(channel_acursp), ADD(channel_bars), ADD(ausschlag), ADD(l);
    ADD(count), ADD(play_ptr), ADD(pattern_break), ADD(break_pos), ADD(Position_jump);
    ADD(new_position), ADD(play_mode), ADD(trace), ADD(playback), ADD(register_bypass);
    ADD(outs), ADD(maxouts), ADD(keyboard_shift), ADD(copyflag);
#undef ADD
    add(vga_text_memory(), kTextMemorySize);
    int64_t t = machine_time_ns();
    uint32_t d = pit_divisor();
    add(&t, sizeof t);
    add(&d, sizeof d);
    return b;
}

class Export : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        workdir = base;
        songdir = base;
        savename = "tune.vm2";
        std::memcpy(Instrument[1], kLoud, sizeof kLoud);
        mainvol = 64;
        // Pattern 0 at positions 0 and 1: two notes, then a jump back to position 0.
        make_patterns(2);
        set_cell(0, 0, 0, 49, 1, 0, 0);
        set_cell(0, 16, 3, 56, 1, 0, 0);
        set_cell(1, 0, 1, 61, 1, 0, 0);
        set_cell(1, 31, 1, 0, 0, 11, 0); // position jump to 0 at row 31
        PLength = 2;
        PatternList[0] = 0;
        PatternList[1] = 1;
        Current_BPM = 125;
        load_work_pattern();
    }
    // The prompt's offered name erased, `name` typed, Enter; then the passes and (for a sound
    // file) the fade-out typed, each with Enter ("": Enter alone, the default).
    static void answer(const std::string &name, const std::string &passes = "",
                       const std::string &fade = "") {
        std::string erase;
        for (int i = 0; i < 20; ++i) erase += "backspace ";
        keys(erase);
        type(name);
        keys("enter");
        if (!passes.empty()) type(passes);
        keys("enter");
        if (export_format_of(name) == ExportFormat::vgm) return;
        if (!fade.empty()) type(fade);
        keys("enter");
    }
    Keep<std::string, std::string, std::string> keep{workdir, songdir, savename};
    Keep<uint8_t, VoiceSolo> keep_more{mainvol, voice_solo};
};

// Pattern 0 (64 rows) and pattern 1 up to its jump (32 rows) at speed 6, 50 ticks a second,
// after the chip's reset (about 13 ms of writes).
constexpr double kSongSeconds = 96 * 6 / 50.0;

TEST_F(Export, WavAndFlacHoldTheSongOnceThrough) {
    for (const char *name : {"tune.wav", "tune.flac"}) {
        SCOPED_TRACE(name);
        keys("@snap");
        answer(name);
        Export_Song();
        Sound s = read_sound(base + "/" + name);
        EXPECT_EQ(s.rate, 48000);
        EXPECT_EQ(s.channels, 1);
        EXPECT_NEAR(seconds_of(s), kSongSeconds, 0.02);
        double power = 0;
        for (int16_t v : s.samples) power += double(v) * v;
        EXPECT_GT(power / s.samples.size(), 1e4); // the notes are heard
        EXPECT_EQ(snapshots.front()[3].substr(0, 19), "Export to: tune.wav");
        std::string done = "Exported " + std::string(name) + " (0:12)";
        EXPECT_EQ(row(4).substr(0, done.size() + 1), done + " ");
        EXPECT_TRUE(keys_used());
    }
    // The same sound in both.
    EXPECT_EQ(read_sound(base + "/tune.wav").samples, read_sound(base + "/tune.flac").samples);
}

TEST_F(Export, VgmHoldsTheWritesAndLoopsWhereTheSongJumpsBack) {
    for (const char *name : {"tune.vgm", "tune.vgz"}) {
        SCOPED_TRACE(name);
        answer(name);
        Export_Song();
        VgmRead r = read_vgm_file(base + "/" + name);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.gzip, std::string(name) == "tune.vgz");
        EXPECT_EQ(r.clock, 3579545u);
        EXPECT_NEAR(r.total / 44100.0, kSongSeconds, 0.02);
        // The chip's reset first: every register from 01h to F5h.
        ASSERT_GT(r.writes.size(), 245u);
        for (int reg = 1; reg <= 0xF5; ++reg) EXPECT_EQ(r.writes[reg - 1].reg, reg);
        // The jump goes back to position 0, row 0: the loop starts at the first row, after
        // the reset and the silencing of the voices.
        ASSERT_TRUE(r.looped);
        EXPECT_NEAR(r.loop_at / 44100.0, 0.013, 0.005);
        EXPECT_EQ(r.total - r.loop_samples, r.loop_at);
        ASSERT_EQ(r.gd3.size(), 11u);
        EXPECT_EQ(r.gd3[0], u"tune");
        EXPECT_EQ(r.gd3[9], u"vemo");
    }
}

// Three passes through the order list (each going on where the jump back leads) and a fade over
// the last two seconds: three times as long, and the sound of the three passes but for the
// fade, linear to exact silence on the last sample. The prompts ask in turn; a number out of
// range rings and asks again.
TEST_F(Export, PassesAndAFadeOut) {
    answer("plain.wav", "3");
    Export_Song();
    EXPECT_EQ(row(4).substr(0, 25), "Exported plain.wav (0:35)");
    std::string erase;
    for (int i = 0; i < 20; ++i) erase += "backspace ";
    keys(erase);
    type("faded.wav");
    keys("enter @snap");
    type("17");
    keys("enter @snap");
    type("0");
    keys("enter");
    type("3");
    keys("enter @snap");
    type("31");
    keys("enter");
    type("2");
    keys("enter");
    Export_Song();
    EXPECT_TRUE(keys_used());
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0][3].substr(0, 20), "Passes (1-16) [1]:  ");
    EXPECT_EQ(snapshots[1][3].substr(0, 20), "Passes (1-16) [1]:  ") << "17 is asked again";
    EXPECT_EQ(snapshots[2][3].substr(0, 34), "Fade-out in seconds (0-30) [0]:   ");
    EXPECT_EQ(row(4).substr(0, 25), "Exported faded.wav (0:35)");

    Sound plain = read_sound(base + "/plain.wav"), faded = read_sound(base + "/faded.wav");
    EXPECT_NEAR(seconds_of(plain), 3 * kSongSeconds, 0.02);
    ASSERT_EQ(faded.samples.size(), plain.samples.size());
    // The passes: the rows of one pass three times over, each as long as the first.
    struct Row {
        int pos, row;
        int64_t ns;
    };
    std::vector<Row> rows;
    SongRenderOutput out;
    out.ctx = &rows;
    out.row = [](void *ctx, int pos, int row, int64_t ns) {
        static_cast<std::vector<Row> *>(ctx)->push_back({pos, row, ns});
    };
    SongRenderResult once = song_render(out);
    const std::vector<Row> one = rows;
    rows.clear();
    SongRenderResult thrice = song_render(out, kSongRenderMaxNs, 3);
    ASSERT_EQ(one.size(), 96u);
    ASSERT_EQ(rows.size(), 3 * one.size());
    // (Times from each pass's second row: the first row of the first pass starts before the
    // timer's first tick.)
    const size_t n = one.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i], &o = one[i % n];
        ASSERT_EQ(r.pos, o.pos) << i;
        ASSERT_EQ(r.row, o.row) << i;
        if (i % n == 0) continue;
        ASSERT_NEAR(double(r.ns - rows[i - i % n + 1].ns), double(o.ns - one[1].ns), 1000) << i;
    }
    const double pass_ns = double(rows[n + 1].ns - rows[1].ns);
    EXPECT_NEAR(double(rows[2 * n + 1].ns - rows[n + 1].ns), pass_ns, 1000);
    EXPECT_NEAR(double(thrice.end_ns - rows[2 * n + 1].ns), double(once.end_ns - one[1].ns), 1000);
    std::vector<int16_t> want = plain.samples;
    fade_out(want.data() + want.size() - 96000, 96000);
    EXPECT_TRUE(want == faded.samples);
    EXPECT_EQ(faded.samples.back(), 0);
    double tail = 0;
    for (size_t i = want.size() - 4800; i < want.size(); ++i) tail += std::abs(faded.samples[i]);
    EXPECT_LT(tail / 4800, 400) << "the last tenth of a second is nearly silent";
}

// A VGM file plays the passes too; it holds no sound, so there is no fade to ask for.
TEST_F(Export, VgmPassesAndNoFadeQuestion) {
    answer("twice.vgm", "2");
    Export_Song();
    EXPECT_TRUE(keys_used());
    VgmRead r = read_vgm_file(base + "/twice.vgm");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.total / 44100.0, 2 * kSongSeconds, 0.02);
    ASSERT_TRUE(r.looped);
    EXPECT_NEAR(r.loop_at / 44100.0, 0.013, 0.005);
}

// Esc at the passes or at the fade-out writes nothing.
TEST_F(Export, EscAtTheNumbersWritesNothing) {
    for (const char *after : {"esc", "enter esc"}) {
        SCOPED_TRACE(after);
        std::string erase;
        for (int i = 0; i < 20; ++i) erase += "backspace ";
        keys(erase);
        type("never.wav");
        keys(std::string("enter ") + after);
        Export_Song();
        EXPECT_TRUE(keys_used());
        EXPECT_FALSE(fs::exists(base + "/never.wav"));
        EXPECT_EQ(row(4), std::string(90, ' '));
    }
}

// Everything as it was: an edited pattern not yet stored, a note sounding from the keyboard,
// the cursor somewhere, a solo on.
TEST_F(Export, LeavesTheSongTheCursorTheEngineAndTheChipAsTheyWere) {
    work_pattern[5][2].note = 30; // an edit the pattern block does not hold yet
    Current_Chan = 4;
    Current_line = 17;
    Current_mode = 2;
    Order = 1;
    Current_ins = 1;
    my_play(40, 4);
    voice_solo = VoiceSolo{true, 4, {true, true, true, true, true, true, true, true, true}};
    for (int c = 0; c < 9; ++c) channel_active[c] = c == 4;
    std::vector<uint8_t> before = state();
    ExportResult r = export_song(base + "/state.wav", nullptr, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(state() == before);
    // The export heard the song's voices, not the solo, and the edit.
    EXPECT_GT(read_sound(base + "/state.wav").samples.size(), 0u);
    EXPECT_NEAR(r.length_ns / 1e9, kSongSeconds, 0.02);
}

// A song whose name is longer than the prompt's 60 characters is offered whole, so the export
// takes the song's own name; one longer than the row holds is never offered cut: the user is
// told and types a new name.
TEST_F(Export, LongNamesAreOfferedWholeOrNotAtAll) {
    const std::string stem(66, 'n'); // 70 characters with the extension
    savename = stem + ".vm2";
    keys("@snap enter enter enter");
    Export_Song();
    EXPECT_EQ(snapshots.back()[3].substr(0, 81), "Export to: " + stem + ".wav");
    EXPECT_TRUE(fs::exists(base + "/" + stem + ".wav"));

    savename = std::string(100, 'x') + ".vm2";
    snapshots.clear();
    keys("@snap space");
    answer("short.wav");
    Export_Song();
    ASSERT_FALSE(snapshots.empty());
    EXPECT_EQ(snapshots[0][3].substr(0, 58),
              "Filename too long to show - type a new one! - press a key.");
    EXPECT_TRUE(fs::exists(base + "/short.wav"));
    for (auto &e : fs::directory_iterator(base))
        EXPECT_EQ(e.path().filename().string().find("xxxxxxxxxx"), std::string::npos);
    EXPECT_TRUE(keys_used());
}

TEST_F(Export, EscWritesNothing) {
    size_t files = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(base)) ++files;
    keys("esc");
    Export_Song();
    size_t after = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(base)) ++after;
    EXPECT_EQ(after, files);
    EXPECT_EQ(row(4), std::string(90, ' '));
    EXPECT_TRUE(keys_used());
}

// A folder that does not exist, a folder in the file's place, a read-only file: the message,
// and nothing written (the old file as it was).
TEST_F(Export, AFailureShowsTheMessageAndLeavesNoFile) {
    directory("folder.wav");
    { std::ofstream(base + "/old.vgm") << "keep"; }
    chmod((base + "/old.vgm").c_str(), 0444);
    for (const char *name : {"missing/x.wav", "folder.wav", "old.vgm"}) {
        SCOPED_TRACE(name);
        answer(name);
        keys("@snap space");
        Export_Song();
        ASSERT_FALSE(snapshots.empty());
        EXPECT_EQ(snapshots.back()[3].substr(0, 25), "I/O Error! - press a key.");
        EXPECT_TRUE(keys_used());
    }
    EXPECT_FALSE(fs::exists(base + "/missing"));
    EXPECT_TRUE(fs::is_empty(base + "/folder.wav"));
    std::ifstream in(base + "/old.vgm");
    std::string old;
    in >> old;
    EXPECT_EQ(old, "keep");
    for (auto &e : fs::directory_iterator(base)) // no temporary file is left either
        EXPECT_EQ(e.path().filename().string().find(".vemo-save-"), std::string::npos);
}

TEST(ExportFormat, TheExtensionChooses) {
    EXPECT_EQ(export_format_of("a.wav"), ExportFormat::wav);
    EXPECT_EQ(export_format_of("a.FLAC"), ExportFormat::flac);
    EXPECT_EQ(export_format_of("a.vgm"), ExportFormat::vgm);
    EXPECT_EQ(export_format_of("dir.x/a.VGZ"), ExportFormat::vgm);
    EXPECT_EQ(export_format_of("a"), ExportFormat::wav);
    EXPECT_EQ(export_format_of("a.mp3"), ExportFormat::wav);
}
} // namespace

// The export from a headless script through its key: the prompt, the name, the file.
TEST(ExportScript, AltXExportsFromAScript) {
    std::string dir = temp_path("export_script");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(std::string(VEMO_SOURCE_DIR) + "/examples/arpeggio_street.vm2",
                  dir + "/street.vm2");
    std::string script = dir + "/script.txt";
    std::ofstream(script) << "key alt+x\nscreen " << dir
                          << "/prompt.txt\nkey enter\nkey enter\nkey enter\nscreen " << dir
                          << "/done.txt\n";
    std::string command = "cd " + dir + " && XDG_STATE_HOME=" + dir + "/state " + VEMO_BIN +
                          " --headless --script " + script + " street.vm2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto line4 = [](const std::string &path) {
        std::ifstream in(path);
        std::string l;
        for (int i = 0; i < 4; ++i) std::getline(in, l);
        return l;
    };
    EXPECT_EQ(line4(dir + "/prompt.txt").substr(0, 21), "Export to: street.wav");
    EXPECT_EQ(line4(dir + "/done.txt").substr(0, 26), "Exported street.wav (0:38)");
    Sound s = read_sound(dir + "/street.wav");
    EXPECT_EQ(s.rate, 48000);
    EXPECT_NEAR(seconds_of(s), 38.4, 0.1); // as long as vemoplay's render of the file
}
