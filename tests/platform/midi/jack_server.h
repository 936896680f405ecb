#pragma once
// What the tests through a real MIDI server need: a JACK server of their own (the dummy
// driver, a private server name, and, as root, a private /dev/shm where JACK keeps its registry
// of servers), the sender program, an X server with a window manager for the tracker's window,
// and processes started and waited for.
#include "tests/support/child_process.h"

#include <cstdio>
#include <string>

// Moves the test process into a mount namespace of its own with a fresh tmpfs on /dev/shm
// (needs root); the servers and programs it starts share it. False, with the reason, where
// that cannot be done: the tests then use the machine's /dev/shm.
bool enter_private_shm(std::string &why);

struct JackServer {
    pid_t pid = 0;
    std::string name; // JACK_DEFAULT_SERVER of the test process and all it starts
    std::string log;
    // Starts jackd with the dummy driver and waits until it answers.
    bool start(const std::string &dir, std::string &why);
    // Stops it cleanly (SIGTERM, and waits), so that it leaves nothing in the registry.
    void stop_server();
    ~JackServer() { stop_server(); }
};

// The sender program: a MIDI source CLIENT:out.
struct MidiSender {
    pid_t pid = 0;
    int to = -1; // its standard input
    FILE *from = nullptr;
    bool start(const std::string &api, const std::string &client, const std::string &dir);
    // Sends one line (hex bytes, or "sysex N") and waits for its answer.
    bool send(const std::string &line);
    void quit();
    ~MidiSender() { quit(); }
};
