#pragma once
// The song as a save would see it, wherever its parts are being edited: the work copy stands
// for the current pattern and, while the instrument editor runs, its working record and name
// stand for the current instrument. The change tracking and the undo history look at the
// song through these.
#include "engine/song_model.h"

namespace vemo {

// Set by the instrument editor while it runs: work_instrument and work_name then hold
// instrument Current_ins, whose entries in Instrument and Ins_names are not up to date.
extern bool instrument_in_work;

// The cells of pattern t (work_pattern for the current one), or null when t has no block.
pattern *song_pattern(int t);
// The record and the name of instrument i (1..31).
uint8_t *song_instrument(int i);
PascalString<16> &song_instrument_name(int i);

} // namespace vemo
