/*
 * Each call picks the work copy or the stored entry afresh, so a result goes stale when
 * Current_pattern, Current_ins or instrument_in_work changes.
 */
#include "files/song_view.h"

namespace vemo {

bool instrument_in_work;

pattern *song_pattern(int t) {
    if (t < 0 || t >= kMaxPatterns || patterns[t] == nullptr) return nullptr;
    return t == Current_pattern ? &work_pattern : patterns[t];
}

uint8_t *song_instrument(int i) {
    return instrument_in_work && i == Current_ins ? work_instrument : Instrument[i];
}

PascalString<16> &song_instrument_name(int i) {
    return instrument_in_work && i == Current_ins ? work_name : Ins_names[i];
}

} // namespace vemo
