// Programs started by the tests that talk to real servers and windows (child_process.h).
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

// The file actions run in the child in the order they are added, before the program replaces it.
// Other descriptors that are not marked close-on-exec are inherited, which start_xvfb relies on
// for its pipe. The result 0 instead of an error code lets callers test the pid as a truth value
// and hand it to stop, which ignores it.
pid_t spawn(const std::vector<std::string> &args, int in_fd, int out_fd,
            const std::string &err_path) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    // The pointers lead into the strings of `args`, which outlive the call below; the list itself
    // has to end with a null pointer.
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
}

int finish(pid_t pid) {
    int status = 0;
    // This reaps the child, so a second call for the same pid gives -1. A child ended by SIGTERM
    // (15) gives 128 + 15 = 143.
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop(pid_t &pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    finish(pid);
    // Clearing the caller's pid makes a second stop do nothing, so a number the system has since
    // given to another process is not signalled.
    pid = 0;
}

bool running(pid_t pid) {
    // WNOHANG leaves si_pid at 0 while the child has not exited. WNOWAIT leaves an exited child
    // unreaped, so finish can still fetch its status afterwards.
    siginfo_t info{};
    return pid > 0 && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool wait_for(const std::function<bool()> &cond, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it gets at least one try even with a limit of
    // 0.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string command_output(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

pid_t start_xvfb(const std::string &screen, const std::string &log, std::string &display,
                 std::string &why) {
    int fds[2];
    if (pipe(fds) != 0) return why = "no pipe", 0;
    pid_t pid = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
        -1, -1, log);
    // With the parent's copy of the write end closed, the read below meets end of file as soon as
    // Xvfb exits, instead of sitting out the whole timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // The server says its number within seconds; a minute means it never will.
    while (pid && poll(&p, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        // stop also sets pid to 0 and waits for the server to end, so the log is read after its
        // last message.
        stop(pid);
        return why = "Xvfb did not start: " + read_text(log), 0;
    }
    display = ":" + number;
    return pid;
}
