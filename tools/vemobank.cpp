// vemobank: whole libraries of OPL2 instruments from the command line. Lists the entries of a
// bank file (SBI, IBK, OP2 or a WAD's GENMIDI, TMB, AdLib BNK), extracts them as vemo's
// instrument files, and packs instrument files into an IBK bank or an SBI file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/song_model.h"
#include "files/banks/bank_commands.h"
#include "files/banks/bank_entry.h"
#include "files/banks/bank_import.h"
#include "files/instrument_file.h"
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/machine/cp437.h"
#include "platform/version.h"

using namespace vemo;

namespace {
// Zero doubles as "no error" inside the program: callers write `if (int code = ...) return code;`,
// so success has to stay 0 and every failure code nonzero.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;   // bad arguments
constexpr int kExitNoBank = 2;  // a file that cannot be read, or is not a bank or instrument
constexpr int kExitNoWrite = 3; // an output file or folder that cannot be written
// The read limit pack passes for each input: 32 + 510 = 542 bytes.
constexpr size_t kLargestIns = 32 + 2 * 255;

// The stream is the caller's choice: --help prints to stdout, while a usage error prints to stderr
// and so stays out of piped output.
void usage(FILE *to) {
    std::fputs("Usage: vemobank list FILE\n"
               "       vemobank extract FILE N OUT.ins\n"
               "       vemobank extract FILE --all DIR\n"
               "       vemobank pack OUT.ibk|OUT.sbi IN.ins...\n"
               "Instrument banks of other OPL2 programs for vemo. FILE is an SBI file (one\n"
               "instrument, or a patch set of 2OP/4OP records), an IBK bank, an OP2 bank\n"
               "(GENMIDI) or a WAD holding one, a TMB bank (named .tmb) or an AdLib BNK bank.\n"
               "\n"
               "  list              one line per entry: number (from 1), kind, name\n"
               "  extract N         entry N as a vemo instrument file\n"
               "  extract --all     every entry into DIR as NNN-name.ins\n"
               "  pack              instrument files into one IBK bank (up to 128) or one SBI\n"
               "  --help            print this text and exit\n"
               "  --version         print the version and exit\n"
               "\n"
               "What an instrument cannot carry (a bank's note offset, a second voice) is said\n"
               "on standard error. Exit codes: 1 bad arguments, 2 a file that cannot be read or\n"
               "is not a bank, 3 a file that cannot be written. More: VEMO.DOC.\n",
               to);
}

// Returns the exit code so that a caller can report and leave in one statement; fail() does the
// same for errors tied to a file.
int bad_arguments(const std::string &what) {
    std::fprintf(stderr, "vemobank: %s\n", what.c_str());
    usage(stderr);
    return kExitUsage;
}

int fail(int code, const std::string &file, const std::string &what) {
    std::fprintf(stderr, "vemobank: %s: %s\n", file.c_str(), what.c_str());
    return code;
}

// Turns the reader's error text into an exit code. The reader signals failure only through
// b.error, so b.entries should be used only after this returns kExitOk.
int read_bank_file(const std::string &path, Bank &b) {
    b = vemo::read_bank_file(path);
    return b.error.empty() ? kExitOk : fail(kExitNoBank, path, b.error);
}

// Reads errno, so callers set it to 0 just before the write; otherwise a leftover value from an
// earlier call could be reported as the cause. With errno still 0 the text carries no reason.
std::string write_error() {
    return errno != 0 ? std::string("cannot be written: ") + std::strerror(errno)
                      : "cannot be written";
}

// Digits only, 1..count.
bool entry_number(const std::string &s, size_t count, size_t &n) {
    // Six digits at most keep n at or below 999999, so the multiplication below cannot overflow.
    // Leading zeros pass: "007" gives 7.
    if (s.empty() || s.size() > 6) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    // Rejects "0", and every number when the bank is empty. n has already been overwritten by
    // then, so it means something only when the result is true.
    return n >= 1 && n <= count;
}

std::string number3(size_t n) {
    std::string s = std::to_string(n);
    // 7 becomes "007" and 1234 stays "1234". The size test comes first because 3 - s.size() is
    // unsigned and would wrap to a huge count for longer numbers.
    return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

// A name fit for a file name anywhere: letters, digits, '-', '+', '.', runs of anything else as
// one '_', nothing at either end but letters and digits.
std::string safe_name(const std::string &name) {
    // "Bass #1 " becomes "Bass_1": the space adds '_', the '#' adds nothing after it, and the '_'
    // from the last space is trimmed. Bytes outside ASCII fall into the same '_' runs. The result
    // can be empty, which extract_all allows for.
    std::string s;
    for (char c : name) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '+' || c == '.';
        if (keep)
            s += c;
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    while (!s.empty() && (s.back() == '_' || s.back() == '.' || s.back() == '-')) s.pop_back();
    size_t first = 0;
    while (first < s.size() && (s[first] == '.' || s[first] == '-' || s[first] == '_')) ++first;
    s = s.substr(first, 40);
    return s;
}

// The notes of an entry taken, on standard error; a rhythm drum is said once a run.
void tell_notes(const std::string &file, size_t n, const ImportedInstrument &m, bool &rhythm_told) {
    // A copy, since m is const and the rhythm note may be appended to it.
    std::vector<std::string> notes = m.notes;
    if (m.rhythm && !rhythm_told) {
        notes.push_back("rhythm drums are taken as two-operator sounds");
        rhythm_told = true;
    }
    for (const std::string &note : notes)
        std::fprintf(stderr, "vemobank: %s: entry %zu: %s\n", file.c_str(), n, note.c_str());
}

int list(const std::string &file) {
    Bank b;
    if (int code = read_bank_file(file, b)) return code;
    for (size_t i = 0; i < b.entries.size(); ++i) {
        const BankEntry &e = b.entries[i];
        // Names are held in code page 437 and converted to UTF-8 for output.
        std::printf("%3zu  %-10s  %s\n", i + 1, bank_kind_name(e.kind),
                    cp437_to_utf8(e.name).c_str());
    }
    // printf buffers its output, so a write failure such as a full disk may show up only at this
    // flush.
    return std::fflush(stdout) == 0 ? kExitOk : kExitNoWrite;
}

// Converts one entry and writes it. A refused entry returns before the output is touched. n is the
// number from 1 used in messages, and rhythm_told belongs to the caller so that it lasts across
// entries.
int write_entry(const std::string &file, size_t n, const BankEntry &e, const std::string &out,
                bool &rhythm_told) {
    ImportedInstrument m = import_bank_entry(e);
    if (!m.refusal.empty())
        return fail(kExitNoBank, file, "entry " + std::to_string(n) + ": " + m.refusal);
    tell_notes(file, n, m, rhythm_told);
    std::vector<uint8_t> image = imported_ins_image(m);
    errno = 0;
    if (!replace_file(out, image.data(), image.size()))
        return fail(kExitNoWrite, out, write_error());
    return kExitOk;
}

int extract_one(const std::string &file, const std::string &number, const std::string &out) {
    Bank b;
    if (int code = read_bank_file(file, b)) return code;
    size_t n = 0;
    // The bank has to be read first, since the valid range depends on its entry count. A number
    // out of range counts as a bad argument, exit code 1.
    if (!entry_number(number, b.entries.size(), n))
        return bad_arguments(file + " has entries 1.." + std::to_string(b.entries.size()) +
                             ": no entry " + number);
    bool rhythm_told = false;
    return write_entry(file, n, b.entries[n - 1], out, rhythm_told);
}

int extract_all(const std::string &file, const std::string &dir) {
    Bank b;
    if (int code = read_bank_file(file, b)) return code;
    struct stat st {};
    // An existing folder is reused. mkdir makes one level only, so the parent must already exist.
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0777) != 0)
        return fail(kExitNoWrite, dir, std::string("cannot be made: ") + std::strerror(errno));
    // Needed for a path that exists but is a plain file: the first stat succeeds on it and mkdir
    // is never tried.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(kExitNoWrite, dir, "not a folder");
    bool rhythm_told = false;
    for (size_t i = 0; i < b.entries.size(); ++i) {
        const BankEntry &e = b.entries[i];
        // Skipped here so that it does not end the run; any error from write_entry does, leaving
        // the files already written in place.
        if (e.kind == BankKind::four_op) {
            std::fprintf(stderr, "vemobank: %s: entry %zu: 4-op entry left out\n", file.c_str(),
                         i + 1);
            continue;
        }
        std::string name = safe_name(e.name);
        // The number keeps entries with equal names apart and matches what list shows, with gaps
        // for skipped entries. Entry 7 named "Bass #1" gives 007-Bass_1.ins, and with an empty
        // name 007.ins.
        std::string out = dir + "/" + number3(i + 1) + (name.empty() ? "" : "-" + name) + ".ins";
        if (int code = write_entry(file, i + 1, e, out, rhythm_told)) return code;
    }
    return kExitOk;
}

