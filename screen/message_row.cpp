#include "screen/message_row.h"

#include <deque>
#include <set>

#include "platform/console.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace {
bool g_shown = false;            // the message row holds a message until the next key
std::deque<std::string> g_queue; // notices not shown yet, oldest first
std::set<std::string> g_posted;  // every notice text posted in this run
} // namespace

void message_row_show(const std::string &text, bool bell) {
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    if (bell) Write("\a");
    Write(text.substr(0, kMessageRowWidth));
    TextColor(7);
    editor_hooks.position_cursor();
    g_shown = true;
}

void message_row_end() {
    if (!g_shown) return;
    g_shown = false;
    editor_hooks.clearline(true);
}

bool message_row_shown() {
    return g_shown;
}

void notice_post(const std::string &text) {
    if (!g_posted.insert(text).second) return;
    g_queue.push_back(text);
}

bool notice_show_next() {
    if (g_shown || g_queue.empty()) return false;
    std::string text = g_queue.front();
    g_queue.pop_front();
    message_row_show(text, true);
    return true;
}

void notices_reset() {
    g_queue.clear();
    g_posted.clear();
}

} // namespace vemo
