// The field list of a case file: what it writes where, that it reads back
// what it wrote, and that each kind of field refuses the value a damaged
// or hostile file puts there.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "finance/case_layout.h"

namespace kelro {
namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    double Money = 1234.5;
    float Rate = 7.25f;
    float Years = 2.5f;
    int16_t Periods = 12;
    TStDate Start = DMYtoStDate(15, 1, 2004, 0);
    TComboSlot Frequency;
    std::string Day = "Thursday";

    Sample()
    {
        Frequency.Items = {"Annually", "Monthly", "Weekly"};
        Frequency.Select(1);
    }
};

TCaseLayout LayoutOf(Sample& s)
{
    TCaseLayout l;
    l.Reserved(3).Double(s.Money).Single(s.Rate).SingleAsDouble(s.Years).Integer(s.Periods).Date(s.Start);
    l.Choice(s.Frequency).ShortString(s.Day, 15).RowCount();
    return l;
}

// Offsets of the fields above, by hand: 3 reserved bytes, then 8, 4, 8, 2,
// 4, 2, 16 and 4 bytes.
constexpr size_t kMoney = 3, kRate = 11, kYears = 15, kPeriods = 23, kStart = 25, kChoice = 29, kDay = 31,
                 kRows = 47, kSize = 51;

Bytes Written(int32_t rows = 9)
{
    Sample s;
    ByteWriter w;
    LayoutOf(s).Write(w, rows);
    return w.Data();
}

TEST(CaseLayout, WritesEachFieldAtItsOffsetAndReadsItBack)
{
    Sample s;
    EXPECT_EQ(LayoutOf(s).Size(), kSize);
    const Bytes b = Written();
    ASSERT_EQ(b.size(), kSize);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{0, 0, 0}));
    double money = 0;
    std::memcpy(&money, &b[kMoney], 8);
    EXPECT_EQ(money, 1234.5);
    EXPECT_EQ(b[kPeriods], 12);
    EXPECT_EQ(b[kChoice], 1);
    EXPECT_EQ(b[kDay], 8);
    EXPECT_EQ(std::string(b.begin() + kDay + 1, b.begin() + kDay + 9), "Thursday");
    EXPECT_EQ(b[kRows], 9);

    Sample back;
    back.Money = 0;
    back.Rate = back.Years = 0;
    back.Periods = 0;
    back.Start = BadDate;
    back.Frequency.Select(0);
    back.Day.clear();
    ByteReader r(b);
    const std::optional<int64_t> rows = LayoutOf(back).Read(r);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, 9);
    EXPECT_EQ(back.Money, 1234.5);
    EXPECT_EQ(back.Rate, 7.25f);
    EXPECT_EQ(back.Years, 2.5f);
    EXPECT_EQ(back.Periods, 12);
    EXPECT_EQ(back.Start, DMYtoStDate(15, 1, 2004, 0));
    EXPECT_EQ(back.Frequency.ItemIndex, 1);
    EXPECT_EQ(back.Frequency.Selected(), "Monthly");
    EXPECT_EQ(back.Day, "Thursday");
}

struct Damage {
    const char* Name;
    size_t At;
    std::function<void(Bytes&, size_t)> Put;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.Name; }

void PutF64(Bytes& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }
void PutF32(Bytes& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }
void PutI32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

class CaseLayoutRefuses : public ::testing::TestWithParam<Damage> {};

TEST_P(CaseLayoutRefuses, TheDamagedField)
{
    Bytes b = Written();
    GetParam().Put(b, GetParam().At);
    Sample target;
    ByteReader r(b);
    EXPECT_THROW(LayoutOf(target).Read(r), EBinaryFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CaseLayoutRefuses,
    ::testing::Values(
        Damage{"MoneyNotANumber", kMoney,
               [](Bytes& b, size_t at) { PutF64(b, at, std::numeric_limits<double>::quiet_NaN()); }},
        Damage{"RateInfinite", kRate,
               [](Bytes& b, size_t at) { PutF32(b, at, std::numeric_limits<float>::infinity()); }},
        // Beyond the largest single: no value the field can hold.
        Damage{"YearsBeyondSingle", kYears, [](Bytes& b, size_t at) { PutF64(b, at, 1e39); }},
        Damage{"DateOutsideTheCalendar", kStart, [](Bytes& b, size_t at) { PutI32(b, at, 0x7fffffff); }},
        Damage{"ChoicePastTheList", kChoice, [](Bytes& b, size_t at) { b[at] = 3; }},
        Damage{"ChoiceNegative", kChoice, [](Bytes& b, size_t at) { b[at] = b[at + 1] = 0xff; }},
        Damage{"CutInsideTheString", kDay, [](Bytes& b, size_t at) { b.resize(at + 4); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A blank date is a value of its own, kept as blank.
TEST(CaseLayout, BlankDateReadsBackBlank)
{
    Sample s;
    s.Start = BadDate;
    ByteWriter w;
    LayoutOf(s).Write(w, 0);
    Sample back;
    ByteReader r(w.Data());
    LayoutOf(back).Read(r);
    EXPECT_EQ(back.Start, BadDate);
}

} // namespace
} // namespace kelro
