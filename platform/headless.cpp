// The headless driver: runs the program on the virtual clock from a script.
#include "platform/machine_internal.h"
#include "platform/platform.h"

#include <map>

namespace {
std::map<std::string, ScriptCommand> g_commands;
}

bool headless_load_script(const std::string &) {
    return true;
}
void headless_close() {}
bool headless_skip_title() {
    return !platform_options().title;
}
void headless_register_command(const std::string &name, ScriptCommand fn) {
    g_commands[name] = fn;
}
