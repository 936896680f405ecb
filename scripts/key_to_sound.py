#!/usr/bin/env python3
"""Key to sound through a real audio server, as a listener hears it.

Starts a PulseAudio server of its own (a null sink, in a folder of its own) and a virtual X
server, runs the tracker in its window with SDL's pulseaudio driver, loads a held sine tone
(make_tone_song) and presses its note key again and again through the XTest extension (the
events xdotool sends), stamping each press once the X server has it. The sink's monitor is
recorded, every read stamped, so that the moment each note's first sample was played is known;
the difference is the key's latency. With --hold it plays the tone instead (Alt+P) for that many
seconds and looks for breaks in it (tone_breaks_check), optionally with the machine loaded by as
many busy processes at nice 10 as it has cores (--load); with --idle it measures the processor
time the tracker takes while nothing plays.

With --midi the same run also plays the note from a MIDI keyboard: a JACK server of its own (the
dummy driver, at each period --jack-period names; as root in a private /dev/shm, where JACK keeps
its registry of servers), the tests' MIDI sender as the keyboard, the tracker in jam mode under
openbox with `--midi` naming the sender. The note key and the MIDI note-on of the same pitch take
turns; a key is stamped once the X server has it, a MIDI note once the sender has handed it to
RtMidi.

  scripts/key_to_sound.py [--build DIR] [--frames 64,128,256] [--pulse-ms auto,10]
                          [--presses 12] [--gap S] [--hold S | --idle S] [--load]
                          [--midi [--jack-period 64,256]]

Prints one line per set-up: the median and the worst of the presses, the server's figures and
what the tracker said on standard error (underruns).
"""
import argparse
import ctypes
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RATE = 48000
THRESHOLD = 500  # a sample above this is sound


def run_quiet(args, env, **kw):
    return subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **kw)


