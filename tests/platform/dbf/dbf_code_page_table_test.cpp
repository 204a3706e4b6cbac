// Tables in the code page their header declares (byte 29): read and written
// in it, kept by a pack, refused whole when this program cannot convert it,
// and keys compared by their letters across tables of different code pages.
#include <gtest/gtest.h>

#include "dbf_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_table.h"

namespace kelro {
namespace {

using namespace dbftest;

// A table of one text field, NAME C(10), with these records (bytes as they
// stand in the file), declaring mark in byte 29.
std::vector<uint8_t> NameTable(uint8_t mark, const std::vector<std::string>& names)
{
    std::vector<uint8_t> b = {0x03, 126, 12, 14, uint8_t(names.size()), 0, 0, 0, 65, 0, 11, 0};
    b.resize(32, 0);
    b[29] = mark;
    PutField(b, "NAME", 'C', 10, 0);
    b.push_back(0x0D);
    for (const std::string& n : names) {
        b.push_back(' ');
        Put(b, n + std::string(10 - n.size(), ' '));
    }
    b.push_back(0x1A);
    return b;
}

TDbfTable& OpenIn(TDbfTable& t, const TempFolder& dir, bool exclusive = false)
{
    t.DatabaseFolder = dir.Path();
    t.Exclusive = exclusive;
    t.Open();
    return t;
}

// The same name in each code page's bytes: "Müller" is M 0x81 ... in code
// pages 437 and 850 (their charts) and M 0xFC ... in Windows-1252.
struct DeclaredCase {
    const char* name;
    uint8_t mark;
    std::string stored;  // "Müller" in the code page's bytes
};

void PrintTo(const DeclaredCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfDeclaredCodePage : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DbfDeclaredCodePage, TextIsReadWrittenAndPackedInIt)
{
    FixedToday today;
    TempFolder dir;
    const DeclaredCase& c = GetParam();
    WriteBytes(dir.File("NAMES.DBF"), NameTable(c.mark, {c.stored, "Gone"}));
    {
        TDbfTable t("names.dbf");
        OpenIn(t, dir);
        EXPECT_EQ(t.GetString("NAME"), "Müller");
        t.Append();
        t.SetString("NAME", "Jürgen");
        t.Post();
        t.GoToRecord(2);
        t.Delete();
    }
    TDbfTable t("names.dbf");
    OpenIn(t, dir, true);
    t.Pack();
    t.Close();
    // Packed: byte 29 as it was, the kept rows' bytes as they were, the new
    // one in the same code page.
    const std::vector<uint8_t> got = ReadBytes(dir.File("NAMES.DBF"));
    ASSERT_EQ(got.size(), 65u + 2 * 11 + 1);
    EXPECT_EQ(got[29], c.mark);
    EXPECT_EQ(std::string(got.begin() + 66, got.begin() + 66 + long(c.stored.size())), c.stored);
    EXPECT_EQ(got[65 + 11 + 2], uint8_t(c.stored[1])) << "ü of Jürgen";
    OpenIn(t, dir);
    EXPECT_EQ(t.GetString("NAME"), "Müller");
    t.Next();
    EXPECT_EQ(t.GetString("NAME"), "Jürgen");
}

INSTANTIATE_TEST_SUITE_P(Marks, DbfDeclaredCodePage,
                         ::testing::Values(DeclaredCase{"Dos437", 0x01, "M\x81ller"},
                                           DeclaredCase{"Dos850", 0x02, "M\x81ller"},
                                           DeclaredCase{"Windows1252", 0x03, "M\xFCller"},
                                           DeclaredCase{"Ansi", 0x57, "M\xFCller"},
                                           DeclaredCase{"NoneDeclared", 0x00, "M\xFCller"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfCodePageTable, NewTableDeclaresItsCodePage)
{
    TempFolder dir;
    TDbfStructure s({CharField("NAME", 10)});
    EXPECT_EQ(s.CodePageMark(), 0x03);  // Windows-1252 unless set
    s.SetCodePageMark(0x02);
    TDbfFile::Create(dir.File("NEW.DBF"), s);
    EXPECT_EQ(ReadBytes(dir.File("NEW.DBF"))[29], 0x02);
    TDbfTable t("new.dbf");
    OpenIn(t, dir);
    t.Append();
    t.SetString("NAME", "Øre");  // 0x9D in code page 850
    t.Post();
    EXPECT_EQ(ReadBytes(dir.File("NEW.DBF"))[66], 0x9D);
    EXPECT_THROW(s.SetCodePageMark(0x64), EDbfError);
}

// A code page this program cannot convert: the table is not read, and stays
// as it was.
struct UnconvertedCase {
    const char* name;
    uint8_t mark;
    const char* said;
};

void PrintTo(const UnconvertedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfUnconvertedCodePage : public ::testing::TestWithParam<UnconvertedCase> {};

TEST_P(DbfUnconvertedCodePage, TableIsRefusedNamingItAndItsCodePage)
{
    TempFolder dir;
    const std::vector<uint8_t> bytes = NameTable(GetParam().mark, {"\xA3ukasz"});
    WriteBytes(dir.File("EAST.DBF"), bytes);
    TDbfTable t("east.dbf");
    t.DatabaseFolder = dir.Path();
    try {
        t.Open();
        FAIL() << "a table of an unconverted code page was opened";
    } catch (const EDbfError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(dir.File("EAST.DBF")), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().said), std::string::npos) << what;
        EXPECT_NE(what.find("437, 850 and 1252"), std::string::npos) << what;
    }
    EXPECT_EQ(ReadBytes(dir.File("EAST.DBF")), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, DbfUnconvertedCodePage,
    ::testing::Values(UnconvertedCase{"EasternEuropeDos", 0x64, "code page 852 (byte 29 of its header is 0x64)"},
                      UnconvertedCase{"RussianWindows", 0xC9, "code page 1251 (byte 29 of its header is 0xC9)"},
                      UnconvertedCase{"Unknown", 0xF0, "a code page this program does not know (byte 29 of its "
                                                       "header is 0xF0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbfCodePageTable, ALetterTheCodePageLacksIsRefusedNamingFieldAndLetter)
{
    TempFolder dir;
    WriteBytes(dir.File("NAMES.DBF"), NameTable(0x02, {"M\x81ller"}));
    const std::vector<uint8_t> before = ReadBytes(dir.File("NAMES.DBF"));
    TDbfTable t("names.dbf");
    OpenIn(t, dir);
    t.Edit();
    try {
        t.SetString("NAME", "Œuvre");  // Windows-1252 has Œ, code page 850 has not
        FAIL() << "Œ was taken";
    } catch (const EDbfTextOutsideCodePage& e) {
        EXPECT_EQ(e.Table, "NAMES.DBF");
        EXPECT_EQ(e.Field, "NAME");
        EXPECT_EQ(e.Letter, "Œ");
        EXPECT_EQ(e.CodePage, 850);
        EXPECT_STREQ(e.what(), "NAMES.DBF: field NAME cannot hold \"Œ\": NAMES.DBF keeps its text in code page 850, "
                               "which has no such letter");
    }
    // The row being edited keeps what it held; nothing was written.
    EXPECT_EQ(t.GetString("NAME"), "Müller");
    t.Cancel();
    EXPECT_EQ(ReadBytes(dir.File("NAMES.DBF")), before);
}

TEST(DbfCodePageTable, WindowsLettersRoundTrip)
{
    TempFolder dir;
    TDbfFile::Create(dir.File("WIN.DBF"), TDbfStructure({CharField("NAME", 20)}));
    {
        TDbfTable w("win.dbf");
        OpenIn(w, dir);
        w.Append();
        w.SetString("NAME", "€ – Œ Š “ë”");
        w.Post();
    }
    TDbfTable w("win.dbf");
    OpenIn(w, dir);
    EXPECT_EQ(w.GetString("NAME"), "€ – Œ Š “ë”");
    // Their Windows-1252 bytes, from its chart.
    const std::vector<uint8_t> got = ReadBytes(dir.File("WIN.DBF"));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 66, got.begin() + 77),
              (std::vector<uint8_t>{0x80, ' ', 0x96, ' ', 0x8C, ' ', 0x8A, ' ', 0x93, 0xEB, 0x94}));
}

TEST(DbfCodePageTable, ATableRewrittenInAnotherCodePageWhileOpenIsNotReadInTheOldOne)
{
    TempFolder dir;
    WriteBytes(dir.File("NAMES.DBF"), NameTable(0x03, {"M\xFCller"}));
    TDbfTable t("names.dbf");
    OpenIn(t, dir);
    // Another tool writes the table anew in code page 850, same sizes; a
    // write of ours reads it again first, and writes nothing in the old one.
    const std::vector<uint8_t> theirs = NameTable(0x02, {"M\x81ller", "Jos\x82"});
    WriteBytes(dir.File("NAMES.DBF"), theirs);
    t.Append();
    t.SetString("NAME", "Zoë");
    try {
        t.Post();
        FAIL() << "written in the code page the table no longer declares";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("was rewritten by another program"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(dir.File("NAMES.DBF")), theirs);
}

// Keys across tables: the detail follows the master by the letters of the
// key, whatever code page each table keeps them in.
struct KeyCase {
    const char* name;
    uint8_t masterMark, detailMark;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfKeysAcrossCodePages : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DbfKeysAcrossCodePages, DetailFollowsMasterByLetters)
{
    TempFolder dir;
    TDbfStructure accounts({CharField("ACCOUNTNO", 20), CharField("LASTNAME", 25)});
    accounts.SetCodePageMark(GetParam().masterMark);
    TDbfStructure links({CharField("LOANNO", 9), CharField("ACCOUNTNO", 20)});
    links.SetCodePageMark(GetParam().detailMark);
    TDbfFile::Create(dir.File("ACC.DBF"), accounts);
    TDbfFile::Create(dir.File("LNK.DBF"), links);
    {
        TDbfTable a("acc.dbf");
        OpenIn(a, dir);
        for (const auto& [no, name] : {std::pair{"MÜLJÜR001", "Müller"}, std::pair{"ÇELAYS001", "Çelik"}}) {
            a.Append();
            a.SetString("ACCOUNTNO", no);
            a.SetString("LASTNAME", name);
            a.Post();
        }
        TDbfTable l("lnk.dbf");
        OpenIn(l, dir);
        for (const auto& [loan, no] : {std::pair{"1", "MÜLJÜR001"}, std::pair{"2", "çelays001"},
                                       std::pair{"3", "MÜLJÜR001"}}) {
            l.Append();
            l.SetString("LOANNO", loan);
            l.SetString("ACCOUNTNO", no);
            l.Post();
        }
    }
    TDbfTable a("acc.dbf");
    a.Tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}};
    a.IndexTag = "ACCOUNTNO";
    OpenIn(a, dir);
    TDbfTable l("lnk.dbf");
    l.Tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}};
    l.IndexTag = "ACCOUNTNO";
    l.SetMaster(&a, "ACCOUNTNO");
    OpenIn(l, dir);
    auto loans = [&] {
        std::vector<std::string> out;
        for (l.First(); !l.Eof(); l.Next())
            out.push_back(l.GetString("LOANNO"));
        return out;
    };
    ASSERT_TRUE(a.Locate(a.Compile("UPPER(ACCOUNTNO) = UPPER(?)", {TDbfValue::FromUtf8("müljür001")})));
    EXPECT_EQ(loans(), (std::vector<std::string>{"1", "3"}));
    ASSERT_TRUE(a.FindKey(TDbfValue::FromUtf8("ÇELAYS001")));
    EXPECT_EQ(loans(), (std::vector<std::string>{"2"}));
    // Text a table cannot hold is held by none of its rows.
    EXPECT_FALSE(l.FindKey(TDbfValue::FromUtf8("ŁUKASZ001")));
    EXPECT_FALSE(a.Locate(a.Compile("LASTNAME = ?", {TDbfValue::FromUtf8("Łukasz")})));
    EXPECT_FALSE(a.Locate(a.Compile("LEFT(UPPER(LASTNAME), 2) = UPPER(?)", {TDbfValue::FromUtf8("Łu")})));
    EXPECT_EQ(a.GetString("LASTNAME"), "Çelik");  // where it stood
}

INSTANTIATE_TEST_SUITE_P(Pairs, DbfKeysAcrossCodePages,
                         ::testing::Values(KeyCase{"Dos850To1252", 0x02, 0x03}, KeyCase{"Windows1252To437", 0x03, 0x01},
                                           KeyCase{"Dos437To850", 0x01, 0x02}, KeyCase{"Same850", 0x02, 0x02}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
