// Packing the instrument editor's fields into record bytes 0..10 and back.
#include "instrument/instrument_fields.h"

namespace vemo {

namespace instrument_editor {
// Keeps one shared set of field values and converts it to and from the packed bytes of an
// instrument record. An entry changes a value through field(), then New_definition packs the set
// into the working record and loads the voice. When the record itself is replaced, as by a load or
// a paste, zerlegen has to run before the next packing, or the old fields would overwrite the new
// bytes.
Fields fields;

// Returns a reference, so the editor changes the value in place. A position outside 0..25 falls
// back to the first field.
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

// Positions below 24 pair up as carrier and connector: 11 gives row 5, column 1, maximum 63. The
// last two have a row each, so 25 gives row 13. The position must be 0..25, as the row table is
// read without a check.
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

// Bytes 11 and 12, the arpeggio start and speed, are edited directly in the record and stay
// untouched here.
void zusammenbauen(uint8_t *r) {
    const Fields &f = fields;
    // Bit 0 is stored inverted: fm 1 with fb 3 gives 0 + 6 = 6.
    r[0] = byte((f.fm ^ 1) + 2 * f.fb);
    r[1] = byte(128 * f.am + 64 * f.vib + 32 * f.eg + 16 * f.ksr + f.mul);
    r[2] = byte(128 * f.am2 + 64 * f.vib2 + 32 * f.eg2 + 16 * f.ksr2 + f.mul2);
    // A value too large for its bits spills into its neighbour: ar 1 with dr 16 gives 32, which
    // unpacks as ar 2, dr 0.
    r[3] = byte(16 * f.ar + f.dr);
    r[4] = byte(16 * f.ar2 + f.dr2);
    // The sustain half is stored reversed: sl 15 with rr 7 gives 7, sl 0 with rr 7 gives 247.
    r[5] = byte(16 * (15 - f.sl) + f.rr);
    r[6] = byte(16 * (15 - f.sl2) + f.rr2);
    r[7] = f.w;
    r[8] = f.w2;
    // The low six bits fall as the volume rises: ksl 1 with v 40 gives 64 + 23 = 87.
    r[9] = byte(64 * f.ksl + (63 - f.v));
    r[10] = byte(64 * f.ksl2 + (63 - f.v2));
}

// No bit is dropped, so unpacking and packing again reproduces the eleven bytes even when a value
// exceeds its field's maximum.
void zerlegen(const uint8_t *r) {
    Fields &f = fields;
    f.fm = byte(1 - (r[0] & 1));
    f.fb = byte(r[0] >> 1);
    f.am = byte(r[1] >> 7);
    f.vib = byte((r[1] >> 6) & 1);
    f.eg = byte((r[1] >> 5) & 1);
    f.ksr = byte((r[1] >> 4) & 1);
    f.mul = byte(r[1] & 15);
    f.am2 = byte(r[2] >> 7);
    f.vib2 = byte((r[2] >> 6) & 1);
    f.eg2 = byte((r[2] >> 5) & 1);
    f.ksr2 = byte((r[2] >> 4) & 1);
    f.mul2 = byte(r[2] & 15);
    f.ar = byte(r[3] >> 4);
    f.dr = byte(r[3] & 15);
    f.ar2 = byte(r[4] >> 4);
    f.dr2 = byte(r[4] & 15);
    f.sl = byte(15 - (r[5] >> 4));
    f.rr = byte(r[5] & 15);
    f.sl2 = byte(15 - (r[6] >> 4));
    f.rr2 = byte(r[6] & 15);
    f.w = r[7];
    f.w2 = r[8];
    f.ksl = byte(r[9] >> 6);
    f.v = byte(63 - (r[9] & 63));
    f.ksl2 = byte(r[10] >> 6);
    f.v2 = byte(63 - (r[10] & 63));
}
} // namespace instrument_editor

} // namespace vemo
