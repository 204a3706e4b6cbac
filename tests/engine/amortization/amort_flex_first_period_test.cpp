// The first period of the dated schedule: regular, short and long first
// periods, the odd-days interest of a long one under each method and each
// paid-when choice, and the short-period reduction.
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

#include "engine/core/global_types.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

struct ClassCase {
    const char* name;
    TStDate origination, first;
    uint8_t frequency;
    uint8_t kind;
    int32_t oddDays, wholePeriods;
    double fraction;
};

class FirstPeriodKind : public ::testing::TestWithParam<ClassCase> {};

TEST_P(FirstPeriodKind, IsClassifiedFromTheDays)
{
    const auto& c = GetParam();
    Loan l;
    l.origination = c.origination;
    l.first = c.first;
    l.frequency = c.frequency;
    l.compounding = c.frequency;
    auto s = Calculated(l);
    EXPECT_EQ(s->FirstPeriodKind, c.kind);
    EXPECT_EQ(s->OddDays, c.oddDays);
    EXPECT_EQ(s->OddWholePeriods, c.wholePeriods);
    EXPECT_NEAR(s->OddFraction, c.fraction, 1e-12);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, FirstPeriodKind,
    ::testing::Values(
        // Exactly one month.
        ClassCase{"regular_month", D(2025, 1, 1), D(2025, 2, 1), 6, fpRegular, 0, 1, 0},
        // 15 January to 1 February: 17 days, no whole month.
        ClassCase{"short_17_days", D(2025, 1, 15), D(2025, 2, 1), 6, fpShort, 17, 0, 17.0 / 30},
        // 15 January to 1 March: one month (1 February to 1 March) and 17 days.
        ClassCase{"long_month_and_17_days", D(2025, 1, 15), D(2025, 3, 1), 6, fpLong, 17, 1, 17.0 / 30},
        // Two whole months: long, with no odd days beyond them.
        ClassCase{"long_two_months", D(2025, 1, 1), D(2025, 3, 1), 6, fpLong, 0, 2, 0},
        // A quarter exactly.
        ClassCase{"regular_quarter", D(2025, 1, 1), D(2025, 4, 1), 8, fpRegular, 0, 1, 0},
        // Weekly, 10 days: one week and 3 days.
        ClassCase{"long_week", D(2025, 1, 1), D(2025, 1, 11), 2, fpLong, 3, 1, 3.0 / 7}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a long first period: 250000 at 12% (1% a month), 15 January to 1 March,
// 12 payments, payment solved. The regular part is one month; the odd part is
// 17 days (17/30 of a month), and its interest on 250000 is, by method:
//   Prorated     250000 x (1.01^(17/30) - 1)              = 1413.6118 -> 1413.61
//   Simple 360   250000 x 0.12 / 360 x 17                 = 1416.6667 -> 1416.67
//   Simple 365   250000 x 0.12 / 365 x 17                 = 1397.2603 -> 1397.26
//   Compound 360 daily rate 1.01^(1/30) - 1 over 17 days   = 1413.6118 -> 1413.61
//                (the same as prorated: 30 nominal days a month)
//   Compound 365 daily rate 1.01^(12/365) - 1 over 17 days = 1394.1934 -> 1394.19
// Without odd interest the payment is PMT(1%; 12; -250000) = 22212.1972 ->
// 22212.20 and the first regular month charges 1% of 250000 = 2500.00.
// Amortized, the balance opens at 250000 + odd and the payment becomes
// PMT(1%; 12; -(250000 + odd)).

constexpr double kOdd[6] = {0, 1413.61, 1416.67, 1397.26, 1413.61, 1394.19};
// PMT(1%; 12; -(250000 + odd)) rounded, and 1% of that balance rounded.
constexpr double kAmortizedPayment[6] = {22212.20, 22337.79, 22338.07, 22336.34, 22337.79, 22336.07};
constexpr double kAmortizedFirstInterest[6] = {2500.00, 2514.14, 2514.17, 2513.97, 2514.14, 2513.94};

class LongFirstPeriod : public ::testing::TestWithParam<std::tuple<uint8_t, uint8_t>> {};

TEST_P(LongFirstPeriod, OddDaysInterestGoesWhereTheSettingSays)
{
    const auto [calc, when] = GetParam();
    Loan l;
    l.amount = 250000;
    l.origination = D(2025, 1, 15);
    l.first = D(2025, 3, 1);
    l.oddDaysCalc = calc;
    l.oddDaysPaidWhen = when;
    auto s = Calculated(l);
    ASSERT_EQ(s->FirstPeriodKind, fpLong);
    const double odd = when == opNone ? 0 : kOdd[calc];
    EXPECT_NEAR(Money(s->OddDaysInterest), odd, 1e-9);
    EXPECT_EQ(s->OddDaysForFirst, when == opWithFirst ? Currency::FromDouble(odd) : Currency());

    const auto& o = s->Rows()[0];
    const auto& f = s->Rows()[1];
    // The origination row describes the odd part, the first row one month.
    EXPECT_NEAR(o.PerSince, 17.0 / 30, 1e-12);
    EXPECT_EQ(o.DaysSince, 17);
    EXPECT_DOUBLE_EQ(f.PerSince, 1.0);
    EXPECT_EQ(f.DaysSince, 30);

    const bool amortized = when == opAmortized;
    EXPECT_NEAR(o.Interest, when == opWithOrigination ? odd : 0, 1e-9);
    EXPECT_NEAR(o.Pmt, o.Interest, 1e-9);
    EXPECT_NEAR(o.Principal, amortized ? odd : 0, 1e-9);
    EXPECT_NEAR(o.PrinBal, 250000 + (amortized ? odd : 0), 1e-9);

    const double payment = amortized ? kAmortizedPayment[calc] : 22212.20;
    EXPECT_NEAR(Money(s->Payment), payment, 1e-9);
    const double firstInterest = amortized ? kAmortizedFirstInterest[calc] : 2500.00;
    EXPECT_NEAR(f.Interest, firstInterest + (when == opWithFirst ? odd : 0), 1e-9);
    EXPECT_NEAR(f.Pmt, payment + (when == opWithFirst ? odd : 0), 1e-9);
    EXPECT_NEAR(Money(s->FirstPayment), f.Pmt, 1e-4);
    EXPECT_NEAR(s->Rows()[2].Pmt, payment, 1e-9);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethodAndTiming, LongFirstPeriod,
    ::testing::Combine(::testing::Values<uint8_t>(odNoOddInterest, odProrated, odSimple360, odSimple365,
                                                  odCompound360, odCompound365),
                       ::testing::Values<uint8_t>(opNone, opWithOrigination, opWithFirst, opAmortized)),
    [](const auto& info) {
        return "calc" + std::to_string(std::get<0>(info.param)) + "_when" + std::to_string(std::get<1>(info.param));
    });


// --- twice monthly (1st and 15th) with a long first period: 240,000.00 at
// 7 % made 10 March 2025, odd days by Simple 360 paid with the first
// payment. The half months are the series' own: the one ending on 1 April
// starts on 15 March, so 10 March to 1 April is one half month and 5 odd
// days, whose interest is 240000 x 0.07 / 360 x 5 = 233.33; to 1 May the half
// months end on 1 May, 15 April, 1 April and start on 15 March (three), 5 odd
// days before them, and the odd part before the last half month runs 10
// March to 15 April, 36 days: 240000 x 0.07 / 360 x 36 = 1680.00. The first
// payment's own half month charges 240000 x 0.07 / 24 = 700.00 (hand
// calculation). These were 7 odd days (326.67) and 37 days (1,726.67) when a
// half month was taken as the 15 days before the payment.
struct TwiceMonthlyCase {
    const char* name;
    TStDate first;
    int32_t wholePeriods, originationDays;
    double oddInterest;
};

class TwiceMonthlyLongFirstPeriod : public ::testing::TestWithParam<TwiceMonthlyCase> {};

TEST_P(TwiceMonthlyLongFirstPeriod, ChargesTheOddDays)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = 240000;
    l.rate = 7;
    l.term = 48;
    l.frequency = l.compounding = 4;
    l.twiceMonthlyRule = 0;
    l.origination = D(2025, 3, 10);
    l.first = c.first;
    l.oddDaysCalc = odSimple360;
    l.oddDaysPaidWhen = opWithFirst;
    auto s = Calculated(l);
    ASSERT_EQ(s->FirstPeriodKind, fpLong);
    EXPECT_EQ(s->OddDays, 5);
    EXPECT_EQ(s->OddWholePeriods, c.wholePeriods);
    EXPECT_EQ(s->Rows()[0].DaysSince, c.originationDays);
    EXPECT_NEAR(Money(s->OddDaysInterest), c.oddInterest, 1e-9);
    const auto& f = s->Rows()[1];
    EXPECT_NEAR(f.Interest, 700.00 + c.oddInterest, 1e-9);
    EXPECT_NEAR(f.Pmt, Money(s->Payment) + c.oddInterest, 1e-9);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(Hand, TwiceMonthlyLongFirstPeriod,
                         ::testing::Values(TwiceMonthlyCase{"first_of_april", D(2025, 4, 1), 1, 5, 233.33},
                                           TwiceMonthlyCase{"first_of_may", D(2025, 5, 1), 3, 36, 1680.00}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the first period counted on the loan's own payment series. The period
// before the first payment starts on the series' date one period before it
// (month-end series on month ends, a 29th series on the 29th or February's
// end, twice monthly by the rule), never a date moved off a weekend; the odd
// days are the calendar days from the origination to that date under every
// rate basis. Each row is a class of loans the count before got wrong; the
// figures are worked with Python decimal (working beside each row; interest
// rounded half up to cents). "was" is what the count before charged.
struct SeriesFirstPeriodCase {
    const char* name;
    uint8_t frequency;
    TStDate origination, first;
    double amount, rate;
    uint8_t rateBasis, lastDayOfMonth, weekendAdjust, twiceMonthlyRule, oddDaysCalc;
    uint8_t kind;
    // The days of the odd part before the last whole period, which the
    // origination row describes, for a long first period; the days of the
    // whole first period, which the first payment row then covers, for a
    // regular or short one.
    int32_t oddDays, wholePeriods, periodDays;
    double oddInterest;
    double firstInterest; // the first payment row's interest; < 0: not checked
};

class FirstPeriodOnTheSeries : public ::testing::TestWithParam<SeriesFirstPeriodCase> {};

TEST_P(FirstPeriodOnTheSeries, CountsFromTheSeriesDateBefore)
{
    const auto& c = GetParam();
    Loan l;
    l.term = 24;
    l.frequency = l.compounding = c.frequency;
    l.origination = c.origination;
    l.first = c.first;
    l.amount = c.amount;
    l.rate = c.rate;
    l.rateBasis = c.rateBasis;
    l.lastDayOfMonth = c.lastDayOfMonth;
    l.weekendAdjust = c.weekendAdjust;
    l.twiceMonthlyRule = c.twiceMonthlyRule;
    l.oddDaysCalc = c.oddDaysCalc;
    l.oddDaysPaidWhen = opWithOrigination;
    auto s = Calculated(l);
    EXPECT_EQ(s->FirstPeriodKind, c.kind);
    EXPECT_EQ(s->OddDays, c.oddDays);
    EXPECT_GE(s->OddDays, 0);
    EXPECT_EQ(s->OddWholePeriods, c.wholePeriods);
    EXPECT_EQ(s->Rows()[c.kind == fpLong ? 0 : 1].DaysSince, c.periodDays);
    EXPECT_NEAR(Money(s->OddDaysInterest), c.oddInterest, 1e-9);
    // Paid at closing: the origination row carries it.
    EXPECT_NEAR(s->Rows()[0].Interest, c.oddInterest, 1e-9);
    if (c.firstInterest >= 0) {
        EXPECT_NEAR(s->Rows()[1].Interest, c.firstInterest, 1e-9);
    }
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    LoanClasses, FirstPeriodOnTheSeries,
    ::testing::Values(
        // Month-end rule, first payment 30 November: the month before it
        // starts on 31 October, 7 days after 24 October. Prorated over 7/30
        // of a month: 43248.06 x ((1 + 0.15592/12)^(7/30) - 1) = 130.47 (was
        // 6 days from 30 October, 111.81); the first payment's month
        // 43248.06 x 0.15592 / 12 = 561.94.
        SeriesFirstPeriodCase{"monthEndProrated", 6, D(2032, 10, 24), D(2032, 11, 30), 43248.06, 15.592, 0, 1, 0, 0,
                              odProrated, fpLong, 7, 1, 7, 130.47, 561.94},
        // The same under Actual/360 by Simple 360: 43248.06 x 0.15592 x 7 /
        // 360 = 131.12.
        SeriesFirstPeriodCase{"monthEndSimple360Actual", 6, D(2032, 10, 24), D(2032, 11, 30), 43248.06, 15.592, 3, 1,
                              0, 0, odSimple360, fpLong, 7, 1, 7, 131.12, -1},
        // Semiannual on month ends from 30 June to 31 December 1998: one
        // regular period (was long with 1 odd day); 10000 x 0.08 / 2 = 400.00.
        SeriesFirstPeriodCase{"semiannualRegular", 9, D(1998, 6, 30), D(1998, 12, 31), 10000, 8, 0, 1, 0, 0,
                              odSimple360, fpRegular, 0, 1, 180, 0.00, 400.00},
        // Annual, month-end rule, first payment 28 February 2029: the year
        // before it starts on 29 February 2028, 35 days after 25 January:
        // 25185.74 x 0.08602 x 35 / 360 = 210.63 (was 34 days, 204.61), under
        // the Ordinary and the Actual/360 basis alike; the first year
        // 25185.74 x 0.08602 = 2166.48.
        SeriesFirstPeriodCase{"annualMonthEndOrdinary", 10, D(2028, 1, 25), D(2029, 2, 28), 25185.74, 8.602, 0, 1, 0,
                              0, odSimple360, fpLong, 35, 1, 35, 210.63, 2166.48},
        SeriesFirstPeriodCase{"annualMonthEndActual", 10, D(2028, 1, 25), D(2029, 2, 28), 25185.74, 8.602, 3, 1, 0, 0,
                              odSimple360, fpLong, 35, 1, 35, 210.63, -1},
        // A series on the 29th: 29 February to 29 March 2012 is a regular
        // month (was short); 10000 x 0.12 / 12 = 100.00.
        SeriesFirstPeriodCase{"the29thRegular", 6, D(2012, 2, 29), D(2012, 3, 29), 10000, 12, 0, 0, 0, 0, odSimple360,
                              fpRegular, 0, 1, 30, 0.00, 100.00},
        // Bimonthly on the 29th: the period before 29 February 2040 starts
        // on 29 December, before the origination on the 31st: short (was
        // regular), 60 days, 1 month (29 Jan) + 29 days = 59/60 of a period:
        // 10000 x (1.02^(59/60) - 1) = 196.63.
        SeriesFirstPeriodCase{"bimonthlyThe29thShort", 7, D(2039, 12, 31), D(2040, 2, 29), 10000, 12, 0, 0, 0, 0,
                              odSimple360, fpShort, 60, 0, 60, 0.00, 196.63},
        // Bimonthly on the 31st, weekends forced to Monday: the period before
        // 31 May 2035 starts on Saturday 31 March, not on Monday 2 April:
        // 60 odd days from 30 January, 20000 x 0.09 x 60 / 360 = 300.00
        // (was 62 days, 310.00).
        SeriesFirstPeriodCase{"bimonthlySaturdayNotMoved", 7, D(2035, 1, 30), D(2035, 5, 31), 20000, 9, 3, 0, 3, 0,
                              odSimple360, fpLong, 1, 2, 60, 300.00, -1},
        // Twice monthly, 15th and last day, made on Saturday 15 January 2011,
        // the series' date before 31 January, weekends forced to Friday: a
        // regular half month (was -1 odd day, 3960 x 0.10 x -1 / 360 =
        // -1.10); 3960 x 0.10 / 24 = 16.50.
        SeriesFirstPeriodCase{"twiceMonthlyOnASaturday", 4, D(2011, 1, 15), D(2011, 1, 31), 3960, 10, 0, 0, 2, 2,
                              odSimple360, fpRegular, 0, 1, 15, 0.00, 16.50},
        // 15 to 31 May and 15 to 28 February: one half month each (was long
        // with 1 odd day, 68377.93 x 0.02728 / 360 = 5.18); 68377.93 x
        // 0.02728 / 24 = 77.72.
        SeriesFirstPeriodCase{"twiceMonthly15To31May", 4, D(2026, 5, 15), D(2026, 5, 31), 68377.93, 2.728, 0, 0, 0, 2,
                              odSimple360, fpRegular, 0, 1, 15, 0.00, 77.72},
        SeriesFirstPeriodCase{"twiceMonthly15To28February", 4, D(2026, 2, 15), D(2026, 2, 28), 68377.93, 2.728, 0, 0,
                              0, 2, odSimple360, fpRegular, 0, 1, 15, 0.00, 77.72},
        // 9 June to 31 July 2024, 15th and last day: the half month before
        // 31 July starts on 15 July, 36 days on: 37134.28 x 0.07445 x 36 /
        // 360 = 276.46 (was 52 - 15 = 37 days, 284.14), Ordinary and Actual
        // alike; 6 odd days before the three half months from 15 June; the
        // first half month 37134.28 x 0.07445 / 24 = 115.19.
        SeriesFirstPeriodCase{"twiceMonthlyOrdinary", 4, D(2024, 6, 9), D(2024, 7, 31), 37134.28, 7.445, 0, 0, 0, 2,
                              odSimple360, fpLong, 6, 3, 36, 276.46, 115.19},
        SeriesFirstPeriodCase{"twiceMonthlyActual", 4, D(2024, 6, 9), D(2024, 7, 31), 37134.28, 7.445, 3, 0, 0, 2,
                              odSimple360, fpLong, 6, 3, 36, 276.46, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a short first period: 250000 at 12%, 15 January to 1 February (17 days),
// 12 payments, payment solved. The odd-days method does not apply to a short
// period. Without a Short Period Interest Calculation its interest follows
// the rate basis:
//   basis 0: 17/30 of a month, 250000 x (1.01^(17/30) - 1) = 1413.61
//   basis 4 (Actual/365): 17 days at 1.01^(12/365) - 1 a day = 1394.19
// The payment on basis 0 is 22212.20; on basis 4 the period rate is
// 12% x 30 / 365, PMT(0.98630%; 12; -250000) = 22192.9767 -> 22192.98.
// Reduce First takes off the interest the short period did not use: a full
// month (basis 0: 2500.00; basis 4: the 31 days from 1 January,
// 250000 x (1.01^(12 x 31 / 365) - 1) = 2548.19) less the short interest.
// The Short Period Interest Calculation figures the short period, and the
// full month Reduce First compares it with, by its method; the simple
// methods count both in calendar days, the full month the 31 from 1 January
// whatever the rate basis, so the reduction is the interest of the 14 days
// before the loan was made:
//   Prorated    17/30 of a month compounded at 1%: 1413.61; full 2500.00
//   Simple 360  250000 x 0.12 / 360 x 17 = 1416.67; full 31 days 2583.33
//   Simple 365  250000 x 0.12 / 365 x 17 = 1397.26; full 31 days 2547.95

struct ShortCase {
    const char* name;
    uint8_t basis, shortHow, oddCalc, shortCalc;
    double payment, interest, firstPmt;
};

class ShortFirstPeriod : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFirstPeriod, ChargesTheDaysAndReducesTheFirstPaymentWhenAsked)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = 250000;
    l.origination = D(2025, 1, 15);
    l.first = D(2025, 2, 1);
    l.rateBasis = c.basis;
    l.shortPeriodPaidHow = c.shortHow;
    l.shortPeriodCalc = c.shortCalc;
    l.oddDaysCalc = c.oddCalc;
    l.oddDaysPaidWhen = opWithOrigination;
    auto s = Calculated(l);
    ASSERT_EQ(s->FirstPeriodKind, fpShort);
    EXPECT_EQ(s->OddDaysInterest, Currency());
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    const auto& o = s->Rows()[0];
    const auto& f = s->Rows()[1];
    EXPECT_EQ(o.Interest, 0);
    EXPECT_EQ(o.PerSince, 0);
    EXPECT_EQ(o.DaysSince, 0);
    EXPECT_NEAR(f.PerSince, 17.0 / 30, 1e-12);
    EXPECT_EQ(f.DaysSince, 17);
    EXPECT_NEAR(f.Interest, c.interest, 1e-9);
    EXPECT_NEAR(f.Pmt, c.firstPmt, 1e-9);
    ExpectInvariants(*s);

    // Recomputed from its own rows the schedule charges the same.
    auto again = Configured(l);
    TFlexAmortRows rows;
    s->CopyTo(&rows);
    again->LoadTransactions(&rows);
    EXPECT_NEAR(again->Rows()[1].Interest, c.interest, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, ShortFirstPeriod,
    ::testing::Values(
        ShortCase{"no_reduction", 0, 0, odNoOddInterest, 0, 22212.20, 1413.61, 22212.20},
        ShortCase{"reduce_first", 0, 1, odNoOddInterest, 0, 22212.20, 1413.61, 22212.20 - (2500.00 - 1413.61)},
        // "Reduce All" is not a reduction of the first payment.
        ShortCase{"reduce_all_code", 0, 2, odNoOddInterest, 0, 22212.20, 1413.61, 22212.20},
        // The odd-days method is for long first periods only.
        ShortCase{"odd_days_prorated_ignored", 0, 1, odProrated, 0, 22212.20, 1413.61, 21125.81},
        ShortCase{"odd_days_simple_365_ignored", 0, 1, odSimple365, 0, 22212.20, 1413.61, 21125.81},
        ShortCase{"odd_days_compound_365_ignored", 0, 0, odCompound365, 0, 22212.20, 1413.61, 22212.20},
        ShortCase{"actual_365", 4, 0, odNoOddInterest, 0, 22192.98, 1394.19, 22192.98},
        ShortCase{"actual_365_reduce_first", 4, 1, odSimple360, 0, 22192.98, 1394.19, 22192.98 - (2548.19 - 1394.19)},
        ShortCase{"short_prorated", 0, 0, odNoOddInterest, scProrated, 22212.20, 1413.61, 22212.20},
        ShortCase{"short_prorated_reduce_first", 0, 1, odNoOddInterest, scProrated, 22212.20, 1413.61,
                  22212.20 - (2500.00 - 1413.61)},
        ShortCase{"short_simple_360", 0, 0, odNoOddInterest, scSimple360, 22212.20, 1416.67, 22212.20},
        ShortCase{"short_simple_360_reduce_first", 0, 1, odNoOddInterest, scSimple360, 22212.20, 1416.67,
                  22212.20 - (2583.33 - 1416.67)},
        ShortCase{"short_simple_365", 0, 0, odNoOddInterest, scSimple365, 22212.20, 1397.26, 22212.20},
        ShortCase{"short_simple_365_reduce_first", 0, 1, odNoOddInterest, scSimple365, 22212.20, 1397.26,
                  22212.20 - (2547.95 - 1397.26)},
        ShortCase{"actual_365_short_simple_365_reduce_first", 4, 1, odNoOddInterest, scSimple365, 22192.98, 1397.26,
                  22192.98 - (2547.95 - 1397.26)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reduce First never raises the first payment. 100,000.00 at 6 %
// compounded monthly on the Ordinary basis, payment solved, the short first
// period figured by Simple 360 or Simple 365. The whole period is counted in
// calendar days like the short part, so the reduction is the interest of the
// days between the period's start and the loan. (Counted as 360 days a year
// and 90 a quarter, the whole period was shorter than the short part and the
// "reduction" a surcharge: 13,778.33, 13,777.19 and 10,864.40.)
//
// Annual, made 1 January 2028, first payment 31 December 2028: the year
// before it runs from 31 December 2027, 366 days; the loan has 365 of them.
// Each year 1.005^12 - 1 = 6.1677812 %, PMT(6.1677812 %; 10; -100000)
// = 13695.0033 -> 13,695.00.
//   Simple 360: 100000 x 0.06 x 365 / 360 = 6083.33, whole 366 days 6100.00,
//               first payment 13695.00 - (6100.00 - 6083.33) = 13,678.33
//   Simple 365: 100000 x 0.06 x 365 / 365 = 6000.00, whole 366 days 6016.44,
//               first payment 13695.00 - (6016.44 - 6000.00) = 13,678.56
// Quarterly, made 1 July 2027, first payment 30 September 2027: the quarter
// from 30 June is 92 days, the loan has 91. Each quarter 1.005^3 - 1
// = 1.5075125 %, PMT(1.5075125 %; 10; -100000) = 10847.7338 -> 10,847.73.
//   Simple 360: 91 days 1516.67, 92 days 1533.33, first payment
//               10847.73 - 16.66 = 10,831.07
// Half a month (the control, reduced as before): monthly, made 16 April
// 2027, first payment 1 May 2027, 15 days of the 30 from 1 April; each month
// 0.5 %, PMT(0.5 %; 36; -100000) = 3042.1937 -> 3,042.19.
//   Simple 360: 15 days 250.00, 30 days 500.00, first payment 2,792.19
//   Simple 365: 15 days 246.58, 30 days 493.15, first payment
//               3042.19 - 246.57 = 2,795.62

struct ReduceFirstCase {
    const char* name;
    uint8_t frequency;
    int32_t term;
    TStDate origination, first;
    uint8_t shortCalc;
    double payment, shortInterest, firstPmt;
};

void PrintTo(const ReduceFirstCase& c, std::ostream* os) { *os << c.name; }

class ReduceFirst : public ::testing::TestWithParam<ReduceFirstCase> {};

TEST_P(ReduceFirst, TakesOffTheDaysBeforeTheLoanAndNeverAddsToThePayment)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = 100000;
    l.rate = 6;
    l.term = c.term;
    l.frequency = c.frequency;
    l.compounding = 6; // monthly
    l.origination = c.origination;
    l.first = c.first;
    l.shortPeriodCalc = c.shortCalc;
    l.shortPeriodPaidHow = spReduceFirst;
    l.lastDayOfMonth = 1;
    auto s = Calculated(l);
    ASSERT_EQ(s->FirstPeriodKind, fpShort);
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    const auto& f = s->Rows()[1];
    EXPECT_NEAR(f.Interest, c.shortInterest, 1e-9);
    EXPECT_NEAR(f.Pmt, c.firstPmt, 1e-9);
    EXPECT_NEAR(Money(s->FirstPayment), c.firstPmt, 1e-9);
    EXPECT_LT(f.Pmt, c.payment);
    ExpectInvariants(*s);

    // Without the reduction the first payment is the level one: only
    // Reduce First moves.
    l.shortPeriodPaidHow = spNoReduction;
    auto plain = Calculated(l);
    EXPECT_NEAR(plain->Rows()[1].Interest, c.shortInterest, 1e-9);
    EXPECT_NEAR(plain->Rows()[1].Pmt, c.payment, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, ReduceFirst,
    ::testing::Values(ReduceFirstCase{"annual_leap_year_simple_360", pfAnnually, 10, D(2028, 1, 1), D(2028, 12, 31),
                                      scSimple360, 13695.00, 6083.33, 13678.33},
                      ReduceFirstCase{"annual_leap_year_simple_365", pfAnnually, 10, D(2028, 1, 1), D(2028, 12, 31),
                                      scSimple365, 13695.00, 6000.00, 13678.56},
                      ReduceFirstCase{"quarter_of_92_days_simple_360", pfQuarterly, 10, D(2027, 7, 1),
                                      D(2027, 9, 30), scSimple360, 10847.73, 1516.67, 10831.07},
                      ReduceFirstCase{"half_month_simple_360", pfMonthly, 36, D(2027, 4, 16), D(2027, 5, 1),
                                      scSimple360, 3042.19, 250.00, 2792.19},
                      ReduceFirstCase{"half_month_simple_365", pfMonthly, 36, D(2027, 4, 16), D(2027, 5, 1),
                                      scSimple365, 3042.19, 246.58, 2795.62}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reduce First with the short period Prorated: 100,000.00 at 8 %,
// compounded as often as paid, payment solved, month ends kept. The short
// period is a part of a period in 30-day months, counted back from the first
// payment on its own day of the month, and compounded over it; Reduce First
// takes off a whole period's interest less that.
// One day short of a year, 1 January to 31 December 2027 (and 2028, a leap
// year): 11 months back to 31 January and the 30 days from 1 January are
// 360, a whole year: 8 % of 100,000 = 8,000.00 and nothing to take off; the
// payment PMT(8 %; 10; -100000) = 14902.9489 -> 14,902.95.
// One day short of a quarter, 1 July to 30 September 2027: 30 Aug, 30 Jul
// and 29 days, 89/90 of a quarter at 2 %: 100000 x (1.02^(89/90) - 1)
// = 1977.5595 -> 1,977.56; the whole quarter 2,000.00; the payment
// PMT(2 %; 10; -100000) = 11132.6528 -> 11,132.65, the first
// 11132.65 - (2000.00 - 1977.56) = 11,110.21. The same whether month ends
// are kept or the series stays on the 30th.
// Half a month, 15 January to 1 February 2027: 17/30 of a month at
// 0.08 / 12: 100000 x ((1 + 0.08/12)^(17/30) - 1) = 377.2338 -> 377.23; the
// month 666.67; PMT(0.6667 %; 12; -100000) = 8,698.84, the first
// 8698.84 - (666.67 - 377.23) = 8,409.40.
struct ProratedCase {
    const char* name;
    uint8_t frequency;
    int32_t term;
    TStDate origination, first;
    uint8_t lastDayOfMonth;
    double part, payment, interest, firstPmt;
};

void PrintTo(const ProratedCase& c, std::ostream* os) { *os << c.name; }

class ProratedShortPeriod : public ::testing::TestWithParam<ProratedCase> {};

TEST_P(ProratedShortPeriod, IsThePartOfAPeriodIn30DayMonths)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = c.term;
    l.frequency = l.compounding = c.frequency;
    l.origination = c.origination;
    l.first = c.first;
    l.lastDayOfMonth = c.lastDayOfMonth;
    l.shortPeriodCalc = scProrated;
    l.shortPeriodPaidHow = spReduceFirst;
    auto s = Calculated(l);
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    const auto& f = s->Rows()[1];
    EXPECT_NEAR(f.PerSince, c.part, 1e-12);
    EXPECT_NEAR(f.Interest, c.interest, 1e-9);
    EXPECT_NEAR(f.Pmt, c.firstPmt, 1e-9);
    EXPECT_LE(f.Pmt, c.payment);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, ProratedShortPeriod,
    ::testing::Values(ProratedCase{"year_2027", pfAnnually, 10, D(2027, 1, 1), D(2027, 12, 31), 1, 1.0, 14902.95,
                                   8000.00, 14902.95},
                      ProratedCase{"leap_year_2028", pfAnnually, 10, D(2028, 1, 1), D(2028, 12, 31), 1, 1.0,
                                   14902.95, 8000.00, 14902.95},
                      ProratedCase{"quarter_month_ends", pfQuarterly, 10, D(2027, 7, 1), D(2027, 9, 30), 1,
                                   89.0 / 90, 11132.65, 1977.56, 11110.21},
                      ProratedCase{"quarter_on_the_30th", pfQuarterly, 10, D(2027, 7, 1), D(2027, 9, 30), 0,
                                   89.0 / 90, 11132.65, 1977.56, 11110.21},
                      ProratedCase{"half_month", pfMonthly, 12, D(2027, 1, 15), D(2027, 2, 1), 1, 17.0 / 30, 8698.84,
                                   377.23, 8409.40}),
    [](const auto& info) { return std::string(info.param.name); });

// --- daily payments: every day is a period, and the first payment covers the
// days since origination whatever the rate basis. 10000 at 3.65% compounded
// daily is 0.01% a day; 30 days: 10000 x (1.0001^30 - 1) = 30.0435 -> 30.04.

class DailyFirstPeriod : public ::testing::TestWithParam<uint8_t> {};

TEST_P(DailyFirstPeriod, CoversTheDaysSinceOrigination)
{
    Loan l;
    l.amount = 10000;
    l.rate = 3.65;
    l.frequency = 1;
    l.compounding = 1;
    l.rateBasis = GetParam();
    l.term = 100;
    l.origination = D(2025, 1, 1);
    l.first = D(2025, 1, 31);
    auto s = Calculated(l);
    EXPECT_EQ(s->FirstPeriodKind, fpRegular);
    EXPECT_NEAR(s->Rows()[1].Interest, 30.04, 1e-9);
    // Each later day charges 0.01% of the balance.
    const auto& r = s->Rows()[5];
    EXPECT_NEAR(r.Interest, std::round(s->Rows()[4].PrinBal / 100) / 100, 0.0051);
    EXPECT_EQ(r.TransDate - s->Rows()[4].TransDate, 1);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(Bases, DailyFirstPeriod, ::testing::Values<uint8_t>(0, 4));

} // namespace
