/*
 * Runs a private X server, and if wanted a window manager, for tests that look at real windows,
 * and reads back where those windows are and what they show. XServer::start has to succeed first,
 * because it sets the display name that start_window_manager and the x_ functions connect to. Each
 * query opens and closes a connection of its own, so no Xlib state is carried between them. The
 * XServer destructor ends both processes and deletes the window manager's folder.
 */
#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A failed request (a window gone, an image of a window partly off the screen) is reported
// by the call's result, not by Xlib's default handler, which would end the test program.
int ignore_error(Display *, XErrorEvent *) {
    return 0;
}

Display *open_display(const std::string &name) {
    // The handler belongs to the whole process, not to one connection, so it is set before the
    // first request can fail.
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(name.c_str());
}

// Whether the window has the property with at least `count` items (their values to `values`).
bool has_property(Display *d, Window w, const char *name, long count,
                  std::vector<unsigned long> *values = nullptr) {
    Atom atom = XInternAtom(d, name, False), type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units. With `count` 0 one unit is still asked for, and the
    // property only has to exist: an empty list is found too.
    bool found = XGetWindowProperty(d, w, atom, 0, count > 0 ? count : 1, False, AnyPropertyType,
                                    &type, &format, &items, &after, &data) == Success &&
                 type != None && items >= static_cast<unsigned long>(count);
    // Xlib hands over 32-bit items as an array of long, even where long has 64 bits, so they are
    // read as unsigned long and not as uint32_t.
    if (found && values && format == 32) {
        const unsigned long *v = reinterpret_cast<const unsigned long *>(data);
        values->assign(v, v + count);
    }
    if (data) XFree(data);
    return found;
}

bool alive(pid_t pid) {
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

void stop(pid_t &pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waiting for the end, not just sending the signal, is what lets the destructor rely on its
    // order.
    waitpid(pid, nullptr, 0);
    pid = -1;
}
} // namespace

bool have_program(const char *name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

bool XServer::start(int w, int h, std::string &why) {
    if (!have_program("Xvfb")) return why = "Xvfb is not installed", false;
    int fds[2];
    if (pipe(fds) != 0) return why = "no pipe", false;
    xvfb = fork();
    if (xvfb == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // Xvfb inherits the write end of the pipe and is told its descriptor number as text.
        std::string fd = std::to_string(fds[1]),
                    screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char *>(nullptr));
        // If Xvfb cannot be run the child ends here, its end of the pipe closes, and the parent
        // reads no number.
        _exit(127);
    }
    // While the parent held this end open, a server that died would never show as end of file and
    // the poll below would last its full minute.
    close(fds[1]);
    // The server writes its number once it takes clients: the number is then its own.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // `xvfb` keeps the pid here, so a server that is slow or stuck is still stopped by the
    // destructor.
    if (number.empty()) return why = "Xvfb did not start", false;
    display = ":" + number;
    return true;
}

bool XServer::start_window_manager(std::string &why) {
    if (!have_program("openbox")) return why = "openbox is not installed", false;
    char tmpl[] = "/tmp/vemo_wm_XXXXXX";
    if (!mkdtemp(tmpl)) return why = "no temporary folder", false;
    folder = tmpl;
    Display *d = open_display(display);
    if (!d) return why = "cannot open " + display, false;
    Window root = DefaultRootWindow(d);
    // Changes to the root window's properties are asked for before openbox is forked, and XSync
    // makes sure the server has handled the request, so the listing cannot appear unnoticed.
    XSelectInput(d, root, PropertyChangeMask);
    XSync(d, False);
    wm = fork();
    if (wm == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // Home, configuration and cache all point into the new folder, so the user's own openbox
        // settings do not change the tests and nothing is written among them.
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        execlp("openbox", "openbox", static_cast<char *>(nullptr));
        _exit(127);
    }
    // Ready once it has listed the windows it manages (openbox does that last in its start,
    // after taking the screen's window requests and the windows already there; a window shown
    // before may never be managed).
    bool ready = false;
    // At most 600 rounds of up to 100 ms, about a minute when nothing happens. An event ends a
    // round early, and the property is then looked up again.
    for (int waited = 0; waited < 600 && !(ready = has_property(d, root, "_NET_CLIENT_LIST", 0));
         ++waited) {
        if (!alive(wm)) break;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 100);
        // The events serve only to wake the poll, so their content is ignored, but they have to be
        // taken out or the next rounds would have old ones to work through.
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    XCloseDisplay(d);
    if (!ready) return why = "openbox did not start", false;
    return true;
}

XServer::~XServer() {
    // The window manager goes while its server still runs, and the folder last, when openbox can
    // no longer write to it.
    stop(wm);
    stop(xvfb);
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

unsigned long x_wait_window(const std::string &display, const std::string &name_regex) {
    // xdotool itself waits until a window matches, and `timeout` ends it after 60 seconds. It then
    // prints no number, and the result is 0.
    std::string cmd = "DISPLAY=" + display + " timeout 60 xdotool search --sync --name '" +
                      name_regex + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    unsigned long id = 0;
    if (std::fscanf(p, "%lu", &id) != 1) id = 0;
    pclose(p);
    return id;
}

namespace {
// Calls `read` with the window's attributes, over a connection of its own.
template <typename Read>
void with_window(const std::string &display, unsigned long window, Read read) {
    Display *d = open_display(display);
    if (!d) return;
    XWindowAttributes a;
    // When the display cannot be opened or the window is gone, `read` is not called and the
    // caller's result keeps its initial values.
    if (XGetWindowAttributes(d, window, &a)) read(d, a);
    XCloseDisplay(d);
}
} // namespace

XPlace x_window_place(const std::string &display, unsigned long window) {
    XPlace r;
    with_window(display, window, [&](Display *d, const XWindowAttributes &a) {
        Window child;
        // The position in the attributes is relative to the parent, which may be a window
        // manager's frame. Translating the window's own corner (0, 0) to the root gives its place
        // on the screen.
        if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child))
            return;
        r.ok = true;
        r.w = a.width;
        r.h = a.height;
        // IsViewable needs every ancestor to be mapped too, so a window inside a hidden frame does
        // not count.
        r.mapped = a.map_state == IsViewable;
        std::vector<unsigned long> v;
        // The four values come in the order left, right, top, bottom. Without the property
        // `framed` is left as it was, which tells a missing frame from one of zero width.
        if (has_property(d, window, "_NET_FRAME_EXTENTS", 4, &v)) {
            r.framed = true;
            r.left = static_cast<int>(v[0]);
            r.right = static_cast<int>(v[1]);
            r.top = static_cast<int>(v[2]);
            r.bottom = static_cast<int>(v[3]);
        }
    });
    return r;
}

XPixels x_window_pixels(const std::string &display, unsigned long window) {
    XPixels r;
    with_window(display, window, [&](Display *d, const XWindowAttributes &a) {
        XImage *image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        // XGetImage gives null for a window that is not viewable or lies partly off the screen;
        // the result then stays without pixels.
        if (!image) return;
        r.w = a.width;
        r.h = a.height;
        // Pixels are stored row by row: in a window 100 wide, x 5 of row 2 is at index 205. The
        // mask keeps the 24 colour bits of the depth the server was started with.
        r.rgb.resize(static_cast<size_t>(r.w) * r.h);
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                r.rgb[static_cast<size_t>(y) * r.w + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
    });
    return r;
}
