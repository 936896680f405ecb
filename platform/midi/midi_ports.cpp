// The MIDI input port and its connections. RtMidi opens the one input port, `vemo` ("in"), on
// the ALSA sequencer where the machine has one (/dev/snd/seq), else on a JACK server, and
// delivers what arrives there on its own thread, straight into the byte queue. RtMidi connects
// a port to one source only; the port is connected to every source here through the
// sequencer's own interface (a second, portless client of ALSA or JACK), which also tells when
// a source goes away or comes back and when the JACK server stops.
#include "platform/midi/midi_internal.h"
#include "platform/midi/midi_queue.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
struct Source {
    std::string name;                 // as listed and matched: "client:port"
    std::vector<std::string> aliases; // JACK's other names of the port (the hardware's name)
    int client = -1, port = -1;       // ALSA's address
};

enum class Api { none, alsa, jack };

const char *api_label(Api api) {
    return api == Api::alsa ? "ALSA" : "JACK";
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The default connects to every source but the loop-back ones ("Midi Through", as ALSA and
// JACK's ALSA bridge name it): what comes out of them is what others sent in.
bool is_through(const Source &s) {
    auto through = [](const std::string &n) {
        return contains(n, "Midi Through") || contains(n, "Midi-Through");
    };
    if (through(s.name)) return true;
    for (const std::string &a : s.aliases)
        if (through(a)) return true;
    return false;
}

// --- JACK -------------------------------------------------------------------------------------
namespace jack {
jack_client_t *g_client = nullptr; // the portless client that lists and connects
std::atomic<bool> g_ports_changed{false};
std::atomic<bool> g_server_gone{false};

void quiet(const char *) {}

// libjack tells every failure to reach a server on standard error; the program says it once.
void silence() {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
}

void on_registration(jack_port_id_t, int, void *) {
    g_ports_changed = true;
}

void on_shutdown(void *) {
    g_server_gone = true;
}

bool connect_server() {
    silence();
    jack_status_t status;
    g_client = jack_client_open("connector (vemo)", JackNoStartServer, &status);
    return g_client != nullptr;
}

std::vector<Source> list(const char *pattern, unsigned long flags) {
    std::vector<Source> out;
    const char **ports = jack_get_ports(g_client, pattern, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!ports) return out;
    std::vector<char> a(static_cast<size_t>(jack_port_name_size()) * 2);
    for (const char **p = ports; *p; ++p) {
        Source s;
        s.name = *p;
        if (jack_port_t *port = jack_port_by_name(g_client, *p)) {
            char *aliases[2] = {a.data(), a.data() + a.size() / 2};
            int n = jack_port_get_aliases(port, aliases);
            for (int i = 0; i < n; ++i) s.aliases.emplace_back(aliases[i]);
        }
        out.push_back(s);
    }
    jack_free(ports);
    return out;
}

std::vector<Source> sources() {
    return list(nullptr, JackPortIsOutput);
}

// The input ports named like the program's (`vemo:in`, `vemo-01:in` when two run).
std::set<std::string> own_ports() {
    std::set<std::string> names;
    for (const Source &s : list("^vemo[^:]*:in$", JackPortIsInput)) names.insert(s.name);
    return names;
}

bool watch() {
    jack_set_port_registration_callback(g_client, on_registration, nullptr);
    jack_on_shutdown(g_client, on_shutdown, nullptr);
    return jack_activate(g_client) == 0;
}

bool connect(const Source &from, const std::string &to) {
    int rc = jack_connect(g_client, from.name.c_str(), to.c_str());
    return rc == 0 || rc == EEXIST;
}

void close() {
    if (g_client) jack_client_close(g_client);
    g_client = nullptr;
}
} // namespace jack

// --- ALSA -------------------------------------------------------------------------------------
namespace alsa {
snd_seq_t *g_seq = nullptr; // the portless client that lists and connects (one port, hidden,
                            // receives the sequencer's announcements)
int g_announce_port = -1;

bool machine_has_one() {
    return access("/dev/snd/seq", F_OK) == 0;
}

void quiet(const char *, int, const char *, int, const char *, ...) {}

bool connect_sequencer() {
    if (!machine_has_one()) return false;
    snd_lib_error_set_handler(quiet);
    if (snd_seq_open(&g_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        g_seq = nullptr;
        return false;
    }
    snd_seq_set_client_name(g_seq, "connector (vemo)");
    return true;
}

// Every port of every client; `readable`: the ones a program can take MIDI from, else the
// ones it can send to.
std::vector<Source> list(bool readable) {
    std::vector<Source> out;
    snd_seq_client_info_t *client;
    snd_seq_port_info_t *port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    unsigned need = readable ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                             : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    while (snd_seq_query_next_client(g_seq, client) >= 0) {
        int c = snd_seq_client_info_get_client(client);
        if (c == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(g_seq, port) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(port);
            if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            Source s;
            s.name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                     snd_seq_port_info_get_name(port);
            s.client = c;
            s.port = snd_seq_port_info_get_port(port);
            out.push_back(s);
        }
    }
    return out;
}

std::vector<Source> sources() {
    return list(true);
}

std::set<std::string> own_ports() {
    std::set<std::string> names;
    for (const Source &s : list(false))
        if (s.name == "vemo:in")
            names.insert(s.name + " " + std::to_string(s.client) + ":" + std::to_string(s.port));
    return names;
}

bool address_of(const std::string &own, int &client, int &port) {
    return std::sscanf(own.c_str(), "vemo:in %d:%d", &client, &port) == 2;
}

bool watch() {
    g_announce_port = snd_seq_create_simple_port(
        g_seq, "announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_APPLICATION);
    return g_announce_port >= 0 &&
           snd_seq_connect_from(g_seq, g_announce_port, SND_SEQ_CLIENT_SYSTEM,
                                SND_SEQ_PORT_SYSTEM_ANNOUNCE) >= 0;
}

bool connect(const Source &from, const std::string &to) {
    int client = 0, port = 0;
    if (!address_of(to, client, port)) return false;
    snd_seq_port_subscribe_t *sub;
    snd_seq_port_subscribe_alloca(&sub);
    snd_seq_addr_t sender{static_cast<unsigned char>(from.client),
                          static_cast<unsigned char>(from.port)};
    snd_seq_addr_t dest{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
    snd_seq_port_subscribe_set_sender(sub, &sender);
    snd_seq_port_subscribe_set_dest(sub, &dest);
    int rc = snd_seq_subscribe_port(g_seq, sub);
    return rc >= 0 || rc == -EBUSY;
}

// The announcements since the last look: true when a port or client came or went.
bool ports_changed() {
    bool changed = false;
    snd_seq_event_t *ev = nullptr;
    while (snd_seq_event_input(g_seq, &ev) >= 0 && ev) {
        switch (ev->type) {
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
            changed = true;
            break;
        default:
            break;
        }
    }
    return changed;
}

void close() {
    if (g_seq) snd_seq_close(g_seq);
    g_seq = nullptr;
    g_announce_port = -1;
}
} // namespace alsa

// --- the port ---------------------------------------------------------------------------------
Api g_api = Api::none;
std::unique_ptr<RtMidiIn> g_in;
std::string g_setting;         // "" every keyboard, else the part of a name to connect to
std::string g_own;             // our port, as the connecting client names it
std::set<std::string> g_wired; // the sources connected now
std::set<std::string> g_lost;  // sources that went away while connected (reconnected on return)
int64_t g_next_look_ns = 0;

// RtMidi's errors arrive on any thread; the last one is kept for the message.
std::mutex g_error_mu;
std::string g_error;

void on_error(RtMidiError::Type type, const std::string &text, void *) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    std::lock_guard<std::mutex> lock(g_error_mu);
    g_error = text;
}

std::string take_error() {
    std::lock_guard<std::mutex> lock(g_error_mu);
    std::string e;
    e.swap(g_error);
    return e;
}

// On RtMidi's thread: the message goes to the queue, nothing else is touched.
void on_message(double, std::vector<unsigned char> *message, void *) {
    if (message) midi_queue_push(message->data(), message->size());
}

std::vector<Source> sources() {
    return g_api == Api::alsa ? alsa::sources() : jack::sources();
}

std::set<std::string> own_ports() {
    return g_api == Api::alsa ? alsa::own_ports() : jack::own_ports();
}

bool wanted(const Source &s) {
    if (g_lost.count(s.name)) return true;
    if (g_setting.empty()) return !is_through(s);
    if (contains(s.name, g_setting)) return true;
    for (const std::string &a : s.aliases)
        if (contains(a, g_setting)) return true;
    return false;
}

// Connects every wanted source that is not yet; tells of the connected ones that are gone.
void wire(bool at_start) {
    std::vector<Source> present = sources();
    std::set<std::string> names;
    for (const Source &s : present) names.insert(s.name);
    for (auto it = g_wired.begin(); it != g_wired.end();) {
        if (names.count(*it)) {
            ++it;
            continue;
        }
        midi_notice("MIDI: " + *it + " went away");
        g_lost.insert(*it);
        it = g_wired.erase(it);
    }
    for (const Source &s : present) {
        if (g_wired.count(s.name) || !wanted(s)) continue;
        bool ok = g_api == Api::alsa ? alsa::connect(s, g_own) : jack::connect(s, g_own);
        if (ok) {
            g_wired.insert(s.name);
            g_lost.erase(s.name);
        } else {
            midi_notice("MIDI: cannot connect " + s.name + " to vemo:in");
        }
    }
    if (at_start && !g_setting.empty() && g_wired.empty())
        midi_notice("MIDI: no source's name contains \"" + g_setting +
                    "\"; vemo:in waits for a connection");
}

bool open_api(Api api) {
    std::set<std::string> before = own_ports();
    try {
        g_in = std::make_unique<RtMidiIn>(api == Api::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK,
                                          "vemo");
        g_in->setErrorCallback(on_error, nullptr);
        g_in->setCallback(on_message, nullptr);
        g_in->ignoreTypes(false, false, false); // SysEx, Start, Continue and Stop come through
        g_in->openVirtualPort("in");
    } catch (const RtMidiError &e) {
        std::lock_guard<std::mutex> lock(g_error_mu);
        g_error = e.getMessage();
    }
    std::string error = take_error();
    if (g_in && error.empty()) {
        for (const std::string &p : own_ports())
            if (!before.count(p)) g_own = p;
        if (g_own.empty()) error = "the new port is not listed";
    }
    if (!error.empty()) {
        g_in.reset();
        midi_notice(std::string("MIDI: cannot open the input port on ") + api_label(api) + " (" +
                    error + ")");
        return false;
    }
    return true;
}
} // namespace

void midi_open(const std::string &setting) {
    if (setting == "none" || g_api != Api::none) return;
    jack::g_server_gone = false;
    jack::g_ports_changed = false;
    g_setting = setting;
    Api api = Api::none;
    if (alsa::connect_sequencer())
        api = Api::alsa;
    else if (jack::connect_server())
        api = Api::jack;
    if (api == Api::none) {
        midi_notice("MIDI: no ALSA sequencer and no JACK server here: no MIDI input");
        return;
    }
    g_api = api;
    bool watching = api == Api::alsa ? alsa::watch() : jack::watch();
    if (!open_api(api)) {
        midi_close();
        return;
    }
    if (!watching) midi_notice("MIDI: sources that come and go later are not seen");
    wire(true);
}

void midi_ports_poll(int64_t now) {
    if (g_api == Api::jack) {
        if (jack::g_server_gone.exchange(false)) {
            midi_notice("MIDI: the JACK server stopped: no MIDI input");
            // Its clients went with it; closing them returns at once.
            midi_close();
            return;
        }
        if (jack::g_ports_changed.exchange(false)) wire(false);
    } else if (g_api == Api::alsa) {
        // The sequencer is asked at most every 100 ms (one system call).
        if (now < g_next_look_ns) return;
        g_next_look_ns = now + 100000000;
        if (alsa::ports_changed()) wire(false);
    }
}

void midi_close() {
    g_in.reset();
    alsa::close();
    jack::close();
    g_api = Api::none;
    g_own.clear();
    g_wired.clear();
    g_lost.clear();
}

void midi_print_sources(std::FILE *to) {
    bool any_api = false;
    if (alsa::connect_sequencer()) {
        any_api = true;
        for (const Source &s : alsa::sources())
            std::fprintf(to, "ALSA %s (%d:%d)\n", s.name.c_str(), s.client, s.port);
        alsa::close();
    }
    if (jack::connect_server()) {
        any_api = true;
        for (const Source &s : jack::sources()) std::fprintf(to, "JACK %s\n", s.name.c_str());
        jack::close();
    }
    if (!any_api) midi_notice("MIDI: no ALSA sequencer and no JACK server here: no MIDI input");
}
