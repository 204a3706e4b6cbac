#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "engine/tvm/finance_equations.h"
#include "engine/dates/st_date.h"

using namespace kelro;

namespace {

// Relative comparison at 1e-12: far tighter than any figure shown, loose
// enough for the last bits of extended against double arithmetic.
void ExpectClose(long double got, long double want, const std::string& what = {})
{
    const long double tol = 1e-12L * std::max(1.0L, std::fabs(want));
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), static_cast<double>(tol)) << what;
}

template <class F>
int CodeOf(F&& f)
{
    try {
        f();
    } catch (const EFinanceException& e) {
        return e.Code();
    }
    return 0;
}

// ------------------------------------------------------------------ powers

struct PowerCase {
    long double base, exponent, expected;
    const char* source;
};
class PowerTable : public ::testing::TestWithParam<PowerCase> {};
TEST_P(PowerTable, MatchesClosedValue)
{
    const auto& c = GetParam();
    ExpectClose(TequPower::Power(c.base, c.exponent), c.expected, c.source);
}
INSTANTIATE_TEST_SUITE_P(
    Table, PowerTable,
    ::testing::Values(PowerCase{0, 0, 1, "0^0 taken as 1"}, PowerCase{0, 2, 0, "0^2"},
                      PowerCase{5, 0, 1, "x^0"}, PowerCase{2, 0.5L, 1.4142135623730951L, "sqrt 2"},
                      PowerCase{2, 10, 1024, "2^10"}, PowerCase{2, -2, 0.25L, "2^-2"},
                      PowerCase{-2, 3, -8, "integral exponent of a negative base"},
                      PowerCase{-2, -2, 0.25L, "(-2)^-2"}, PowerCase{10, -3, 0.001L, "10^-3"},
                      // Python: 1.01**12, 1.05**2.5
                      PowerCase{1.01L, 12, 1.1268250301319698L, "1.01^12"},
                      PowerCase{1.05L, 2.5L, 1.129726321947046L, "1.05^2.5"},
                      PowerCase{1, 2147483647.0L, 1, "largest integral exponent"}));

TEST(Power, IntPowerSurvivesTheMostNegativeExponent)
{
    EXPECT_EQ(TequPower::IntPower(1, INT_MIN), 1);
    EXPECT_EQ(TequPower::IntPower(2, INT_MIN), 0); // 2^-2147483648 underflows to 0
    EXPECT_EQ(TequPower::IntPower(-1, INT_MIN), 1);
    EXPECT_EQ(TequPower::IntPower(-1, INT_MAX), -1);
}

TEST(Power, NegativeBaseWithFractionalExponentIsNotANumber)
{
    EXPECT_TRUE(std::isnan(TequPower::Power(-1.5L, 0.5L)));
}

// ------------------------------------------------------- nominal conversion

struct ConvertCase {
    bool back;
    int32_t a, b; // ConvertNominal(to, from) or ConvertNominalBack(from, to)
    long double rate, expected;
    const char* source;
};
class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};
TEST_P(ConvertTable, MatchesClosedValue)
{
    const auto& c = GetParam();
    const long double got = c.back ? TequRate::ConvertNominalBack(c.a, c.b, c.rate)
                                   : TequRate::ConvertNominal(c.a, c.b, c.rate);
    ExpectClose(got, c.expected, c.source);
}
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertTable,
    ::testing::Values(
        // LibreOffice Calc EFFECT(n; p) = (1 + n/p)^p - 1 is ConvertNominal(1, p, n).
        ConvertCase{false, 1, 12, 0.12L, 0.12682503013196977L, "EFFECT(0.12;12)"},
        ConvertCase{false, 1, 4, 0.0525L, 0.05354266737075819L, "EFFECT(0.0525;4)"},
        ConvertCase{false, 1, 365, 0.06L, 0.061831310677852525L, "EFFECT(0.06;365)"},
        // NOMINAL(e; p) = p((1 + e)^(1/p) - 1) is ConvertNominal(p, 1, e).
        ConvertCase{false, 4, 1, 0.053543L, 0.052500319868356016L, "NOMINAL(0.053543;4)"},
        ConvertCase{false, 2, 1, 0.08L, 0.07846096908265299L, "NOMINAL(0.08;2)"},
        ConvertCase{false, 12, 1, 0.12682503013196977L, 0.12L, "NOMINAL(EFFECT(0.12;12);12)"},
        // Continuous source: e^r - 1 whatever the target count (Python math.exp(0.06) - 1).
        ConvertCase{false, 12, -1, 0.06L, 0.06183654654535964L, "e^0.06 - 1, target 12"},
        ConvertCase{false, 365, -1, 0.06L, 0.06183654654535964L, "e^0.06 - 1, target 365"},
        ConvertCase{false, 4, 0, 0.07L, 0.07L, "simple source is returned unchanged"},
        // Back: continuous target ln(1 + r); simple target unchanged; else the closed form.
        ConvertCase{true, 12, -1, 0.01L, 0.009950330853168092L, "ln 1.01"},
        ConvertCase{true, 12, 0, 0.05L, 0.05L, "simple target"},
        ConvertCase{true, 12, 4, 0.12L, 0.12120400000000053L, "4((1 + 0.12/12)^3 - 1)"},
        ConvertCase{true, 1, 12, 0.12682503013196977L, 0.12L, "NOMINAL(EFFECT(0.12;12);12)"}));

