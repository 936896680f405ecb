// The exit procedure chain and the fatal-error paths. Every way out runs the chain: each exit
// procedure is taken off before it is called (it may install its predecessor again), then the
// platform is closed (by the closer its start set) and the process ends. A fatal signal or an
// escaping exception records a run-time error first, so the program's exit procedure can report
// it.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <ucontext.h>
#include <unistd.h>

namespace {
ExitProc g_exitproc = nullptr;
PlatformCloser g_closer = nullptr;
RunError g_error;
volatile sig_atomic_t g_in_fatal = 0;
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_ending_signal = 0; // the stop signal the program is ending for
alignas(16) char g_alt_stack[64 * 1024];

constexpr int kErrorDivision = 200;   // division by zero (SIGFPE)
constexpr int kErrorProtection = 216; // general protection fault (SIGSEGV, SIGBUS)
constexpr int kErrorUnhandled = 217;  // escaping exception, abort

void set_address(uintptr_t address) {
    g_error.segment = static_cast<uint16_t>(address >> 16);
    g_error.offset = static_cast<uint16_t>(address);
}

void fatal_signal(int sig, siginfo_t *info, void *context) {
    if (g_in_fatal) _exit(kErrorProtection);
    g_in_fatal = 1;
    int code = sig == SIGFPE ? kErrorDivision : sig == SIGABRT ? kErrorUnhandled : kErrorProtection;
    uintptr_t address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
#if defined(__x86_64__)
    if (context)
        address =
            static_cast<uintptr_t>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    g_error.set = true;
    g_error.code = code;
    set_address(address);
    machine_halt(code);
}

// Interrupt, terminate, hangup: the program is asked to stop. The exit chain then runs at the
// next poll point, on the program's own thread, as a quit would.
void stop_signal(int sig) {
    g_stop_signal = sig;
}

void terminate_handler() {
    if (g_in_fatal) _exit(kErrorUnhandled);
    g_in_fatal = 1;
    g_error.set = true;
    g_error.code = kErrorUnhandled;
    set_address(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    machine_halt(kErrorUnhandled);
}
} // namespace

ExitProc get_exitproc() {
    return g_exitproc;
}
void set_exitproc(ExitProc proc) {
    g_exitproc = proc;
}
RunError &run_error() {
    return g_error;
}
int machine_stop_signal() {
    return g_ending_signal;
}

void machine_set_closer(PlatformCloser close) {
    g_closer = close;
}

void machine_halt(int code) {
    while (ExitProc p = g_exitproc) {
        g_exitproc = nullptr;
        p();
    }
    if (g_closer) g_closer();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void machine_run_error(int code) {
    g_error.set = true;
    g_error.code = code;
    set_address(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    machine_halt(code);
}

void install_fatal_handlers() {
    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof g_alt_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
    std::set_terminate(terminate_handler);
    struct sigaction stop {};
    stop.sa_handler = stop_signal;
    sigemptyset(&stop.sa_mask);
    // SIGQUIT too: it asks the program to end as the others do, and a core dump would lose the
    // unsaved song the exit procedure writes aside.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &stop, nullptr);
}

bool machine_stop_pending() {
    return g_stop_signal != 0;
}

void machine_check_stop() {
    if (g_stop_signal) {
        int sig = g_stop_signal;
        g_stop_signal = 0;
        g_ending_signal = sig;
        machine_halt(128 + sig);
    }
}
