// The actuarial annual percentage rate: the worked examples of Regulation Z,
// Appendix J, and regular loans whose rate LibreOffice Calc's RATE gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/finance_errors.h"
#include "engine/core/global_types.h"
#include "engine/tvm/apr_actuarial.h"

using namespace kelro;

namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

// An advance on `start` and `count` payments, the first on `first`, each
// later one `months` calendar months (or `days` days) after it.
TCashFlowList Loan(double advanced, TStDate start, int count, double payment, TStDate first, int months, int days = 0)
{
    TCashFlowList flows{{start, -advanced}};
    int d, m, y;
    StDateToDMY(first, d, m, y);
    const bool monthEnd = d == DaysInMonth(m, y);
    for (int k = 0; k < count; ++k) {
        TStDate date = first + k * days;
        if (months) {
            const int index = y * 12 + (m - 1) + k * months;
            const int yy = index / 12, mm = index % 12 + 1;
            const int last = DaysInMonth(mm, yy);
            date = D(monthEnd ? last : std::min(d, last), mm, yy);
        }
        flows.push_back({date, payment});
    }
    return flows;
}

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFinanceException& e) {
        return e.Code();
    }
    return 0;
}

struct AprCase {
    const char* name;
    TCashFlowList flows;
    uint8_t frequency;
    double apr;       // percent
    double tolerance; // percent
};

class AprExamples : public ::testing::TestWithParam<AprCase> {};

TEST_P(AprExamples, RateBalancesTheFlows)
{
    const AprCase& c = GetParam();
    EXPECT_NEAR(TequAPR::Solve(c.flows, c.frequency, 0), c.apr, c.tolerance);
    // The note rate as a starting point changes nothing.
    EXPECT_NEAR(TequAPR::Solve(c.flows, c.frequency, 12), c.apr, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Actuarial, AprExamples,
    ::testing::Values(
        // Appendix J (c)(1): 5,000.00 advanced, 24 monthly payments of 230.00,
        // regular first period: 9.69 %. LibreOffice Calc RATE(24;-230;5000)*12
        // gives 9.68570806228144.
        AprCase{"MonthlyRegularFirstPeriod", Loan(5000, D(1, 1, 1978), 24, 230, D(1, 2, 1978), 1), pfMonthly,
                9.68570806228144, 1e-9},
        // Appendix J (c)(1): 6,000.00 advanced 10 February 1978, 36 monthly
        // payments of 200.00 from 1 April 1978: one month and 19/30 to the
        // first payment, 11.82 %.
        AprCase{"MonthlyLongFirstPeriod", Loan(6000, D(10, 2, 1978), 36, 200, D(1, 4, 1978), 1), pfMonthly, 11.82,
                0.005},
        // 100,000.00 at 6 % over 360 months less 2 points: 98,000.00 financed,
        // 360 payments of 599.55 (Calc PMT(0.005;360;-100000) rounded).
        // Calc RATE(360;-599.55;98000)*12 = 6.18946799508679 %.
        AprCase{"MortgageWithPoints", Loan(98000, D(1, 1, 2024), 360, 599.55, D(1, 2, 2024), 1), pfMonthly,
                6.18946799508679, 1e-9},
        // Month-end payments stay a month apart: the same rate as above.
        AprCase{"MonthEndPayments", Loan(5000, D(31, 12, 2023), 24, 230, D(31, 1, 2024), 1), pfMonthly,
                9.68570806228144, 1e-9},
        // Calc RATE(104;-50;4800)*52 = 8.0407831180376 %.
        AprCase{"Weekly", Loan(4800, D(3, 1, 2024), 104, 50, D(10, 1, 2024), 0, 7), pfWeekly, 8.0407831180376,
                1e-9},
        // Calc RATE(20;-700;12000)*4 = 6.0609987236965 %.
        AprCase{"Quarterly", Loan(12000, D(15, 1, 2024), 20, 700, D(15, 4, 2024), 3), pfQuarterly,
                6.0609987236965, 1e-9},
        // Calc RATE(5;-2500;10000) = 7.93082611605283 %.
        AprCase{"Annual", Loan(10000, D(1, 3, 2020), 5, 2500, D(1, 3, 2021), 12), pfAnnually, 7.93082611605283,
                1e-9},
        // One payment 90 days on: 9 % for the term, 365/90 terms a year,
        // 36.5 % (hand calculation).
        AprCase{"SingleDailyPayment", TCashFlowList{{D(1, 3, 2024), -1000}, {D(30, 5, 2024), 1090}}, pfDaily, 36.5,
                1e-9},
        // One payment three whole months on: 3 % a quarter, 12 % a year.
        AprCase{"SinglePaymentWholeMonths", TCashFlowList{{D(15, 1, 2024), -1000}, {D(15, 4, 2024), 1030}},
                pfMonthly, 12.0, 1e-9}),
    [](const ::testing::TestParamInfo<AprCase>& info) { return std::string(info.param.name); });

struct TimeCase {
    const char* name;
    TStDate start, date;
    uint8_t frequency;
    int whole;
    double fraction;
};

class AprTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AprTimes, CountsBackFromTheLaterDate)
{
    const TimeCase& c = GetParam();
    const TAprTime t = TequAPR::TimeBetween(c.start, c.date, c.frequency);
    EXPECT_EQ(t.Whole, c.whole);
    EXPECT_NEAR(t.Fraction, c.fraction, 1e-12);
}

