// The file requester's panel and keys. The output window is screen columns 20..60, rows 5..20
// while it runs; every position here is counted in that window.
#include "screen/file_requester.h"

#include <string>

#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"
#include "screen/file_list.h"
#include "screen/window_utils.h"

namespace vemo {

namespace {
constexpr int kLines = 7;
constexpr int kFieldWidth = 30; // columns 9..38
constexpr int kShown = 29;      // characters of a field's text that are shown

// The selection is the sum ad + ai, shared by the drawing routines, fit and the key loop.
// FileRequest sets both anew each time it opens.
int ad = 1; // first entry shown
int ai = 0; // highlighted line 0..6

// Draws entry i on row y, with ff and fb as the colours of files and df and db those of
// directories and drives. The row is blanked first, so lines past the end of the list stay empty.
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
        // Right-aligns the size in columns 28..37: "1234" gets six blanks in front.
        if (size.size() < 10) size.insert(0, 10 - size.size(), ' ');
        textxy(28, y, size, ff, fb);
    }
}

void showdir(int i) {
    for (int s = 0; s < kLines; ++s) showentry(i + s, s + 3, 15, 0, 7, 0);
    PutPropGad(39, 3, 39, 9, i - 1, maxdir, kLines);
}

// Limits the selection to the last entry: with 3 entries, ad 1 and ai 5 give 3, not 6.
int highlighted() {
    int e = ad + ai;
    return e > maxdir ? maxdir : e;
}

void highlight() {
    // Redraws all seven lines first, which wipes the previous highlight.
    showdir(ad);
    showentry(highlighted(), highlighted() - ad + 3, 15, 1, 7, 1);
}

// Highlights the first entry from 2 on whose name does not sort before `n`; true when it
// equals `n`.
bool fit(const std::string &n) {
    int t = 2;
    while (t <= maxdir && name_before(dir[t].name, n) && t < maxdir) ++t;
    // With nothing but entry 1 in the list, t steps back from 2 to 1 and the search counts as not
    // found.
    if (t > maxdir) t = maxdir;
    bool found = t >= 2 && name_equal(dir[t].name, n);
    ad = t;
    ai = 0;
    // Normally the entry goes to the top line. Near the end the last full page is shown instead:
    // of 20 entries, entry 17 gives ad 14 and ai 3. A list shorter than a page starts at 1.
    if (t > maxdir - kLines) {
        ad = maxdir - 6 < 1 ? 1 : maxdir - 6;
        ai = t - ad;
    }
    highlight();
    return found;
}

void show_field(int y, const std::string &text) {
    // Blanks the whole field so that a shorter text leaves nothing of a longer one. The text stops
    // one column short, leaving room for the cursor.
    textxy(9, y, std::string(kFieldWidth, ' '), 0, 7);
    textxy(9, y, text.substr(0, kShown), 0, 7);
}

void show_path(const std::string &mask) {
    std::string pfad = dos_getcwd();
    if (pfad.empty() || pfad.back() != '/') pfad += "/" + mask;
    show_field(12, pfad);
}

void ask_mask(std::string &path) {
    frbox(4, 4, 35, 6, 15, 0);
    textxy(5, 5, "Enter filemask:", 7, 0);
    InputText(21, 5, path, 12, 15, 1);
}

// Call after the current directory or the mask has changed. Entry 1 is set after readdir because
// readdir keeps what stood there, possibly "/" from the drive list. The highlight is left to the
// caller.
void relist(const std::string &path) {
    readdir(path);
    ad = 1;
    ai = 0;
    set_drive_list_entry();
    showdir(1);
    show_path(path);
}

void bell() {
    Write("\a");
}
} // namespace

