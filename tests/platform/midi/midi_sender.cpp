// A MIDI source for the tests: opens an output port CLIENT:out on JACK (or ALSA) through
// RtMidi, says "ready" on standard output, then sends what each line of standard input says:
//
//   90 3C 64      one message of these bytes (hex)
//   sysex N       a system exclusive message of N data bytes
//   stamp 90 3C 64  one message, answered "sent NS": the monotonic clock in nanoseconds when
//                 RtMidi had it (scripts/key_to_sound.py measures from there)
//   quit          closes the port and ends (as does the end of input)
//
// and answers each other line with "sent".
//
// midi_sender jack|alsa CLIENT
#include <RtMidi.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3 || (std::strcmp(argv[1], "jack") && std::strcmp(argv[1], "alsa"))) {
        std::fprintf(stderr, "usage: midi_sender jack|alsa CLIENT\n");
        return 2;
    }
    RtMidi::Api api = std::strcmp(argv[1], "jack") ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
    try {
        RtMidiOut out(api, argv[2]);
        out.openVirtualPort("out");
        std::printf("ready\n");
        std::fflush(stdout);
        for (std::string line; std::getline(std::cin, line) && line != "quit";) {
            std::istringstream words(line);
            std::vector<unsigned char> m;
            std::string w;
            bool stamp = line.rfind("stamp ", 0) == 0;
            if (stamp) words >> w; // the word itself
            if (line.rfind("sysex ", 0) == 0) {
                size_t n = std::stoul(line.substr(6));
                m.push_back(0xF0);
                for (size_t i = 0; i < n; ++i) m.push_back(static_cast<unsigned char>(i % 0x80));
                m.push_back(0xF7);
            } else {
                while (words >> w)
                    m.push_back(static_cast<unsigned char>(std::stoul(w, nullptr, 16)));
            }
            if (!m.empty()) out.sendMessage(&m);
            if (stamp) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("sent %lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
            } else {
                std::printf("sent\n");
            }
            std::fflush(stdout);
        }
    } catch (const RtMidiError &e) {
        std::fprintf(stderr, "midi_sender: %s\n", e.getMessage().c_str());
        return 1;
    }
    return 0;
}
