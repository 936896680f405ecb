#pragma once
// Programs started by the tests that talk to real servers and windows: started with their
// standard streams where the test wants them, waited for, stopped; conditions waited on with a
// limit that only says when something is broken.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Starts `args` with standard input from `in_fd` and output to `out_fd` (-1: /dev/null) and
// standard error to `err_path`; 0 when it cannot be started.
pid_t spawn(const std::vector<std::string> &args, int in_fd, int out_fd,
            const std::string &err_path);
// Waits for the process; its exit code, or 128 + the signal.
int finish(pid_t pid);
// SIGTERM, then waits.
void stop(pid_t &pid);
bool running(pid_t pid);
// Polls `cond` every few milliseconds until it holds (true) or `seconds` passed (false): the
// limit only says when something is broken, the tests wait on what they wait for.
bool wait_for(const std::function<bool()> &cond, double seconds = 30);
std::string read_text(const std::string &path);
// The output of a shell command.
std::string command_output(const std::string &command);
// An X server of its own: Xvfb with one screen of `screen` ("1024x768x24") on a free display
// number, which it says when it is ready for clients. Its pid and ":N" in `display`, or 0 and
// the reason.
pid_t start_xvfb(const std::string &screen, const std::string &log, std::string &display,
                 std::string &why);