// With flag set, a mask is asked for first and a typed name counts only when it is in the list.
// filena picks the entry highlighted at the start and is changed only by a choice, so Esc leaves
// it as it was. A change of directory made in the panel stays in force afterwards, even after Esc.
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
    // Noted here, before wp is handed to RestoreScreen at the end.
    const bool saved = wp != nullptr;
    set_drive_list_entry();
    Window(20, 5, 60, 20);
    frbox(1, 1, 40, 15, 15, 0);
    frbox(2, 2, 38, 10, 15, 0);
    box(9, 12, 38, 12, 7);
    box(9, 14, 38, 14, 7);
    textxy(9, 14, std::string(kFieldWidth, ' '), 0, 7);
    textxy(2, 12, "Path:", 7, 0);
    textxy(2, 14, "File:", 7, 0);

    std::string p;
    show_path(path);
    readdir(path);
    set_drive_list_entry();
    ad = 1;
    ai = 3;
    showdir(1);
    highlight();
    CursorOff();

    bool fin = false;
    bool FITRes = fit(filena);
    std::string filen = dir[highlighted()].name;
    show_field(14, filen);

    while (!fin) {
        // The cursor follows the typed text and stops at the field's last column: 29 characters
        // put it on column 38, and more leave it there.
        int col = static_cast<int>(p.size()) + 9;
        GotoXY(col > 38 ? 38 : col, 14);
        auto c = static_cast<uint8_t>(ReadKey());
        if (c >= 32 && c <= 128) {
            if (p.size() < 255) p += static_cast<char>(c);
            filen = p;
            show_field(14, p);
            FITRes = fit(p);
            // Marks the name as typed, so that Enter takes p rather than the highlighted entry.
            // Typing and Backspace skip the end of the loop, where this is cleared.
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
            const dirstruct e = dir[highlighted()];
            // True when Enter acts on the highlighted entry. If "new.ins" is typed, matches
            // nothing and a file is highlighted, flag set picks that file, while flag clear
            // returns the new name.
            bool on_entry = e.flag == kDirFlag || e.flag == kDriveListFlag ||
                            e.flag == kDriveFlag || !inp || (!FITRes && flag);
            // A match ignores case, so typing "A.INS" for the listed "a.ins" returns the listed
            // spelling.
            if (!on_entry) {
                // A typed name: the listed file it matches, or the name as typed.
                filena = full_name(FITRes ? e.name : p);
                fin = true;
            } else if (e.flag == kDriveListFlag) {
                // Only the list changes here; the directory stays until "/" is chosen from it.
                read_drives();
                ad = 1;
                ai = 0;
            } else if (e.flag == kDriveFlag) {
                std::string saved_dir = dos_getcwd();
                if (!IsAvailable(e.name)) {
                    bell();
                    dos_chdir(saved_dir);
                }
                // Needed after a failure too, since the drive list is still showing.
                relist(path);
            } else if (e.flag == kDirFlag) {
                // After a failed change the bell sounds and the old directory is listed again.
                // ".." takes this same way up.
                if (!dos_chdir(e.name)) bell();
                relist(path);
            } else {
                filena = full_name(e.name);
                fin = true;
            }
        } else if (c == 0) {
            // A zero byte announces a special key whose scan code is read next. Typed text is
            // dropped even for keys without a case below.
            p.clear();
            auto scan = static_cast<uint8_t>(ReadKey());
            switch (scan) {
            case 0x3D: // F3
                if (flag) {
                    path = "*.ins";
                    ask_mask(path);
                }
                relist(path);
                break;
            case 0x50: // Down
                // The highlight moves down to the middle line, then the list scrolls under it. Of
                // 20 entries ad stops at 14, and from there the highlight goes on to the bottom
                // line.
                if (ad < maxdir - 6) {
                    if (ai < 3)
                        ++ai;
                    else
                        ++ad;
                } else if (ai < 6) {
                    ++ai;
                }
                break;
            case 0x51: // PgDn
                // Of 20 entries, ad 5 jumps to 12 with the highlight on the same line, while ad 6
                // or more goes to the last page and its last entry.
                if (ad < maxdir - 14) {
                    ad += kLines;
                } else {
                    ai = 6;
                    ad = maxdir - 6 < 1 ? 1 : maxdir - 6;
                }
                break;
            case 0x48: // Up
                // The mirror of Down: up to the middle line, scrolling until ad is 1, then on to
                // the top line.
                if (ad > 1) {
                    if (ai > 3)
                        --ai;
                    else
                        --ad;
                } else if (ai > 0) {
                    --ai;
                }
                break;
            case 0x49: // PgUp
                if (ad > kLines) {
                    ad -= kLines;
                } else {
                    ad = 1;
                    ai = 0;
                }
                break;
            default:
                break;
            }
            // Happens in lists shorter than a page, where ad is 1. With 3 entries, Down on the
            // last one makes ai 3, which is put back to 2.
            if ((scan == 0x50 || scan == 0x51) && ad + ai > maxdir) ai = maxdir - 1;
        }
        // Reached after keys other than typing and Backspace: the File field shows the highlighted
        // entry again, and Enter will act on it.
        inp = false;
        highlight();
        filen = dir[highlighted()].name;
        show_field(14, filen);
    }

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
