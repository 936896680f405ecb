// Reading a bank file the user chose, and writing the song's instruments as a bank.
#include "files/banks/bank_commands.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/banks/bank_import.h"
#include "files/config_file.h"
#include "files/instrument_file.h"
#include "files/song_view.h"
#include "platform/dos.h"
#include "platform/files/regular_file.h"
#include "screen/file_requester.h"

namespace vemo {

namespace {
// A WAD holds a whole game; no bank is larger.
constexpr size_t kLargestBank = 256u << 20;
constexpr size_t kMessageWidth = 47;

std::string without_folder(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string file_read_error() {
    return errno == EINVAL ? "not a regular file"
                           : std::string("cannot be read: ") + std::strerror(errno);
}

Bank read_bank_file(const std::string &path) {
    std::vector<uint8_t> data;
    errno = 0;
    if (!read_regular_file(path, data, kLargestBank + 1))
        return bank_bytes::refused("", file_read_error());
    if (data.size() > kLargestBank) return bank_bytes::refused("", "too large for a bank");
    return read_bank(path, data.data(), data.size());
}

bool choose_bank(Bank &b, std::string &file_name) {
    // The user's instrument folder: the installed starter instruments hold no banks.
    checkinsdir_to_save();
    std::string filena;
    // The typed name is taken as typed: the masks are not asked for, so F3 keeps them.
    if (!FileRequest(kBankMasks, filena, false)) {
        back_to_workdir();
        return false;
    }
    insdir = dos_getcwd().substr(0, kDirLength);
    file_name = without_folder(filena);
    b = read_bank_file(filena);
    const std::string error = b.error;
    back_to_workdir();
    if (error.empty()) return true;
    b = Bank();
    std::string text = (file_name + ": " + error).substr(0, kMessageWidth);
    instrument_message(text);
    return false;
}

void SaveBank() {
    save_with_prompt([](const std::string &) {
        std::vector<BankEntry> entries;
        for (int i = 1; i <= 31; ++i)
            entries.push_back(
                bank_entry_of_record(song_instrument(i), song_instrument_name(i).str()));
        return write_ibk(entries);
    });
}

} // namespace vemo
