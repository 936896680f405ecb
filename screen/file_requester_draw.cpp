// The file requester's panel. The output window is screen columns 20..60, rows 5..20 while it
// runs; every position here is counted in that window.
#include "screen/file_requester_draw.h"

#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "screen/editor_hooks.h"
#include "screen/file_list.h"
#include "screen/window_utils.h"

namespace vemo {

namespace {
constexpr int kFieldWidth = 30; // columns 9..38
constexpr int kShown = 29;      // characters of a field's text that are shown

void showentry(int i, int y, int ff, int fb, int df, int db) {
    textxy(3, y, std::string(35, ' '), ff, fb);
    if (i > maxdir) return;
    const dirstruct &e = dir[i];
    std::string name = e.name.substr(0, 25);
    if (e.flag == kDirFlag) {
        textxy(3, y, name, df, db);
        textxy(28, y, "     <DIR>", df, db);
    } else if (e.flag == kDriveListFlag || e.flag == kDriveFlag) {
        textxy(3, y, name, df, db);
        textxy(28, y, "  <DEVICE>", df, db);
    } else {
        textxy(3, y, name, ff, fb);
        std::string size = std::to_string(e.size);
        if (size.size() < 10) size.insert(0, 10 - size.size(), ' ');
        textxy(28, y, size, ff, fb);
    }
}

// The message row's cells under the notice, while it is shown.
bool notice_shown = false;
void *notice_cells = nullptr;
} // namespace

int highlighted(const ListView &v) {
    int e = v.ad + v.ai;
    return e > maxdir ? maxdir : e;
}

void draw_panel() {
    frbox(1, 1, 40, 15, 15, 0);
    frbox(2, 2, 38, 10, 15, 0);
    box(9, 12, 38, 12, 7);
    box(9, 14, 38, 14, 7);
    textxy(9, 14, std::string(kFieldWidth, ' '), 0, 7);
    textxy(2, 12, "Path:", 7, 0);
    textxy(2, 14, "File:", 7, 0);
}

void show_list_from(int first) {
    for (int s = 0; s < kListLines; ++s) showentry(first + s, s + 3, 15, 0, 7, 0);
    PutPropGad(39, 3, 39, 9, first - 1, maxdir, kListLines);
}

void show_list(const ListView &v) {
    show_list_from(v.ad);
    showentry(highlighted(v), highlighted(v) - v.ad + 3, 15, 1, 7, 1);
}

void show_field(int y, const std::string &text) {
    textxy(9, y, std::string(kFieldWidth, ' '), 0, 7);
    textxy(9, y, text.substr(0, kShown), 0, 7);
}

void show_path(const std::string &mask) {
    std::string pfad = dos_getcwd();
    if (pfad.empty() || pfad.back() != '/') pfad += "/" + mask;
    // The path is written on the field's box, whose cells stay beside it; the box is drawn
    // again first, so nothing of a longer path before is left.
    box(9, 12, 38, 12, 7);
    textxy(9, 12, pfad.substr(0, kShown), 0, 7);
}

void ask_mask(std::string &path) {
    frbox(4, 4, 35, 6, 15, 0);
    textxy(5, 5, "Enter filemask:", 7, 0);
    InputText(21, 5, path, 12, 15, 1);
}

void show_list_notice(bool shown) {
    if (shown == notice_shown) return;
    notice_shown = shown;
    if (shown) {
        SaveScreen(0, 3, 89, 3, notice_cells);
        std::string text =
            "Too many entries! Only the first " + std::to_string(kMaxDir) + " are listed.";
        text.resize(78, ' ');
        Window(1, 1, 90, 30);
        textxy(1, 4, text, 15, 0);
        Window(20, 5, 60, 20);
    } else if (notice_cells != nullptr) {
        RestoreScreen(0, 3, 89, 3, notice_cells);
    } else {
        // No room was left to keep the cells: the main screen's message row is restored.
        editor_hooks.clearline(true);
    }
}

} // namespace vemo
