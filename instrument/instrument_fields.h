#pragma once
// The 26 operator fields of the instrument editor and their packing into the record bytes
// 0..10 of an instrument.
#include <cstdint>

namespace vemo {

namespace instrument_editor {
// In cursor order: field `pos` p is the p-th member (column 0 even, column 1 odd).
struct Fields {
    uint8_t ar, ar2, dr, dr2, sl, sl2, rr, rr2, w, w2, v, v2, mul, mul2;
    uint8_t ksl, ksl2, am, am2, vib, vib2, eg, eg2, ksr, ksr2, fm, fb;
};
constexpr int kFieldCount = 26;

extern Fields fields;
uint8_t &field(int pos);

// What the field of cursor position `pos` (0..25) is: its screen row (0..13) and column
// (0..1), the largest number it takes, and whether it is an On/Off switch.
struct FieldInfo {
    int row, column;
    uint8_t maximum;
    bool is_switch;
};
FieldInfo field_info(int pos);
// The field's name in the messages of undo and redo: "carrier attack", "feedback".
const char *field_label(int pos);

// Bytes 0..10 of `r` from the fields; the fields are combined without masking.
void zusammenbauen(uint8_t *r);
// The fields from the bytes 0..10 of `r`.
void zerlegen(const uint8_t *r);
} // namespace instrument_editor

} // namespace vemo
