#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/depreciation/book_depreciation.h"

using namespace kelro;

namespace {

TStDate Date(int d, int m, int y) { return DMYtoStDate(d, m, y, 0); }
Currency Money(double v) { return Currency::FromDouble(v); }

// LibreOffice Calc SLN(cost; salvage; life) = (cost - salvage) / life.
double SLN(double cost, double salvage, double life) { return (cost - salvage) / life; }
// LibreOffice Calc SYD(cost; salvage; life; period)
//   = (cost - salvage) x (life - period + 1) x 2 / (life x (life + 1)).
double SYD(double cost, double salvage, double life, double period)
{
    return (cost - salvage) * (life - period + 1) * 2 / (life * (life + 1));
}

int ErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDepreciation& e) {
        return e.Code();
    }
    return 0;
}

void ExpectRows(const TDepreciationRows& rows, const std::vector<double>& depreciation, double cost, int firstYear,
                double tolerance = 1e-6)
{
    ASSERT_EQ(rows.size(), depreciation.size());
    double book = cost;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].Depreciation, depreciation[i], tolerance) << "row " << i;
        book -= depreciation[i];
        EXPECT_NEAR(rows[i].BookValue, book, tolerance) << "row " << i;
        EXPECT_EQ(rows[i].YearLabel, std::to_string(firstYear + static_cast<int>(i)));
    }
}

struct LifeCase {
    double cost;
    double salvage;
    double life;
};

} // namespace

// ---------------------------------------------------------------------------
// Placed in service in January: every year is a full year, so each row is
// LibreOffice's SLN and SYD for that period.
class JanuaryStart : public ::testing::TestWithParam<LifeCase> {};

TEST_P(JanuaryStart, StraightLineIsSLN)
{
    const LifeCase& c = GetParam();
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(100, Date(2, 1, 2015), Money(c.cost), Money(c.salvage), Money(c.life), rows);
    eq.Calculate();
    ExpectRows(rows, std::vector<double>(static_cast<size_t>(c.life), SLN(c.cost, c.salvage, c.life)), c.cost, 2015);
    EXPECT_NEAR(rows.back().BookValue, c.salvage, 1e-6);
}

TEST_P(JanuaryStart, SumOfYearsIsSYD)
{
    const LifeCase& c = GetParam();
    TDepreciationRows rows;
    TequSumOfYearsDep eq;
    eq.SetInputs(100, Date(31, 1, 2015), Money(c.cost), Money(c.salvage), c.life, rows);
    eq.Calculate();
    std::vector<double> expected;
    for (int p = 1; p <= static_cast<int>(c.life); ++p)
        expected.push_back(SYD(c.cost, c.salvage, c.life, p));
    ExpectRows(rows, expected, c.cost, 2015);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, JanuaryStart,
                         ::testing::Values(LifeCase{10000, 1000, 5}, LifeCase{25000, 0, 7},
                                           LifeCase{1234.56, 34.56, 3}, LifeCase{50000, 5000, 10},
                                           LifeCase{800, 100, 1}));

// Placed in service in another month: the first year counts (13 - m) / 12 of
// a year and a closing row takes the part of the last year left over. For
// sum of the years' digits each calendar year blends two of LibreOffice's
// SYD periods: f x SYD(k) + (1 - f) x SYD(k - 1) with f = (13 - m) / 12.
struct PartialCase {
    LifeCase asset;
    int month;
};
class PartialFirstYear : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialFirstYear, StraightLineSplitsTheFirstYear)
{
    const auto& [c, month] = GetParam();
    const double f = (13 - month) / 12.0;
    const double full = SLN(c.cost, c.salvage, c.life);
    std::vector<double> expected{full * f};
    for (int k = 2; k <= static_cast<int>(c.life); ++k)
        expected.push_back(full);
    expected.push_back(full * (1 - f));
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(100, Date(1, month, 2020), Money(c.cost), Money(c.salvage), Money(c.life), rows);
    eq.Calculate();
    ExpectRows(rows, expected, c.cost, 2020);
}

TEST_P(PartialFirstYear, SumOfYearsBlendsTwoPeriods)
{
    const auto& [c, month] = GetParam();
    const double f = (13 - month) / 12.0;
    const int life = static_cast<int>(c.life);
    std::vector<double> expected{f * SYD(c.cost, c.salvage, c.life, 1)};
    for (int k = 2; k <= life; ++k)
        expected.push_back(f * SYD(c.cost, c.salvage, c.life, k) + (1 - f) * SYD(c.cost, c.salvage, c.life, k - 1));
    expected.push_back((1 - f) * SYD(c.cost, c.salvage, c.life, life));
    TDepreciationRows rows;
    TequSumOfYearsDep eq;
    eq.SetInputs(100, Date(1, month, 2020), Money(c.cost), Money(c.salvage), c.life, rows);
    eq.Calculate();
    ExpectRows(rows, expected, c.cost, 2020);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, PartialFirstYear,
                         ::testing::Values(PartialCase{{10000, 1000, 5}, 7}, PartialCase{{10000, 1000, 5}, 12},
                                           PartialCase{{25000, 0, 7}, 2}, PartialCase{{4800, 300, 3}, 10}));

