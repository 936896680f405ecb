// The keyboard controller side: scan-code bytes wait in a queue and are latched on port 60h
// one at a time, when the keyboard interrupt for them is delivered.
#include "platform/keyboard.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine_internal.h"

#include <deque>

namespace {
struct QueuedByte {
    uint8_t byte;
    uint8_t host_char; // CP437 character the host layout gives for this key, 0 = none
};
std::deque<QueuedByte> g_queue;
uint8_t g_port60 = 0;
uint8_t g_latched_host = 0;
} // namespace

void keyboard_reset() {
    g_queue.clear();
    g_port60 = 0;
    g_latched_host = 0;
    bios_keyboard_reset();
}

void keyboard_push_scancode(uint8_t byte) {
    if (g_queue.size() >= kKeyboardQueueBytes) return;
    g_queue.push_back({byte, 0});
}

void keyboard_push_key(uint8_t make_code, bool grey, bool press) {
    if (grey) keyboard_push_scancode(0xE0);
    keyboard_push_scancode(static_cast<uint8_t>((make_code & 0x7F) | (press ? 0 : 0x80)));
}

void keyboard_set_host_text(const std::string &utf8) {
    // Belongs to the last make code queued; once that was delivered there is nothing to fix.
    for (auto it = g_queue.rbegin(); it != g_queue.rend(); ++it) {
        if (it->byte == 0xE0 || (it->byte & 0x80)) continue;
        it->host_char = utf8.empty() ? 0 : cp437_from_utf8(utf8);
        return;
    }
}

bool keyboard_queue_empty() {
    return g_queue.empty();
}

bool keyboard_latch_next() {
    if (g_queue.empty()) return false;
    g_port60 = g_queue.front().byte;
    g_latched_host = g_queue.front().host_char;
    g_queue.pop_front();
    return true;
}

uint8_t keyboard_port60() {
    return g_port60;
}

uint8_t keyboard_latched_host_char() {
    return g_latched_host;
}
