/*
 * Turns script text into a list of register writes and sample runs, then plays that list on a
 * chip. Parsing also sums the sample counts, and rendering sizes its buffer from that sum. Loading
 * reads the whole file, parses it, and puts the path before any parse error.
 */
#include "platform/opl2/opl2_script.h"

#include <fstream>
#include <sstream>

// Two digits at most keep the value within a byte: "7f" gives 7 * 16 + 15 = 127. `out` is written
// only on success.
static bool parse_hex_byte(const std::string &s, uint8_t &out) {
    if (s.empty() || s.size() > 2) return false;
    unsigned v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + unsigned(d);
    }
    out = uint8_t(v);
    return true;
}

// Nine digits at most, so the largest count, 999999999, fits 32 bits without an overflow check.
static bool parse_count(const std::string &s, uint32_t &out) {
    if (s.empty() || s.size() > 9) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint32_t(c - '0');
    }
    out = v;
    return true;
}

bool opl2_script_parse(const std::string &text, Opl2Script &script, std::string &error) {
    // Old contents go first; after a failure the script holds the commands before the bad line.
    script = Opl2Script{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        std::istringstream words(line);
        std::string cmd, a, b, extra;
        words >> cmd;
        if (cmd.empty() || cmd[0] == '#') continue;
        // Absent words stay empty, which both number parsers refuse, and a surplus word makes the
        // line malformed.
        words >> a >> b >> extra;
        Opl2ScriptCommand c{};
        bool ok;
        if (cmd == "w") {
            c.write = true;
            ok = parse_hex_byte(a, c.reg) && parse_hex_byte(b, c.val) && extra.empty();
        } else if (cmd == "s") {
            ok = parse_count(a, c.samples) && b.empty();
            script.total_samples += c.samples;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        script.commands.push_back(c);
    }
    return true;
}

bool opl2_script_load(const std::string &path, Opl2Script &script, std::string &error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    if (!opl2_script_parse(text.str(), script, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void opl2_script_render(const Opl2Script &script, Opl2Chip &chip, std::vector<int16_t> &out) {
    opl2_reset(chip);
    // The total must equal the sum of the sample runs, or the writes below would leave the buffer:
    // runs of 100 and 50 need 150, the second starting at 100.
    out.resize(script.total_samples);
    size_t at = 0;
    for (const Opl2ScriptCommand &c : script.commands) {
        if (c.write) {
            opl2_write(chip, c.reg, c.val);
        } else {
            opl2_generate(chip, out.data() + at, c.samples);
            at += c.samples;
        }
    }
}
