// The private servers of the MIDI tests (jack_server.h).
#include "tests/platform/midi/jack_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

bool enter_private_shm(std::string &why) {
    if (geteuid() != 0) return why = "not root", false;
    if (unshare(CLONE_NEWNS) != 0) return why = "unshare: " + std::string(strerror(errno)), false;
    // The new namespace's mounts must not reach the machine's.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why = "mount --make-rprivate /: " + std::string(strerror(errno)), false;
    // JACK maps about 100 MB there for each server.
    if (mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "size=512m,mode=1777") != 0)
        return why = "mount tmpfs /dev/shm: " + std::string(strerror(errno)), false;
    return true;
}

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
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
}

int finish(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop(pid_t &pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    finish(pid);
    pid = 0;
}

bool running(pid_t pid) {
    siginfo_t info{};
    return pid > 0 && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool wait_for(const std::function<bool()> &cond, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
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

bool JackServer::start(const std::string &dir, std::string &why) {
    name = "vemo-test-" + std::to_string(getpid());
    log = dir + "/jackd.log";
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    pid =
        spawn({"jackd", "-r", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"}, -1, -1, log);
    if (!pid) return why = "jackd does not start", false;
    // Ready when a client is answered.
    bool up =
        wait_for([&] { return !running(pid) || std::system("jack_lsp >/dev/null 2>&1") == 0; });
    if (up && running(pid)) return true;
    why = "the JACK server does not start: " + read_text(log);
    stop_server();
    return false;
}

void JackServer::stop_server() {
    stop(pid);
}

bool MidiSender::start(const std::string &api, const std::string &client, const std::string &dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid = spawn({MIDI_SENDER, api, client}, in[0], out[1], dir + "/sender_" + client + ".err");
    close(in[0]);
    close(out[1]);
    to = in[1];
    from = fdopen(out[0], "r");
    char line[64] = {};
    return pid && from && fgets(line, sizeof line, from) && std::string(line) == "ready\n";
}

bool MidiSender::send(const std::string &line) {
    std::string l = line + "\n";
    if (to < 0 || write(to, l.data(), l.size()) != ssize_t(l.size())) return false;
    char answer[64] = {};
    return fgets(answer, sizeof answer, from) && std::string(answer) == "sent\n";
}

void MidiSender::quit() {
    if (to >= 0) {
        [[maybe_unused]] ssize_t n = write(to, "quit\n", 5);
        close(to);
        to = -1;
    }
    if (pid) finish(pid);
    pid = 0;
    if (from) fclose(from);
    from = nullptr;
}

bool XServer::start(const std::string &dir, std::string &why) {
    int fds[2];
    if (pipe(fds) != 0) return why = "no pipe", false;
    xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp"},
                 -1, -1, dir + "/xvfb.log");
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // The server says its number within seconds; a minute means it never will.
    while (poll(&p, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return why = "Xvfb did not start", false;
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    wm = spawn({"openbox"}, -1, -1, dir + "/openbox.log");
    // The window manager is there when it owns the screen's manager selection.
    bool managed = wait_for([] {
        return command_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                   .find("window id") != std::string::npos;
    });
    if (!managed) return why = "openbox did not start: " + read_text(dir + "/openbox.log"), false;
    return true;
}

XServer::~XServer() {
    stop(wm);
    stop(xvfb);
}
