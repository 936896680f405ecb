// vemobank run as a program on bank files built from the layouts: the list, one entry and
// every entry extracted as instrument files, instrument files packed into IBK and SBI, and
// the exit code and message of every kind of failure, with no output file left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/song_model.h"
#include "files/banks/bank_entry.h"
#include "files/banks/bank_import.h"
#include "files/instrument_file.h"
#include "tests/support/bank_images.h"

using namespace vemo;
namespace bi = bank_images;
namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty vector, not an exception, so a
// program run that wrote nothing shows up as a failed comparison in the test.
std::vector<uint8_t> bytes_of(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the program is started on them.
void write(const fs::path &p, const std::vector<uint8_t> &b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Single quotes stop the shell from interpreting anything inside them. A quote in the text has to
// close the string, add an escaped quote and open it again: a'b becomes 'a'\''b'.
std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The code stays -1 unless the command exited normally, so it cannot be mistaken for one of the
// program's exit codes.
struct Result {
    int code = -1;
    std::string out, err;
};

// Gives each test a folder of its own, named after the process and the test, so that tests running
// at the same time do not see each other's files. The tests compare the folder's whole content,
// which is why nothing else may write there.
class Vemobank : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vemobank_test_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same number would otherwise add its files
        // to the listing.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program through the shell with every argument quoted, so empty arguments, spaces
    // and quotes arrive as given. Both output streams go to files in the test's folder and are
    // read back once the program has ended. Standard input is empty, so the program cannot wait
    // for a terminal.
    Result run(const std::vector<std::string> &args) {
        std::string cmd = quoted(VEMOBANK_BIN);
        for (const std::string &a : args) cmd += " " + quoted(a);
        cmd += " >" + quoted((dir / ".out").string()) + " 2>" + quoted((dir / ".err").string()) +
               " </dev/null";
        Result r;
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code itself. The shell's own codes come
        // through here too, such as 127 for a program it cannot find.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::vector<uint8_t> o = bytes_of(dir / ".out"), e = bytes_of(dir / ".err");
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        // The captures are removed before returning, so that files() lists just what the test and
        // the program made.
        fs::remove(dir / ".out");
        fs::remove(dir / ".err");
        return r;
    }
    std::string at(const std::string &name) { return (dir / name).string(); }
    // Paths are relative to the test's folder, and folders count as entries: one file in out gives
    // both "out" and "out/name".
    std::set<std::string> files() {
        std::set<std::string> s;
        for (const auto &e : fs::recursive_directory_iterator(dir))
            s.insert(fs::relative(e.path(), dir).string());
        return s;
    }
    fs::path dir;
};

// Entries for the OPL2 alone (no OPL3 waves, whose import says so).
std::vector<bi::Entry> samples(int n) {
    std::vector<bi::Entry> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(bi::sample(i));
        // Keeps the two low bits, the four waves an OPL2 has: 5 becomes 1. Without this the import
        // would add messages to standard error, which the tests compare exactly.
        v.back().v.mod[4] &= 3;
        v.back().v.car[4] &= 3;
    }
    return v;
}

// Only text ended by a newline counts as a line, so an unterminated last line is missing from the
// result and fails the count.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

