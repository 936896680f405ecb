// The MIDI byte parser: one byte at a time, so the pieces may be cut anywhere.
#include "platform/midi/midi_parser.h"

namespace {
// Data bytes a channel message takes, by its status nibble (8..E).
uint8_t channel_data_bytes(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    default: // note off, note on, key pressure, controller, pitch bend
        return 2;
    }
}

// Data bytes a system common message takes (F1..F7).
uint8_t common_data_bytes(uint8_t status) {
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default: // F4, F5 (undefined), F6 (tune request), F7 (end of exclusive)
        return 0;
    }
}

bool realtime(uint8_t byte, MidiEvent &event) {
    switch (byte) {
    case 0xFA:
        event = {MidiEventKind::start, 0, 0, 0};
        return true;
    case 0xFB:
        event = {MidiEventKind::resume, 0, 0, 0};
        return true;
    case 0xFC:
        event = {MidiEventKind::stop, 0, 0, 0};
        return true;
    default: // clock, active sensing, reset and the undefined ones
        return false;
    }
}

bool complete(const MidiParser &p, MidiEvent &event) {
    uint8_t channel = p.status & 0x0F;
    switch (p.status & 0xF0) {
    case 0x80:
        event = {MidiEventKind::note_off, channel, p.data[0], p.data[1]};
        return true;
    case 0x90:
        event = {p.data[1] ? MidiEventKind::note_on : MidiEventKind::note_off, channel, p.data[0],
                 p.data[1]};
        return true;
    case 0xC0:
        event = {MidiEventKind::program_change, channel, p.data[0], 0};
        return true;
    default:
        return false;
    }
}
} // namespace

void midi_parser_resync(MidiParser &parser) {
    parser = MidiParser{};
}

bool midi_parse_byte(MidiParser &p, uint8_t byte, MidiEvent &event) {
    // Real-time bytes may come between any two bytes and change nothing else.
    if (byte >= 0xF8) return realtime(byte, event);
    if (byte & 0x80) {
        p.sysex = byte == 0xF0;
        p.have = 0;
        if (byte >= 0xF0) {
            // System exclusive and system common messages end the running status.
            p.status = 0;
            p.common = p.sysex ? 0 : common_data_bytes(byte);
            return false;
        }
        p.common = 0;
        p.status = byte;
        p.need = channel_data_bytes(byte);
        return false;
    }
    // A data byte.
    if (p.sysex) return false;
    if (p.common > 0) {
        --p.common;
        return false;
    }
    if (p.status == 0) return false; // no status to belong to
    p.data[p.have++] = byte;
    if (p.have < p.need) return false;
    p.have = 0; // running status: the next data bytes start a message of the same status
    return complete(p, event);
}
