// The readers of other programs' instrument banks, on files the tests build from the layouts:
// every register byte in its place, names, kinds and the extra fields of each format, the
// variants each format has, and damaged files refused with one message.
#include "files/banks/bank_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bank_images.h"

using namespace vemo;
namespace bi = bank_images;

namespace {

// Compares a read entry with the voice its image was built from, both operators in the order
// character, level, attack/decay, sustain/release, wave. The mask cuts the expected C0h byte
// alone, so with 0x0F the entry itself must have bits 4-7 clear: a built 0x3B has to come back as
// 0x0B, and 0x3B would fail.
void expect_voice(const BankEntry &e, const bi::Voice &v, uint8_t c0_mask = 0xFF) {
    const uint8_t *ops[2] = {v.mod, v.car};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "modulator" : "carrier");
        EXPECT_EQ(e.op[k].character, ops[k][0]);
        EXPECT_EQ(e.op[k].level, ops[k][1]);
        EXPECT_EQ(e.op[k].attack_decay, ops[k][2]);
        EXPECT_EQ(e.op[k].sustain_release, ops[k][3]);
        EXPECT_EQ(e.op[k].wave, ops[k][4]);
    }
    EXPECT_EQ(e.connection, v.c0 & c0_mask);
}

// Entry i is sample i, so a test can find the expected voice of a read entry by its index. Tests
// change single entries of the result before they build the image from it.
std::vector<bi::Entry> samples(int n) {
    std::vector<bi::Entry> v;
    for (int i = 0; i < n; ++i) v.push_back(bi::sample(i));
    return v;
}

// The name goes along with the bytes because a TMB is known by its extension. Callers often pass a
// temporary image that is gone before the Bank is looked at, so a Bank must not point into the
// bytes it was read from. For an empty vector data() may be null, with a size of 0.
Bank read(const std::string &name, const std::vector<uint8_t> &f) {
    return read_bank(name, f.data(), f.size());
}

TEST(SbiBank, OneInstrumentWithEverySignatureAndLength) {
    bi::Entry e = bi::sample(3);
    e.name = "Grand piano";
    // The sizes run around the full 52 bytes. 47 is the shortest that still holds everything
    // needed: 4 of signature, 32 of name and 11 register bytes. 60 has bytes left over at the end,
    // which must not matter; 46 is refused in the test of damaged files.
    struct Case {
        const char *signature;
        size_t size;
    } cases[] = {{"SBI\x1A", 52}, {"SBI\x1D", 52}, {"SBI\x1A", 51},
                 {"SBI\x1A", 50}, {"SBI\x1A", 47}, {"SBI\x1A", 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Bank b = read("x.sbi", bi::sbi(e, c.signature, c.size));
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.format, "SBI");
        // An ASSERT, since it leaves the test here; the lines below index entry 0, which a refused
        // file would not have.
        ASSERT_EQ(b.entries.size(), 1u);
        EXPECT_EQ(b.entries[0].name, "Grand piano");
        EXPECT_EQ(b.entries[0].kind, BankKind::melodic);
        expect_voice(b.entries[0], e.v);
    }
    // A name filling all 32 bytes without a NUL, with a control character in it.
    e.name = std::string(32, 'N');
    std::vector<uint8_t> f = bi::sbi(e);
    // The name field is bytes 4 to 35. Filling it whole removes any terminator the builder put in,
    // so the reader has to stop at the field's end by itself.
    std::memset(f.data() + 4, 'N', 32);
    // File byte 10 is character 6 of the name, so six N's stand before the question mark and 25
    // after it, 32 in all.
    f[10] = 7;
    EXPECT_EQ(read("x.sbi", f).entries[0].name, "NNNNNN?" + std::string(25, 'N'));
}