TEST_F(Vemobank, ListsOneLinePerEntry) {
    std::vector<bi::Entry> es = samples(128);
    es[1].drum = 8;
    es[2].name = "Caf\x82"; // code page 437's e acute
    write(dir / "b.ibk", bi::ibk(es));
    Result r = run({"list", at("b.ibk")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 128u);
    EXPECT_EQ(lines[0], "  1  melodic     Sample 0");
    EXPECT_EQ(lines[1], "  2  percussion  Sample 1");
    EXPECT_EQ(lines[2], "  3  melodic     Caf\xC3\xA9");
    // The name field keeps eight characters, so the entry at index 127 reads "Sample 1", just like
    // the one at index 1.
    EXPECT_EQ(lines[127], "128  melodic     Sample 1");

    write(dir / "s.sb", bi::patch_set(samples(2), {false, true}));
    EXPECT_EQ(run({"list", at("s.sb")}).out,
              "  1  melodic     Sample 0\n  2  4-op        Sample 1\n");
}

TEST_F(Vemobank, ExtractsOneEntryAsAnInstrumentFile) {
    std::vector<bi::Entry> es = samples(175);
    es[0].transpose = -12;
    es[130].op2_flags = 1;
    es[130].pitch = 60;
    std::vector<uint8_t> f = bi::op2(es);
    write(dir / "g.op2", f);
    Bank b = read_bank("g.op2", f.data(), f.size());
    // Entry numbers on the command line count from 1, so 131 is the entry at index 130, the one
    // given a fixed note above.
    for (size_t n : {1u, 131u}) {
        SCOPED_TRACE(n);
        Result r = run({"extract", at("g.op2"), std::to_string(n), at("e.ins")});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(bytes_of(dir / "e.ins"), imported_ins_image(import_bank_entry(b.entries[n - 1])));
        // The transposition is reported on standard error while the exit code stays 0: it is a
        // remark, not a failure.
        EXPECT_EQ(r.err, n == 1 ? "vemobank: " + at("g.op2") +
                                      ": entry 1: sounds 12 semitones lower in its bank\n"
                                : "");
    }
    // The fixed note travels in the file's list.
    std::vector<uint8_t> ins = bytes_of(dir / "e.ins");
    // With the tables emptied first, the loaded list lands at position 1, which the checks below
    // rely on. Byte 11 of the record holds that start, and 0 would mean no list.
    clear_arp();
    ASSERT_TRUE(load_instrument_image(ins.data(), ins.size()));
    EXPECT_EQ(work_instrument[11], 1);
    EXPECT_EQ(arpeggio[1], 99 + 49);
}

TEST_F(Vemobank, ExtractsEveryEntryUnderSafeNames) {
    std::vector<bi::Entry> es = samples(5);
    // The names cover the clean-up rules: the colon and space together become one underscore, the
    // slash another, leading dots go, and an empty name leaves the number alone. The number is the
    // entry's place in the bank, so file names stay distinct even if names repeat.
    es[0].name = "Bass: 1/2";
    es[1].name = "..hidden";
    es[2].name = "";
    es[3].name = "Ok-Name.v2";
    es[4].name = "Sample 4";
    write(dir / "s.sb", bi::patch_set(es, {false, false, false, false, true}));
    Result r = run({"extract", at("s.sb"), "--all", at("out")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(files(),
              (std::set<std::string>{"s.sb", "out", "out/001-Bass_1_2.ins", "out/002-hidden.ins",
                                     "out/003.ins", "out/004-Ok-Name.v2.ins"}));
    EXPECT_EQ(r.err, "vemobank: " + at("s.sb") + ": entry 5: 4-op entry left out\n");
    // The rhythm drums are told once.
    std::vector<bi::Entry> drums = samples(128);
    // Two rhythm drums but one message, naming the first of them: index 3, so entry 4. All 128
    // entries are still written.
    drums[3].drum = 6;
    drums[4].drum = 7;
    write(dir / "d.ibk", bi::ibk(drums));
    r = run({"extract", at("d.ibk"), "--all", at("drums")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "drums"), fs::directory_iterator()), 128);
    EXPECT_EQ(r.err, "vemobank: " + at("d.ibk") +
                         ": entry 4: rhythm drums are taken as two-operator sounds\n");
}

TEST_F(Vemobank, PacksInstrumentFilesIntoIbkAndSbi) {
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::string> inputs;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> r(15);
        // Gives each instrument different bytes: for i = 1, byte 7 is 17 + 35 + 1 = 53, which the
        // mask below turns into 1. Bytes 11 to 14 stay 0, so there is no arpeggio list.
        for (int b = 0; b < 11; ++b) r[b] = static_cast<uint8_t>(17 * i + 5 * b + 1);
        r[0] &= 0x0F;
        r[7] &= 3;
        r[8] &= 3;
        records.push_back(r);
        // instrument_file_image() takes no arguments and builds the file from the shared
        // work_instrument and work_name, so both must be set before each call.
        std::memcpy(work_instrument, r.data(), 15);
        work_name.set("Pack " + std::to_string(i));
        write(dir / ("p" + std::to_string(i) + ".ins"), instrument_file_image());
        inputs.push_back(at("p" + std::to_string(i) + ".ins"));
    }
    std::vector<std::string> args = {"pack", at("out.ibk")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ASSERT_EQ(run(args).code, 0);
    std::vector<uint8_t> f = bytes_of(dir / "out.ibk");
    Bank b = read_bank("out.ibk", f.data(), f.size());
    ASSERT_EQ(b.error, "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(import_bank_entry(b.entries[i]).record, records[i].data(), 15), 0);
        EXPECT_EQ(b.entries[i].name, "Pack " + std::to_string(i));
    }
    // Three instruments were packed, so the fourth slot exists but has no name.
    EXPECT_EQ(b.entries[3].name, "");

    // The upper-case ending checks that the bank's type is chosen without regard to case.
    ASSERT_EQ(run({"pack", at("one.SBI"), inputs[1]}).code, 0);
    f = bytes_of(dir / "one.SBI");
    ASSERT_EQ(f.size(), 52u);
    b = read_bank("one.SBI", f.data(), f.size());
    EXPECT_EQ(std::memcmp(import_bank_entry(b.entries[0]).record, records[1].data(), 15), 0);
    EXPECT_EQ(b.entries[0].name, "Pack 1");
}

TEST_F(Vemobank, FailuresSayWhatAndLeaveNoOutput) {
    write(dir / "b.ibk", bi::ibk(samples(3)));
    std::vector<uint8_t> ibk = bi::ibk(samples(3));
    write(dir / "cut.ibk", std::vector<uint8_t>(ibk.begin(), ibk.begin() + 100));
    write(dir / "s.sb", bi::patch_set(samples(2), {false, true}));
    write(dir / "bad.ins", std::vector<uint8_t>(10, 1));
    // Long enough for the 15-byte record and the 16-byte name, so it passes as an instrument file
    // and the pack cases using it fail for their own reason.
    write(dir / "a.ins", std::vector<uint8_t>(31, 0));
    // This one-byte file serves three cases: a bank with no signature, a parent that is not a
    // folder, and a target for --all that is not a folder.
    write(dir / "plain", {1});
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "folder.ibk");
    std::vector<std::string> many = {"pack", at("m.ibk")};
    // One more than the 128 an IBK bank holds.
    for (int i = 0; i < 129; ++i) many.push_back(at("a.ins"));
    struct Case {
        std::vector<std::string> args;
        // In the table below 1 stands for a wrong command line, including an entry number out of
        // range, 2 for input that cannot be read or used, and 3 for output that cannot be written.
        int code;
        std::string message; // the first line of standard error
    } cases[] = {
        {{}, 1, "vemobank: no command"},
        {{"--bogus"}, 1, "vemobank: unknown option --bogus"},
        {{"frob", "x"}, 1, "vemobank: unknown command frob"},
        {{"list"}, 1, "vemobank: wrong arguments for list"},
        {{"list", at("b.ibk"), "--all"}, 1, "vemobank: --all belongs to extract"},
        {{"extract", at("b.ibk"), "0", at("x.ins")},
         1,
         "vemobank: " + at("b.ibk") + " has entries 1..128: no entry 0"},
        {{"extract", at("b.ibk"), "129", at("x.ins")},
         1,
         "vemobank: " + at("b.ibk") + " has entries 1..128: no entry 129"},
        {{"extract", at("b.ibk"), "1x", at("x.ins")},
         1,
         "vemobank: " + at("b.ibk") + " has entries 1..128: no entry 1x"},
        {{"pack", at("x.txt"), at("a.ins")},
         1,
         "vemobank: " + at("x.txt") + ": the bank must end in .ibk or .sbi"},
        {{"pack", at("x.sbi"), at("a.ins"), at("a.ins")},
         1,
         "vemobank: an SBI file holds one instrument"},
        {{"pack", at("x.ibk")}, 1, "vemobank: no instrument files to pack"},
        {many, 1, "vemobank: an IBK bank holds at most 128 instruments"},
        {{"list", at("none.ibk")},
         2,
         "vemobank: " + at("none.ibk") + ": cannot be read: No such file or directory"},
        {{"list", at("folder")}, 2, "vemobank: " + at("folder") + ": not a regular file"},
        {{"list", at("cut.ibk")},
         2,
         "vemobank: " + at("cut.ibk") + ": cut short: 100 of 3204 bytes"},
        {{"list", at("plain")},
         2,
         "vemobank: " + at("plain") + ": not an instrument bank (no known signature)"},
        {{"extract", at("s.sb"), "2", at("x.ins")},
         2,
         "vemobank: " + at("s.sb") + ": entry 2: 4-op entry: the OPL2 cannot play it"},
        {{"pack", at("x.ibk"), at("bad.ins")},
         2,
         "vemobank: " + at("bad.ins") + ": not an instrument file"},
        {{"extract", at("b.ibk"), "1", at("nowhere/x.ins")},
         3,
         "vemobank: " + at("nowhere/x.ins") + ": cannot be written: No such file or directory"},
        {{"pack", at("plain/x.ibk"), at("a.ins")},
         3,
         "vemobank: " + at("plain/x.ibk") + ": cannot be written: Not a directory"},
        {{"pack", at("folder.ibk"), at("a.ins")},
         3,
         "vemobank: " + at("folder.ibk") + ": cannot be written: Is a directory"},
        {{"extract", at("b.ibk"), "--all", at("plain")},
         3,
         "vemobank: " + at("plain") + ": not a folder"},
    };
    // Taken after the inputs are made and compared after every case, so a file left by one case
    // also fails those that follow it.
    const std::set<std::string> before = files();
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        SCOPED_TRACE(shown.substr(0, 200));
        Result r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        // Only the first line is compared, so further text may follow it; with no newline at all,
        // the whole output is compared.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
        EXPECT_EQ(files(), before); // nothing written, nothing half written
    }
}

TEST_F(Vemobank, HelpAndVersion) {
    Result r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    // Thirty characters cover the first usage line, its newline and the four spaces that indent
    // the next line.
    EXPECT_EQ(r.out.substr(0, 30), "Usage: vemobank list FILE\n    ");
    r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "vemobank 1.0\n");
}

} // namespace
