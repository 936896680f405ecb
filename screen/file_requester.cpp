// The file requester's key loop: typing jumps through the list, Enter opens a directory or a
// drive or takes a file, the cursor keys scroll, F3 asks for a new mask, Esc gives up.
#include "screen/file_requester.h"

#include <cstdint>
#include <string>

#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screen/editor_hooks.h"
#include "screen/file_list.h"
#include "screen/file_requester_draw.h"
#include "screen/window_utils.h"

namespace vemo {

namespace {
ListView view;

// Highlights the entry that find_entry gives for `n`, scrolled so that the last page stays
// full; true when its name equals `n`.
bool fit(const std::string &n) {
    bool found = false;
    int t = find_entry(n, found);
    view = {t, 0};
    if (t > maxdir - kListLines) {
        view.ad = maxdir - 6 < 1 ? 1 : maxdir - 6;
        view.ai = t - view.ad;
    }
    show_list(view);
    return found;
}

// Lists the current directory again from its top.
void relist(const std::string &path) {
    show_list_notice(!readdir(path));
    view = {1, 0};
    set_drive_list_entry();
    show_list_from(1);
    show_path(path);
}

// Ctrl+Backspace (code 127) clears the typed text, as it empties the input fields.
constexpr uint8_t kClearTyped = 127;

void bell() {
    Write("\a");
}

// The cursor keys move the highlight and scroll the list.
void scroll(uint8_t scan) {
    int &ad = view.ad, &ai = view.ai;
    switch (scan) {
    case bios_key::down:
        if (ad < maxdir - 6) {
            if (ai < 3)
                ++ai;
            else
                ++ad;
        } else if (ai < 6) {
            ++ai;
        }
        break;
    case bios_key::pgdn:
        if (ad < maxdir - 14) {
            ad += kListLines;
        } else {
            ai = 6;
            ad = maxdir - 6 < 1 ? 1 : maxdir - 6;
        }
        break;
    case bios_key::up:
        if (ad > 1) {
            if (ai > 3)
                --ai;
            else
                --ad;
        } else if (ai > 0) {
            --ai;
        }
        break;
    case bios_key::pgup:
        if (ad > kListLines) {
            ad -= kListLines;
        } else {
            ad = 1;
            ai = 0;
        }
        break;
    default:
        return;
    }
    if ((scan == bios_key::down || scan == bios_key::pgdn) && ad + ai > maxdir) ai = maxdir - 1;
}

// Enter on the highlighted entry: the drive list, a drive or a directory is opened and listed;
// a file is taken into `filena`. True when a file was taken.
bool open_entry(const dirstruct &e, const std::string &path, std::string &filena) {
    if (e.flag == kDriveListFlag) {
        read_drives();
        show_list_notice(false);
        view = {1, 0};
    } else if (e.flag == kDriveFlag) {
        std::string saved_dir = dos_getcwd();
        if (!IsAvailable(e.name)) {
            bell();
            dos_chdir(saved_dir);
        }
        relist(path);
    } else if (e.flag == kDirFlag) {
        if (!dos_chdir(e.name)) bell();
        relist(path);
    } else {
        filena = full_name(e.name);
        return true;
    }
    return false;
}
} // namespace

bool FileRequest(std::string path, std::string &filena, bool flag) {
    if (flag) {
        void *wp1 = nullptr;
        SaveScreen(3, 3, 35, 7, wp1);
        ask_mask(path);
        RestoreScreen(3, 3, 35, 7, wp1);
    }
    bool result = true;
    bool inp = false;
    void *wp = nullptr;
    SaveScreen(19, 4, 60, 20, wp);
    const bool saved = wp != nullptr;
    set_drive_list_entry();
    Window(20, 5, 60, 20);
    draw_panel();

    std::string p;
    show_path(path);
    show_list_notice(!readdir(path));
    set_drive_list_entry();
    view = {1, 3};
    show_list_from(1);
    show_list(view);
    CursorOff();

    bool fin = false;
    bool FITRes = fit(filena);
    show_field(14, dir[highlighted(view)].name);

    while (!fin) {
        int col = static_cast<int>(p.size()) + 9;
        GotoXY(col > 38 ? 38 : col, 14);
        auto c = static_cast<uint8_t>(ReadKey());
        if (c == kClearTyped) {
            p.clear();
            show_field(14, p);
            FITRes = fit(p);
            CursorOff();
            continue;
        }
        if (c >= 32 && c <= 128) {
            if (p.size() < 255) p += static_cast<char>(c);
            show_field(14, p);
            FITRes = fit(p);
            inp = true;
            continue;
        }
        if (c == 8) {
            if (!p.empty()) p.pop_back();
            show_field(14, p);
            FITRes = fit(p);
            CursorOff();
            continue;
        }
        if (c == 27) {
            result = false;
            fin = true;
        } else if (c == 13) {
            const dirstruct e = dir[highlighted(view)];
            bool on_entry = e.flag == kDirFlag || e.flag == kDriveListFlag ||
                            e.flag == kDriveFlag || !inp || (!FITRes && flag);
            if (!on_entry) {
                // A typed name: the listed file it matches, or the name as typed.
                filena = full_name(FITRes ? e.name : p);
                fin = true;
            } else {
                fin = open_entry(e, path, filena);
                // What was typed named an entry of the folder left: in the one opened the
                // search starts again.
                p.clear();
            }
        } else if (c == 0) {
            p.clear();
            auto scan = static_cast<uint8_t>(ReadKey());
            if (scan == bios_key::f3) {
                if (flag) {
                    path = "*.ins";
                    ask_mask(path);
                }
                relist(path);
            } else {
                scroll(scan);
            }
        }
        inp = false;
        show_list(view);
        show_field(14, dir[highlighted(view)].name);
    }

    show_list_notice(false);
    RestoreScreen(19, 4, 60, 20, wp);
    Window(1, 1, 90, 30);
    if (!saved) {
        // No room to keep the cells under the panel: the main screen is drawn again instead.
        editor_hooks.show_top();
        editor_hooks.show_page(Current_line);
    }
    return result;
}

} // namespace vemo
