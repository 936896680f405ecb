// Packing the instrument editor's fields into record bytes 0..10 and back.
#include "instrument/instrument_fields.h"

#include "engine/instrument_record.h"

namespace vemo {

namespace instrument_editor {
Fields fields;

uint8_t &field(int pos) {
    static uint8_t Fields::*const members[kFieldCount] = {
        &Fields::ar,  &Fields::ar2,  &Fields::dr,  &Fields::dr2,  &Fields::sl,  &Fields::sl2,
        &Fields::rr,  &Fields::rr2,  &Fields::w,   &Fields::w2,   &Fields::v,   &Fields::v2,
        &Fields::mul, &Fields::mul2, &Fields::ksl, &Fields::ksl2, &Fields::am,  &Fields::am2,
        &Fields::vib, &Fields::vib2, &Fields::eg,  &Fields::eg2,  &Fields::ksr, &Fields::ksr2,
        &Fields::fm,  &Fields::fb};
    if (pos < 0 || pos >= kFieldCount) pos = 0;
    return fields.*members[pos];
}

FieldInfo field_info(int pos) {
    // Largest value of each screen row; 0 marks the switches.
    static const uint8_t row_maximum[14] = {15, 15, 15, 15, 3, 63, 15, 0, 0, 0, 0, 0, 0, 7};
    FieldInfo info{};
    if (pos >= 24) {
        info.row = pos - 12;
        info.column = 0;
    } else {
        info.row = pos / 2;
        info.column = pos % 2;
    }
    info.maximum = row_maximum[info.row];
    info.is_switch = info.maximum == 0;
    if (info.is_switch) info.maximum = 1;
    return info;
}

const char *field_label(int pos) {
    static const char *const labels[kFieldCount] = {"carrier attack",
                                                    "connector attack",
                                                    "carrier decay",
                                                    "connector decay",
                                                    "carrier sustain",
                                                    "connector sustain",
                                                    "carrier release",
                                                    "connector release",
                                                    "carrier wave form",
                                                    "connector wave form",
                                                    "carrier volume",
                                                    "connector volume",
                                                    "carrier multiplier",
                                                    "connector multiplier",
                                                    "carrier level scaling",
                                                    "connector level scaling",
                                                    "carrier tremolo",
                                                    "connector tremolo",
                                                    "carrier vibrato",
                                                    "connector vibrato",
                                                    "carrier sustaining sound",
                                                    "connector sustaining sound",
                                                    "carrier scaling",
                                                    "connector scaling",
                                                    "frequency modulation",
                                                    "feedback"};
    return pos >= 0 && pos < kFieldCount ? labels[pos] : "";
}

namespace {
uint8_t byte(int v) {
    return static_cast<uint8_t>(v);
}
} // namespace

// The editor shows the sustain level and the volume the other way round from the chip: 15 and
// 63 are the loudest, 0 the softest.
void zusammenbauen(uint8_t *r) {
    using namespace ins_record;
    const Fields &f = fields;
    set_connection(r, f.fb, f.fm ^ 1);
    set_character(r, op1, f.am, f.vib, f.eg, f.ksr, f.mul);
    set_character(r, op2, f.am2, f.vib2, f.eg2, f.ksr2, f.mul2);
    set_attack_decay(r, op1, f.ar, f.dr);
    set_attack_decay(r, op2, f.ar2, f.dr2);
    set_sustain_release(r, op1, 15 - f.sl, f.rr);
    set_sustain_release(r, op2, 15 - f.sl2, f.rr2);
    set_wave(r, op1, f.w);
    set_wave(r, op2, f.w2);
    set_level(r, op1, f.ksl, 63 - f.v);
    set_level(r, op2, f.ksl2, 63 - f.v2);
}

void zerlegen(const uint8_t *r) {
    using namespace ins_record;
    Fields &f = fields;
    f.fm = !additive(r);
    f.fb = feedback(r);
    f.am = tremolo(r, op1);
    f.vib = vibrato(r, op1);
    f.eg = sustaining(r, op1);
    f.ksr = key_scale_rate(r, op1);
    f.mul = multiplier(r, op1);
    f.am2 = tremolo(r, op2);
    f.vib2 = vibrato(r, op2);
    f.eg2 = sustaining(r, op2);
    f.ksr2 = key_scale_rate(r, op2);
    f.mul2 = multiplier(r, op2);
    f.ar = attack(r, op1);
    f.dr = decay(r, op1);
    f.ar2 = attack(r, op2);
    f.dr2 = decay(r, op2);
    f.sl = byte(15 - sustain_level(r, op1));
    f.rr = release(r, op1);
    f.sl2 = byte(15 - sustain_level(r, op2));
    f.rr2 = release(r, op2);
    f.w = wave(r, op1);
    f.w2 = wave(r, op2);
    f.ksl = key_scale_level(r, op1);
    f.v = byte(63 - level(r, op1));
    f.ksl2 = key_scale_level(r, op2);
    f.v2 = byte(63 - level(r, op2));
}
} // namespace instrument_editor

} // namespace vemo