// Each by hand, counting back from the later date.
INSTANTIATE_TEST_SUITE_P(
    Actuarial, AprTimes,
    ::testing::Values(
        // 1 April back one month is 1 March; 10 February to 1 March is 19 days.
        TimeCase{"MonthWithOddDays", D(10, 2, 1978), D(1, 4, 1978), pfMonthly, 1, 19.0 / 30},
        // 29 February 2024 is a month end: back to 31 January, 31 December;
        // 15 to 31 December is 16 days.
        TimeCase{"MonthEnd", D(15, 12, 2023), D(29, 2, 2024), pfMonthly, 2, 16.0 / 30},
        // 10 March to 1 April: no whole month, 22 days = one semimonth and 7.
        TimeCase{"Semimonth", D(10, 3, 1978), D(1, 4, 1978), pfTwiceMonthly, 1, 7.0 / 15},
        // 1 May back a quarter is 1 February; 15 January to it is 17 days.
        TimeCase{"Quarter", D(15, 1, 2024), D(1, 5, 2024), pfQuarterly, 1, 17.0 / 90},
        // 10 days in weeks.
        TimeCase{"Week", D(1, 3, 2024), D(11, 3, 2024), pfWeekly, 1, 3.0 / 7},
        // A year and three whole months: 3/12.
        TimeCase{"YearAndMonths", D(1, 1, 2020), D(1, 4, 2021), pfAnnually, 1, 3.0 / 12},
        // A year and 105 days (1 January to 15 April 2020, a leap year): 105/365.
        TimeCase{"YearAndDays", D(1, 1, 2020), D(15, 4, 2021), pfAnnually, 1, 105.0 / 365},
        TimeCase{"SameDay", D(1, 1, 2020), D(1, 1, 2020), pfMonthly, 0, 0.0}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(AprErrors, FlowsThatCannotBalanceAreRefused)
{
    const TStDate start = D(1, 1, 2024);
    // Advances only: no rate balances them.
    EXPECT_EQ(CodeOf([&] { TequAPR::Solve(TCashFlowList{{start, -100}, {start + 30, -100}}, pfMonthly, 0); }), 410);
    EXPECT_EQ(CodeOf([&] { TequAPR::Solve(TCashFlowList{{start, -100}}, pfMonthly, 0); }), 410);
    // A payment before the advance.
    EXPECT_EQ(CodeOf([&] { TequAPR::Solve(TCashFlowList{{start, -100}, {start - 1, 50}, {start + 40, 60}}, pfMonthly, 0); }),
              411);
    EXPECT_EQ(CodeOf([&] { TequAPR::Solve(TCashFlowList{{start, -100}, {start + 30, 110}}, 11, 0); }), 400);
    EXPECT_EQ(CodeOf([&] { TequAPR::TimeBetween(start, start + 30, 0); }), 400);
}

} // namespace