TEST(SbiBank, PatchSetOfTwoAndFourOperatorRecords) {
    std::vector<bi::Entry> es = samples(4);
    es[1].name = "A name of exactly 24 chr"; // fills the field up to the other data
    // The 4-op record is longer than the 52 bytes of the others and stands third on purpose: entry
    // 3 reads right only if the reader steps over it by its own length.
    Bank b = read("std.sb", bi::patch_set(es, {false, false, true, false}));
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(b.entries.size(), 4u);
    EXPECT_EQ(b.entries[0].name, "Sample 0");
    EXPECT_EQ(b.entries[1].name, "A name of exactly 24 chr");
    EXPECT_EQ(b.entries[2].kind, BankKind::four_op);
    EXPECT_EQ(b.entries[2].name, "Sample 2");
    // Entry 2 is checked by kind and name above, not by voice, as a 4-op entry is not one
    // two-operator voice.
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.entries[i].kind, BankKind::melodic);
        expect_voice(b.entries[i], es[i].v);
    }
}

TEST(IbkBank, HundredTwentyEightEntriesWithNamesDrumsAndTranspose) {
    std::vector<bi::Entry> es = samples(128);
    es[5].name = "LongName"; // all 8 characters
    // Drum numbers 6 to 10 are the rhythm voices. 6 and 10 test both ends of the range, and 11 the
    // first number past it.
    es[9].drum = 6;
    es[9].pitch = 60;
    es[10].drum = 10;
    es[10].pitch = 0; // no pitch given
    es[11].drum = 11; // no drum number: melodic (older files have padding here)
    es[12].transpose = -12;
    es[13].transpose = 7;
    Bank b = read("x.ibk", bi::ibk(es));
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(b.entries.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        expect_voice(b.entries[i], es[i].v);
        // The name field keeps 8 characters, so a longer sample name is expected cut: "Sample 100"
        // would come back as "Sample 1".
        EXPECT_EQ(b.entries[i].name, es[i].name.substr(0, 8));
    }
    EXPECT_EQ(b.entries[5].name, "LongName");
    const BankEntry &drum = b.entries[9];
    EXPECT_EQ(drum.kind, BankKind::percussion);
    EXPECT_EQ(drum.rhythm, rhythm_voice::bass_drum);
    EXPECT_TRUE(drum.fixed_note);
    EXPECT_EQ(drum.note, 60);
    EXPECT_EQ(b.entries[10].kind, BankKind::percussion);
    EXPECT_FALSE(b.entries[10].fixed_note);
    EXPECT_EQ(b.entries[11].kind, BankKind::melodic);
    EXPECT_EQ(b.entries[11].rhythm, 0);
    EXPECT_EQ(b.entries[12].note_offset, -12);
    EXPECT_EQ(b.entries[13].note_offset, 7);
}

TEST(Op2Bank, ProgramsPercussionFixedNotesSecondVoiceAndOffsets) {
    std::vector<bi::Entry> es = samples(175);
    es[0].transpose = -12;
    es[1].op2_flags = 0x04; // double voice
    // Bit 0 of the flags makes the pitch a fixed note, bit 2 asks for the second voice. Entries 1
    // and 130 set one bit each, so the checks below show that neither bit is taken for the other.
    es[130].op2_flags = 0x01;
    es[130].pitch = 38;
    Bank b = read("genmidi.op2", bi::op2(es));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.format, "OP2");
    ASSERT_EQ(b.entries.size(), 175u);
    for (int i = 0; i < 175; ++i) {
        SCOPED_TRACE(i);
        // KSL and TL come from two bytes and are joined into one 40h byte.
        expect_voice(b.entries[i], es[i].v);
        // The 175 entries are 128 programs and then 47 percussion sounds; the place in the file
        // alone decides the kind.
        EXPECT_EQ(b.entries[i].kind, i < 128 ? BankKind::melodic : BankKind::percussion);
        EXPECT_EQ(b.entries[i].name, es[i].name);
    }
    EXPECT_EQ(b.entries[0].note_offset, -12);
    EXPECT_TRUE(b.entries[1].second_voice);
    EXPECT_FALSE(b.entries[1].fixed_note);
    EXPECT_FALSE(b.entries[2].second_voice);
    EXPECT_TRUE(b.entries[130].fixed_note);
    EXPECT_EQ(b.entries[130].note, 38);
}

