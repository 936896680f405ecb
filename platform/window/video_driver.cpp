// Opening SDL's video system on a driver that shows windows to someone. Left to itself, SDL
// falls back to drivers that draw into memory (offscreen, dummy) when no display is there, and
// the program would run with a window nobody sees. Those are used only when SDL_VIDEODRIVER
// names them.
#include "platform/window/window.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace {
bool set(const char *name) {
    const char *v = std::getenv(name);
    return v != nullptr && *v != 0;
}

bool shows_nothing(const char *driver) {
    return !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") ||
           !std::strcmp(driver, "evdev");
}
} // namespace

bool video_open(std::string &reason) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (set("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        reason = SDL_GetError();
        return false;
    }
    bool x11 = set("DISPLAY");
    // Without WAYLAND_DISPLAY a Wayland client looks for wayland-0 in XDG_RUNTIME_DIR; without
    // either there is nothing to find (and the library would complain on standard error).
    bool wayland = set("WAYLAND_DISPLAY") || set("XDG_RUNTIME_DIR");
    std::string first_error; // of the display the environment names, tried first
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char *driver = SDL_GetVideoDriver(i);
        if (!driver || shows_nothing(driver)) continue;
        if (!std::strcmp(driver, "x11") && !x11) continue;
        if (!std::strcmp(driver, "wayland") && !wayland) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        if (!first_error.empty()) continue;
        std::string why = SDL_GetError();
        if (!std::strcmp(driver, "x11"))
            first_error = "the X display \"" + std::string(std::getenv("DISPLAY")) +
                          "\" cannot be reached (" + why + ")";
        else if (!std::strcmp(driver, "wayland") && set("WAYLAND_DISPLAY"))
            first_error = "the Wayland display \"" + std::string(std::getenv("WAYLAND_DISPLAY")) +
                          "\" cannot be reached (" + why + ")";
        else
            first_error = std::string(driver) + ": " + why;
    }
    if (!x11 && !set("WAYLAND_DISPLAY"))
        reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    else
        reason = first_error.empty() ? "no video driver of SDL reaches the display" : first_error;
    return false;
}

void video_close() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}
