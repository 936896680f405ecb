// The line editors: a private buffer of up to 255 characters in which 0 marks an empty
// position, a 1-based field position p, and the field drawn from the cursor found on entry.
#include "editor/input_fields.h"

#include <array>
#include <string_view>

#include "editor/keyboard_input.h"
#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
enum class Start { empty, value, typed };

constexpr uint8_t kEsc = 27, kEnter = 13, kBackspace = 8;
// Ctrl+Backspace: the PC's keyboard gives it as code 127.
constexpr uint8_t kClearField = 127;

// One column left on the same row.
void back() {
    GotoXY(WhereX() - 1, WhereY());
}

void blanks(int n) {
    Write(std::string(static_cast<size_t>(n), ' '));
}

// Shows one field character. Control characters go straight into the cell, so a bell or a
// line feed in a file name cannot move the cursor out of the field.
void show_char(char c) {
    if (static_cast<uint8_t>(c) < 32)
        mywrite(std::string_view(&c, 1));
    else
        Write(std::string_view(&c, 1));
}

bool arrow_held() {
    return key_condition_table[scan_code::up] != 0 || key_condition_table[scan_code::down] != 0 ||
           key_condition_table[scan_code::left] != 0 || key_condition_table[scan_code::right] != 0;
}

bool read_field(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, Start start, char beg) {
    if (l < 1) l = 1;
    if (l > 255) l = 255;
    std::array<char, 257> buf{}; // positions 1..l + 1; 0 = empty
    const int x = WhereX(), y = WhereY();
    int p = 1;
    if (start == Start::typed) {
        blanks(l);
    } else {
        blanks(l + 1);
    }
    GotoXY(x, y);
    if (start == Start::value) {
        size_t n = s2.size() < l ? s2.size() : l;
        for (size_t i = 0; i < n; ++i) {
            buf[i + 1] = s2[i];
            show_char(s2[i]);
        }
        p = static_cast<int>(n) + 1;
        if (p >= l) {
            p = l;
            GotoXY(x + l - 1, y);
        }
    }

    bool first = start == Start::typed;
    for (;;) {
        char c;
        if (first) {
            // The key that opened the field counts as typed; it was not read here.
            c = beg;
            first = false;
        } else {
            c = ReadKey2();
            if (static_cast<uint8_t>(c) == kEsc) return false;
            if (start == Start::typed && arrow_held())
                c = static_cast<char>(kEnter);
            else if (c == 0) {
                ReadKey(); // the second code of an extended key: ignored
                continue;
            }
        }
        auto u = static_cast<uint8_t>(c);
        if (u == kBackspace) {
            if (p > 1) {
                if (!(p == l && buf[p] != 0)) {
                    --p;
                    back();
                }
                buf[p] = 0;
                Write(" ");
                back();
            }
        } else if (u == kClearField) {
            // The whole field is emptied, the cursor back at its start: a name offered by the
            // field is replaced without erasing it character by character.
            GotoXY(x, y);
            blanks(start == Start::typed ? l : l + 1);
            buf.fill(0);
            GotoXY(x, y);
            p = 1;
        } else if (u == kEnter) {
            int len = (buf[p] == 0 || p < l) ? p - 1 : p;
            s2.assign(buf.data() + 1, static_cast<size_t>(len));
            return true;
        } else if (u >= r1 && u <= r2 && u != 0) {
            buf[p] = c;
            show_char(c);
            if (p < l)
                ++p;
            else
                back();
        }
    }
}

int digits(uint8_t max) {
    return max >= 100 ? 3 : max >= 10 ? 2 : 1;
}

void get_number(uint8_t &value, uint8_t max, bool softtouch, char beg) {
    const int x = WhereX(), y = WhereY();
    const int w = digits(max);
    for (;;) {
        GotoXY(x, y);
        blanks(w);
        GotoXY(x, y);
        std::string text;
        bool ok = softtouch ? myread2(text, static_cast<uint16_t>(w), '0', '9', beg)
                            : myread(text, static_cast<uint16_t>(w), '0', '9');
        if (ok) {
            if (text.empty()) {
                Write("\a");
                continue;
            }
            int n = 0;
            for (char d : text) n = n * 10 + (d - '0');
            value = static_cast<uint8_t>(n > max ? max : n);
        }
        break;
    }
    GotoXY(x, y);
    std::string shown = std::to_string(value);
    blanks(w - static_cast<int>(shown.size()));
    Write(shown);
}
} // namespace

bool myread(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2) {
    return read_field(s2, l, r1, r2, Start::empty, 0);
}

bool myread3(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2) {
    return read_field(s2, l, r1, r2, Start::value, 0);
}

bool myread2(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, char beg) {
    return read_field(s2, l, r1, r2, Start::typed, beg);
}

void GetCard(uint8_t &value, uint8_t max) {
    get_number(value, max, false, 0);
}

void GetCardsofttouch(uint8_t &value, uint8_t max, char beg) {
    get_number(value, max, true, beg);
}

} // namespace vemo
