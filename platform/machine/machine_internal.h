#pragma once
// What the pieces of the machine layer share among themselves. The program does not include
// this; tests of the platform may.
#include <cstdint>
#include <string>

#include "platform/window/window_layout.h"

// --- clock (machine_clock.cpp) --------------------------------------------------------------
void clock_reset(bool virtual_clock);
// One bus access: +1 µs of machine time; live, keeps machine time within ~1 ms of the wall.
void clock_bus_access();
// Moves machine time forward to `t_ns` (never back). Live, sleeps until the wall reaches it.
void clock_advance_to(int64_t t_ns);
// Live: brings machine time up to the wall clock (never back).
void clock_follow_wall();
// The present in machine time, safe to call from any thread: live, machine time stands still
// while the program sleeps, and the present is then the wall clock.
int64_t clock_present_ns();
// Live: nanoseconds the wall clock is behind `t_ns` (0 when it is there already).
int64_t clock_wall_lag(int64_t t_ns);

// --- timer channel 0 (pit.cpp) --------------------------------------------------------------
void pit_reset();
void pit_port_out(uint16_t port, uint8_t value);
uint8_t pit_port_in(uint16_t port);
// Machine time at which the next tick is due.
int64_t pit_next_due_ns();
// Marks every tick due at `now` as taken; returns true when at least one was due (several
// due ticks merge into one interrupt request, as the interrupt controller latches one).
bool pit_take_due(int64_t now);

// --- interrupts (interrupts.cpp) ------------------------------------------------------------
void interrupts_reset();
// The interrupt controller's mask register (port 21h): bit 0 timer, bit 1 keyboard.
uint8_t pic_mask();
void pic_reset();
// Delivers a due tick and every queued keyboard byte (when interrupts are on); true when
// something was delivered.
bool machine_deliver();
// An input poll point (a console key query with nothing waiting, a wait): runs the headless
// script step when one is active, otherwise waits for the next interrupt.
void machine_input_idle();
// The headless driver's hook for input poll points; returns true when it handled the idle.
using InputHook = bool (*)();
void machine_set_input_hook(InputHook hook);
// The window system's hooks: `pump` is called at poll points now and then to collect events;
// `wait` sleeps until an event or `timeout_ms` passed.
using EventPump = void (*)();
using EventWait = void (*)(int timeout_ms);
void machine_set_event_hooks(EventPump pump, EventWait wait);
// BIOS default handlers.
void bios_int08();
void bios_dummy_iret();

// --- keyboard (keyboard_queue.cpp, keyboard_bios.cpp) ---------------------------------------
void keyboard_reset();
bool keyboard_queue_empty();
// Latches the next queued byte on port 60h; false when the queue is empty.
bool keyboard_latch_next();
uint8_t keyboard_port60();
// The host character (CP437, 0 = none) that came with the byte now latched.
uint8_t keyboard_latched_host_char();
void bios_keyboard_reset();
// Takes over the host keyboard's lock states (when the window opens).
void bios_keyboard_set_locks(bool caps, bool num);

// --- VGA (vga_model.cpp, video_bios.cpp) ----------------------------------------------------
void vga_reset();
void vga_port_out(uint16_t port, uint8_t value);
uint8_t vga_port_in(uint16_t port);
// Register access for the BIOS services.
uint8_t vga_crtc(int index);
void vga_set_crtc(int index, uint8_t value);
uint8_t vga_seq(int index);
void vga_set_seq(int index, uint8_t value);
void vga_set_misc(uint8_t value);
uint8_t vga_attr(int index);
void vga_set_attr(int index, uint8_t value);
void vga_set_dac(int index, uint8_t r, uint8_t g, uint8_t b);
void vga_load_mode3_registers();
uint8_t *vga_font_ram(); // 256 glyphs of 32 bytes
// The standard 8x16 font (from the PSF font) the video BIOS loads at mode set; null = none.
void vga_set_standard_font(const uint8_t *glyphs_8x16);
// Counts every change of text memory, registers or font (for the display's redraw check).
uint64_t vga_change_count();
void vga_touch();
void video_bios_reset();

// --- chip (chip_port.cpp) -------------------------------------------------------------------
void chip_reset(bool none_backend);
void chip_port_out(uint16_t port, uint8_t value);
uint8_t chip_port_in(uint16_t port);

// --- display and exit (display.cpp, exit_chain.cpp) -----------------------------------------
void platform_close();
void install_fatal_handlers();
// Ends the program through its exit chain when a stop signal (SIGINT, SIGTERM, SIGHUP) came.
void machine_check_stop();
// True when a stop signal arrived that machine_check_stop has not acted on yet.
bool machine_stop_pending();
// Brings every piece back to its power-on state on the virtual clock (for tests).
void machine_reset(bool virtual_clock = true);

// --- more pieces ----------------------------------------------------------------------------
void console_keys_reset();
void console_reset();
// Opens what the chosen mode needs besides the machine: the headless script, or the font for
// the window (a missing font or a bad script ends the process with its message).
bool platform_start_devices(const struct PlatformOptions &options);

// --- the window (window.cpp, video_driver.cpp) and the headless driver (headless.cpp) -------
// Opens SDL's video system on a driver that reaches a display (never one that draws into
// memory unless SDL_VIDEODRIVER names it); false with the reason when there is none.
bool video_open(std::string &reason);
void video_close();
// Live start: ends the program with "vemo: cannot open a window: REASON" and exit code 1 when
// no window can be opened.
void window_check_display();
bool window_open();
void window_close();
void window_set_title(const std::string &title);
void window_refresh(bool force);
// Handles the window's waiting events now (tests of the window).
void window_process_events();
// What the window is showing, for tests of the window.
struct WindowReport {
    bool open = false;
    int x = 0, y = 0, w = 0, h = 0; // the client area on the screen
    int usable_x = 0, usable_y = 0, usable_w = 0, usable_h = 0;
    bool fullscreen = false;
    bool pointer_hidden = false;
    WindowLayout layout;          // of the picture last drawn
    int drawn_w = 0, drawn_h = 0; // the window size it was drawn for
};
WindowReport window_report();
bool headless_load_script(const std::string &path);
void headless_close();
void platform_close_key(uint8_t &make_code, bool &with_ctrl);
// Sound: chip writes to the sound output; live, the audio device opens.
void sound_start(const struct PlatformOptions &options);
// The offline sound capture of the headless `wav` command, streamed to its file as machine time
// passes (sound_capture_pump, at every input poll point) and put in place when the platform
// closes; false when sound output is not available.
bool sound_capture_begin(const std::string &path);
void sound_capture_pump();
void sound_capture_end();