TEST(ConvertNominal, RefusesCountsThatWouldDivideByZero)
{
    EXPECT_EQ(CodeOf([] { TequRate::ConvertNominal(0, 12, 0.1L); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::ConvertNominal(12, -2, 0.1L); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::ConvertNominalBack(0, 12, 0.1L); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::ConvertNominalBack(12, -5, 0.1L); }), FinanceCodeOutOfRange);
}

// ------------------------------------------------------------ periodic rate

struct PeriodicCase {
    uint8_t frequency, compounding, basis;
    long double rate, expected;
    int32_t yearDays;
    const char* source;
};
class PeriodicTable : public ::testing::TestWithParam<PeriodicCase> {};
TEST_P(PeriodicTable, RateAndYearDays)
{
    const auto& c = GetParam();
    TequRate r;
    ExpectClose(r.PeriodicRate(c.frequency, c.compounding, c.rate, c.basis), c.expected, c.source);
    EXPECT_EQ(r.YearDays, c.yearDays) << c.source;
}
// Expected values: the closed formulas named beside each case, evaluated in Python.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodicTable,
    ::testing::Values(
        PeriodicCase{6, 6, 0, 0.12L, 0.01L, 360, "0.12/12"},
        PeriodicCase{6, 10, 0, 0.12L, 0.009488792934583046L, 360, "1.12^(1/12) - 1"},
        PeriodicCase{8, 6, 0, 0.12L, 0.030301000000000133L, 360, "quarterly payments: 1.01^3 - 1"},
        PeriodicCase{1, 1, 0, 0.0365L, 0.0001L, 360, "daily/daily: 0.0365/365"},
        PeriodicCase{6, 6, 1, 0.12L, 0.009863013698630137L, 365, "0.12 x 30/365"},
        PeriodicCase{6, 6, 2, 0.12L, 0.01L, 360, "0.12 x 30/360"},
        PeriodicCase{6, 6, 3, 0.12L, 0.00033173270623421125L, 360, "daily 1.01^(1/30) - 1"},
        PeriodicCase{6, 6, 4, 0.12L, 0.0003271876792518835L, 365, "daily 1.01^(12/365) - 1"},
        PeriodicCase{6, 6, 5, 0.12L, 0.0003271876792518835L, 365, "Actual/Actual on a common year"},
        PeriodicCase{6, 0, 0, 0.12L, 0.010050167084167949L, 360, "e^0.01 - 1"},
        PeriodicCase{6, 0, 1, 0.12L, 0.00991181352406878L, 365, "e^(0.12/365 x 30) - 1"},
        PeriodicCase{6, 0, 3, 0.12L, 0.0003333888950622921L, 360, "e^(0.12/360) - 1"},
        PeriodicCase{6, 11, 0, 0.12L, 0.01L, 360, "simple 0.12/12"},
        PeriodicCase{6, 11, 1, 0.12L, 0.009863013698630137L, 365, "simple 0.12 x 30/365"},
        PeriodicCase{6, 11, 4, 0.12L, 0.00032876712328767124L, 365, "simple 0.12/365"},
        PeriodicCase{6, 11, 5, 0.12L, 0.12L, 365, "simple Actual/Actual keeps the rate"}));

TEST(SimplePeriodicRate, ByBasis)
{
    TequRate r;
    // Hand: 0.12/12; 0.12 x 14/360 (biweekly has 14 days); 0.12/360; the rate itself.
    ExpectClose(r.SimplePeriodicRate(6, 0, 0.12L), 0.01L);
    EXPECT_EQ(r.YearDays, 360);
    ExpectClose(r.SimplePeriodicRate(3, 2, 0.12L), 0.12L * 14 / 360);
    ExpectClose(r.SimplePeriodicRate(6, 3, 0.12L), 0.12L / 360);
    ExpectClose(r.SimplePeriodicRate(6, 5, 0.12L), 0.12L);
    EXPECT_EQ(r.YearDays, 365);
}