class Server:
    """A private PulseAudio server with a null sink."""

    def __init__(self, folder):
        self.env = dict(os.environ, XDG_RUNTIME_DIR=folder, HOME=folder,
                        PULSE_SERVER="unix:" + folder + "/native")
        self.env.pop("PULSE_LATENCY_MSEC", None)
        self.log = open(folder + "/server.log", "w")
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr", "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + folder + "/native", "-L",
             "module-null-sink sink_name=vemo_null rate=%d" % RATE],
            env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        for _ in range(100):
            if run_quiet(["pactl", "info"], self.env).returncode == 0:
                return
            time.sleep(0.1)
        raise SystemExit("the audio server does not start (see %s/server.log)" % folder)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Recorder:
    """The null sink's monitor through parec, every read stamped with the monotonic clock."""

    def __init__(self, env, latency_ms=2):
        self.proc = subprocess.Popen(
            ["parec", "-d", "vemo_null.monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=1", "--raw", "--latency-msec=%d" % latency_ms],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.stamps = []  # (samples so far, time of the read)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 4096)
            at = time.monotonic()
            if not chunk:
                return
            self.data += chunk
            self.stamps.append((len(self.data) // 2, at))

    def samples(self):
        n = len(self.data) // 2
        return memoryview(bytes(self.data[:2 * n])).cast("h")

    def played_at(self, index):
        """When sample `index` was played: its read, less the samples after it in that read."""
        for count, at in self.stamps:
            if count > index:
                return at - (count - 1 - index) / RATE
        return None

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join()


class Display:
    """A virtual X server, and key events sent through XTest (as xdotool sends them)."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise SystemExit("Xvfb did not start")
            number += c
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(self.name.encode())
        self.wm = None

    def key(self, keysym, down):
        """Sends one key event; returns the moment the X server had it (after a round trip)."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(keysym.encode()))
        before = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)
        after = time.monotonic()
        return before, after

    def start_window_manager(self, folder):
        """openbox, in a folder of its own; returns once it manages the screen."""
        env = dict(os.environ, DISPLAY=self.name, HOME=folder,
                   XDG_CONFIG_HOME=folder + "/config", XDG_CACHE_HOME=folder + "/cache")
        self.wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        for _ in range(600):
            if "window id" in run_quiet(["xprop", "-root", "_NET_CLIENT_LIST"], env).stdout:
                return
            if self.wm.poll() is not None:
                break
            time.sleep(0.1)
        raise SystemExit("openbox did not start")

    def stop(self):
        if self.wm:
            self.wm.terminate()
            self.wm.wait()
        self.proc.terminate()
        self.proc.wait()


class Jack:
    """A JACK server of its own with the dummy driver, and the tests' MIDI sender on it (the
    keyboard, keys:out)."""

    def __init__(self, folder, build, period):
        self.name = "vemo-latency-%d" % os.getpid()
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_AUDIO_RESERVATION="1",
                        JACK_NO_START_SERVER="1")
        self.log = folder + "/jackd.log"
        self.proc = subprocess.Popen(
            ["jackd", "-r", "-n", self.name, "-d", "dummy", "-r", str(RATE), "-p", str(period)],
            env=self.env, stdout=open(self.log, "w"), stderr=subprocess.STDOUT)
        self.sender = None
        for _ in range(100):
            if self.proc.poll() is None and run_quiet(["jack_lsp"], self.env).returncode == 0:
                break
            time.sleep(0.1)
        else:
            self.stop()
            raise SystemExit("the JACK server does not start: " + open(self.log).read())
        self.sender = subprocess.Popen(
            [build + "/tests/platform/midi/midi_sender", "jack", "keys"], env=self.env, text=True,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(folder + "/sender.err", "w"))
        if self.sender.stdout.readline() != "ready\n":
            self.stop()
            raise SystemExit("the MIDI sender does not start (see %s/sender.err)" % folder)

    def send(self, message):
        """Sends one message; returns the moment the sender handed it to RtMidi."""
        self.sender.stdin.write("stamp " + message + "\n")
        self.sender.stdin.flush()
        answer = self.sender.stdout.readline().split()
        if len(answer) != 2 or answer[0] != "sent":
            raise SystemExit("the MIDI sender stopped")
        at = int(answer[1]) / 1e9
        return at, at

    def connected(self):
        return "keys:out\n   vemo:in" in run_quiet(["jack_lsp", "-c"], self.env).stdout

    def stop(self):
        if self.sender and self.sender.poll() is None:
            self.sender.stdin.write("quit\n")
            self.sender.stdin.close()
            self.sender.wait()
        # SIGTERM, and waited for: a killed server leaves its entry in the registry behind.
        self.proc.terminate()
        self.proc.wait()


def private_shm():
    """As root: runs this script again in a mount namespace of its own with a fresh tmpfs on
    /dev/shm, so that the JACK servers never depend on (nor fill) the machine's registry."""
    if os.geteuid() != 0 or os.environ.get("VEMO_LATENCY_PRIVATE_SHM"):
        return
    os.environ["VEMO_LATENCY_PRIVATE_SHM"] = "1"
    os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                          'mount -t tmpfs -o size=512m,mode=1777 tmpfs /dev/shm && exec "$@"',
                          "sh", sys.executable] + sys.argv)


def xdotool(display, *args):
    env = dict(os.environ, DISPLAY=display)
    return run_quiet(["xdotool"] + list(args), env).stdout.strip()


def start_tracker(build, vemo, folder, server, display, frames, pulse_ms, jack=None):
    env = dict(server.env, DISPLAY=display.name, SDL_AUDIODRIVER="pulseaudio")
    if pulse_ms != "auto":
        env["PULSE_LATENCY_MSEC"] = str(pulse_ms)
    err = open(folder + "/vemo.err", "w")
    args = [vemo or build + "/editor/vemo", "--scale", "1"]
    if frames:
        args += ["--audio-frames", str(frames)]
    if jack:
        env.update(JACK_DEFAULT_SERVER=jack.name, JACK_NO_START_SERVER="1")
        args += ["--midi", "keys"]
    else:
        args += ["--midi", "none"]
    proc = subprocess.Popen(args, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=err)
    win = xdotool(display.name, "search", "--sync", "--name", "^vemo$").split("\n")[0]
    if not win:
        raise SystemExit("the tracker's window did not appear")
    xdotool(display.name, "windowfocus", "--sync", win)

    def send(*keys):
        xdotool(display.name, "key", "--window", win, *keys)
        time.sleep(0.3)

    time.sleep(0.5)
    send("space")  # past the title page
    send("alt+l")  # load a song: the file requester
    send("Return")
    xdotool(display.name, "type", "--window", win, "tone.vm2")
    time.sleep(0.3)
    send("Return")
    time.sleep(1)
    if jack:
        for _ in range(100):
            if jack.connected():
                break
            time.sleep(0.1)
        else:
            raise SystemExit("the tracker did not connect to the MIDI sender")
        send("space")  # jam mode: a note sounds and is not entered
    return proc, win, send