// The worked example: 10,000 less 1,000 salvage over 5 years from July gives
// 900 in the first year and a sixth row for the remaining 900.
TEST(StraightLine, JulyStartAddsASixthRow)
{
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(100, Date(15, 7, 2020), Money(10000), Money(1000), Money(5), rows);
    eq.Calculate();
    ExpectRows(rows, {900, 1800, 1800, 1800, 1800, 900}, 10000, 2020);
}

// A half-year life of 5.5 from January: SLN(10000; 1000; 5.5) = 1,636.36...
// for five years and half of it in the sixth; no closing row.
TEST(StraightLine, HalfYearLife)
{
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(100, Date(1, 1, 2020), Money(10000), Money(1000), Money(5.5), rows);
    eq.Calculate();
    const double full = SLN(10000, 1000, 5.5);
    ExpectRows(rows, {full, full, full, full, full, full / 2}, 10000, 2020);
}

// Business use 50 %: the depreciation shown is half; the book values are
// those of the whole asset (SLN(10000; 1000; 5) = 1,800 a year).
TEST(StraightLine, BusinessUseScalesOnlyTheDepreciationShown)
{
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(50, Date(1, 1, 2020), Money(10000), Money(1000), Money(5), rows);
    eq.Calculate();
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(rows[i].Depreciation, 900, 1e-9);
        EXPECT_NEAR(rows[i].BookValue, 10000 - 1800.0 * (i + 1), 1e-9);
    }
    TequSumOfYearsDep syd;
    syd.SetInputs(50, Date(1, 1, 2020), Money(10000), Money(1000), 5, rows);
    syd.Calculate();
    EXPECT_NEAR(rows[0].Depreciation, 1500, 1e-9); // half of SYD(...;1) = 3,000
    EXPECT_NEAR(rows[0].BookValue, 7000, 1e-9);
}