TEST(Op2Bank, GenmidiLumpOfAWadFoundThroughItsDirectory) {
    std::vector<bi::Entry> es = samples(175);
    std::vector<uint8_t> lump = bi::op2(es);
    // Both signatures must be taken. GENMIDIX stands before the wanted lump in the directory, so a
    // search that compares just the first seven letters would pick its 20 bytes and fail.
    for (const char *kind : {"IWAD", "PWAD"}) {
        Bank b =
            read("doom.wad", bi::wad({{"MAP01", std::vector<uint8_t>(100, 1)},
                                      {"GENMIDIX", std::vector<uint8_t>(20, 2)}, // a longer name
                                      {"GENMIDI", lump},
                                      {"DMXGUS", std::vector<uint8_t>(10, 3)}},
                                     kind));
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.format, "WAD");
        ASSERT_EQ(b.entries.size(), 175u);
        // The last entry is the one checked, because its place depends on both the lump's offset
        // and the full walk through its 36-byte entries.
        expect_voice(b.entries[174], es[174].v);
    }
}

TEST(TmbBank, TwoHundredFiftySixEntriesKnownByTheirExtension) {
    std::vector<bi::Entry> es = samples(256);
    es[3].transpose = -5;
    es[128 + 36].pitch = 36;
    // Read as a signed byte 0xF0 is -16, which the reader is to raise to 0 and not to pass on as
    // note 240.
    es[128 + 37].pitch = 0xF0; // a key below 0
    std::vector<uint8_t> f = bi::tmb(es);
    // The extension in capitals must do as well as a small one; a TMB has no signature to fall
    // back on.
    Bank b = read("GAME.TMB", f);
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(b.entries.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        expect_voice(b.entries[i], es[i].v);
    }
    EXPECT_EQ(b.entries[0].name, "Melodic 0");
    EXPECT_EQ(b.entries[127].name, "Melodic 127");
    EXPECT_EQ(b.entries[3].note_offset, -5);
    EXPECT_EQ(b.entries[3].kind, BankKind::melodic);
    const BankEntry &drum = b.entries[128 + 36];
    EXPECT_EQ(drum.name, "Percussion key 36");
    EXPECT_EQ(drum.kind, BankKind::percussion);
    EXPECT_TRUE(drum.fixed_note);
    EXPECT_EQ(drum.note, 36);
    // The key must come back as the fixed note alone. The import adds the offset to a fixed note,
    // so a key stored in both would move the drum twice.
    EXPECT_EQ(drum.note_offset, 0);
    EXPECT_EQ(b.entries[128 + 37].note, 0);
    // Without the extension the same bytes are nothing known.
    EXPECT_NE(read("GAME.BIN", f).error, "");
}

TEST(BnkBank, FieldsPackedIntoRegisterBytesThroughTheNameList) {
    std::vector<bi::Entry> es = samples(20);
    // Cut here so that the names compared below are what the file's name field can hold.
    for (bi::Entry &e : es) e.name = e.name.substr(0, 8);
    es[4].percussive = true;
    es[4].drum = 7;
    es[5].percussive = true;
    es[5].drum = 2; // no rhythm voice
    // The second flag marks name 1 as not in use, and names past the end of the flag list count as
    // used. From there on entry i of the samples is read as entry i - 1: samples 4 and 5 are
    // checked as entries 3 and 4.
    Bank b = read("standard.bnk", bi::bnk(es, {false, true}));
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(b.entries.size(), 19u); // the second name is not in use
    EXPECT_EQ(b.entries[0].name, es[0].name);
    EXPECT_EQ(b.entries[1].name, es[2].name);
    for (int i = 2; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Only feedback and connection are fields of their own.
        expect_voice(b.entries[i - 1], es[i].v, 0x0F);
    }
    expect_voice(b.entries[0], es[0].v, 0x0F);
    EXPECT_EQ(b.entries[3].kind, BankKind::percussion);
    EXPECT_EQ(b.entries[3].rhythm, rhythm_voice::snare);
    EXPECT_FALSE(b.entries[3].fixed_note); // a BNK stores no pitch
    // A BNK has a percussion flag of its own, so the entry stays percussion with a drum number of
    // 2 and merely gets no rhythm voice. In an IBK the number itself decides, and one out of range
    // makes the entry melodic.
    EXPECT_EQ(b.entries[4].kind, BankKind::percussion);
    EXPECT_EQ(b.entries[4].rhythm, 0);
    EXPECT_EQ(b.entries[5].kind, BankKind::melodic);
}

