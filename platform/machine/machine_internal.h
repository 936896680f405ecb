#pragma once
// What the pieces of the machine layer share among themselves. The program does not include
// this; tests of the platform may.
#include <cstdint>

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
// Set by the console while it holds an extended key's scan code that ReadKey has yet to
// return: the key is not wholly read, so a poll point runs no script line meanwhile.
void machine_set_key_unfinished(bool unfinished);
// The headless driver's hook for busy poll points (machine_busy_poll): it may run a script
// line or end a wait whose time has passed, but never moves machine time.
using BusyHook = void (*)();
void machine_set_busy_hook(BusyHook hook);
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

// --- exit (exit_chain.cpp) ------------------------------------------------------------------
void install_fatal_handlers();
// Ends the program through its exit chain when a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// came.
void machine_check_stop();
// True when a stop signal arrived that machine_check_stop has not acted on yet.
bool machine_stop_pending();
// What closes the rest of the platform (the window, the trace, the script, the sound capture)
// when the exit chain ends the process; set by the platform's start. Null closes nothing.
using PlatformCloser = void (*)();
void machine_set_closer(PlatformCloser close);

// --- console (console.cpp, console_keys.cpp) ------------------------------------------------
void console_keys_reset();
void console_reset();
// Whether a display shows text memory: the console writes there while one is open, to standard
// output otherwise (display_is_open reads it back).
void console_set_display_open(bool open);
