// The file form of a table, checked against bytes built by hand from the
// dBASE III layout (32-byte header, 32 bytes per field, 0x0D, records with
// their deletion flag, 0x1A), and the refusal of damaged or hostile files.
#include <gtest/gtest.h>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_table.h"
#include "dbf_test_support.h"

namespace kelro {
namespace {

using namespace dbftest;

TDbfStructure SmallStructure()
{
    return TDbfStructure({CharField("NAME", 5), NumField("AMT", 7, 2), DateField("DT"), LogicalField("OK")});
}

// The header of SmallStructure with `count` records, built byte by byte.
std::vector<uint8_t> SmallHeader(uint32_t count)
{
    std::vector<uint8_t> b = {0x03, 126, 12, 14, uint8_t(count), 0, 0, 0,
                              161, 0,  // 32 + 4 x 32 + 1
                              22, 0};  // 1 + 5 + 7 + 8 + 1
    b.resize(32, 0);
    b[29] = 0x03;  // Windows-1252
    PutField(b, "NAME", 'C', 5, 0);
    PutField(b, "AMT", 'N', 7, 2);
    PutField(b, "DT", 'D', 8, 0);
    PutField(b, "OK", 'L', 1, 0);
    b.push_back(0x0D);
    return b;
}

// Bytes 16 to 23 (kept by dBASE for its network versions, passed over by
// readers) hold a stamp no table made before bore: a record of a change to
// an earlier table of the name never binds to this one.
TEST(DbfFormat, EmptyTableIsHeaderAndEndByte)
{
    FixedToday today;
    TempFolder dir;
    TDbfFile::Create(dir.File("small.dbf"), SmallStructure());
    TDbfFile::Create(dir.File("other.dbf"), SmallStructure());
    std::vector<uint8_t> want = SmallHeader(0);
    want.push_back(0x1A);
    std::vector<uint8_t> got = ReadBytes(dir.File("small.dbf"));
    ASSERT_EQ(got.size(), want.size());
    const std::vector<uint8_t> stamp(got.begin() + 16, got.begin() + 24);
    EXPECT_NE(stamp, std::vector<uint8_t>(8, 0));
    const std::vector<uint8_t> other = ReadBytes(dir.File("other.dbf"));
    EXPECT_NE(stamp, std::vector<uint8_t>(other.begin() + 16, other.begin() + 24));
    std::fill(got.begin() + 16, got.begin() + 24, uint8_t(0));
    EXPECT_EQ(got, want);
}

TEST(DbfFormat, RowsAreBlankPaddedTextWithDeletionFlag)
{
    FixedToday today;
    TempFolder dir;
    TDbfFile::Create(dir.File("small.dbf"), SmallStructure());
    TDbfTable t("small.dbf");
    t.DatabaseFolder = dir.Path();
    t.Open();
    t.Append();
    t.SetString("NAME", "Ab");
    t.SetNumber("AMT", 12.5);
    t.SetDate("DT", DMYtoStDate(29, 2, 2024));
    t.SetBool("OK", true);
    t.Post();
    t.Append();  // a blank row
    t.Post();
    t.Append();
    t.SetString("name", "Zé  xyz");  // cut to 5 characters, é in Windows-1252
    t.SetNumber("amt", -1.255);      // -1.255 is stored as -1.25499999..., so -1.25
    t.SetBool("ok", false);
    t.Post();
    t.Prior();
    t.Delete();
    t.Close();

    std::vector<uint8_t> want = SmallHeader(3);
    Put(want, " Ab     12.5020240229T");
    Put(want, "*                     ");
    want.push_back(' ');
    want.push_back('Z');
    want.push_back(0xE9);
    Put(want, "  x  -1.25        F");
    want.push_back(0x1A);
    // The delete, a change in place, leaves its mark in the bytes dBASE
    // kept for its network versions: its transaction flag cleared (byte
    // 14), its stamp (16 to 23), the first row it rewrote (24 to 27: row 2)
    // and the check of that row's name (30 and 31: its NAME, blank).
    const std::vector<uint8_t> got = ReadBytes(dir.File("small.dbf"));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[14], 0);
    EXPECT_NE(std::vector<uint8_t>(got.begin() + 16, got.begin() + 24), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 24, got.begin() + 28), (std::vector<uint8_t>{1, 0, 0, 0}));
    const uint16_t blankName = DbfNameCheck(std::vector<uint8_t>(5, ' '));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 30, got.begin() + 32),
              (std::vector<uint8_t>{uint8_t(blankName), uint8_t(blankName >> 8)}));
    std::copy(got.begin() + 16, got.begin() + 28, want.begin() + 16);
    std::copy(got.begin() + 30, got.begin() + 32, want.begin() + 30);
    EXPECT_EQ(got, want);
}

TEST(DbfFormat, HandBuiltTableReadsBack)
{
    TempFolder dir;
    std::vector<uint8_t> b = SmallHeader(2);
    Put(b, " Ab     12.5020240229T");
    Put(b, "*Gone   99.99        ?");
    b.push_back(0x1A);
    WriteBytes(dir.File("HAND.DBF"), b);

    TDbfTable t("hand.dbf");  // any case
    t.DatabaseFolder = dir.Path();
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1u);  // the deleted row is invisible
    EXPECT_EQ(t.GetString("NAME"), "Ab");
    EXPECT_DOUBLE_EQ(t.GetNumber("AMT"), 12.5);
    EXPECT_EQ(t.GetDate("DT"), DMYtoStDate(29, 2, 2024));
    EXPECT_TRUE(t.GetBool("OK"));
    EXPECT_EQ(t.Structure().Field(1), NumField("AMT", 7, 2));
}

