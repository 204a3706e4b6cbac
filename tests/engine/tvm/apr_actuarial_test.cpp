// The actuarial annual percentage rate: every worked example of Regulation Z,
// Appendix J, section (c); payment series on month ends and on the 28th,
// 29th and 30th and unit periods of two, three and six months, worked by
// hand from the appendix's rules; and regular loans whose rate LibreOffice
// Calc's RATE gives.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/finance_errors.h"
#include "engine/core/global_types.h"
#include "engine/tvm/apr_actuarial.h"

using namespace kelro;

namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

// `count` payments, the first on `first`, each later one `months` calendar
// months (or `days` days) after it, on the first payment's day of the month
// or a shorter month's last day.
TCashFlowList Payments(int count, double payment, TStDate first, int months, int days = 0)
{
    TCashFlowList flows;
    int d, m, y;
    StDateToDMY(first, d, m, y);
    for (int k = 0; k < count; ++k) {
        TStDate date = first + k * days;
        if (months) {
            const int index = y * 12 + (m - 1) + k * months;
            const int yy = index / 12, mm = index % 12 + 1;
            date = D(std::min(d, DaysInMonth(mm, yy)), mm, yy);
        }
        flows.push_back({date, payment});
    }
    return flows;
}

// An advance on `start`, then the payments of each list in turn.
TCashFlowList Flows(double advanced, TStDate start, std::initializer_list<TCashFlowList> payments)
{
    TCashFlowList flows{{start, -advanced}};
    for (const TCashFlowList& p : payments)
        flows.insert(flows.end(), p.begin(), p.end());
    return flows;
}

TCashFlowList Loan(double advanced, TStDate start, int count, double payment, TStDate first, int months, int days = 0)
{
    return Flows(advanced, start, {Payments(count, payment, first, months, days)});
}

