// The line editors: three text readers and the two number readers built on them.
#include "editor/input_fields.h"

#include <string>

#include "editor/keyboard_input.h"
#include "platform/console.h"

namespace {
enum class Start { empty, value, typed };

bool arrow_held() {
    return key_condition_table[0x48] || key_condition_table[0x50] || key_condition_table[0x4B] ||
           key_condition_table[0x4D];
}

// One cursor column to the left on the same row.
void back() {
    GotoXY(WhereX() - 1, WhereY());
}

bool read_text(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, Start start, char beg) {
    if (l < 1) l = 1;
    if (l > 255) l = 255;
    int x = WhereX(), y = WhereY();
    // Positions 1..l + 1 of the field; 0 marks an empty position.
    std::string buf(256, '\0');
    int p = 1;
    if (start == Start::typed) {
        Write(std::string(l, ' '));
        GotoXY(x, y);
    } else {
        Write(std::string(l + 1, ' '));
        GotoXY(x, y);
        if (start == Start::value) {
            std::string v = s2.substr(0, l);
            for (size_t i = 0; i < v.size(); ++i) buf[i + 1] = v[i];
            Write(v);
            p = static_cast<int>(v.size()) + 1;
            if (p >= l) {
                p = l;
                GotoXY(x + l - 1, y);
            }
        }
    }
    bool first = start == Start::typed;
    for (;;) {
        char c = first ? beg : ReadKey2();
        bool typed_first = first;
        first = false;
        if (!typed_first && c == 27) return false;
        bool finish = c == 13;
        if (start == Start::typed && !typed_first && arrow_held()) finish = true;
        if (finish) {
            int length = (buf[p] == '\0' || p < l) ? p - 1 : p;
            s2 = buf.substr(1, length);
            return true;
        }
        if (c == 0) {
            ReadKey2(); // the second code of an extended key
            continue;
        }
        auto u = static_cast<uint8_t>(c);
        if (u == 8) {
            if (p > 1) {
                if (!(p == l && buf[p] != '\0')) {
                    --p;
                    back();
                }
                buf[p] = '\0';
                Write(" ");
                back();
            }
        } else if (u >= r1 && u <= r2) {
            buf[p] = c;
            Write(std::string(1, c));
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

void read_number(uint8_t &value, uint8_t max, bool softtouch, char beg) {
    int x = WhereX(), y = WhereY();
    int w = digits(max);
    for (;;) {
        GotoXY(x, y);
        Write(std::string(w, ' '));
        GotoXY(x, y);
        std::string text;
        bool ok = softtouch ? myread2(text, static_cast<uint16_t>(w), '0', '9', beg)
                            : myread(text, static_cast<uint16_t>(w), '0', '9');
        if (ok) {
            if (text.empty()) {
                Write("\a");
                continue;
            }
            int v = std::stoi(text);
            value = static_cast<uint8_t>(v > max ? max : v);
        }
        break;
    }
    GotoXY(x, y);
    std::string shown = std::to_string(value);
    Write(std::string(w > static_cast<int>(shown.size()) ? w - shown.size() : 0, ' ') + shown);
}
} // namespace

bool myread(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2) {
    return read_text(s2, l, r1, r2, Start::empty, 0);
}

bool myread3(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2) {
    return read_text(s2, l, r1, r2, Start::value, 0);
}

bool myread2(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, char beg) {
    return read_text(s2, l, r1, r2, Start::typed, beg);
}

void GetCard(uint8_t &value, uint8_t max) {
    read_number(value, max, false, 0);
}

void GetCardsofttouch(uint8_t &value, uint8_t max, char beg) {
    read_number(value, max, true, beg);
}
