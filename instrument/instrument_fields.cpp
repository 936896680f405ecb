// Packing the instrument editor's fields into record bytes 0..10 and back.
#include "instrument/instrument_fields.h"

#include <initializer_list>

#include "engine/instrument_record.h"

namespace vemo {

namespace instrument_editor {
// Holds the instrument under edit as one byte per screen field and converts it to and from the
// packed record. The editor reads and changes the bytes by cursor position, with limits and undo
// labels looked up by the same position. zusammenbauen writes the bytes into a record, zerlegen
// reads them back out. Since New_definition and audition_note rebuild the working record from this
// shared state, a record replaced from elsewhere has to go through zerlegen first, or the old
// fields overwrite it.
Fields fields;

uint8_t &field(int pos) {
    // Table order is cursor order: carrier and connector alternate, so position 10 is v and 11 is
    // v2. field_info, field_label and the editor's key table rely on the same order.
    static uint8_t Fields::*const members[kFieldCount] = {
        &Fields::ar,  &Fields::ar2,  &Fields::dr,  &Fields::dr2,  &Fields::sl,  &Fields::sl2,
        &Fields::rr,  &Fields::rr2,  &Fields::w,   &Fields::w2,   &Fields::v,   &Fields::v2,
        &Fields::mul, &Fields::mul2, &Fields::ksl, &Fields::ksl2, &Fields::am,  &Fields::am2,
        &Fields::vib, &Fields::vib2, &Fields::eg,  &Fields::eg2,  &Fields::ksr, &Fields::ksr2,
        &Fields::fm,  &Fields::fb};
    // An out-of-range position yields the first field, so the returned reference is always valid.
    if (pos < 0 || pos >= kFieldCount) pos = 0;
    return fields.*members[pos];
}

// Takes positions 0..25 only; the row indexes the table unchecked.
FieldInfo field_info(int pos) {
    // Largest value of each screen row; 0 marks the switches.
    static const uint8_t row_maximum[14] = {15, 15, 15, 15, 3, 63, 15, 0, 0, 0, 0, 0, 0, 7};
    FieldInfo info{};
    if (pos >= 24) {
        // The last two positions have a row each: 24 gives row 12, 25 gives row 13. Below them two
        // share a row, so 11 gives row 5, column 1, with maximum 63.
        info.row = pos - 12;
        info.column = 0;
    } else {
        info.row = pos / 2;
        info.column = pos % 2;
    }
    info.maximum = row_maximum[info.row];
    info.is_switch = info.maximum == 0;
    // The 0 was only a marker; a switch really ranges over 0..1.
    if (info.is_switch) info.maximum = 1;
    return info;
}

// The text names the undo step of an edit; a position without a field gives an empty string, not
// null.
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

// The fields of one operator: column 0 for op1, column 1 for op2.
struct OperatorFields {
    uint8_t Fields::*ar, Fields::*dr, Fields::*sl, Fields::*rr, Fields::*w, Fields::*v;
    uint8_t Fields::*mul, Fields::*ksl, Fields::*am, Fields::*vib, Fields::*eg, Fields::*ksr;
};
// Indexed by op1 and op2, so one loop body serves both operators in both directions.
constexpr OperatorFields kOperatorFields[2] = {
    {&Fields::ar, &Fields::dr, &Fields::sl, &Fields::rr, &Fields::w, &Fields::v, &Fields::mul,
     &Fields::ksl, &Fields::am, &Fields::vib, &Fields::eg, &Fields::ksr},
    {&Fields::ar2, &Fields::dr2, &Fields::sl2, &Fields::rr2, &Fields::w2, &Fields::v2,
     &Fields::mul2, &Fields::ksl2, &Fields::am2, &Fields::vib2, &Fields::eg2, &Fields::ksr2}};
} // namespace

// The editor shows the sustain level and the volume the other way round from the chip: 15 and
// 63 are the loudest, 0 the softest.
void zusammenbauen(uint8_t *r) {
    using namespace ins_record;
    const Fields &f = fields;
    // The connection bit is the inverse of the fm switch: fm 1 is stored as 0. This needs fm to be
    // 0 or 1.
    set_connection(r, f.fb, f.fm ^ 1);
    for (int op : {op1, op2}) {
        const OperatorFields &o = kOperatorFields[op];
        set_character(r, op, f.*o.am, f.*o.vib, f.*o.eg, f.*o.ksr, f.*o.mul);
        set_attack_decay(r, op, f.*o.ar, f.*o.dr);
        // A shown sustain of 12 is stored as 3. Get caps entries at the field's maximum, which
        // keeps this difference from going negative.
        set_sustain_release(r, op, 15 - f.*o.sl, f.*o.rr);
        set_wave(r, op, f.*o.w);
        set_level(r, op, f.*o.ksl, 63 - f.*o.v);
    }
}

// The inverse of zusammenbauen; the record is only read. Arpeggio start and speed have no field
// here, as the editor changes them directly in the record.
void zerlegen(const uint8_t *r) {
    using namespace ins_record;
    Fields &f = fields;
    f.fm = !additive(r);
    f.fb = feedback(r);
    for (int op : {op1, op2}) {
        const OperatorFields &o = kOperatorFields[op];
        f.*o.am = tremolo(r, op);
        f.*o.vib = vibrato(r, op);
        f.*o.eg = sustaining(r, op);
        f.*o.ksr = key_scale_rate(r, op);
        f.*o.mul = multiplier(r, op);
        f.*o.ar = attack(r, op);
        f.*o.dr = decay(r, op);
        f.*o.sl = byte(15 - sustain_level(r, op));
        f.*o.rr = release(r, op);
        f.*o.w = wave(r, op);
        f.*o.ksl = key_scale_level(r, op);
        // The same mirroring as when packing, so a stored level of 13 shows as volume 50 and packs
        // to 13 again.
        f.*o.v = byte(63 - level(r, op));
    }
}
} // namespace instrument_editor

} // namespace vemo