// Each case damages a good image in one place, so that the message can come from one check of the
// reader; the texts are compared whole, with their record numbers and byte counts.
TEST(BankReaders, DamagedFilesAreRefusedWithOneMessage) {
    std::vector<bi::Entry> es = samples(175);
    std::vector<uint8_t> ibk = bi::ibk(es), op2 = bi::op2(es), bnk = bi::bnk(samples(3));
    std::vector<uint8_t> patch = bi::patch_set(samples(3), {false, false, true});
    std::vector<uint8_t> junk_after = bi::patch_set(samples(2));
    // Two 2-op records fill 104 bytes, so the five extra bytes are met as record 3 at byte 104.
    junk_after.insert(junk_after.end(), {1, 2, 3, 4, 5});
    std::vector<uint8_t> bnk_names_past = bnk, bnk_data_past = bnk;
    bnk_names_past[12] = 0xF0;  // the name list's offset
    // The header is 28 bytes and a name record 12, which puts the second name's index at byte 40.
    // Three instruments have the indices 0 to 2, so 9 points past the data.
    bnk_data_past[28 + 12] = 9; // the second name's index
    std::vector<uint8_t> wad_dir_past = bi::wad({{"GENMIDI", op2}});
    wad_dir_past[4] = 99; // more lumps than the directory holds
    std::vector<uint8_t> wad_lump_past = bi::wad({{"GENMIDI", op2}});
    // The directory is at the end of the file, 16 bytes a lump: offset, length, name. The length
    // of the last lump thus starts 12 bytes before the end, and its two low bytes set to 0xFF
    // claim 65535 bytes where 11908 are present.
    wad_lump_past[wad_lump_past.size() - 12] = 0xFF; // the lump's length
    wad_lump_past[wad_lump_past.size() - 11] = 0xFF;
    struct Case {
        const char *what, *name;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"empty", "x.sbi", {}, "empty file"},
        {"no signature", "x.sbi", std::vector<uint8_t>(52, 'x'),
         "not an instrument bank (no known signature)"},
        {"SBI short", "x.sbi", bi::sbi(es[0], "SBI\x1A", 46), "file cut short: 46 of 52 bytes"},
        {"2OP short", "x.sb", std::vector<uint8_t>(patch.begin(), patch.begin() + 52 + 40),
         "record 2 at byte 52 cut short: 40 of 52 bytes"},
        {"4OP short", "x.sb", std::vector<uint8_t>(patch.begin(), patch.end() - 1),
         "record 3 at byte 104: 4-op record cut short"},
        {"junk after records", "x.sb", junk_after, "record 3 at byte 104: no 2OP or 4OP signature"},
        {"IBK short", "x.ibk", std::vector<uint8_t>(ibk.begin(), ibk.end() - 1),
         "cut short: 3203 of 3204 bytes"},
        {"OP2 short", "x.op2", std::vector<uint8_t>(op2.begin(), op2.begin() + 6000),
         "cut short: 6000 of 11908 bytes"},
        {"TMB size", "x.tmb", std::vector<uint8_t>(3327, 0), "3327 bytes: a TMB bank is 3328"},
        {"BNK header", "x.bnk", std::vector<uint8_t>(bnk.begin(), bnk.begin() + 20),
         "header cut short"},
        {"BNK names", "x.bnk", bnk_names_past, "its name list lies past the end of the file"},
        {"BNK data", "x.bnk", bnk_data_past, "entry 2: its data lies past the end of the file"},
        {"WAD header", "x.wad", {'P', 'W', 'A', 'D', 0, 0}, "header cut short"},
        {"WAD directory", "x.wad", wad_dir_past, "its directory lies past the end of the file"},
        {"WAD lump", "x.wad", wad_lump_past, "its GENMIDI lump lies past the end of the file"},
        {"WAD without", "x.wad", bi::wad({{"MAP01", {1, 2}}}), "no GENMIDI lump in its directory"},
        {"WAD lump damaged", "x.wad",
         bi::wad({{"GENMIDI", std::vector<uint8_t>(op2.begin(), op2.begin() + 100)}}),
         "GENMIDI lump: cut short: 100 of 11908 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bank b = read(c.name, c.bytes);
        EXPECT_EQ(b.error, c.message);
        // A refused file gives no entries at all, even where some were good: the short 2OP file
        // has a whole first record before the cut one.
        EXPECT_TRUE(b.entries.empty());
    }
}

