#pragma once
// The file requester's panel: the list lines with their bar, the path and file fields, the
// mask prompt, and the notice on the message row when a listing was cut short. While the
// requester runs, the output window is screen columns 20..60, rows 5..20; every position here
// is counted in that window.
#include <string>

namespace vemo {

// Which part of the list is shown: `ad` the first entry shown, `ai` the highlighted line 0..6.
struct ListView {
    int ad = 1;
    int ai = 0;
};
constexpr int kListLines = 7;

// The highlighted entry, never beyond the last.
int highlighted(const ListView &v);
// The two panels, the field boxes with an empty file field, and the labels.
void draw_panel();
// Seven lines from entry `first` and the bar beside them.
void show_list_from(int first);
// The list from the view's first entry, the highlighted line in white on blue.
void show_list(const ListView &v);
// The first 29 characters of `text` in the field of window row y.
void show_field(int y, const std::string &text);
// The current directory, followed by the mask unless it ends in "/", in the path field.
void show_path(const std::string &mask);
// "Enter filemask:" in a box over the list; `path` is edited in place.
void ask_mask(std::string &path);
// The notice on the message row that the listing holds only the first kMaxDir entries, shown
// or taken away. The cells it covers are kept and put back.
void show_list_notice(bool shown);

} // namespace vemo
