// Payment dates stepped with the calendar parts carried forward must be the
// dates TcalcDateMath steps one at a time from day numbers, for every
// frequency the stepper takes, from any date, over long runs, and at the end
// of the calendar.
#include <gtest/gtest.h>

#include <random>

#include "engine/dates/date_math.h"
#include "engine/dates/date_stepper.h"

using namespace kelro;

namespace {

struct StepCase {
    uint8_t frequency;
    bool monthEnd;
};

class StepperAgreesWithDateMath : public ::testing::TestWithParam<StepCase> {};

TStDate Expected(TcalcDateMath& math, const StepCase& c, TStDate date)
{
    return c.monthEnd ? math.NextMonthEndDate(c.frequency, date, 0, 0) : math.NextPaymentDate(c.frequency, date, 0, 0);
}

// Runs of 400 steps from random dates (many on the 29th to 31st, where month
// steps take a shorter month's last day), each step compared, with the
// calendar parts.
TEST_P(StepperAgreesWithDateMath, OverLongRunsFromRandomDates)
{
    const StepCase c = GetParam();
    std::mt19937 rng(c.frequency * 2 + c.monthEnd);
    std::uniform_int_distribution<int> year(1600, 3990), month(1, 12), day(25, 31), anyDay(1, 31);
    for (int run = 0; run < 60; ++run) {
        const int m = month(rng), y = year(rng);
        int d = run % 2 ? day(rng) : anyDay(rng);
        d = std::min(d, DaysInMonth(m, y));
        TStDate date = DMYtoStDate(d, m, y);
        // A series that keeps its first date's day.
        TcalcDateMath math;
        math.DayOfMonth = d;
        TPaymentDateStepper stepper(c.frequency, c.monthEnd, d);
        for (int k = 0; k < 400 && date != BadDate; ++k) {
            const TStDate want = Expected(math, c, date);
            const TStDate got = stepper.Next(date);
            ASSERT_EQ(got, want) << "from day " << date << " step " << k;
            if (got != BadDate) {
                int wd, wm, wy;
                StDateToDMY(got, wd, wm, wy);
                ASSERT_EQ(stepper.Day(), wd);
                ASSERT_EQ(stepper.Month(), wm);
                ASSERT_EQ(stepper.Year(), wy);
            }
            date = got;
        }
    }
}

// A step from a date the stepper did not return starts afresh from it: a
// date of the series (here on the 30th, or a shorter month's last day) keeps
// the series' day, any other its own.
TEST_P(StepperAgreesWithDateMath, FromDatesItDidNotReturn)
{
    const StepCase c = GetParam();
    std::mt19937 rng(100 + c.frequency);
    std::uniform_int_distribution<TStDate> any(0, MaxDate);
    TcalcDateMath math;
    math.DayOfMonth = 30;
    TPaymentDateStepper stepper(c.frequency, c.monthEnd, 30);
    for (int k = 0; k < 3000; ++k) {
        const TStDate date = any(rng);
        ASSERT_EQ(stepper.Next(date), Expected(math, c, date)) << "from day " << date;
    }
}

// The last steps of the calendar: past 31 December 3999 there is no date.
TEST_P(StepperAgreesWithDateMath, AtTheEndOfTheCalendar)
{
    const StepCase c = GetParam();
    TcalcDateMath math;
    math.DayOfMonth = 31;
    TPaymentDateStepper stepper(c.frequency, c.monthEnd, 31);
    for (TStDate date = MaxDate - 400; date <= MaxDate; ++date)
        ASSERT_EQ(stepper.Next(date), Expected(math, c, date)) << "from day " << date;
    EXPECT_EQ(stepper.Next(BadDate), BadDate);
    EXPECT_EQ(stepper.Next(MaxDate + 1), BadDate);
}

std::string StepName(const testing::TestParamInfo<StepCase>& info)
{
    return "frequency" + std::to_string(info.param.frequency) + (info.param.monthEnd ? "_month_ends" : "");
}

INSTANTIATE_TEST_SUITE_P(Frequencies, StepperAgreesWithDateMath,
                         ::testing::Values(StepCase{1, false}, StepCase{2, false}, StepCase{3, false},
                                           StepCase{5, false}, StepCase{6, false}, StepCase{7, false},
                                           StepCase{8, false}, StepCase{9, false}, StepCase{10, false},
                                           StepCase{1, true}, StepCase{2, true}, StepCase{3, true}, StepCase{5, true},
                                           StepCase{6, true}, StepCase{7, true}, StepCase{8, true}, StepCase{9, true},
                                           StepCase{10, true}),
                         StepName);

TEST(PaymentDateStepper, StepsWhatItCanAndLeavesTheRest)
{
    EXPECT_TRUE(TPaymentDateStepper::Steps(6, 0));
    EXPECT_TRUE(TPaymentDateStepper::Steps(1, 0));
    EXPECT_FALSE(TPaymentDateStepper::Steps(4, 0)); // twice monthly
    EXPECT_FALSE(TPaymentDateStepper::Steps(6, 1)); // weekend adjustment
    EXPECT_FALSE(TPaymentDateStepper::Steps(0, 0));
    EXPECT_FALSE(TPaymentDateStepper::Steps(11, 0));
}

// The first months of the calendar step like any others.
TEST(PaymentDateStepper, FromTheFirstDaysOfTheCalendar)
{
    for (const uint8_t frequency : {1, 2, 6, 7, 10}) {
        TcalcDateMath math;
        TPaymentDateStepper stepper(frequency, false);
        for (TStDate date = 0; date < 120; ++date)
            ASSERT_EQ(stepper.Next(date), math.NextPaymentDate(frequency, date, 0, 0)) << int(frequency);
    }
}

// Hand-checked steps: a series on the 31st takes February's last day and is
// back on the 31st in March; on the 29th it takes 28 February in a common
// year; month-end steps land on month ends whatever the day.
TEST(PaymentDateStepper, MonthStepsKeepTheSeriesDay)
{
    TPaymentDateStepper on31st(6, false, 31);
    EXPECT_EQ(on31st.Next(DMYtoStDate(31, 1, 2025)), DMYtoStDate(28, 2, 2025));
    EXPECT_EQ(on31st.Next(DMYtoStDate(28, 2, 2025)), DMYtoStDate(31, 3, 2025));
    EXPECT_EQ(on31st.Next(DMYtoStDate(31, 1, 2024)), DMYtoStDate(29, 2, 2024));
    TPaymentDateStepper on29th(6, false, 29);
    EXPECT_EQ(on29th.Next(DMYtoStDate(29, 1, 2025)), DMYtoStDate(28, 2, 2025));
    EXPECT_EQ(on29th.Next(DMYtoStDate(28, 2, 2025)), DMYtoStDate(29, 3, 2025));
    TPaymentDateStepper ends(6, true);
    EXPECT_EQ(ends.Next(DMYtoStDate(31, 1, 2024)), DMYtoStDate(29, 2, 2024));
    EXPECT_EQ(ends.Next(DMYtoStDate(29, 2, 2024)), DMYtoStDate(31, 3, 2024));
    EXPECT_EQ(ends.Next(DMYtoStDate(30, 4, 2024)), DMYtoStDate(31, 5, 2024));
}

// The whole years of the calendar difference, from calendar parts, over
// random pairs and over every month end and day around an anniversary.
TEST(WholeYearsSince, AgreesWithDateDiff)
{
    std::mt19937 rng(77);
    std::uniform_int_distribution<TStDate> any(0, MaxDate);
    auto check = [](TStDate a, TStDate b) {
        if (a > b)
            std::swap(a, b);
        int d1, m1, y1, d2, m2, y2;
        StDateToDMY(a, d1, m1, y1);
        StDateToDMY(b, d2, m2, y2);
        ASSERT_EQ(TWholeYearsSince(d1, m1, y1).To(d2, m2, y2), DateDiff(a, b).Years) << a << " to " << b;
    };
    for (int k = 0; k < 20000; ++k)
        check(any(rng), any(rng));
    for (const TStDate first : {DMYtoStDate(31, 1, 2024), DMYtoStDate(29, 2, 2024), DMYtoStDate(28, 2, 2025),
                                DMYtoStDate(30, 4, 2025), DMYtoStDate(15, 6, 2025)})
        for (TStDate date = first; date < first + 3 * 366; ++date)
            check(first, date);
}

} // namespace
