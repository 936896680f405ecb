#pragma once
// The instrument editor's commands on banks: choosing and reading a bank file for the bank
// browser (Alt+B), and the song's 31 instruments saved as one IBK bank (Alt+K).
#include <string>

#include "files/banks/bank_entry.h"

namespace vemo {

// The masks of the bank files the requester lists.
inline constexpr char kBankMasks[] = "*.sbi;*.sb;*.ibk;*.op2;*.wad;*.tmb;*.bnk";

// A bank file read whole (at most 256 MB: a WAD holds a whole game) and given to its reader. A
// file that cannot be read is refused too: "cannot be read: " and the system's reason, "not a
// regular file", "too large for a bank".
Bank read_bank_file(const std::string &path);
// Why read_regular_file failed, from errno, in the words read_bank_file uses.
std::string file_read_error();

// Lets the user choose a bank file in the instrument directory and reads it. False when the
// user gave up, or the file was refused: then its message was shown on the editor's message
// line. `file_name` is the chosen file's name without its folder.
bool choose_bank(Bank &b, std::string &file_name);

// Asks for a file name and writes the song's instruments (the working one for the current)
// as an IBK bank: names cut to 8 characters, entries 32..128 silent.
void SaveBank();

} // namespace vemo
