#pragma once
// Chip register scripts, as oplrender and the conformance cases use them. One command a line:
//     # comment
//     w RR VV     write value VV to register RR (two hex digits each)
//     s N         produce N samples (decimal)
// Blank lines are allowed. Writes between two `s` lines all take effect before the next sample.
#include "platform/opl2/opl2.h"

#include <string>
#include <vector>

struct Opl2ScriptCommand {
    bool write; // true: write reg/val; false: produce `samples` samples
    uint8_t reg, val;
    uint32_t samples;
};

struct Opl2Script {
    std::vector<Opl2ScriptCommand> commands;
    uint64_t total_samples = 0;
};

// Parses script text. On a malformed line returns false with `error` naming the line.
bool opl2_script_parse(const std::string &text, Opl2Script &script, std::string &error);
// Reads and parses a script file.
bool opl2_script_load(const std::string &path, Opl2Script &script, std::string &error);
// Resets `chip` and renders the whole script into `out` (replacing its contents).
void opl2_script_render(const Opl2Script &script, Opl2Chip &chip, std::vector<int16_t> &out);