struct RateAtCase {
    uint8_t compounding, basis;
    int year;
    long double expected;
    int32_t yearDays;
    const char* source;
};
class PeriodicRateAtTable : public ::testing::TestWithParam<RateAtCase> {};
TEST_P(PeriodicRateAtTable, UsesTheCalendarYear)
{
    const auto& c = GetParam();
    TequRate r;
    const TStDate date = DMYtoStDate(1, 3, c.year);
    ExpectClose(r.PeriodicRateAt(6, c.compounding, 0.12L, c.basis, date), c.expected, c.source);
    EXPECT_EQ(r.YearDays, c.yearDays) << c.source;
}
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodicRateAtTable,
    ::testing::Values(
        RateAtCase{6, 5, 2024, 0.00032629357801394754L, 366, "leap year: 1.01^(12/366) - 1"},
        RateAtCase{6, 5, 2023, 0.0003271876792518835L, 365, "common year: 1.01^(12/365) - 1"},
        RateAtCase{6, 5, 2000, 0.00032629357801394754L, 366, "2000 is a leap year"},
        RateAtCase{6, 5, 2100, 0.0003271876792518835L, 365, "2100 is not"},
        RateAtCase{0, 5, 2024, 0.0003279226073258368L, 366, "e^(0.12/366) - 1"},
        RateAtCase{11, 5, 2024, 0.0003278688524590164L, 366, "0.12/366"},
        RateAtCase{6, 3, 2024, 0.00033173270623421125L, 360, "other bases ignore the date"}));

// ---------------------------------------------------------- periods to years

struct YearsCase {
    int32_t periods;
    uint8_t frequency, basis;
    long double expected;
};
class PeriodsToYearsTable : public ::testing::TestWithParam<YearsCase> {};
TEST_P(PeriodsToYearsTable, ByBasis)
{
    const auto& c = GetParam();
    ExpectClose(TequRate::PeriodsToYears(c.periods, c.frequency, c.basis), c.expected);
}
// Hand: 12 months = 1 year; 12 x 30 / 365; 12 x 30 / 360; 90 days / 360; 73 / 365; basis 5 needs a date.
INSTANTIATE_TEST_SUITE_P(Table, PeriodsToYearsTable,
                         ::testing::Values(YearsCase{12, 6, 0, 1}, YearsCase{26, 3, 0, 1},
                                           YearsCase{12, 6, 1, 0.9863013698630136L}, YearsCase{12, 6, 2, 1},
                                           YearsCase{90, 6, 3, 0.25L}, YearsCase{73, 6, 4, 0.2L},
                                           YearsCase{5, 6, 5, -1}));

TEST(PeriodsToYearsAt, ActualActualDividesByTheYearOfTheDate)
{
    ExpectClose(TequRate::PeriodsToYearsAt(366, 6, 5, DMYtoStDate(15, 6, 2024)), 1);
    ExpectClose(TequRate::PeriodsToYearsAt(183, 6, 5, DMYtoStDate(15, 6, 2024)), 0.5L);
    ExpectClose(TequRate::PeriodsToYearsAt(365, 6, 5, DMYtoStDate(15, 6, 2023)), 1);
    ExpectClose(TequRate::PeriodsToYearsAt(90, 6, 3, DMYtoStDate(15, 6, 2024)), 0.25L);
}

// ------------------------------------------------------------------ bad codes

TEST(RateCodes, OutOfRangeCodesAreRefused)
{
    TequRate r;
    EXPECT_EQ(CodeOf([&] { r.PeriodicRate(0, 6, 0.1L, 0); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.PeriodicRate(11, 6, 0.1L, 0); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.PeriodicRate(6, 12, 0.1L, 0); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.PeriodicRate(6, 6, 0.1L, 6); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.SimplePeriodicRate(0, 0, 0.1L); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.SimplePeriodicRate(6, 200, 0.1L); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.PeriodicRateAt(6, 6, 0.1L, 5, BadDate); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([&] { r.PeriodicRateAt(6, 12, 0.1L, 5, DMYtoStDate(1, 1, 2024)); }),
              FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::PeriodsToYears(1, 12, 0); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::PeriodsToYears(1, 6, 9); }), FinanceCodeOutOfRange);
    EXPECT_EQ(CodeOf([] { TequRate::PeriodsToYearsAt(1, 6, 5, -7); }), FinanceCodeOutOfRange);
    // The catch-all text of the family.
    try {
        r.PeriodicRate(6, 6, 0.1L, 6);
    } catch (const EFinanceException& e) {
        EXPECT_STREQ(e.what(), "Unknown schedule error.");
    }
}

} // namespace
