/*
 * Switches standard input to unbuffered reading without echo, hands out single keys with a timeout
 * and puts the old settings back at exit. terminal_begin saves the settings that terminal_restore
 * later applies, with one flag telling whether there is anything to undo. The signal handler
 * stores a number, which the key reader and the playing loop poll.
 */
#include "player/terminal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vemoplay {

namespace {
termios g_saved;
bool g_raw = false;
volatile std::sig_atomic_t g_signal = 0;

void on_signal(int sig) {
    g_signal = sig;
}
} // namespace

void terminal_restore() {
    if (g_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // Cleared so that the atexit call after an explicit restore does nothing.
    g_raw = false;
}

void terminal_catch_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void terminal_begin() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    termios raw = g_saved;
    // No line buffering and no echo; Ctrl-C still raises SIGINT, which stops playback cleanly.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        g_raw = true;
        std::atexit(terminal_restore);
    }
}

int terminal_stop_signal() {
    return g_signal;
}

int terminal_read_key(int timeout_ms) {
    if (g_signal != 0) return -1;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return -1;
    unsigned char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0) return -2;
    return -1;
}

} // namespace vemoplay
