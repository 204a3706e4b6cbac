// Tables we write read the same in python3-dbf (an independent dBASE
// implementation), and tables it writes read the same here.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dbf_python.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_table.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbftest;

TEST(DbfInterop, PythonReadsOurTable)
{
    TempFolder dir;
    const std::string path = dir.File("OURS.DBF");
    TDbfFile::Create(path, TDbfStructure({CharField("NAME", 12), NumField("AMOUNT", 11, 2), NumField("COUNT", 5),
                                          NumField("RATE", 12, 8), DateField("WHEN"), LogicalField("FLAG"),
                                          CharField("NOTE", 254)}));
    {
        TDbfTable t("ours.dbf");
        t.DatabaseFolder = dir.Path();
        t.Open();
        struct Row {
            const char* name;
            double amount;
            int count;
            double rate;
            TStDate when;
            int flag;  // -1 blank
            const char* note;
        };
        const Row rows[] = {
            {"Smith", 1234.56, 360, 6.5, DMYtoStDate(29, 2, 2024), 1, "first"},
            {"Deleted", -1, 1, 0, DMYtoStDate(31, 12, 1999), 0, "gone"},
            {"Müller", -98765.43, -42, 0.00541667, DMYtoStDate(1, 1, 1600), 0, "çà et là"},
            {"O\"Neil", 0, 0, 12.375, DMYtoStDate(31, 12, 3999), 1, "quote \" inside"},
        };
        for (const Row& r : rows) {
            t.Append();
            t.SetString("NAME", r.name);
            t.SetNumber("AMOUNT", r.amount);
            t.SetInteger("COUNT", r.count);
            t.SetNumber("RATE", r.rate);
            t.SetDate("WHEN", r.when);
            if (r.flag >= 0)
                t.SetBool("FLAG", r.flag == 1);
            t.SetString("NOTE", r.note);
            t.Post();
        }
        t.Append();  // a row left blank
        t.Post();
        ASSERT_TRUE(t.Locate(t.Compile("NAME = 'Deleted'")));
        t.Delete();
    }
    std::string error;
    const QJsonObject dump = RunPythonDbf("dump", path, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(dump["records"].toArray().size(), 5);
    for (const std::string& difference : CompareWithPython(path, dump))
        ADD_FAILURE() << difference;
    // Spot checks of python's values against what was written above.
    const QJsonArray first = dump["records"].toArray()[0].toObject()["values"].toArray();
    EXPECT_EQ(first[0].toString(), "Smith");
    EXPECT_DOUBLE_EQ(first[1].toDouble(), 1234.56);
    EXPECT_EQ(first[4].toString(), "20240229");
    EXPECT_TRUE(dump["records"].toArray()[1].toObject()["deleted"].toBool());
    const QJsonArray blank = dump["records"].toArray()[4].toObject()["values"].toArray();
    EXPECT_TRUE(blank[1].isNull() && blank[4].isNull() && blank[5].isNull());
}

TEST(DbfInterop, PythonsTableReadsHere)
{
    TempFolder dir;
    const std::string path = dir.File("theirs.dbf");
    std::string error;
    const QJsonObject dump = RunPythonDbf("write", path, error);
    ASSERT_TRUE(error.empty()) << error;
    for (const std::string& difference : CompareWithPython(path, dump))
        ADD_FAILURE() << difference;

    // Through a view: the two deleted rows are invisible, blanks read as
    // blank, the values are those dbf_python.py wrote.
    TDbfTable t("THEIRS.DBF");
    t.DatabaseFolder = dir.Path();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 4u);
    t.First();
    EXPECT_EQ(t.GetString("NAME"), "Smith");
    EXPECT_DOUBLE_EQ(t.GetNumber("AMOUNT"), 1234.56);
    EXPECT_EQ(t.GetInteger("COUNT"), 360);
    EXPECT_EQ(t.GetDate("WHEN"), DMYtoStDate(29, 2, 2024));
    EXPECT_TRUE(t.GetBool("FLAG"));
    t.Next();
    EXPECT_EQ(t.GetString("NAME"), "");
    EXPECT_TRUE(t.IsBlank("AMOUNT") && t.IsBlank("WHEN") && t.IsBlank("FLAG"));
    EXPECT_EQ(t.GetDate("WHEN"), BadDate);
    t.Next();
    EXPECT_EQ(t.GetString("NAME"), "Müller");
    EXPECT_EQ(t.GetString("NOTE"), "çà et là");
    EXPECT_DOUBLE_EQ(t.GetNumber("RATE"), 0.00541667);
    t.Next();
    EXPECT_EQ(t.GetString("NAME"), "O\"Neil");
    EXPECT_EQ(t.GetDate("WHEN"), DMYtoStDate(31, 12, 3999));
    // And we can write to it: python still reads it.
    t.Edit();
    t.SetNumber("AMOUNT", 5.25);
    t.Post();
    t.Close();
    const QJsonObject again = RunPythonDbf("dump", path, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_DOUBLE_EQ(again["records"].toArray()[5].toObject()["values"].toArray()[1].toDouble(), 5.25);
}

// Tables python3-dbf writes in the DOS code pages read here as python reads
// them; a row of ours and a pack keep the code page and every text, for
// python to read back.
struct DosCase {
    const char* name;
    const char* codec;
    int mark;             // byte 29 python writes
    const char* ourName;  // letters of the code page beyond Windows-1252's shared ones
};

void PrintTo(const DosCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfInteropDos : public ::testing::TestWithParam<DosCase> {};

TEST_P(DbfInteropDos, PythonsTableIsReadWrittenAndPackedInItsCodePage)
{
    const DosCase& c = GetParam();
    TempFolder dir;
    const std::string path = dir.File("dos.dbf");
    std::string error;
    const QJsonObject written = RunPythonDbf("write", std::vector<std::string>{path, c.codec}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(written["codepage"].toInt(), c.mark);
    EXPECT_EQ(ReadBytes(path)[29], c.mark);
    for (const std::string& difference : CompareWithPython(path, written))
        ADD_FAILURE() << difference;
    {
        TDbfTable t("DOS.DBF");
        t.DatabaseFolder = dir.Path();
        t.Open();
        ASSERT_TRUE(t.Locate(t.Compile("NAME = ?", {TDbfValue::FromUtf8("Müller")})));
        EXPECT_EQ(t.GetString("NOTE"), "çà et là");
        t.Append();
        t.SetString("NAME", c.ourName);
        t.SetString("NOTE", "Ça coûte 5 ¢, señor");
        t.Post();
    }
    {
        TDbfTable t("dos.dbf");
        t.DatabaseFolder = dir.Path();
        t.Exclusive = true;
        t.Open();
        t.Pack();
    }
    const QJsonObject packed = RunPythonDbf("dump", path, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(packed["codepage"].toInt(), c.mark);
    for (const std::string& difference : CompareWithPython(path, packed))
        ADD_FAILURE() << difference;
    const QJsonArray records = packed["records"].toArray();
    ASSERT_EQ(records.size(), 5);  // python's two deleted rows packed away, ours added
    EXPECT_EQ(records[2].toObject()["values"].toArray()[0].toString(), "Müller");
    EXPECT_EQ(records[2].toObject()["values"].toArray()[6].toString(), "çà et là");
    EXPECT_EQ(records[4].toObject()["values"].toArray()[0].toString(), QString::fromUtf8(c.ourName));
    EXPECT_EQ(records[4].toObject()["values"].toArray()[6].toString(), "Ça coûte 5 ¢, señor");
}

INSTANTIATE_TEST_SUITE_P(CodePages, DbfInteropDos,
                         ::testing::Values(DosCase{"Dos437", "cp437", 0x01, "Σφ Ñandú"},
                                           DosCase{"Dos850", "cp850", 0x02, "Øre ıÞ Ñandú"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The python3-dbf the tests share (loaded once for a test program, once more
// for each forked child that asks): a table it refuses is told as an error,
// never as a table read, and the same reader then reads a whole table as a
// run of its own would; a child's looks never take the answers meant for its
// parent. python3-dbf refuses a table whose file ends inside its last row.
class DbfInteropReader : public ::testing::TestWithParam<bool> {};

TEST_P(DbfInteropReader, RefusesATableCutShortThenReadsAWholeOne)
{
    const bool inChild = GetParam();
    TempFolder dir;
    const std::string whole = dir.File("WHOLE.DBF"), cut = dir.File("CUT.DBF");
    std::string error;
    // Six rows of 80 bytes after a header of 257, and the end mark: 738.
    ASSERT_EQ(RunPythonDbf("write", whole, error)["records"].toArray().size(), 6) << error;
    ASSERT_EQ(std::filesystem::file_size(whole), 738u);
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, 738 - 41);  // half of the last row, and the end mark
    auto look = [&](const std::function<void(const std::string&)>& say) {
        std::string refusal, failure;
        const QJsonObject refused = RunPythonDbf("dump", cut, refusal);
        say(refused.isEmpty() && !refusal.empty() ? "refused" : "read the table cut short");
        const QJsonObject read = RunPythonDbf("dump", whole, failure);
        say(failure.empty() ? "read " + std::to_string(read["records"].toArray().size()) : "failed " + failure);
    };
    std::vector<std::string> said;
    if (inChild) {
        const testsupport::Said child = testsupport::InChild([&](const testsupport::Teller& tell) { look(tell); });
        EXPECT_EQ(child.code, 0);
        said = child.lines;
    } else {
        look([&](const std::string& line) { said.push_back(line); });
    }
    EXPECT_EQ(said, (std::vector<std::string>{"refused", "read 6"}));
    // And the parent's reader still answers its own looks.
    EXPECT_EQ(RunPythonDbf("dump", whole, error)["records"].toArray().size(), 6) << error;
}

INSTANTIATE_TEST_SUITE_P(Where, DbfInteropReader, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "InAChild" : "InTheTest"); });

} // namespace
} // namespace kelro