// ---------------------------------------------------------------------------
// Declining balance against LibreOffice Calc's VDB (with its switch to
// straight line), computed in Calc 7.4 and rounded to 6 decimals. The rate
// applies to the book value and stops at the salvage value. A first year of
// f = (13 - m) / 12 of a year makes calendar year k the asset-time span
// from max(0; f + k - 2) to min(f + k - 1; life):
//   VDB(cost; salvage; life; max(0; f + k - 2); min(f + k - 1; life); acceleration / 100).
// 10,000 / 1,000 / 5 years / 200 % from January is 4,000, 2,400, 1,440,
// 864, 296 (DDB gives the same five years).
struct DecliningCase {
    int acceleration;
    double cost;
    double salvage;
    double life;
    int month;
    std::vector<double> vdb;
};
class DecliningBalanceVDB : public ::testing::TestWithParam<DecliningCase> {};
TEST_P(DecliningBalanceVDB, EachCalendarYearIsVDBOfItsSpan)
{
    const DecliningCase& c = GetParam();
    TDepreciationRows rows;
    TequDecliningBalDep eq;
    eq.SetInputs(c.acceleration, Date(1, c.month, 2021), Money(c.cost), Money(c.salvage), c.life, rows);
    eq.Calculate();
    // Each figure is Calc's rounded to 6 decimals; the book values add up
    // to eleven of those roundings.
    ExpectRows(rows, c.vdb, c.cost, 2021, 1e-5);
    EXPECT_NEAR(rows.back().BookValue, c.salvage, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(
    LibreOffice, DecliningBalanceVDB,
    ::testing::Values(
        // Whole first years.
        DecliningCase{200, 10000, 1000, 5, 1, {4000, 2400, 1440, 864, 296}},
        DecliningCase{150, 5000, 200, 4, 1, {1875, 1171.875, 876.5625, 876.5625}},
        // 200 % on one year would take 18,000 of 9,000: the year is held to 9,000.
        DecliningCase{200, 10000, 1000, 1, 1, {9000}},
        // Part first years.
        DecliningCase{200, 10000, 1000, 5, 7, {2000, 3200, 1920, 1152, 580, 148}},
        DecliningCase{150, 25000, 2500, 7, 10,
                      {1339.285714, 5070.153061, 3983.691691, 3130.043471, 2534.555914, 2342.64369, 2342.64369,
                       1756.982768}},
        DecliningCase{200, 8000, 0, 3, 12, {444.444444, 5037.037037, 1703.703704, 814.814815}},
        DecliningCase{175, 12345.67, 345.67, 6, 2,
                      {3300.752049, 2638.101069, 1868.654924, 1385.591387, 1347.312274, 1347.312274, 112.276023}},
        DecliningCase{200, 60000, 5000, 10, 9,
                      {4000, 11200, 8960, 7168, 5734.4, 4587.52, 3670.016, 2939.697778, 2527.637333, 2527.637333,
                       1685.091556}},
        // A half-year life from March: the last calendar year ends with it.
        DecliningCase{200, 10000, 1000, 5.5, 3,
                      {3030.30303, 2534.435262, 1612.822439, 1026.341552, 653.126442, 142.971274}}));

// A rate high enough to reach the salvage value early leaves nothing for a
// closing row: 250 % on 5 years from May, VDB(10000; 1000; 5; 4 + 8/12; 5; 2.5) = 0.
TEST(DecliningBalance, NoClosingRowWhenNothingIsLeft)
{
    TDepreciationRows rows;
    TequDecliningBalDep eq;
    eq.SetInputs(250, Date(1, 5, 2021), Money(10000), Money(1000), 5, rows);
    eq.Calculate();
    ExpectRows(rows, {10000.0 / 3, 10000.0 / 3, 5000.0 / 3, 1750.0 / 3, 250.0 / 3}, 10000, 2021, 1e-6);
}

// ---------------------------------------------------------------------------
// Input checks, in the order they are made.
struct BookErrorCase {
    const char* name;
    int kind; // 0 straight line, 1 sum of years, 2 declining balance
    int percent;
    double cost;
    double salvage;
    double life;
    int code;
};
class BookInputErrors : public ::testing::TestWithParam<BookErrorCase> {};
TEST_P(BookInputErrors, RaisesItsCodeAndKeepsTheSchedule)
{
    const BookErrorCase& c = GetParam();
    TDepreciationRows rows{{"1999", 5, 6}};
    const TStDate start = Date(1, 3, 2020);
    const int code = ErrorCode([&] {
        if (c.kind == 0) {
            TequStraightLineDep eq;
            eq.SetInputs(c.percent, start, Money(c.cost), Money(c.salvage), Money(c.life), rows);
        } else if (c.kind == 1) {
            TequSumOfYearsDep eq;
            eq.SetInputs(c.percent, start, Money(c.cost), Money(c.salvage), c.life, rows);
        } else {
            TequDecliningBalDep eq;
            eq.SetInputs(c.percent, start, Money(c.cost), Money(c.salvage), c.life, rows);
        }
    });
    EXPECT_EQ(code, c.code);
    ASSERT_EQ(rows.size(), 1u); // a refused calculation leaves the earlier schedule
    EXPECT_EQ(rows[0].YearLabel, "1999");
}
INSTANTIATE_TEST_SUITE_P(
    Codes, BookInputErrors,
    ::testing::Values(BookErrorCase{"ZeroLife", 0, 100, 1000, 0, 0, 301},
                      BookErrorCase{"ZeroCost", 1, 100, 0, -10, 5, 301},
                      BookErrorCase{"SalvageEqualsCost", 2, 200, 1000, 1000, 5, 302},
                      // A negative cost and salvage made an adjusted basis of ($11,000.00).
                      BookErrorCase{"NegativeCostAndSalvage", 0, 100, -10000, -20000, 5, 316},
                      BookErrorCase{"NegativeCostSYD", 1, 100, -10000, 0, 5, 316},
                      BookErrorCase{"NegativeSalvage", 1, 100, 10000, -1, 5, 317},
                      BookErrorCase{"NegativeSalvageDecliningBalance", 2, 200, 10000, -500, 5, 317},
                      BookErrorCase{"NegativeCostBeforeBusinessUse", 0, 0, -1000, 0, 5, 316},
                      BookErrorCase{"ZeroBusinessUse", 0, 0, 1000, 0, 5, 305},
                      BookErrorCase{"BusinessUseAbove100", 1, 101, 1000, 0, 5, 305},
                      BookErrorCase{"BusinessUseBeforeLife", 0, 0, 1000, 0, 5.3, 305},
                      BookErrorCase{"LifeNotWholeOrHalf", 0, 100, 1000, 0, 5.3, 304},
                      BookErrorCase{"LifeNotWholeOrHalfSYD", 1, 100, 1000, 0, 5.7, 304},
                      BookErrorCase{"NegativeLife", 1, 100, 1000, 0, -5, 304},
                      BookErrorCase{"LifeNotANumber", 2, 200, 1000, 0, NAN, 304},
                      BookErrorCase{"LifeBeyondTheYear9999", 2, 200, 1000, 0, 8000, 304},
                      BookErrorCase{"AccelerationBelow100", 2, 90, 1000, 0, 5, 306},
                      BookErrorCase{"LifeBeforeAcceleration", 2, 90, 1000, 0, 5.3, 304}),
    [](const ::testing::TestParamInfo<BookErrorCase>& info) { return std::string(info.param.name); });

TEST(BookInputs, WholeAndHalfYearLivesPass)
{
    TDepreciationRows rows;
    TequDecliningBalDep eq;
    for (double life : {5.0, 5.5, 5.05, 5.495}) {
        EXPECT_NO_THROW(eq.SetInputs(150, Date(1, 1, 2020), Money(1000), Money(0), life, rows)) << life;
        eq.Calculate();
        EXPECT_EQ(rows.size(), static_cast<size_t>(std::ceil(life)));
    }
}

TEST(BookInputs, InvalidDateIsRefused)
{
    TDepreciationRows rows;
    TequSumOfYearsDep eq;
    EXPECT_EQ(ErrorCode([&] { eq.SetInputs(100, BadDate, Money(1000), Money(0), 5, rows); }), 312);
}
