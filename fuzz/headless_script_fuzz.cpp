// The headless script reader on any text: lines split, checked and, for the key lines, their
// scan codes queued and handed to the BIOS keyboard handler. No line that names a file is
// run, so no input writes anywhere. Checks: a refused script names a line of the input and
// says what is wrong; every key line taken queues keys; and the text of a `type` line comes
// out of the BIOS key buffer character for character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_script.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"

namespace {
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Hands every queued byte to the BIOS handler, one at a time as the keyboard interrupt does,
// and collects the characters that enter the key buffer.
std::string deliver() {
    std::string typed;
    for (;;) {
        cli(); // as in the keyboard interrupt: nothing else is delivered inside the handler
        if (!keyboard_latch_next()) break;
        bios_int09();
        sti();
        uint8_t character, scan;
        while (bios_key_take(character, scan)) typed.push_back(static_cast<char>(character));
    }
    sti();
    return typed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool started = false;
    if (!started) {
        machine_reset(true);
        started = true;
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream in(text);
    std::vector<ScriptLine> lines;
    int bad_line = 0;
    std::string message;
    if (!script_read_lines(in, lines, bad_line, message)) {
        int count = 0;
        std::istringstream again(text);
        for (std::string l; std::getline(again, l);) ++count;
        if (bad_line < 1 || bad_line > count) fail("a refused script names no line of it");
        if (message.empty()) fail("a refused script without a message");
        return 0;
    }
    int last = 0;
    for (const ScriptLine &line : lines) {
        if (line.number <= last) fail("line numbers out of order");
        last = line.number;
        if (line.command.empty() || line.command[0] == '#') fail("an empty or comment command");
        for (char c : line.command)
            if (c == ' ' || c == '\t') fail("a blank in a command");
        keyboard_reset();
        bool keys = script_queue_keys(line);
        bool key_line = line.command == "press" || line.command == "release" ||
                        line.command == "key" || line.command == "type";
        if (keys != key_line) fail("a key line queued nothing, or another line queued keys");
        std::string typed = deliver();
        if (line.command == "type" && typed != line.args)
            fail("a type line's text does not come out of the key buffer as written");
    }
    return 0;
}
