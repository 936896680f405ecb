// Bank entries into instrument records and back.
#include "files/banks/bank_import.h"

#include <cstring>
#include <string>

#include "engine/effect_numbers.h"
#include "engine/instrument_record.h"
#include "files/instrument_file.h"

namespace vemo {

namespace {
// An absolute step plays note v - 99; 101 (C#0) is the lowest it reaches, a relative step
// adds up to 100.
constexpr int kAbsolute = 99;
// The two ranges share one byte without meeting: relative steps end at 100, absolute ones run from
// 99 + 2 = 101 to 99 + 96 = 195.
constexpr int kLowestAbsolute = 2, kHighestNote = 96, kLargestStep = 100;

// Both vectors must keep the same length, since the image writer takes its count from the values
// alone and reads the commands by that count.
void one_step_list(ImportedInstrument &m, int value) {
    m.list_values = {static_cast<uint8_t>(value), 0};
    m.list_commands = {0, arp_command::end};
    // The step on the note's first tick, the end on the next.
    ins_record::set_arpeggio(m.record, 1, 1);
}

std::string semitones(int n) {
    return std::to_string(n) + (n == 1 ? " semitone" : " semitones");
}
} // namespace

// A refused entry comes back with only its name and the refusal filled in, so test `refusal`
// before using the record. Whatever is merely lost or altered goes into `notes`, and the import
// carries on.
ImportedInstrument import_bank_entry(const BankEntry &e) {
    ImportedInstrument m;
    std::string name = e.name.substr(0, 16);
    name.resize(16, ' ');
    m.name.set(name);
    if (e.kind == BankKind::four_op) {
        m.refusal = "4-op entry: the OPL2 cannot play it";
        return m;
    }
    // The OPL2 has waves 0..3 only, and no output bits (OPL3's 4-7) in C0h: the record's
    // builder keeps what it has.
    ins_record::build_from_registers(m.record, e.op[0], e.op[1], e.connection);
    const bool opl3_wave = e.op[0].wave > 3 || e.op[1].wave > 3;
    if (opl3_wave) m.notes.push_back("OPL3 waves taken as OPL2 ones");

    if (e.fixed_note) {
        // Worked out as an int because the offset can push it below 0 or past 96. A result of 120
        // is kept as 96 and stored as step 195; -5 is kept as 2 and stored as 101.
        int note = e.note + e.note_offset - kMidiToNote;
        int kept = note < kLowestAbsolute ? kLowestAbsolute
                   : note > kHighestNote  ? kHighestNote
                                          : note;
        if (kept != note)
            m.notes.push_back(std::string("fixed note out of reach: plays at ") +
                              StringTab[kept].data());
        one_step_list(m, kAbsolute + kept);
    } else if (e.note_offset > 0 && e.note_offset <= kLargestStep) {
        // An offset of 12 becomes the list 12, 0. Negative offsets and those above 100 have no
        // relative step, so they fall through to a note: -12 gives "sounds 12 semitones lower in
        // its bank".
        one_step_list(m, e.note_offset);
    } else if (e.note_offset != 0) {
        m.notes.push_back("sounds " +
                          semitones(e.note_offset < 0 ? -e.note_offset : e.note_offset) +
                          (e.note_offset < 0 ? " lower" : " higher") + " in its bank");
    }
    if (e.second_voice) m.notes.push_back("second voice not taken");
    m.rhythm = e.rhythm != 0;
    return m;
}

std::vector<uint8_t> imported_ins_image(const ImportedInstrument &m) {
    return instrument_file_bytes(m.record, m.name, m.list_values.data(), m.list_commands.data(),
                                 static_cast<int>(m.list_values.size()));
}

// Works on a copy, so the caller's instrument keeps its list even when the table has no room for
// it.
void take_imported(const ImportedInstrument &m, std::vector<std::string> &notes) {
    ImportedInstrument taken = m;
    int relocate = 0;
    if (!m.list_values.empty() &&
        static_cast<size_t>(arpeggio_free_space(relocate)) < m.list_values.size()) {
        // The first value alone tells the two kinds apart, as only an absolute step exceeds 100.
        const bool fixed = m.list_values[0] > kLargestStep;
        notes.push_back(fixed ? "arpeggio table full: fixed note not taken"
                              : "arpeggio table full: note offset not taken");
        // Values, commands and the record's arpeggio fields are cleared together, before the image
        // is built, so the record does not refer to steps left out.
        taken.list_values.clear();
        taken.list_commands.clear();
        ins_record::set_arpeggio(taken.record, 0, 0);
    }
    std::vector<uint8_t> image = imported_ins_image(taken);
    load_instrument_image(image.data(), image.size());
    // The 16th character of a name is not stored in an instrument file.
    work_name = taken.name;
}

// Only registers and name are carried over: an arpeggio list is dropped, and the entry stays
// melodic with no fixed note or offset.
BankEntry bank_entry_of_record(const uint8_t *record, const std::string &name) {
    BankEntry e;
    e.op[0] = ins_record::operator_registers(record, ins_record::op1);
    e.op[1] = ins_record::operator_registers(record, ins_record::op2);
    e.connection = record[ins_record::connection_byte];
    e.name = name;
    while (!e.name.empty() && e.name.back() == ' ') e.name.pop_back();
    return e;
}

std::string joined_notes(const std::vector<std::string> &notes) {
    std::string s;
    for (const std::string &n : notes) s += (s.empty() ? "" : "; ") + n;
    return s;
}

} // namespace vemo
