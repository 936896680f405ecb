#pragma once
// The tracker's own command line, what is left of it after the platform took its options:
// "-o"/"-O" as the first argument, a song file to load at start-up, --midi-velocity, --help
// and --version.
#include <cstdio>
#include <string>
#include <vector>

namespace vemo {

struct CommandLine {
    bool override = false;      // "-o" or "-O" as the first argument: start without a chip
    std::string song;           // the song file to load at start-up; "" for none
    bool midi_velocity = false; // a MIDI keyboard's velocity sets the level of its notes
};

enum class CommandLineResult {
    run,       // start the tracker
    exit_ok,   // --help or --version was printed
    exit_usage // a bad argument was named on standard error, with the usage
};

CommandLineResult parse_command_line(const std::vector<std::string> &args, CommandLine &out);
// The usage with every option of the tracker and the platform.
void print_usage(std::FILE *to);

} // namespace vemo
