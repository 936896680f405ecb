// The private servers of the MIDI tests (jack_server.h).
#include "tests/platform/midi/jack_server.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool JackServer::start(const std::string &dir, std::string &why) {
    name = "vemo-test-" + std::to_string(getpid());
    log = dir + "/jackd.log";
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // Real-time, as JACK runs on a musician's machine (where the system does not grant it, the
    // server says so and runs without). Without it, on a loaded machine a client's cycle can come
    // too late once, and from then on the server finds it "not finished" every cycle: nothing
    // more of that client ever arrives.
    pid =
        spawn({"jackd", "-R", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"}, -1, -1, log);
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
