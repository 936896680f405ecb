// Writing and reading instrument files, and the two commands of the instrument editor.
#include "files/instrument_file.h"

#include <cstring>
#include <string>

#include "engine/effect_numbers.h"
#include "engine/instrument_record.h"
#include "engine/song_model.h"
#include "files/banks/bank_entry.h"
#include "files/banks/bank_import.h"
#include "files/config_file.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "screen/editor_hooks.h"
#include "screen/file_requester.h"

namespace vemo {

namespace {
constexpr size_t kNameBytes = 16;
constexpr size_t kRecordAndName = ins_record::size + kNameBytes;       // 31
constexpr size_t kOldLayout = ins_record::register_bytes + kNameBytes; // 27: no arpeggio bytes
// The largest file that can matter: a full block of 255 positions.
constexpr size_t kLargestFile = 32 + 2 * 255;

bool empty_position(int p) {
    return arpeggio[p] == 0 && acommands[p] == 0;
}

// The positions the list from `s` passes, as the replay walks it: up to an end command (kept),
// following jumps, up to a position seen before. An empty position ("play the played note")
// is an ordinary step: it ends the list (and is kept) only after a non-empty one and when
// every position behind it is empty too. A list that runs off the end of the table ends at
// 255; a jump to 0 ends it.
void walk_list(int s, bool touched[256]) {
    int last_used = 0;
    for (int p = 255; p >= 1 && last_used == 0; --p)
        if (!empty_position(p)) last_used = p;
    bool nothing = true;
    int p = s;
    while (p >= 1 && p <= 255 && !touched[p]) {
        touched[p] = true;
        bool empty = empty_position(p);
        if (empty && !nothing && p >= last_used) break;
        if (!empty) nothing = false;
        if (acommands[p] == arp_command::end) break;
        p = acommands[p] == arp_command::jump ? arpeggio[p] : p + 1;
    }
}

void take_name(const uint8_t *in) {
    char chars[16];
    std::memcpy(chars, in + 1, 15);
    chars[15] = ' '; // the 16th character is not stored; names are padded with blanks
    uint8_t length = in[0] > 16 ? 16 : in[0];
    work_name.set(std::string(chars, length));
}

} // namespace

void instrument_message(const std::string &text) {
    TextColor(15);
    TextBackground(0);
    GotoXY(3, 23);
    Write(text);
    Write("\a");
    if (editor_hooks.ReadKey2() == 0) editor_hooks.ReadKey2();
    TextColor(7);
    GotoXY(3, 23);
    Write(std::string(text.size(), ' '));
}

std::vector<uint8_t> instrument_file_bytes(const uint8_t *record, const PascalString<16> &name,
                                           const uint8_t *values, const uint8_t *commands,
                                           int lsize) {
    std::vector<uint8_t> image(record, record + inssize);
    image.push_back(name.length);
    image.insert(image.end(), name.chars, name.chars + 15);
    if (ins_record::arpeggio_start(record) != 0) {
        image.push_back(static_cast<uint8_t>(lsize));
        image.insert(image.end(), values, values + lsize);
        image.insert(image.end(), commands, commands + lsize);
    }
    return image;
}

std::vector<uint8_t> instrument_file_image() {
    ins_type record;
    std::memcpy(record, work_instrument, inssize);
    int s = ins_record::arpeggio_start(work_instrument);
    int reloc = 0, lsize = 0;
    uint8_t values[256];
    if (s != 0) {
        bool touched[256] = {};
        walk_list(s, touched);
        int hi = 0;
        for (int p = 255; p >= 1 && hi == 0; --p)
            if (touched[p]) hi = p;
        for (int p = 1; p <= 255 && reloc == 0; ++p)
            if (touched[p]) reloc = p;
        lsize = hi - reloc + 1;
        record[ins_record::arpeggio_start_byte] =
            static_cast<uint8_t>(s > reloc ? s - reloc + 1 : 1);
        for (int i = 0; i < lsize; ++i) {
            int p = reloc + i;
            values[i] = arpeggio[p];
            if (acommands[p] == arp_command::jump)
                values[i] = static_cast<uint8_t>(values[i] - (reloc - 1));
        }
    }
    return instrument_file_bytes(record, work_name, values, acommands + reloc, lsize);
}

int arpeggio_free_space(int &relocate) {
    // Position 255 stays free.
    int last_used = 0;
    for (int p = 255; p >= 1 && last_used == 0; --p)
        if (!empty_position(p)) last_used = p;
    relocate = last_used + 1;
    int freesize = last_used == 0 ? 255 : 255 - last_used;
    if (last_used != 0 && freesize != 0) --freesize;
    return freesize;
}

bool instrument_image_whole(const uint8_t *data, size_t size) {
    if (data == nullptr || size < kOldLayout) return false;
    if (size < kRecordAndName || ins_record::arpeggio_start(data) == 0) return true;
    return size >= kRecordAndName + 1 &&
           size >= kRecordAndName + 1 + 2 * size_t(data[kRecordAndName]);
}

bool load_instrument_image(const uint8_t *data, size_t size) {
    // A file that does not hold everything it promises changes nothing: the instrument keeps
    // its record, its name and its list.
    if (!instrument_image_whole(data, size)) return false;
    constexpr int kRegisters = ins_record::register_bytes;
    std::memset(work_instrument + kRegisters, 0, inssize - kRegisters);
    if (size < kRecordAndName) {
        std::memcpy(work_instrument, data, kRegisters);
        take_name(data + kRegisters);
        return true;
    }
    std::memcpy(work_instrument, data, inssize);
    take_name(data + inssize);
    uint8_t &start_byte = work_instrument[ins_record::arpeggio_start_byte];
    int start = start_byte;
    if (start == 0) return true;
    int relocate = 0;
    const int freesize = arpeggio_free_space(relocate);
    size_t lsize = data[kRecordAndName];
    if (freesize == 0 || lsize == 0) {
        start_byte = 0; // no room for the list: the instrument plays without it
        return true;
    }
    size_t taken = lsize > static_cast<size_t>(freesize) ? freesize : lsize;
    start_byte = static_cast<uint8_t>(start + relocate - 1);
    const uint8_t *values = data + kRecordAndName + 1;
    const uint8_t *commands = values + lsize;
    for (size_t i = 0; i < taken; ++i) {
        int p = relocate + static_cast<int>(i);
        arpeggio[p] = values[i];
        acommands[p] = commands[i];
        if (acommands[p] == arp_command::jump)
            arpeggio[p] = static_cast<uint8_t>(arpeggio[p] + relocate - 1);
    }
    return true;
}

void save_with_prompt(std::vector<uint8_t> (*image_for)(const std::string &name)) {
    checkinsdir_to_save();
    TextColor(7);
    TextBackground(0);
    GotoXY(3, 23);
    std::string name;
    constexpr uint16_t kNameLength = 40;
    if (editor_hooks.myread(name, kNameLength, kFileNameFirst, 255) && !name.empty()) {
        std::vector<uint8_t> image = image_for(name);
        // Replaced the safe way: a failed write keeps the old file.
        if (!replace_file(name, image.data(), image.size()))
            instrument_message("I/O Error! - press a key.");
    }
    // However the entry ended (Esc too), nothing typed stays on the message line: the whole
    // field the entry drew is cleared.
    TextColor(7);
    TextBackground(0);
    GotoXY(3, 23);
    Write(std::string(kNameLength + 1, ' '));
    back_to_workdir();
}

void SaveIns() {
    uint8_t backup = ins_record::arpeggio_start(work_instrument);
    save_with_prompt([](const std::string &name) {
        // A name ending in .sbi gets the record's register bytes and the name as an SBI file.
        return name_ends_in(name, ".sbi")
                   ? write_sbi(bank_entry_of_record(work_instrument, work_name.str()))
                   : instrument_file_image();
    });
    work_instrument[ins_record::arpeggio_start_byte] = backup;
}

bool LoadIns() {
    checkinsdir_to_load();
    std::string filena;
    if (!FileRequest("*.ins", filena, true)) {
        back_to_workdir();
        return false;
    }
    insdir = dos_getcwd().substr(0, kDirLength);
    TextColor(7);
    TextBackground(0);
    // Only a regular file, read without blocking; a refused file leaves the instrument as it
    // was.
    std::vector<uint8_t> data;
    if (!read_regular_file(filena, data, kLargestFile) ||
        !load_instrument_image(data.data(), data.size()))
        instrument_message("I/O Error! - press a key.");
    back_to_workdir();
    return true;
}

} // namespace vemo