TEST(BankWriters, SbiAndIbkReadBackAsWritten) {
    std::vector<BankEntry> entries;
    for (int i = 0; i < 40; ++i) {
        BankEntry e;
        bi::Entry s = bi::sample(i);
        uint8_t regs[11];
        // Puts the registers in SBI's order, modulator and carrier in turn: 20h 23h 40h 43h and so
        // on, with C0h last as byte 10.
        for (int r = 0; r < 5; ++r) {
            regs[2 * r] = s.v.mod[r];
            regs[2 * r + 1] = s.v.car[r];
        }
        regs[10] = s.v.c0;
        bank_bytes::take_sbi_order(regs, e);
        e.name = "Instrument " + std::to_string(i) + " long name";
        entries.push_back(e);
    }
    for (const BankEntry &e : entries) {
        std::vector<uint8_t> f = write_sbi(e);
        ASSERT_EQ(f.size(), 52u);
        Bank b = read("x.sbi", f);
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.entries[0].name, e.name);
        // Compares both operators as raw bytes, so a field added to BankOperator must not bring
        // padding with it, whose bytes would be compared too.
        EXPECT_EQ(std::memcmp(&b.entries[0].op, &e.op, sizeof e.op), 0);
        EXPECT_EQ(b.entries[0].connection, e.connection);
    }
    std::vector<uint8_t> f = write_ibk(entries);
    // An IBK has a fixed size whatever is passed in: 4 bytes of signature, 128 voices of 16 bytes
    // and 128 names of 9 make 3204.
    ASSERT_EQ(f.size(), 3204u);
    Bank b = read("x.ibk", f);
    ASSERT_EQ(b.error, "");
    // Runs over all 128 places, not just the 40 written: places 40 to 127 are filled by the writer
    // and must read as nameless melodic entries.
    for (size_t i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const BankEntry &got = b.entries[i];
        EXPECT_EQ(got.kind, BankKind::melodic);
        if (i < entries.size()) {
            EXPECT_EQ(got.name, entries[i].name.substr(0, 8));
            EXPECT_EQ(std::memcmp(&got.op, &entries[i].op, sizeof got.op), 0);
        } else {
            EXPECT_EQ(got.name, "");
            // 0x3F is the greatest attenuation of the total level bits; with it on both operators
            // a filler entry makes no sound in either connection.
            EXPECT_EQ(got.op[0].level, 0x3F); // silent
            EXPECT_EQ(got.op[1].level, 0x3F);
        }
    }
}

} // namespace
