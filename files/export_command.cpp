#include "files/export_command.h"

#include <cstdio>
#include <filesystem>

#include "files/config_file.h"
#include "files/song_commands.h"
#include "files/song_export.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace {
struct Progress {
    std::string name;
    // Matches no percentage, so the first call draws even at 0%.
    int shown = -1;
};

// "Exporting NAME... NN%" on the message row, drawn at once (the render does not poll).
void show_progress(void *ctx, double fraction) {
    auto &p = *static_cast<Progress *>(ctx);
    int percent = static_cast<int>(fraction * 100);
    if (percent == p.shown) return;
    p.shown = percent;
    char text[16];
    std::snprintf(text, sizeof text, "... %d%%", percent);
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(7);
    TextBackground(0);
    Write("Exporting " + p.name + text);
    display_refresh();
}

void message(const std::string &text, uint8_t color) {
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(color);
    TextBackground(0);
    Write(text);
}

// "PROMPT" and a field of two digits on the message row: a number from lo to hi, or Enter alone
// for `value` as it is; anything else rings and asks again. False on Esc.
bool ask_number(const std::string &prompt, int lo, int hi, int &value) {
    for (;;) {
        message(prompt, 7);
        std::string text;
        if (!editor_hooks.myread(text, 2, '0', '9')) return false;
        if (text.empty()) return true;
        int n = std::stoi(text);
        if (n >= lo && n <= hi) {
            value = n;
            return true;
        }
        Write("\a");
    }
}

// The passes and, for a sound file, the fade-out; false on Esc.
bool ask_settings(const std::string &name, ExportSettings &s) {
    if (!ask_number("Passes (1-16) [1]: ", 1, kExportMaxPasses, s.passes)) return false;
    if (export_format_of(name) == ExportFormat::vgm) return true; // no sound to fade
    int fade = 0;
    if (!ask_number("Fade-out in seconds (0-30) [0]: ", 0, kExportMaxFadeSeconds, fade))
        return false;
    s.fade_seconds = fade;
    return true;
}
} // namespace

std::string export_offered_name() {
    std::filesystem::path p(savename.empty() ? std::string("SONG") : savename);
    return p.replace_extension(".wav").string();
}

void Export_Song() {
    checksongdir();
    std::string name = export_offered_name();
    const uint16_t field = offered_name_field(name, 11);
    editor_hooks.clearline(false);
    TextColor(7);
    TextBackground(0);
    GotoXY(1, 4);
    Write("Export to: ");
    bool typed = editor_hooks.myread3(name, field, kFileNameFirst, 255) && !name.empty();
    ExportSettings settings;
    typed = typed && ask_settings(name, settings);
    editor_hooks.clearline(true);
    if (typed) {
        Progress progress{std::filesystem::path(name).filename().string()};
        ExportResult r = export_song(name, show_progress, &progress, settings);
        editor_hooks.clearline(true);
        if (!r.ok) {
            message("\aI/O Error! - press a key.", 15);
            if (editor_hooks.ReadKey2() == 0) ReadKey();
            editor_hooks.clearline(true);
        } else {
            int64_t seconds = (r.length_ns + 500000000) / 1000000000;
            char length[32];
            std::snprintf(length, sizeof length, " (%lld:%02lld)",
                          static_cast<long long>(seconds / 60),
                          static_cast<long long>(seconds % 60));
            message("Exported " + progress.name + length, 7);
        }
    }
    editor_hooks.position_cursor();
    back_to_workdir();
}

} // namespace vemo
