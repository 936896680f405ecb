#pragma once
// A bank entry as one of our instruments, and our instruments as bank entries. The record
// holds the entry's register bytes, made fit for the OPL2 (waves 0..3, no OPL3 bits in C0h);
// a pitch the bank adds to its notes travels in a one-step arpeggio list: an absolute note for
// an entry that sounds at a fixed pitch, a relative step for an offset upward. What the record
// cannot carry is said in the import's notes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_model.h"
#include "files/banks/bank_entry.h"

namespace vemo {

struct ImportedInstrument {
    ins_type record = {};  // byte 11: 1 when `list_values` holds a list (its start), else 0
    PascalString<16> name; // padded with blanks to 16 characters, as the editor keeps names
    std::vector<uint8_t> list_values, list_commands; // the list, its first position first
    std::vector<std::string> notes; // what the record does not carry, for the message row
    bool rhythm = false;            // meant for a rhythm-mode drum, taken as a two-operator sound
    std::string refusal;            // why the entry cannot be taken at all (4-op); else empty
};

// A bank's MIDI note m is our note m - 11 (MIDI 12, C0, is our C-0).
constexpr int kMidiToNote = 11;

ImportedInstrument import_bank_entry(const BankEntry &e);

// The instrument file (.ins) of an imported entry, its list stored from position 1.
std::vector<uint8_t> imported_ins_image(const ImportedInstrument &m);

// The imported entry into the working instrument (work_instrument, work_name) and its list
// into the free end of the song's arpeggio table. When the table has no room for the whole
// list, the entry is taken without it and `notes` gets a note that says what was lost.
void take_imported(const ImportedInstrument &m, std::vector<std::string> &notes);

// One of our instruments (a record and its name) as a bank entry for the SBI and IBK writers:
// its register bytes and its name without the padding blanks.
BankEntry bank_entry_of_record(const uint8_t *record, const std::string &name);

// The notes joined for the message row: "; " between them.
std::string joined_notes(const std::vector<std::string> &notes);

} // namespace vemo