def onsets(x, start, quiet=RATE // 20):
    """Indices of the first sample above THRESHOLD after at least `quiet` samples below it."""
    found, below = [], quiet
    for i in range(start, len(x)):
        if abs(x[i]) > THRESHOLD:
            if below >= quiet:
                found.append(i)
            below = 0
        else:
            below += 1
    return found


def server_latency(env):
    out = run_quiet(["pactl", "list", "sink-inputs"], env).stdout
    return " / ".join(l.strip() for l in out.split("\n") if "atency" in l)


def press_keys(rec, sources, presses, gap, silence):
    """Strikes the note `presses` times from each source, the sources taking turns, `gap` seconds
    apart (spread by a random fraction, so that the presses fall on every phase of the device's
    callbacks and of JACK's periods). A source is a pair of calls, the note's start (returning
    when it was sent, before and after) and its end. Returns the latencies, a list per source."""
    keys = []
    for _ in range(presses):
        for n, (down, up) in enumerate(sources):
            time.sleep(gap + random.random() * 0.05)  # after the voice was silenced
            before, after = down()
            keys.append((n, before, after, len(rec.data) // 2))
            time.sleep(0.15)
            up()
            silence()
    time.sleep(0.5)
    x = rec.samples()
    result = [[] for _ in sources]
    for n, before, after, at in keys:
        # The note's onset: the first sound after the press was recorded.
        start = max(0, at - RATE // 10)
        found = [i for i in onsets(x, start) if (rec.played_at(i) or 0) > before]
        if not found:
            result[n].append(None)
            continue
        result[n].append((rec.played_at(found[0]) - after) * 1000)
    return result


def figures(what, got, verbose):
    ms = [g for g in got if g is not None]
    line = "%s: median %5.1f ms, worst %5.1f ms, best %5.1f ms (%d of %d heard)" % (
        what, statistics.median(ms) if ms else 0, max(ms) if ms else 0, min(ms) if ms else 0,
        len(ms), len(got))
    if verbose:
        line += "\n      " + " ".join("%.1f" % g if g is not None else "-" for g in got)
    return line


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_seconds(pid):
    """User and system time of a process so far (all its threads)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def busy_load():
    """As many busy processes at nice 10 as the machine has cores."""
    procs = []
    for _ in range(os.cpu_count() or 1):
        procs.append(subprocess.Popen(["nice", "-n", "10", "sh", "-c", "while :; do :; done"]))
    return procs


def measure(args, frames, pulse_ms, period=None):
    folder = tempfile.mkdtemp(prefix="vemo_key_to_sound_")
    server = Server(folder)
    subprocess.run([args.build + "/tools/make_tone_song", folder + "/tone.vm2"], check=True,
                   stdout=subprocess.DEVNULL)
    display = Display()
    jack = None
    rec = Recorder(server.env)
    tracker = None
    try:
        if period:
            display.start_window_manager(folder)
            jack = Jack(folder, args.build, period)
        tracker, win, send = start_tracker(args.build, args.vemo, folder, server, display, frames,
                                           pulse_ms, jack)
        said = server_latency(server.env)
        line = "frames %4s  PULSE_LATENCY_MSEC %4s  " % (frames or "def", pulse_ms)
        if period:
            line += "JACK period %d (%.2f ms)  " % (period, 1000 * period / RATE)
        if args.idle:
            # Nothing plays: the device parks. The tracker's processor time over the stretch.
            time.sleep(2)
            before = cpu_seconds(tracker.pid)
            time.sleep(args.idle)
            used = cpu_seconds(tracker.pid) - before
            line += "idle %d s with the device open: %.2f %% of a core" % (
                args.idle, 100 * used / args.idle)
        elif args.hold:
            mark = len(rec.data) // 2
            send("alt+p")
            said = server_latency(server.env)
            time.sleep(args.hold)
            send("x")
            time.sleep(0.3)
            with open(folder + "/hold.s16", "wb") as f:
                f.write(bytes(rec.data[2 * mark:len(rec.data) // 2 * 2]))
            check = run_quiet([args.build + "/tests/platform/tone_breaks_check",
                               folder + "/hold.s16"], server.env).stdout.strip()
            line += "held %d s: %s" % (args.hold, check.replace("\n", "; "))
        else:
            # The note key Z and MIDI note 36 (0x24) are the same note, C-2.
            sources = [(lambda: display.key("z", True), lambda: display.key("z", False))]
            if jack:
                sources.append((lambda: jack.send("90 24 64"), lambda: jack.send("80 24 00")))
            # Alt+1 twice: voice 1 off (silenced) and on again, for the next press.
            got = press_keys(rec, sources, args.presses, args.gap, lambda: send("alt+1", "alt+1"))
            if jack:
                line += "(load %s)\n    " % load_average()
            line += figures("key to sound", got[0], args.verbose)
            if jack:
                line += "\n    " + figures("MIDI to sound", got[1], args.verbose)
        xdotool(display.name, "key", "--window", win, "ctrl+q")
        time.sleep(0.3)
        xdotool(display.name, "key", "--window", win, "y")
        try:
            tracker.wait(timeout=10)
        except subprocess.TimeoutExpired:
            tracker.kill()
            tracker.wait()
        err = open(folder + "/vemo.err").read().strip().replace("\n", "; ")
        line += "\n    server: %s\n    tracker: %s" % (said, err or "(nothing on stderr)")
        print(line, flush=True)
    finally:
        if tracker and tracker.poll() is None:
            tracker.kill()
        rec.stop()
        display.stop()
        server.stop()
        with open(folder + "/recording.s16", "wb") as f:
            f.write(bytes(rec.data[:len(rec.data) // 2 * 2]))
        if jack:
            jack.stop()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print("    kept " + folder)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    p.add_argument("--vemo", help="the tracker to run (default: the build's)")
    p.add_argument("--frames", default="64,128,256", help="buffer sizes; 0 for the default")
    p.add_argument("--pulse-ms", default="auto", help="PULSE_LATENCY_MSEC values; auto: unset")
    p.add_argument("--presses", type=int, default=12)
    p.add_argument("--gap", type=float, default=0.3,
                   help="seconds of silence before each press (beyond 1 s the device parks)")
    p.add_argument("--hold", type=int, default=0, help="hold the tone this many seconds")
    p.add_argument("--idle", type=int, default=0,
                   help="measure the processor time of this many idle seconds instead")
    p.add_argument("--load", action="store_true", help="busy processes at nice 10 on every core")
    p.add_argument("--midi", action="store_true",
                   help="a MIDI note-on through JACK beside the note key, taking turns")
    p.add_argument("--jack-period", default="64",
                   help="with --midi: the JACK server's periods (frames at 48 kHz)")
    p.add_argument("--keep", action="store_true", help="keep the folder (recordings, logs)")
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    tools = ["pulseaudio", "parec", "pactl", "Xvfb", "xdotool"]
    if args.midi:
        tools += ["jackd", "jack_lsp", "openbox", "xprop"]
    for tool in tools:
        if not shutil.which(tool):
            raise SystemExit(tool + " is missing (scripts/install-deps.sh installs it)")
    if args.midi:
        private_shm()
    load = busy_load() if args.load else []
    try:
        print("load average: " + load_average() +
              (" (and %d busy processes at nice 10)" % len(load) if load else "") +
              ("" if not args.midi else ", JACK's registry in " +
               ("a private /dev/shm" if os.environ.get("VEMO_LATENCY_PRIVATE_SHM") else
                "the machine's /dev/shm (not root)")), flush=True)
        periods = [int(p) for p in args.jack_period.split(",")] if args.midi else [None]
        for frames in [int(f) for f in args.frames.split(",")]:
            for pulse_ms in args.pulse_ms.split(","):
                for period in periods:
                    measure(args, frames, pulse_ms, period)
    finally:
        for proc in load:
            proc.send_signal(signal.SIGKILL)
            proc.wait()


if __name__ == "__main__":
    main()
