#pragma once
// The headless script's text: its lines read and checked, and the keys a key line queues.
// The driver (headless.cpp) runs the lines; the grammar is in docs/headless.md.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct ScriptLine {
    int number;          // line number in the file, from 1
    std::string command; // the first word
    std::string args;    // the rest, trimmed (`type`: as written, one separating blank taken off)
};

// Reads every line: blank and comment lines are dropped, the others split and checked. False
// at the first bad line, with its number in `bad_line` and what is wrong in `message`.
bool script_read_lines(std::istream &in, std::vector<ScriptLine> &lines, int &bad_line,
                       std::string &message);
// True for the platform's own commands; other commands are the program's.
bool script_is_builtin(const std::string &command);
// A `wait` argument: decimal digits only, at most 12 of them.
bool script_parse_ms(const std::string &text, int64_t &ms);
// A `midi` line's bytes: one or more words of two hex digits each (`90 3C 64`).
bool script_parse_midi(const std::string &text, std::vector<uint8_t> &bytes);
// For a press, release, key or type line: queues its scan codes and returns true. False for
// any other line.
bool script_queue_keys(const ScriptLine &line);