// All inputs are loaded before the output is written, so one bad input leaves an existing bank as
// it was.
int pack(const std::string &out, const std::vector<std::string> &inputs) {
    const bool sbi = name_ends_in(out, ".sbi");
    if (!sbi && !name_ends_in(out, ".ibk"))
        return bad_arguments(out + ": the bank must end in .ibk or .sbi");
    if (inputs.empty()) return bad_arguments("no instrument files to pack");
    if (sbi && inputs.size() > 1) return bad_arguments("an SBI file holds one instrument");
    if (inputs.size() > kIbkEntries)
        return bad_arguments("an IBK bank holds at most 128 instruments");
    std::vector<BankEntry> entries;
    for (const std::string &in : inputs) {
        // As the instrument editor loads a file: what lies beyond the largest is never read.
        std::vector<uint8_t> data;
        errno = 0;
        if (!read_regular_file(in, data, kLargestIns))
            return fail(kExitNoBank, in, file_read_error());
        // Loading goes through the shared working instrument, so each pass clears the arpeggio,
        // loads, and takes its entry before the next file is loaded.
        clear_arp();
        if (!load_instrument_image(data.data(), data.size()))
            return fail(kExitNoBank, in, "not an instrument file");
        entries.push_back(bank_entry_of_record(work_instrument, work_name.str()));
    }
    // entries[0] exists because inputs was checked to be non-empty and each input that loads adds
    // one entry.
    std::vector<uint8_t> image = sbi ? write_sbi(entries[0]) : write_ibk(entries);
    errno = 0;
    if (!replace_file(out, image.data(), image.size()))
        return fail(kExitNoWrite, out, write_error());
    return kExitOk;
}
} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> words;
    bool all = false, options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" and single-dash words count as plain words. After "--" everything does, which
        // allows file names that begin with "--".
        if (options_done || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            words.push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "--help") {
            // Acts as soon as it is reached, so an unknown option before it still wins and
            // anything after it is ignored.
            usage(stdout);
            return kExitOk;
        } else if (a == "--version") {
            std::printf("vemobank %s\n", kVersion);
            return kExitOk;
        } else if (a == "--all") {
            all = true;
        } else {
            return bad_arguments("unknown option " + a);
        }
    }
    if (words.empty()) return bad_arguments("no command");
    const std::string &command = words[0];
    if (all && command != "extract") return bad_arguments("--all belongs to extract");
    if (command == "list" && words.size() == 2) return list(words[1]);
    if (command == "extract" && all && words.size() == 3) return extract_all(words[1], words[2]);
    if (command == "extract" && !all && words.size() == 4)
        return extract_one(words[1], words[2], words[3]);
    // Two words are enough to get here, so that pack itself can report the missing inputs; the
    // vector is then empty.
    if (command == "pack" && words.size() >= 2)
        return pack(words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    if (command != "list" && command != "extract" && command != "pack")
        return bad_arguments("unknown command " + command);
    // Reached only by a known command with the wrong number of words, or by extract whose count
    // does not fit its use of --all.
    return bad_arguments("wrong arguments for " + command);
}
