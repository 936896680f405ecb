// The instrument record's layout: its readers, its setters, and records built from the
// register bytes instrument banks store.
#include <gtest/gtest.h>

#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "tests/support/engine_test_support.h"

using namespace vemo;
using namespace ins_record;

namespace {

// Every field holds a value that no neighbouring field shares, so a reader that takes the
// wrong byte or the wrong bits shows.
constexpr uint8_t kRecord[size] = {
    0x0B,                  // feedback 5, additive
    0xA3,                  // op1: tremolo, sustaining, multiplier 3
    0x5C,                  // op2: vibrato, key scale rate, multiplier 12
    0xF2,      0x1E,       // attack / decay 15/2, 1/14
    0x4A,      0xB7,       // sustain / release 4/10, 11/7
    0x03,      0x01,       // waves
    0x80 + 40,             // op1: key scale level 2, level 40
    0x40 + 5,              // op2: key scale level 1, level 5
    17,        4,    9, 9, // arpeggio start and speed, two spare bytes
};

TEST(InstrumentRecord, ReadersTakeTheirBits) {
    const uint8_t *r = kRecord;
    EXPECT_EQ(feedback(r), 5);
    EXPECT_TRUE(additive(r));
    struct Op {
        bool tremolo, vibrato, sustaining, ksr;
        int mul, ar, dr, sl, rr, wave, ksl, level;
    };
    const Op ops[2] = {{true, false, true, false, 3, 15, 2, 4, 10, 3, 2, 40},
                       {false, true, false, true, 12, 1, 14, 11, 7, 1, 1, 5}};
    for (int op : {op1, op2}) {
        const Op &e = ops[op];
        SCOPED_TRACE(op == op1 ? "op1" : "op2");
        EXPECT_EQ(tremolo(r, op), e.tremolo);
        EXPECT_EQ(vibrato(r, op), e.vibrato);
        EXPECT_EQ(sustaining(r, op), e.sustaining);
        EXPECT_EQ(key_scale_rate(r, op), e.ksr);
        EXPECT_EQ(multiplier(r, op), e.mul);
        EXPECT_EQ(attack(r, op), e.ar);
        EXPECT_EQ(decay(r, op), e.dr);
        EXPECT_EQ(sustain_level(r, op), e.sl);
        EXPECT_EQ(release(r, op), e.rr);
        EXPECT_EQ(wave(r, op), e.wave);
        EXPECT_EQ(key_scale_level(r, op), e.ksl);
        EXPECT_EQ(key_scale_bits(r, op), e.ksl << 6);
        EXPECT_EQ(level(r, op), e.level);
    }
    EXPECT_EQ(arpeggio_start(r), 17);
    EXPECT_EQ(arpeggio_speed(r), 4);
    EXPECT_EQ(analyzer_height(r), 64 - (40 + 5) / 2);
}

TEST(InstrumentRecord, SettersRebuildTheRecordFromItsFields) {
    uint8_t r[size] = {};
    r[13] = r[14] = 9;
    set_connection(r, 5, 1);
    set_character(r, op1, 1, 0, 1, 0, 3);
    set_character(r, op2, 0, 1, 0, 1, 12);
    set_attack_decay(r, op1, 15, 2);
    set_attack_decay(r, op2, 1, 14);
    set_sustain_release(r, op1, 4, 10);
    set_sustain_release(r, op2, 11, 7);
    set_wave(r, op1, 3);
    set_wave(r, op2, 1);
    set_level(r, op1, 2, 40);
    set_level(r, op2, 1, 5);
    set_arpeggio(r, 17, 4);
    for (int k = 0; k < size; ++k) EXPECT_EQ(r[k], kRecord[k]) << "byte " << k;
}

// A bank's register bytes become a record that, loaded into a voice at full master volume,
// writes the same bytes to that voice's registers: an OPL3 bank's wave 6 and output bits of
// C0h are cut to what the OPL2 has.
TEST(InstrumentRecord, BuiltFromBankRegistersSoundsTheirBytes) {
    engine_reset();
    const OperatorRegisters modulator{0x21, 0x8F, 0xF2, 0x53, 0x06};
    const OperatorRegisters carrier{0x01, 0x43, 0xA4, 0x27, 0x01};
    uint8_t r[size];
    for (uint8_t &b : r) b = 0x77;
    build_from_registers(r, modulator, carrier, 0x3B);
    const uint8_t expected[size] = {0x0B, 0x21, 0x01, 0xF2, 0xA4, 0x53, 0x27, 0x02,
                                    0x01, 0x8F, 0x43, 0,    0,    0,    0};
    for (int k = 0; k < size; ++k) EXPECT_EQ(r[k], expected[k]) << "byte " << k;
    const OperatorRegisters back = operator_registers(r, op1);
    EXPECT_EQ(back.character, 0x21);
    EXPECT_EQ(back.level, 0x8F);
    EXPECT_EQ(back.wave, 0x02);

    // Voice 7: op1 at 11h, op2 at 14h.
    EXPECT_EQ(operator_offset(7, op1), 0x11);
    EXPECT_EQ(operator_offset(7, op2), 0x14);
    std::vector<std::string> w = record_writes([&] { Init_Instrument(r, 7, 3); });
    EXPECT_EQ(w, (std::vector<std::string>{"C7 0B", "31 21", "34 01", "71 F2", "74 A4", "91 53",
                                           "94 27", "F1 02", "F4 01", "51 8F", "54 43"}));
}

} // namespace
