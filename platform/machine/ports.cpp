// The I/O port space. Every access is one microsecond of bus time and a poll point.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"

namespace {
uint8_t g_pic_mask = 0;
uint8_t g_port61 = 0;
} // namespace

uint8_t pic_mask() {
    return g_pic_mask;
}
void pic_reset() {
    g_pic_mask = 0;
}

uint8_t port_in(uint16_t port) {
    clock_bus_access();
    machine_poll();
    switch (port) {
    case 0x20:
        return 0;
    case 0x21:
        return g_pic_mask;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return pit_port_in(port);
    case 0x60:
        return keyboard_port60();
    case 0x61:
        return g_port61;
    case 0x64:
        return 0x1C; // controller ready, nothing to read
    case 0x388:
    case 0x389:
        return chip_port_in(port);
    default:
        break;
    }
    if (port >= 0x3C0 && port <= 0x3DF) return vga_port_in(port);
    return 0xFF;
}

void port_out(uint16_t port, uint8_t value) {
    clock_bus_access();
    machine_poll();
    switch (port) {
    case 0x20:
        return; // end of interrupt: handlers are never nested here
    case 0x21:
        g_pic_mask = value;
        return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        pit_port_out(port, value);
        return;
    case 0x61:
        g_port61 = value;
        return;
    case 0x388:
    case 0x389:
        chip_port_out(port, value);
        return;
    default:
        break;
    }
    if (port >= 0x3C0 && port <= 0x3DF) vga_port_out(port, value);
}
