// Module import: a ProTracker module's order list and patterns are converted cell by cell;
// periods become notes through the finetune-0 period table, the sample number becomes the
// instrument number, and the effects the replay engine has no use for are dropped.
#include "files/module_import.h"

#include <cstring>
#include <vector>

#include "engine/effect_numbers.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_load.h"
#include "platform/console.h"
#include "platform/files/regular_file.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"
#include "screen/file_requester.h"

namespace vemo {

namespace {
constexpr size_t kLengthAt = 950;
constexpr size_t kOrderAt = 952;
constexpr size_t kTagAt = 1080;
constexpr size_t kPatternsAt = 1084;
constexpr size_t kRowsPerPattern = 64;
// The most the import ever reads: the header and 64 patterns of 8 channels.
constexpr size_t kMostRead = kPatternsAt + kMaxPatterns * kRowsPerPattern * 8 * 4;

// Amiga periods at finetune 0, C-2 .. B-4 of the tracker (index t is note t + 24).
constexpr uint16_t noten[37] = {0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214,
                                202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

uint8_t note_of_period(unsigned period) {
    for (int t = 1; t <= 36; ++t)
        if (noten[t] == period) return static_cast<uint8_t>(t + 24);
    return 0;
}

// One 4-byte module entry as a pattern cell.
data_type convert_entry(const uint8_t *e) {
    data_type cell{};
    cell.note = note_of_period((e[0] & 0x0F) * 256u + e[1]);
    cell.ins = static_cast<uint8_t>((e[0] & 0xF0) + (e[2] >> 4));
    cell.effect = e[2] & 0x0F;
    cell.p1 = e[3] >> 4;
    cell.p2 = e[3] & 0x0F;
    // The module's commands 0..F mostly mean what the tracker's do; those that do not are
    // dropped with their parameters.
    switch (cell.effect) {
    case effect::unused_7:     // the module's tremolo
    case effect::release_note: // no command in the module; here it would release the note
    case effect::internal_9:   // the module's sample offset
    case effect::unused_E:     // the module's extended commands
        cell.effect = cell.p1 = cell.p2 = 0;
        break;
    case effect::set_volume: {
        // Module volumes run 0..64, the tracker's from 32 up: halve and lift what is not 0.
        unsigned v = cell.p1 * 16u + cell.p2;
        if (v > 0) v = v / 2 + 32;
        if (v > 64) v = 64;
        cell.p1 = static_cast<uint8_t>(v / 16);
        cell.p2 = static_cast<uint8_t>(v % 16);
        break;
    }
    default:
        break;
    }
    if (cell.note > 96) cell.note = 0;
    if (cell.ins > 31) cell.ins = 0;
    if (cell.effect > 15) cell.effect = 0;
    if (cell.p1 > 15) cell.p1 = 0;
    if (cell.p2 > 15) cell.p2 = 0;
    return cell;
}

// Builds pattern block `p` from one module pattern of `channels` channels at `buf`; module
// channel c goes to voice c, the voices above stay empty.
void read_amiga_pattern(pptr p, const uint8_t *buf, int channels) {
    std::memset(p, 0, sizeof(pattern));
    for (size_t l = 0; l < kRowsPerPattern; ++l)
        for (int c = 0; c < channels; ++c) {
            (*p)[l][c] = convert_entry(buf);
            buf += 4;
        }
}

void report(const std::string &message) {
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    Write(message);
    Write("\a");
    if (ReadKey() == 0) ReadKey();
    editor_hooks.clearline(true);
}
} // namespace

int module_channels(const char *tag) {
    if (std::memcmp(tag, "M.K.", 4) == 0 || std::memcmp(tag, "FLT4", 4) == 0) return 4;
    if (std::memcmp(tag, "6CHN", 4) == 0) return 6;
    if (std::memcmp(tag, "8CHN", 4) == 0 || std::memcmp(tag, "FLT8", 4) == 0) return 8;
    return 0;
}

ModuleImportResult import_module_image(const uint8_t *data, size_t size) {
    ModuleImportResult result;
    if (data == nullptr || size < kPatternsAt) {
        result.status = ModuleImportStatus::io_error;
        return result;
    }
    std::memcpy(result.tag, data + kTagAt, 4);
    const int channels = module_channels(result.tag);
    const uint8_t length = data[kLengthAt];
    const uint8_t *order = data + kOrderAt;
    // A song of 64 patterns and 128 positions cannot take a longer list or a higher pattern.
    int highest = -1;
    for (int i = 0; i < length && i < 128; ++i)
        if (order[i] > highest) highest = order[i];
    if (channels == 0) {
        result.status = ModuleImportStatus::bad_format;
        return result;
    }
    if (length == 0 || length > 128) {
        result.status = ModuleImportStatus::bad_length;
        result.value = length;
        return result;
    }
    if (highest >= kMaxPatterns) {
        result.status = ModuleImportStatus::bad_pattern;
        result.value = highest;
        return result;
    }
    const int count = highest + 1;
    const size_t pattern_bytes = kRowsPerPattern * channels * 4;
    if (size - kPatternsAt < count * pattern_bytes) {
        result.status = ModuleImportStatus::io_error;
        return result;
    }

    if (!exchange_pattern_blocks(count)) {
        result.status = ModuleImportStatus::out_of_memory;
        return result;
    }
    for (int n = 0; n < count; ++n)
        read_amiga_pattern(patterns[n], data + kPatternsAt + n * pattern_bytes, channels);
    PattCount = static_cast<uint16_t>(count);
    PLength = length;
    std::memcpy(PatternList, order, 128);
    return result;
}

std::string module_import_message(const ModuleImportResult &result) {
    switch (result.status) {
    case ModuleImportStatus::ok:
        return "";
    case ModuleImportStatus::io_error:
        return "I/O Error! - press a key.";
    case ModuleImportStatus::bad_format:
        return "Bad file format! (" + std::string(result.tag, 4) + ") - press a key.";
    case ModuleImportStatus::bad_length:
        return "Module song length " + std::to_string(result.value) +
               " is not in 1..128! - press a key.";
    case ModuleImportStatus::bad_pattern:
        return "Module order list names pattern " + std::to_string(result.value) +
               ", above 63! - press a key.";
    case ModuleImportStatus::out_of_memory:
        return "Out of Memory! - press any key.";
    }
    return "";
}

bool Load_amiga() {
    if (!confirm_unsaved()) return false;
    checkmoddir();
    std::string file;
    if (!FileRequest("*.mod", file, true)) {
        TextColor(7);
        TextBackground(0);
        editor_hooks.position_cursor();
        back_to_workdir();
        return false;
    }
    TextColor(7);
    TextBackground(0);
    // Read without blocking; a name that is not a regular file reads as nothing.
    std::vector<uint8_t> image;
    read_regular_file(file, image, kMostRead);
    ModuleImportResult result = import_module_image(image.data(), image.size());
    if (result.status != ModuleImportStatus::ok) {
        report(module_import_message(result));
        editor_hooks.position_cursor();
        back_to_workdir();
        return false;
    }
    std::memcpy(work_pattern, patterns[0], sizeof(pattern));
    Current_line = 0;
    Current_pattern = 0;
    for (bool &on : channel_active) on = true;
    Current_BPM = 125;
    Set_BPM(125);
    Current_speed = 6;
    Current_ins = 1;
    editor_hooks.show_page(0);
    editor_hooks.show_top();
    savename = song_save_name(file);
    song_changes_saved();
    recovery_remove();
    TextColor(7);
    TextBackground(0);
    editor_hooks.position_cursor();
    back_to_workdir();
    return true;
}

} // namespace vemo