// Numbers in an N column: written with the column's decimals when they fit,
// with fewer when not; an integer part wider than the column is refused.
struct NumberCase {
    const char* name;
    double value;
    uint8_t width, decimals;
    const char* text;  // expected field text, worked out by hand; "" = refused
};

class DbfNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DbfNumbers, FormatAsColumnAllows)
{
    const NumberCase& c = GetParam();
    if (std::string(c.text).empty()) {
        EXPECT_THROW(dbf::FormatNumber(c.value, c.width, c.decimals, "F"), EDbfError);
        return;
    }
    EXPECT_EQ(dbf::FormatNumber(c.value, c.width, c.decimals, "F"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DbfNumbers,
    ::testing::Values(NumberCase{"Fits", 1234.5, 11, 2, "    1234.50"},
                      NumberCase{"Negative", -0.5, 7, 2, "  -0.50"},
                      NumberCase{"NegativeZeroHasNoSign", -0.001, 7, 2, "   0.00"},
                      NumberCase{"RateInPercent", 6.5, 7, 5, "6.50000"},
                      // 12.375 needs 8 characters with 5 decimals: 4 go into N(7,5).
                      NumberCase{"FewerDecimals", 12.375, 7, 5, "12.3750"},
                      NumberCase{"FewerDecimalsRounded", 123456.789, 12, 8, "123456.78900"},
                      NumberCase{"OnlyTheIntegerPart", 99999.6, 5, 0, ""},
                      NumberCase{"IntegerPartFillsWidth", 12345.4, 5, 2, "12345"},
                      NumberCase{"TooWide", 1234567.0, 5, 0, ""},
                      NumberCase{"SignCounts", -12345.0, 5, 0, ""},
                      NumberCase{"NotFinite", std::numeric_limits<double>::infinity(), 11, 2, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged and hostile files: each is refused with a message, none is read.
struct HostileCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

class DbfHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DbfHostile, IsRefused)
{
    TempFolder dir;
    std::vector<uint8_t> b = SmallHeader(2);
    Put(b, " Ab     12.5020240229T");
    Put(b, " Cd      1.0020240301F");
    b.push_back(0x1A);
    GetParam().damage(b);
    WriteBytes(dir.File("bad.dbf"), b);
    TDbfTable t("bad.dbf");
    t.DatabaseFolder = dir.Path();
    try {
        t.Open();
        // A table that opens must still refuse its damaged values on reading.
        for (t.First(); !t.Eof(); t.Next())
            (void)t.GetNumber("AMT"), (void)t.GetDate("DT"), (void)t.GetBool("OK");
        FAIL() << "the damaged table was accepted";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos) << e.what();
    }
}

void SetU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DbfHostile,
    ::testing::Values(
        HostileCase{"Empty", [](auto& b) { b.clear(); }},
        HostileCase{"HeaderOnlyPart", [](auto& b) { b.resize(40); }},
        HostileCase{"TruncatedLastRecord", [](auto& b) { b.resize(b.size() - 10); }},
        HostileCase{"CountBeyondFile", [](auto& b) { b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x7F; }},
        HostileCase{"NotDbase3", [](auto& b) { b[0] = 0x02; }},
        HostileCase{"HeaderSizeBeyondFile", [](auto& b) { SetU16(b, 8, 0xFFFF); }},
        HostileCase{"HeaderSizeTooSmall", [](auto& b) { SetU16(b, 8, 40); }},
        HostileCase{"RecordSizeDisagrees", [](auto& b) { SetU16(b, 10, 23); }},
        HostileCase{"NoEndOfFieldList", [](auto& b) { b[160] = 'X'; }},
        HostileCase{"MemoField", [](auto& b) { b[32 + 11] = 'M'; }},
        HostileCase{"ZeroWidth", [](auto& b) { b[32 + 16] = 0; }},
        HostileCase{"DateNotEightWide", [](auto& b) { b[96 + 16] = 9, b[96 + 17] = 0; }},
        HostileCase{"TwoFieldsOneName", [](auto& b) { b[64] = 'N', b[65] = 'A', b[66] = 'M', b[67] = 'E'; }},
        HostileCase{"BadDeletionFlag", [](auto& b) { b[161] = 'X'; }},
        HostileCase{"NumberIsText", [](auto& b) { b[161 + 6] = 'x'; }},
        HostileCase{"NumberIsExponent", [](auto& b) { std::copy_n("1.0e+99", 7, b.begin() + 161 + 6); }},
        HostileCase{"DateDoesNotExist", [](auto& b) { std::copy_n("20230229", 8, b.begin() + 161 + 13); }},
        HostileCase{"LogicalIsDigit", [](auto& b) { b[161 + 21] = '7'; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbfFormat, ForeignLongerHeaderIsRead)
{
    // Some writers leave room after the field list (Visual FoxPro: 263 bytes).
    TempFolder dir;
    std::vector<uint8_t> b = SmallHeader(1);
    SetU16(b, 8, 161 + 263);
    b.insert(b.end(), 263, 0);
    Put(b, " Ab     12.5020240229T");
    b.push_back(0x1A);
    WriteBytes(dir.File("long.dbf"), b);
    TDbfTable t("long.dbf");
    t.DatabaseFolder = dir.Path();
    t.Open();
    EXPECT_EQ(t.GetString("NAME"), "Ab");
}

} // namespace
} // namespace kelro