// Semimonthly payments on the 1st and 16th, the first on the 1st of
// `month` of `year`.
TCashFlowList FirstAndSixteenth(int count, double payment, int month, int year)
{
    TCashFlowList flows;
    for (int k = 0; k < count; ++k) {
        const int index = year * 12 + (month - 1) + k / 2;
        flows.push_back({D(k % 2 ? 16 : 1, index % 12 + 1, index / 12), payment});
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
    int seriesDay;    // the day of the month the payments are scheduled on (31: month ends)
    double apr;       // percent
    double tolerance; // percent
};

class AprExamples : public ::testing::TestWithParam<AprCase> {};

TEST_P(AprExamples, RateBalancesTheFlows)
{
    const AprCase& c = GetParam();
    EXPECT_NEAR(TequAPR::Solve(c.flows, c.frequency, 0, c.seriesDay), c.apr, c.tolerance);
    // The note rate as a starting point changes nothing.
    EXPECT_NEAR(TequAPR::Solve(c.flows, c.frequency, 12, c.seriesDay), c.apr, c.tolerance);
}

std::string Named(const ::testing::TestParamInfo<AprCase>& info) { return info.param.name; }

// Regulation Z, Appendix J, section (c): every worked example with the APR
// the appendix publishes (two decimals, so within half a hundredth).
INSTANTIATE_TEST_SUITE_P(
    AppendixJ, AprExamples,
    ::testing::Values(
        // (c)(1)(i) monthly, regular first period: 5,000.00 advanced
        // 10 January 1978, 24 payments of 230.00 from 10 February: 9.69 %
        // (LibreOffice Calc RATE(24;-230;5000)*12 = 9.68570806228144).
        AprCase{"c1i_Monthly", Loan(5000, D(10, 1, 1978), 24, 230, D(10, 2, 1978), 1), pfMonthly, 10,
                9.68570806228144, 1e-9},
        // (c)(1)(ii) monthly, long first period: 6,000.00 advanced
        // 10 February 1978, 36 payments of 200.00 from 1 April: 11.82 %.
        AprCase{"c1ii_MonthlyLongFirstPeriod", Loan(6000, D(10, 2, 1978), 36, 200, D(1, 4, 1978), 1), pfMonthly, 1,
                11.82, 0.005},
        // (c)(1)(iii) semimonthly, short first period: 5,000.00 advanced
        // 23 February 1978, 24 payments of 219.17 on the 1st and 16th from
        // 1 March: 10.34 %.
        AprCase{"c1iii_SemimonthlyShortFirstPeriod", Flows(5000, D(23, 2, 1978), {FirstAndSixteenth(24, 219.17, 3, 1978)}),
                pfTwiceMonthly, 0, 10.34, 0.005},
        // (c)(1)(iv) quarterly, long first period: 10,000.00 advanced
        // 23 May 1978, 40 payments of 385.00 from 1 October: 8.97 %.
        AprCase{"c1iv_QuarterlyLongFirstPeriod", Loan(10000, D(23, 5, 1978), 40, 385, D(1, 10, 1978), 3), pfQuarterly,
                1, 8.97, 0.005},
        // (c)(1)(v) weekly, long first period: 500.00 advanced 20 March 1978,
        // 30 payments of 17.60 from 21 April: 14.96 %.
        AprCase{"c1v_WeeklyLongFirstPeriod", Loan(500, D(20, 3, 1978), 30, 17.60, D(21, 4, 1978), 0, 7), pfWeekly, 0,
                14.96, 0.005},
        // (c)(2)(i) monthly, irregular first payment: 5,000.00 advanced
        // 10 January 1978, 250.00 on 10 February, 23 of 230.00 from 10 March:
        // 10.08 %.
        AprCase{"c2i_MonthlyIrregularFirstPayment",
                Flows(5000, D(10, 1, 1978), {{{D(10, 2, 1978), 250}}, Payments(23, 230, D(10, 3, 1978), 1)}), pfMonthly,
                10, 10.08, 0.005},
        // (c)(2)(ii) every 4 weeks, long first period and irregular first
        // payment: 400.00 advanced 18 March 1978, 39.50 on 20 April, 11 of
        // 38.31 from 18 May: 28.50 %.
        AprCase{"c2ii_Every4WeeksIrregularFirstPayment",
                Flows(400, D(18, 3, 1978), {{{D(20, 4, 1978), 39.50}}, Payments(11, 38.31, D(18, 5, 1978), 0, 28)}),
                pfEvery4Weeks, 0, 28.50, 0.005},
        // (c)(3)(i) monthly, irregular final payment: 5,000.00 advanced
        // 10 January 1978, 23 payments of 230.00 from 10 February, 280.00 on
        // 10 January 1980: 10.50 %.
        AprCase{"c3i_MonthlyIrregularFinalPayment",
                Flows(5000, D(10, 1, 1978), {Payments(23, 230, D(10, 2, 1978), 1), {{D(10, 1, 1980), 280}}}),
                pfMonthly, 10, 10.50, 0.005},
        // (c)(3)(ii) every 2 weeks, short first period and irregular final
        // payment: 200.00 advanced 3 April 1978, 19 payments of 9.50 from
        // 11 April, 30.00 two weeks after the last (2 January 1979): 12.22 %.
        AprCase{"c3ii_BiweeklyIrregularFinalPayment",
                Flows(200, D(3, 4, 1978), {Payments(19, 9.50, D(11, 4, 1978), 0, 14), {{D(2, 1, 1979), 30}}}),
                pfBiWeekly, 0, 12.22, 0.005},
        // (c)(4)(i) monthly, irregular first and final payments: 5,000.00
        // advanced 10 January 1978, 250.00 on 10 February, 22 of 230.00 from
        // 10 March, 280.00 on 10 January 1980: 10.90 %.
        AprCase{"c4i_MonthlyIrregularFirstAndFinalPayments",
                Flows(5000, D(10, 1, 1978),
                      {{{D(10, 2, 1978), 250}}, Payments(22, 230, D(10, 3, 1978), 1), {{D(10, 1, 1980), 280}}}),
                pfMonthly, 10, 10.90, 0.005},
        // (c)(4)(ii) every two months, short first period, irregular first
        // and final payments: 8,000.00 advanced 10 January 1978, 449.36 on
        // 1 March, 18 of 465.00 from 1 May, 200.00 on 1 May 1981: 7.30 %.
        // Counted back from 1 March: one full month to 1 February, then 22
        // days: (30 + 22) / 60 of a unit period.
        AprCase{"c4ii_BimonthlyIrregularFirstAndFinalPayments",
                Flows(8000, D(10, 1, 1978),
                      {{{D(1, 3, 1978), 449.36}}, Payments(18, 465, D(1, 5, 1978), 2), {{D(1, 5, 1981), 200}}}),
                pfBiMonthly, 1, 7.30, 0.005},
        // (c)(5)(i) single advance, single payment, term of 255 days:
        // 1,000.00 advanced 3 January 1978, 1,080.00 paid 15 September:
        // 11.45 % (8 % over a unit period of 255 days, 365 / 255 a year).
        AprCase{"c5i_SinglePaymentInDays", TCashFlowList{{D(3, 1, 1978), -1000}, {D(15, 9, 1978), 1080}}, pfMonthly,
                15, 11.45, 0.005}),
    Named);

// Regular loans whose rate LibreOffice Calc's RATE gives, and single payments
// by hand.
INSTANTIATE_TEST_SUITE_P(
    Regular, AprExamples,
    ::testing::Values(
        // 100,000 at 6 % over 360 months less 2 points: 98,000.00 financed,
        // 360 payments of 599.55 (Calc PMT(0.005;360;-100000) rounded).
        // Calc RATE(360;-599.55;98000)*12 = 6.18946799508679 %.
        AprCase{"MortgageWithPoints", Loan(98000, D(1, 1, 2024), 360, 599.55, D(1, 2, 2024), 1), pfMonthly, 1,
                6.18946799508679, 1e-9},
        // Calc RATE(104;-50;4800)*52 = 8.0407831180376 %.
        AprCase{"Weekly", Loan(4800, D(3, 1, 2024), 104, 50, D(10, 1, 2024), 0, 7), pfWeekly, 0, 8.0407831180376,
                1e-9},
        // Calc RATE(20;-700;12000)*4 = 6.0609987236965 %.
        AprCase{"Quarterly", Loan(12000, D(15, 1, 2024), 20, 700, D(15, 4, 2024), 3), pfQuarterly, 15,
                6.0609987236965, 1e-9},
        // Calc RATE(5;-2500;10000) = 7.93082611605283 %.
        AprCase{"Annual", Loan(10000, D(1, 3, 2020), 5, 2500, D(1, 3, 2021), 12), pfAnnually, 1, 7.93082611605283,
                1e-9},
        // One payment 90 days on: 9 % for the term, 365/90 terms a year,
        // 36.5 % (hand calculation).
        AprCase{"SingleDailyPayment", TCashFlowList{{D(1, 3, 2024), -1000}, {D(30, 5, 2024), 1090}}, pfDaily, 0, 36.5,
                1e-9},
        // One payment three whole months on: 3 % a quarter, 12 % a year.
        AprCase{"SinglePaymentWholeMonths", TCashFlowList{{D(15, 1, 2024), -1000}, {D(15, 4, 2024), 1030}},
                pfMonthly, 15, 12.0, 1e-9}),
    Named);

// Series on a month's last days and on days some months lack, and unit
// periods of several months, each worked by hand from Appendix J (b)(3) and
// (b)(5): full months counted back from each payment's date on the series'
// day (a month-end series from month end to month end; the 29th or 30th from
// the last day of a February without that day), then the days left; a unit
// period of k months takes (30 x the months left over + the days) / (30 k).
INSTANTIATE_TEST_SUITE_P(
    SeriesByHand, AprExamples,
    ::testing::Values(
        // 115,091.90 advanced 28 March 2025, 15 payments of 8,487.39 on the
        // 28th from 28 April 2025. 28 February 2026 is a payment of the 28th,
        // not a month end: every payment is a whole number of months after
        // the advance (payment j at j months), so the APR is the regular
        // one, Calc RATE(15;-8487.39;115091.9)*12 = 15.4633440423811 %.
        // (Counted back from month ends, 28 February is 11 months and 3 days
        // on, and the APR 15.4504 %.)
        AprCase{"On28th", Loan(115091.90, D(28, 3, 2025), 15, 8487.39, D(28, 4, 2025), 1), pfMonthly, 28,
                15.4633440423811, 1e-9},
        // 11,300.00 advanced 30 December 2024, 12 payments of 1,000.00 on
        // the 30th from 30 January 2025 (28 February in February): 28
        // February stands for the 30th, so it is two months on, 30 March
        // three; all whole months: Calc RATE(12;-1000;11300)*12 =
        // 11.2441332452271 %. (As a month end it would be 2 months and 1
        // day, 11.2195 %.)
        AprCase{"On30th", Loan(11300, D(30, 12, 2024), 12, 1000, D(30, 1, 2025), 1), pfMonthly, 30, 11.2441332452271,
                1e-9},
        // The same on the 29th (28 February 2025 stands for the 29th): whole
        // months, the same 11.2441332452271 %.
        AprCase{"On29th", Loan(11300, D(29, 12, 2024), 12, 1000, D(29, 1, 2025), 1), pfMonthly, 29, 11.2441332452271,
                1e-9},
        // On month ends from 31 January 2025, advanced 31 December 2024:
        // 28 February, 30 April ... are month ends, a whole month apart:
        // 11.2441332452271 %.
        AprCase{"OnMonthEnds", Loan(11300, D(31, 12, 2024), 12, 1000, D(31, 1, 2025), 1), pfMonthly, 31,
                11.2441332452271, 1e-9},
        // Every two months on month ends: 10,000.00 advanced 15 January 2024,
        // 6 payments of 1,750.00 from 31 March 2024. Back from 31 March:
        // 29 February, 31 January, then 16 days to 15 January: 2 full months
        // (one unit period) and 16 days, 16/60. Payment j (0-based) is 2j
        // months later: j + 1 periods and 16/60. Rate a unit period solving
        // 10000 = sum 1750 / ((1 + 16/60 i) (1 + i)^(j + 1)) by bisection in
        // Python: 7.8596172763 % a year (LibreOffice Calc,
        // PV(i;6;-1750)/(1+16/60*i) - 10000 at i = 0.078596172763/6: 2e-9).
        AprCase{"BimonthlyOnMonthEnds", Loan(10000, D(15, 1, 2024), 6, 1750, D(31, 3, 2024), 2), pfBiMonthly, 31,
                7.8596172763, 1e-8},
        // Quarterly: 10,000.00 advanced 20 January 2024, 8 payments of
        // 1,400.00 from 1 June 2024. Back from 1 June: 1 May, 1 April,
        // 1 March, 1 February, then 12 days to 20 January: 4 full months,
        // one whole quarter and one month left over: (30 + 12) / 90. Payment
        // j: j + 1 quarters and 42/90. Python bisection: 9.3418587924 % (Calc
        // PV(i;8;-1400)/(1+42/90*i) - 10000 at i = 0.093418587924/4: -5e-9).
        AprCase{"QuarterlyOddMonth", Loan(10000, D(20, 1, 2024), 8, 1400, D(1, 6, 2024), 3), pfQuarterly, 1,
                9.3418587924, 1e-8},
        // Semiannual: 10,000.00 advanced 10 January 2025, 6 payments of
        // 1,950.00 from 1 September 2025. Back from 1 September: 7 full
        // months to 1 February, then 22 days: one half year, one month left
        // over: (30 + 22) / 180. Python bisection: 8.5936104550 % (Calc
        // PV(i;6;-1950)/(1+52/180*i) - 10000 at i = 0.08593610455/2: -5e-9).
        AprCase{"SemiannualOddMonth", Loan(10000, D(10, 1, 2025), 6, 1950, D(1, 9, 2025), 6), pfSemiannually, 1,
                8.5936104550, 1e-8},
        // A first period of 30 days in a 31-day month is a whole month: 10,000.00
        // advanced 1 May 2027, 12 payments of 880.00 on month ends from 31 May,
        // payment j at j + 1 whole months: the regular rate, solved by
        // bisection in Python decimal on 10000 = 880 (1 - (1 + i)^-12) / i:
        // 10.1808043855 % (Calc RATE(12;-880;10000)*12).
        AprCase{"WholeMonthOfThirtyDays", Loan(10000, D(1, 5, 2027), 12, 880, D(31, 5, 2027), 1), pfMonthly, 31,
                10.1808043855, 1e-8},
        // And a quarter of two month ends and 30 days: 10,000.00 advanced
        // 1 May 2027, 8 payments of 1,400.00 from 31 July, payment j at j + 1
        // quarters: 10.3579474625 % (Calc RATE(8;-1400;10000)*4).
        AprCase{"WholeQuarterToAMonthEnd", Loan(10000, D(1, 5, 2027), 8, 1400, D(31, 7, 2027), 3), pfQuarterly, 31,
                10.3579474625, 1e-8}),
    Named);

struct TimeCase {
    const char* name;
    TStDate start, date;
    uint8_t frequency;
    int seriesDay;
    int whole;
    double fraction;
    int oddDays = -1; // the fraction's days; -1: not checked
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class AprTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AprTimes, CountsBackFromTheLaterDate)
{
    const TimeCase& c = GetParam();
    const TAprTime t = TequAPR::TimeBetween(c.start, c.date, c.frequency, c.seriesDay);
    EXPECT_EQ(t.Whole, c.whole);
    EXPECT_NEAR(t.Fraction, c.fraction, 1e-12);
    if (c.oddDays >= 0) {
        EXPECT_EQ(t.OddDays, c.oddDays);
    }
}

// Each by hand, counting back from the later date.
INSTANTIATE_TEST_SUITE_P(
    Actuarial, AprTimes,
    ::testing::Values(
        // 1 April back one month is 1 March; 10 February to 1 March is 19 days.
        TimeCase{"MonthWithOddDays", D(10, 2, 1978), D(1, 4, 1978), pfMonthly, 1, 1, 19.0 / 30, 19},
        // A month-end series: 29 February 2024 back to 31 January,
        // 31 December; 15 to 31 December is 16 days.
        TimeCase{"MonthEndSeries", D(15, 12, 2023), D(29, 2, 2024), pfMonthly, 31, 2, 16.0 / 30},
        // The same date in a series on the 29th: back to 29 January,
        // 29 December, then 14 days.
        TimeCase{"Series29thOnItsDay", D(15, 12, 2023), D(29, 2, 2024), pfMonthly, 29, 2, 14.0 / 30},
        // With no series day a date keeps its own day: the same 2 and 14/30.
        TimeCase{"NoSeriesDay", D(15, 12, 2023), D(29, 2, 2024), pfMonthly, 0, 2, 14.0 / 30},
        // A series on the 28th: 28 February 2026 back 11 months is 28 March
        // 2025, the advance: 11 whole months. Counted as a month end it
        // would reach 31 March 2025, 3 days after the advance.
        TimeCase{"Series28th", D(28, 3, 2025), D(28, 2, 2026), pfMonthly, 28, 11, 0.0},
        TimeCase{"Series28thAsMonthEnds", D(28, 3, 2025), D(28, 2, 2026), pfMonthly, 31, 11, 3.0 / 30},
        // A series on the 30th: 28 February 2025 stands for the 30th, a
        // month after 30 January.
        TimeCase{"Series30thInFebruary", D(30, 1, 2025), D(28, 2, 2025), pfMonthly, 30, 1, 0.0},
        // Off a series 28 February is the 28th: back to 28 January is before
        // the advance, so no full month and 29 days.
        TimeCase{"FebruaryEndOffASeries", D(30, 1, 2025), D(28, 2, 2025), pfMonthly, 0, 0, 29.0 / 30},
        // A series on the 29th in a common year: 28 February 2025 back two
        // months is 29 December 2024.
        TimeCase{"Series29thCommonYear", D(29, 12, 2024), D(28, 2, 2025), pfMonthly, 29, 2, 0.0},
        // Two-month unit (Appendix J (c)(4)(ii)): 1 March 1978 back to
        // 1 February, then 22 days to 10 January: (30 + 22) / 60.
        TimeCase{"BimonthlyFirstPayment", D(10, 1, 1978), D(1, 3, 1978), pfBiMonthly, 1, 0, 52.0 / 60, 52},
        // And 1 May: three full months to 1 February, 22 days: 1 and 52/60.
        TimeCase{"BimonthlySecondPayment", D(10, 1, 1978), D(1, 5, 1978), pfBiMonthly, 1, 1, 52.0 / 60},
        // Quarter: 1 May 2024 back to 1 February (3 full months), 17 days
        // from 15 January.
        TimeCase{"Quarter", D(15, 1, 2024), D(1, 5, 2024), pfQuarterly, 1, 1, 17.0 / 90},
        // Quarter with a month left over: 1 June 2024 back 4 full months to
        // 1 February, 12 days from 20 January: 1 and (30 + 12) / 90.
        TimeCase{"QuarterAndAMonth", D(20, 1, 2024), D(1, 6, 2024), pfQuarterly, 1, 1, 42.0 / 90, 42},
        // Half year: 1 September 2025 back 7 full months to 1 February, 22
        // days from 10 January: 1 and (30 + 22) / 180.
        TimeCase{"HalfYearAndAMonth", D(10, 1, 2025), D(1, 9, 2025), pfSemiannually, 1, 1, 52.0 / 180},
        // Half year on month ends: 31 August 2024 back 7 months to 31
        // January, 16 days from 15 January: 1 and 46/180.
        TimeCase{"HalfYearOnMonthEnds", D(15, 1, 2024), D(31, 8, 2024), pfSemiannually, 31, 1, 46.0 / 180},
        // 10 March to 1 April: no whole month, 22 days = one semimonth and 7.
        TimeCase{"Semimonth", D(10, 3, 1978), D(1, 4, 1978), pfTwiceMonthly, 0, 1, 7.0 / 15, 7},
        // Semimonthly on the 15th and last day (a month-end series): 30 April
        // 2025 back to 31 March, 28 February, 31 January, then 21 days from
        // 10 January: 6 semimonths, one more and 6/15.
        TimeCase{"SemimonthOnMonthEnds", D(10, 1, 2025), D(30, 4, 2025), pfTwiceMonthly, 31, 7, 6.0 / 15, 6},
        // 10 days in weeks.
        TimeCase{"Week", D(1, 3, 2024), D(11, 3, 2024), pfWeekly, 0, 1, 3.0 / 7, 3},
        // A year and three whole months: 3/12.
        TimeCase{"YearAndMonths", D(1, 1, 2020), D(1, 4, 2021), pfAnnually, 1, 1, 3.0 / 12, 90},
        // A year and 105 days (1 January to 15 April 2020, a leap year): 105/365.
        TimeCase{"YearAndDays", D(1, 1, 2020), D(15, 4, 2021), pfAnnually, 15, 1, 105.0 / 365, 105},
        TimeCase{"SameDay", D(1, 1, 2020), D(1, 1, 2020), pfMonthly, 1, 0, 0.0}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// Counts that land exactly on the end of a unit period, by hand from Appendix
// J (b)(5): the full months back from the later date, then the days left;
// 30 x the months + the days, divided by 15 (semimonths) or 30 x the months
// of the unit, are the whole unit periods and the fraction; days, weeks and
// years (days of 365) likewise. A whole unit period is never shown as a
// fraction of 1.
INSTANTIATE_TEST_SUITE_P(
    WholeUnitPeriods, AprTimes,
    ::testing::Values(
        // 31 May 2027 back a month is 30 April, before 1 May: no full month,
        // 30 days, two semimonths of 15 and none left.
        TimeCase{"TwoSemimonthsToMonthEnd", D(1, 5, 2027), D(31, 5, 2027), pfTwiceMonthly, 31, 2, 0.0, 0},
        // Off a month-end series the same: 31 May is its own day, back to 30 April.
        TimeCase{"TwoSemimonthsNoSeriesDay", D(1, 5, 2027), D(31, 5, 2027), pfTwiceMonthly, 0, 2, 0.0, 0},
        // 16 January to 15 February 2027: 15 January is before the advance;
        // 30 days, two semimonths.
        TimeCase{"TwoSemimonthsAcrossMonths", D(16, 1, 2027), D(15, 2, 2027), pfTwiceMonthly, 15, 2, 0.0, 0},
        // One day less: 29 days, one semimonth and 14 days.
        TimeCase{"SemimonthAndFourteenDays", D(2, 5, 2027), D(31, 5, 2027), pfTwiceMonthly, 31, 1, 14.0 / 15, 14},
        // A month: 30 days in May after 1 May, 30/30 of a month, a whole one.
        TimeCase{"MonthOfThirtyDays", D(1, 5, 2027), D(31, 5, 2027), pfMonthly, 31, 1, 0.0, 0},
        // 29 days short of a month: 29/30.
        TimeCase{"TwentyNineDays", D(1, 5, 2027), D(30, 5, 2027), pfMonthly, 30, 0, 29.0 / 30, 29},
        // Two months on month ends: 30 June back to 31 May, then 30 days from
        // 1 May: 30 + 30 = 60, one unit of two months.
        TimeCase{"TwoMonthsOnMonthEnds", D(1, 5, 2027), D(30, 6, 2027), pfBiMonthly, 31, 1, 0.0, 0},
        // A quarter: 31 July back to 30 June and 31 May, then 30 days: 90.
        TimeCase{"QuarterOnMonthEnds", D(1, 5, 2027), D(31, 7, 2027), pfQuarterly, 31, 1, 0.0, 0},
        // Two quarters: 31 October back five months to 31 May, then 30 days: 180.
        TimeCase{"TwoQuartersOnMonthEnds", D(1, 5, 2027), D(31, 10, 2027), pfQuarterly, 31, 2, 0.0, 0},
        // A half year: the same five months and 30 days, 180 of 180.
        TimeCase{"HalfYearOnMonthEnds", D(1, 5, 2027), D(31, 10, 2027), pfSemiannually, 31, 1, 0.0, 0},
        // A year in days: 1 January to 31 December 2028 is 11 months and 30
        // days, not whole months, so days of 365: 365 of them, the leap
        // year's, a whole year. In 2027 the same dates are 364 days: 364/365.
        TimeCase{"LeapYearOfDays", D(1, 1, 2028), D(31, 12, 2028), pfAnnually, 31, 1, 0.0, 0},
        TimeCase{"CommonYearOfDays", D(1, 1, 2027), D(31, 12, 2027), pfAnnually, 31, 0, 364.0 / 365, 364},
        // Weeks and multiples in days: 28 days are 4 weeks, 2 fortnights, 1
        // unit of 4 weeks.
        TimeCase{"FourWeeks", D(3, 5, 2027), D(31, 5, 2027), pfWeekly, 0, 4, 0.0, 0},
        TimeCase{"TwoFortnights", D(3, 5, 2027), D(31, 5, 2027), pfBiWeekly, 0, 2, 0.0, 0},
        TimeCase{"FourWeekUnit", D(3, 5, 2027), D(31, 5, 2027), pfEvery4Weeks, 0, 1, 0.0, 0}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// Semimonthly payments on the 1st and 15th, the first on 1 April 2025.
TCashFlowList FirstAndFifteenth(int count, double payment)
{
    TCashFlowList flows;
    for (int k = 0; k < count; ++k) {
        const int index = 2025 * 12 + 3 + k / 2;
        flows.push_back({D(k % 2 ? 15 : 1, index % 12 + 1, index / 12), payment});
    }
    return flows;
}

// 249,765.62 (250,000.00 less 5 days' interest at 6.75 %, Simple 360:
// 234.38) advanced 10 March 2025, 720 payments of 809.61 on the 1st and 15th
// from 1 April (250,000.00 over 720 half months at the half-monthly rate of
// 6.75 % compounded monthly, sqrt(1 + 0.0675/12) - 1). Appendix J (b)(5)(iv)
// counts each payment in 30-day months and days over 15: 1 April is 22 days
// on, one half month and 7/15; 15 April one month (15 March) and 5 days,
// two and 5/15; and so on, 7/15 and 5/15 in turn.
TCashFlowList HalfMonthlyLoan() { return Flows(249765.62, D(10, 3, 2025), {FirstAndFifteenth(720, 809.61)}); }

// Each payment's own Appendix J time, solved for the rate by bisection in
// Python decimal (40 digits): 6.7387246980 %.
INSTANTIATE_TEST_SUITE_P(SemimonthsOfUnequalLength, AprExamples,
                         ::testing::Values(AprCase{"FirstAndFifteenth", HalfMonthlyLoan(), pfTwiceMonthly, 0,
                                                   6.7387246980, 1e-8}),
                         Named);

// Payments on the 15th and the last day of each month, the first on the last
// day of `month` of 2027 (February unless said).
TCashFlowList FifteenthAndLastDay(int count, double payment, int month = 2)
{
    TCashFlowList flows;
    for (int k = 0; k < count; ++k) {
        const int index = 2027 * 12 + (month - 1) + (k + 1) / 2;
        const int y = index / 12, m = index % 12 + 1;
        flows.push_back({D(k % 2 ? 15 : DaysInMonth(m, y), m, y), payment});
    }
    return flows;
}

// 200,000.00 advanced 1 September 2025, 360 monthly payments on the 1st from
// 1 October; 1 November 2025 is a Saturday, and that payment is made on
// Friday 31 October.
TCashFlowList LoanWithAPaymentMovedOffAWeekend()
{
    TCashFlowList flows = Loan(200000, D(1, 9, 2025), 360, 1264.14, D(1, 10, 2025), 1);
    flows[2].Date = D(31, 10, 2025);
    return flows;
}

// The first payment's own Appendix J count, as the APR detail shows it, and
// whether every later payment is one unit period after the one before (then
// the APR was solved with these figures stepped on; otherwise with each
// payment's own time).
struct FirstPaymentCase {
    const char* name;
    TCashFlowList flows;
    uint8_t frequency;
    int seriesDay;
    int unitPeriods;
    double fraction;
    int oddDays;
    bool evenlySpaced;
};

void PrintTo(const FirstPaymentCase& c, std::ostream* os) { *os << c.name; }

class AprFirstPayment : public ::testing::TestWithParam<FirstPaymentCase> {};

TEST_P(AprFirstPayment, IsItsOwnCount)
{
    const FirstPaymentCase& c = GetParam();
    const TAprFirstPayment f = TequAPR::FirstPayment(c.flows, c.frequency, c.seriesDay);
    EXPECT_EQ(f.UnitPeriods, c.unitPeriods);
    EXPECT_NEAR(f.Fraction, c.fraction, 1e-12);
    EXPECT_EQ(f.OddDays, c.oddDays);
    EXPECT_EQ(f.EvenlySpaced, c.evenlySpaced);
    // Never more odd days than days to the first payment.
    EXPECT_LE(f.OddDays, c.flows[1].Date - c.flows[0].Date);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, AprFirstPayment,
    ::testing::Values(
        // Appendix J (c)(1)(ii): 10 February to 1 April 1978, one month (to
        // 1 March) and 19 days: 1 and 19/30, as the appendix counts it;
        // 1 May is 2 and 19/30, and so on.
        FirstPaymentCase{"c1ii_Monthly", Loan(6000, D(10, 2, 1978), 36, 200, D(1, 4, 1978), 1), pfMonthly, 1, 1,
                         19.0 / 30, 19, true},
        // (c)(1)(iii): 23 February to 1 March 1978, 6 days of a semimonth;
        // 16 March is 21 days, one semimonth and 6; 1 April a month (to
        // 1 March) and 6 days, two and 6: every payment has 6/15.
        FirstPaymentCase{"c1iii_Semimonthly", Flows(5000, D(23, 2, 1978), {FirstAndSixteenth(24, 219.17, 3, 1978)}),
                         pfTwiceMonthly, 0, 0, 6.0 / 15, 6, true},
        // (c)(1)(iv): 23 May to 1 October 1978, 4 months (to 1 June) and 9
        // days: one quarter (back to 1 July) and (30 + 9)/90; 1 July is 39
        // days after 23 May.
        FirstPaymentCase{"c1iv_Quarterly", Loan(10000, D(23, 5, 1978), 40, 385, D(1, 10, 1978), 3), pfQuarterly, 1,
                         1, 39.0 / 90, 39, true},
        // (c)(1)(v): 20 March to 21 April 1978, 32 days: 4 weeks and 4/7.
        FirstPaymentCase{"c1v_Weekly", Loan(500, D(20, 3, 1978), 30, 17.60, D(21, 4, 1978), 0, 7), pfWeekly, 0, 4,
                         4.0 / 7, 4, true},
        // (c)(5)(i): one payment within the year is one unit period.
        FirstPaymentCase{"c5i_SinglePayment", TCashFlowList{{D(3, 1, 1978), -1000}, {D(15, 9, 1978), 1080}},
                         pfMonthly, 15, 1, 0.0, 0, true},
        // Quarterly from 1 February to 1 April 2025: two full months, no
        // whole quarter: (30 + 30)/90. The odd period is the 59 days of
        // February and March, all the days to the first payment; 1 July is
        // one quarter and the same 60/90.
        FirstPaymentCase{"QuarterOverFebruary", Loan(9000, D(1, 2, 2025), 12, 800, D(1, 4, 2025), 3), pfQuarterly,
                         1, 0, 60.0 / 90, 59, true},
        // 10 March to 1 April 2025 on the 1st and 15th: 1 April back a month
        // is 1 March, before the advance; 22 days, one semimonth and 7: 1
        // and 7/15, 7 odd days (the schedule's half month before 1 April
        // starts on 15 March, 5 days of interest, a count of its own). 15
        // April is a month (to 15 March) and 5 days: 2 and 5/15, not 2 and
        // 7/15.
        FirstPaymentCase{"FirstAndFifteenth", HalfMonthlyLoan(), pfTwiceMonthly, 0, 1, 7.0 / 15, 7, false},
        // 15 February to 28 February 2027 on the 15th and last day (a
        // month-end series): 28 February back a month is 31 January, before
        // the advance; 13 days, less than a semimonth: 0 and 13/15, 13 odd
        // days of the 13 to the first payment. 15 March back a month is 15
        // February itself: 2 and 0, not 1 and 13/15.
        FirstPaymentCase{"FifteenthAndLastDay", Flows(10000, D(15, 2, 2027), {FifteenthAndLastDay(24, 440)}),
                         pfTwiceMonthly, 31, 0, 13.0 / 15, 13, false},
        // 1 September to 1 October 2025: one month, 0 days. Friday 31
        // October, counted on its own day back to 30 September, is one month
        // and the 29 days from 1 September: 1 and 29/30, not 2 and 0.
        FirstPaymentCase{"MovedOffAWeekend", LoanWithAPaymentMovedOffAWeekend(), pfMonthly, 1, 1, 0.0, 0, false},
        // First periods of whole unit periods. 1 May to 31 May 2027 on the
        // 15th and last day: 31 May back a month is 30 April, before the
        // advance; 30 days, two semimonths, none left: 2 and 0, 0 odd days.
        // 15 June back a month is 15 May, 14 days on: 2 and 14/15, so the
        // payments are counted each at its own time.
        FirstPaymentCase{"TwoSemimonths", Flows(10000, D(1, 5, 2027), {FifteenthAndLastDay(24, 440, 5)}),
                         pfTwiceMonthly, 31, 2, 0.0, 0, false},
        // Monthly on month ends from 31 May 2027, made 1 May: 30 days, a
        // whole month; 30 June is 31 May and 30 days, 2 months; and so on.
        FirstPaymentCase{"MonthToMonthEnd", Loan(10000, D(1, 5, 2027), 12, 880, D(31, 5, 2027), 1), pfMonthly, 31, 1,
                         0.0, 0, true},
        // Quarterly on month ends from 31 July 2027, made 1 May: two months
        // back to 31 May and 30 days, (60 + 30)/90, a whole quarter; 31
        // October is five months and 30 days, two quarters. The calendar's
        // quarter before 31 July would begin on 30 April, a day before the
        // advance: no odd days, never a negative count.
        FirstPaymentCase{"QuarterToMonthEnd", Loan(10000, D(1, 5, 2027), 8, 1400, D(31, 7, 2027), 3), pfQuarterly, 31,
                         1, 0.0, 0, true},
        // Weekly, 28 days to the first payment: 4 weeks and 0.
        FirstPaymentCase{"FourWeeks", Loan(500, D(3, 5, 2027), 30, 17.60, D(31, 5, 2027), 0, 7), pfWeekly, 0, 4, 0.0,
                         0, true},
        // Yearly on month ends from 31 December 2028, made 1 January 2028:
        // 11 months and 30 days, in days 365, a whole year; 31 December 2029
        // is a year (back to 31 December 2028) and the same 365 days: 2 and 0.
        FirstPaymentCase{"LeapYear", Loan(10000, D(1, 1, 2028), 5, 2500, D(31, 12, 2028), 12), pfAnnually, 31, 1, 0.0,
                         0, true}),
    [](const ::testing::TestParamInfo<FirstPaymentCase>& info) { return std::string(info.param.name); });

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
