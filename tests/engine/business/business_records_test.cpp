// The 72-byte item row and the 16-byte year row against bytes packed
// independently with Python's struct module ('<i', 'B', '<d').
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "engine/business/business_records.h"

using namespace kelro;

namespace {

std::vector<uint8_t> Hex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// struct.pack('<i', 3) + bytes([6]) + b'Widget' + bytes(21) + struct.pack('<i', 12)
//   + bytes(4) + struct.pack('<dddd', 1.5, 2.25, 18.0, 27.0)
const std::string kWidgetRow = "03000000065769646765740000000000000000000000000000000000000000000c000000000000000000"
                               "00000000f83f000000000000024000000000000032400000000000003b40";
// struct.pack('<i', 1980) + bytes(4) + struct.pack('<d', 13.5)
const std::string kYear1980 = "bc070000000000000000000000002b40";

TItemRec Widget()
{
    TItemRec r;
    r.RowNumber = 3;
    r.Description = "Widget";
    r.Quantity = 12;
    r.UnitCost = 1.5;
    r.UnitPrice = 2.25;
    r.TotalCost = 18;
    r.TotalPrice = 27;
    return r;
}

} // namespace

TEST(ItemRec, WritesThePackedRow)
{
    ByteWriter w;
    WriteItemRec(w, Widget());
    EXPECT_EQ(w.Data(), Hex(kWidgetRow));
}

TEST(ItemRec, ReadsThePackedRow)
{
    const auto bytes = Hex(kWidgetRow);
    ByteReader in(bytes);
    const TItemRec r = ReadItemRec(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(r.RowNumber, 3);
    EXPECT_EQ(r.Description, "Widget");
    EXPECT_EQ(r.Quantity, 12);
    EXPECT_EQ(r.UnitCost, 1.5);
    EXPECT_EQ(r.UnitPrice, 2.25);
    EXPECT_EQ(r.TotalCost, 18);
    EXPECT_EQ(r.TotalPrice, 27);
}

// Whatever the reserved bytes and the bytes behind the description hold,
// they are not read; the write puts zeros there.
TEST(ItemRec, IgnoresReservedBytesAndZeroesThemOnWrite)
{
    auto bytes = Hex(kWidgetRow);
    bytes[11] = 'x';            // behind "Widget"
    bytes[36] = bytes[39] = 0x7f; // reserved
    ByteReader in(bytes);
    ByteWriter w;
    WriteItemRec(w, ReadItemRec(in));
    EXPECT_EQ(w.Data(), Hex(kWidgetRow));
}

TEST(ItemRec, CutsALongDescriptionToItsField)
{
    TItemRec r = Widget();
    r.Description = std::string(40, 'a');
    ByteWriter w;
    WriteItemRec(w, r);
    ASSERT_EQ(w.Size(), ItemRecSize);
    EXPECT_EQ(w.Data()[4], 27);
    auto bytes = w.Data();
    bytes[4] = 255; // a hostile length byte reads as the field's 27
    ByteReader in(bytes);
    EXPECT_EQ(ReadItemRec(in).Description, std::string(27, 'a'));
}

namespace {

// Kept local: every test file links into one program per folder.
struct BadItemRow {
    const char* name;
    size_t offset; // where a NaN goes, or 0 to cut the row short
};

class ItemRecRefuses : public ::testing::TestWithParam<BadItemRow> {};

} // namespace

TEST_P(ItemRecRefuses, NonFiniteAmountsAndShortRows)
{
    auto bytes = Hex(kWidgetRow);
    if (GetParam().offset == 0) {
        bytes.resize(ItemRecSize - 1);
    } else {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::memcpy(bytes.data() + GetParam().offset, &nan, sizeof nan);
    }
    ByteReader in(bytes);
    EXPECT_THROW(ReadItemRec(in), EBinaryFormat);
}

INSTANTIATE_TEST_SUITE_P(Rows, ItemRecRefuses,
                         ::testing::Values(BadItemRow{"CutShort", 0}, BadItemRow{"UnitCost", 40}, BadItemRow{"UnitPrice", 48},
                                           BadItemRow{"TotalCost", 56}, BadItemRow{"TotalPrice", 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InflationRec, RoundTripsThePackedRow)
{
    ByteWriter w;
    WriteInflationRec(w, TInflationRec{1980, 13.5});
    EXPECT_EQ(w.Data(), Hex(kYear1980));
    const auto bytes = Hex(kYear1980);
    ByteReader in(bytes);
    const TInflationRec row = ReadInflationRec(in);
    EXPECT_EQ(row.Year, 1980);
    EXPECT_EQ(row.Rate, 13.5);
}

// A year without a rate is marked 1 in the reserved word, its rate written
// as 0; a row so marked reads back without a rate. Other reserved values
// (a file of another writer) read as a rate given.
TEST(InflationRec, AYearWithoutARateIsMarked)
{
    ByteWriter w;
    WriteInflationRec(w, TInflationRec{2030, std::numeric_limits<double>::quiet_NaN()});
    const std::vector<uint8_t> expected = {0xEE, 0x07, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(w.Data(), expected);
    ByteReader in(expected);
    const TInflationRec row = ReadInflationRec(in);
    EXPECT_EQ(row.Year, 2030);
    EXPECT_TRUE(std::isnan(row.Rate));
    auto other = Hex(kYear1980);
    other[4] = 7;
    ByteReader given(other);
    EXPECT_EQ(ReadInflationRec(given).Rate, 13.5);
}

TEST(InflationRec, RefusesAnInfiniteRateAndAShortRow)
{
    auto bytes = Hex(kYear1980);
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy(bytes.data() + 8, &inf, sizeof inf);
    ByteReader in(bytes);
    EXPECT_THROW(ReadInflationRec(in), EBinaryFormat);
    const auto shortRow = std::vector<uint8_t>(15, 0);
    ByteReader cut(shortRow);
    EXPECT_THROW(ReadInflationRec(cut), EBinaryFormat);
}
