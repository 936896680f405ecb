// The MIDI byte parser: what comes out of the bytes a keyboard, a sequencer or a patchbay
// may send, cut into pieces anywhere.
#include "platform/midi/midi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Renders an event as text, so that expected results can be plain string lists and a failure shows
// readable values.
std::string describe(const MidiEvent &e) {
    static const char *kinds[] = {"on", "off", "program", "start", "continue", "stop"};
    // The kind's number is the index here, so the names must stay in the order of MidiEventKind; a
    // kind added there needs its name at the same place.
    std::string s = kinds[static_cast<int>(e.kind)];
    // Relies on the kinds that carry a channel coming first in the enum, up to program_change. A
    // program change prints its number as the key, with velocity 0: C0 05 gives "program 0 5 0".
    // Start, continue and stop print the bare name.
    if (e.kind <= MidiEventKind::program_change) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %d %d %d", e.channel, e.key, e.velocity);
        s += buf;
    }
    return s;
}

// The parser belongs to the caller, so running status, a half-received message or an open sysex
// carries over into the next call with the same parser.
std::vector<std::string> parse(const std::vector<uint8_t> &bytes, MidiParser &p) {
    std::vector<std::string> out;
    // One event serves all bytes and is read only after midi_parse_byte returns true.
    MidiEvent e;
    for (uint8_t b : bytes)
        if (midi_parse_byte(p, b, e)) out.push_back(describe(e));
    return out;
}

// Starts from a fresh parser, so nothing leaks from one table row into another.
std::vector<std::string> parse(const std::vector<uint8_t> &bytes) {
    MidiParser p;
    return parse(bytes, p);
}

// The length counts data bytes only: sysex(20) is 22 bytes with F0 and F7. The modulo keeps bit 7
// clear (127 gives 7F, 128 gives 00 again), since a byte from 80 up would be a status and could
// end the message early.
std::vector<uint8_t> sysex(size_t length) {
    std::vector<uint8_t> m{0xF0};
    for (size_t i = 0; i < length; ++i) m.push_back(static_cast<uint8_t>(i % 0x80));
    m.push_back(0xF7);
    return m;
}

std::vector<uint8_t> join(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace

TEST(MidiParser, MessagesOfAKeyboard) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> events;
    } cases[] = {
        {"note on and off", {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x40}, {"on 0 60 100", "off 0 60 64"}},
        {"channel kept", {0x9F, 0x30, 0x01, 0x8F, 0x30, 0x00}, {"on 15 48 1", "off 15 48 0"}},
        {"velocity 0 is note off", {0x90, 0x3C, 0x00}, {"off 0 60 0"}},
        {"running status",
         {0x90, 0x3C, 0x64, 0x40, 0x64, 0x3C, 0x00},
         {"on 0 60 100", "on 0 64 100", "off 0 60 0"}},
        {"program change, one data byte, running",
         {0xC0, 0x05, 0x1E},
         {"program 0 5 0", "program 0 30 0"}},
        {"start, continue, stop", {0xFA, 0xFB, 0xFC}, {"start", "continue", "stop"}},
        {"clock, sensing, reset ignored", {0xF8, 0xFE, 0xFF, 0xF9, 0xFD}, {}},
        {"real-time inside a note", {0x90, 0xF8, 0x3C, 0xFA, 0x64}, {"start", "on 0 60 100"}},
        {"real-time keeps running status",
         {0x90, 0x3C, 0x64, 0xF8, 0x3E, 0x64},
         {"on 0 60 100", "on 0 62 100"}},
        {"controllers, pressure, bend skipped",
         {0xB0, 0x07, 0x64, 0xD0, 0x10, 0xE0, 0x00, 0x40, 0xA0, 0x3C, 0x10, 0x90, 0x3C, 0x64},
         {"on 0 60 100"}},
        {"controller running status does not leak", {0xB0, 0x07, 0x64, 0x3C, 0x64}, {}},
        {"data without status ignored", {0x3C, 0x64, 0x90, 0x3C, 0x64}, {"on 0 60 100"}},
        {"system common ends running status",
         {0x90, 0x3C, 0x64, 0xF6, 0x3E, 0x64},
         {"on 0 60 100"}},
        {"song position's data skipped", {0xF2, 0x10, 0x20, 0x90, 0x3C, 0x64}, {"on 0 60 100"}},
        {"quarter frame's data skipped", {0xF1, 0x10, 0x3C, 0x64}, {}},
        {"a status cuts a message short", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {"off 0 60 0"}},
        {"sysex skipped",
         join({{0x90, 0x3C, 0x64}, sysex(20), {0x3C, 0x00, 0x90, 0x3E, 0x64}}),
         {"on 0 60 100", "on 0 62 100"}},
        {"a status ends an unterminated sysex",
         join({{0xF0, 0x01, 0x02, 0x03}, {0x90, 0x3C, 0x64}}),
         {"on 0 60 100"}},
        {"real-time inside sysex", {0xF0, 0x01, 0xFA, 0x02, 0xF7, 0xFC}, {"start", "stop"}},
        {"end of exclusive alone ignored", {0xF7, 0x3C, 0x64, 0x90, 0x3C, 0x64}, {"on 0 60 100"}},
    };
    // EXPECT, not ASSERT, lets the remaining rows run after a mismatch; the row's text tells which
    // one failed.
    for (const Case &c : cases) EXPECT_EQ(parse(c.bytes), c.events) << c.what;
}

TEST(MidiParser, SysExOfAnyLengthIsSkippedInAnyPieces) {
    // A megabyte of system exclusive (a sample dump), in pieces cut anywhere, between notes.
    std::vector<uint8_t> all = join({{0x90, 0x3C, 0x64}, sysex(1 << 20), {0x90, 0x3E, 0x64}});
    // The stream is 1048584 bytes long: pieces of 3 happen to match the note boundaries, pieces of
    // 1000 leave a last one of 584, and the final size passes everything in one call.
    for (size_t piece : {size_t(1), size_t(3), size_t(1000), all.size()}) {
        // Must outlive the inner loop: with pieces of one byte, a new parser for each piece would
        // never see a complete note-on.
        MidiParser p;
        std::vector<std::string> got;
        for (size_t at = 0; at < all.size(); at += piece) {
            std::vector<uint8_t> part(all.begin() + long(at),
                                      all.begin() + long(std::min(all.size(), at + piece)));
            for (auto &e : parse(part, p)) got.push_back(e);
        }
        EXPECT_EQ(got, (std::vector<std::string>{"on 0 60 100", "on 0 62 100"})) << piece;
    }
}

TEST(MidiParser, ResyncForgetsTheRunningStatus) {
    // Bytes were lost in between: the data that follows belongs to nothing known.
    MidiParser p;
    // The trailing 3E is the key of a second note under running status, left half done when the
    // resync comes.
    EXPECT_EQ(parse({0x90, 0x3C, 0x64, 0x3E}, p), (std::vector<std::string>{"on 0 60 100"}));
    midi_parser_resync(p);
    // Had the half note survived, 64 would complete "on 0 62 100"; had only the status survived,
    // 64 40 would give "on 0 100 64". Neither may appear before the new 90.
    EXPECT_EQ(parse({0x64, 0x40, 0x64, 0x90, 0x41, 0x64}, p),
              (std::vector<std::string>{"on 0 65 100"}));
}
