#include <chrono>

#include <gtest/gtest.h>

#include "engine/dates/st_date.h"

using namespace kelro;
namespace chr = std::chrono;

namespace {
TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

// The standard library's calendar, used as an outside reference for day
// numbers: days since 1 January 1600.
TStDate FromChrono(chr::year_month_day ymd)
{
    return static_cast<TStDate>((chr::sys_days{ymd} - chr::sys_days{chr::year{1600} / 1 / 1}).count());
}
} // namespace

// Day overflow: a day above 28 is taken as 28 while the months move, then the
// days and the excess over 28 are added. Each expectation is counted by hand
// on the calendar.
struct IncDateCase { TStDate from; int days, months, years; TStDate expected; const char* why; };
class IncDateTest : public ::testing::TestWithParam<IncDateCase> {};
TEST_P(IncDateTest, AddsWithDayOverflow)
{
    const auto& c = GetParam();
    EXPECT_EQ(IncDate(c.from, c.days, c.months, c.years), c.expected) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, IncDateTest,
    ::testing::Values(
        IncDateCase{D(2027, 1, 31), 0, 1, 0, D(2027, 3, 3), "28 Feb 2027 + 3 excess days"},
        IncDateCase{D(2028, 1, 31), 0, 1, 0, D(2028, 3, 2), "29 Feb 2028 is the 29th day: 28 Feb + 3 = 2 Mar"},
        IncDateCase{D(2027, 3, 3), 0, 1, 0, D(2027, 4, 3), "no excess below the 29th"},
        IncDateCase{D(2027, 1, 30), 0, 1, 0, D(2027, 3, 2), "28 Feb + 2"},
        IncDateCase{D(2027, 3, 31), 0, -1, 0, D(2027, 3, 3), "back a month: 28 Feb + 3"},
        IncDateCase{D(2027, 11, 30), 0, 3, 0, D(2028, 2, 28) + 2, "Feb 2028 leap: 28 Feb + 2 = 1 Mar"},
        IncDateCase{D(2027, 12, 15), 0, 1, 0, D(2028, 1, 15), "December wraps into January"},
        IncDateCase{D(2027, 1, 15), 0, -1, 0, D(2026, 12, 15), "January wraps back into December"},
        IncDateCase{D(2028, 2, 29), 0, 0, 1, D(2029, 3, 1), "28 Feb 2029 + 1 excess day"},
        IncDateCase{D(2027, 5, 31), 10, 0, 0, D(2027, 6, 10), "plain days"},
        IncDateCase{D(2027, 5, 31), 1, 1, 1, D(2028, 7, 2), "28 Jun 2028 + 1 day + 3 excess"},
        IncDateCase{D(2027, 1, 15), 0, -25, 0, D(2024, 12, 15), "25 months back"},
        IncDateCase{D(3999, 12, 31), 1, 0, 0, BadDate, "past 31 Dec 3999"},
        IncDateCase{D(1600, 1, 1), -1, 0, 0, BadDate, "before 1 Jan 1600"},
        IncDateCase{D(3999, 12, 1), 0, 1, 0, BadDate, "month past the calendar"},
        IncDateCase{BadDate, 0, 1, 0, BadDate, "invalid date passes on"}));

// Truncation: the day is kept, or the target month's last day when shorter.
struct TruncCase { TStDate from; int months, years; TStDate expected; const char* why; };
class IncDateTruncTest : public ::testing::TestWithParam<TruncCase> {};
TEST_P(IncDateTruncTest, ClipsToTheMonthEnd)
{
    const auto& c = GetParam();
    EXPECT_EQ(IncDateTrunc(c.from, c.months, c.years), c.expected) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, IncDateTruncTest,
    ::testing::Values(TruncCase{D(2027, 1, 31), 1, 0, D(2027, 2, 28), "common year"},
                      TruncCase{D(2028, 1, 31), 1, 0, D(2028, 2, 29), "leap year"},
                      TruncCase{D(2027, 8, 31), -6, 0, D(2027, 2, 28), "back six months"},
                      TruncCase{D(2028, 2, 29), 0, 1, D(2029, 2, 28), "29 Feb into a common year"},
                      TruncCase{D(2028, 2, 29), 0, 4, D(2032, 2, 29), "29 Feb into a leap year"},
                      TruncCase{D(2027, 2, 28), 1, 0, D(2027, 3, 28), "a month end is not sticky"},
                      TruncCase{D(2027, 10, 31), 3, 0, D(2028, 1, 31), "over the year end"},
                      TruncCase{D(3999, 12, 31), 1, 0, BadDate, "past the calendar"},
                      TruncCase{BadDate, 1, 0, BadDate, "invalid date passes on"}));

// Truncated month addition checked against the standard library's calendar
// for every day of 2027-2028 and shifts of -13..13 months.
TEST(IncDateTrunc, AgreesWithTheStandardCalendar)
{
    for (chr::sys_days day = chr::sys_days{chr::year{2027} / 1 / 1}; day < chr::sys_days{chr::year{2029} / 1 / 1};
         day += chr::days{1}) {
        const chr::year_month_day ymd{day};
        for (int shift = -13; shift <= 13; ++shift) {
            const chr::year_month target = chr::year_month{ymd.year(), ymd.month()} + chr::months{shift};
            const chr::day last = chr::year_month_day_last{target.year(), chr::month_day_last{target.month()}}.day();
            const chr::year_month_day expected{target.year(), target.month(), ymd.day() < last ? ymd.day() : last};
            ASSERT_EQ(IncDateTrunc(FromChrono(ymd), shift, 0), FromChrono(expected));
        }
    }
}

// Date differences. A month end counts as day 0 of the next month; a smaller
// later day borrows the month before the later date. Counted by hand.
struct DiffCase { TStDate a, b; int days, months, years; const char* why; };
class DateDiffTest : public ::testing::TestWithParam<DiffCase> {};
TEST_P(DateDiffTest, CountsWholeMonthsAndDays)
{
    const auto& c = GetParam();
    const TStDateDiff diff = DateDiff(c.a, c.b);
    EXPECT_EQ(diff.Days, c.days) << c.why;
    EXPECT_EQ(diff.Months, c.months) << c.why;
    EXPECT_EQ(diff.Years, c.years) << c.why;
    const TStDateDiff swapped = DateDiff(c.b, c.a);
    EXPECT_EQ(swapped.Days, c.days) << "either order: " << c.why;
    EXPECT_EQ(swapped.Months, c.months) << "either order: " << c.why;
    EXPECT_EQ(swapped.Years, c.years) << "either order: " << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateDiffTest,
    ::testing::Values(
        DiffCase{D(2027, 1, 15), D(2027, 4, 15), 0, 3, 0, "whole months"},
        DiffCase{D(2027, 1, 15), D(2027, 4, 25), 10, 3, 0, "ten days over"},
        DiffCase{D(2027, 1, 20), D(2027, 4, 15), 26, 2, 0, "borrow March: 15 + 31 - 20"},
        DiffCase{D(2027, 1, 31), D(2027, 2, 28), 0, 1, 0, "month end to month end"},
        DiffCase{D(2027, 1, 31), D(2027, 3, 1), 1, 1, 0, "day 0 of February to 1 March"},
        DiffCase{D(2027, 1, 30), D(2027, 2, 28), 0, 1, 0, "later date a short month end: no negative days"},
        DiffCase{D(2026, 12, 31), D(2027, 12, 31), 0, 0, 1, "a year of month ends"},
        DiffCase{D(2020, 2, 29), D(2027, 3, 1), 1, 0, 7, "29 Feb is day 0 of March"},
        DiffCase{D(2027, 3, 10), D(2027, 3, 10), 0, 0, 0, "same date"},
        DiffCase{D(2026, 11, 20), D(2028, 1, 5), 16, 1, 1, "borrow December 2027: 5 + 31 - 20"}));

TEST(DateDiff, InvalidDatesGiveZero)
{
    const TStDateDiff diff = DateDiff(BadDate, D(2027, 1, 1));
    EXPECT_EQ(diff.Days, 0);
    EXPECT_EQ(diff.Months, 0);
    EXPECT_EQ(diff.Years, 0);
}

// The calendar ends on 31 December 3999; the flexible schedules' limit date,
// 1 January 2079, is an ordinary date here and a two-digit 79 reaches it on
// the epoch 1980.
TEST(StDateRange, LimitsAndEpoch)
{
    EXPECT_EQ(MaxDate, FromChrono(chr::year{3999} / 12 / 31));
    EXPECT_TRUE(IsValidStDate(MaxDate));
    EXPECT_FALSE(IsValidStDate(MaxDate + 1));
    EXPECT_FALSE(IsValidStDate(BadDate));
    EXPECT_EQ(DMYtoStDate(1, 1, 79, 1980), FromChrono(chr::year{2079} / 1 / 1));
    EXPECT_EQ(DMYtoStDate(1, 1, 80, 1980), FromChrono(chr::year{1980} / 1 / 1));
    // A caller's own epoch: 1950 puts 49 in 2049 and 50 in 1950.
    EXPECT_EQ(DMYtoStDate(1, 1, 49, 1950), FromChrono(chr::year{2049} / 1 / 1));
    EXPECT_EQ(DMYtoStDate(1, 1, 50, 1950), FromChrono(chr::year{1950} / 1 / 1));
    EXPECT_EQ(IncDate(D(2078, 12, 31), 1, 0, 0), FromChrono(chr::year{2079} / 1 / 1));
}

// Over every pair of dates in a two-year window the difference is a proper
// years/months/days split: months 0..11, days 0..30, and whole months never
// exceed what the calendar allows (the earlier date plus the whole months,
// truncated, is not after the later date unless the later date is a month
// end, which counts as the next month's day 0).
TEST(DateDiff, SplitsIntoProperParts)
{
    for (TStDate a = D(2027, 1, 1); a <= D(2028, 12, 31); a += 5)
        for (TStDate b = a; b <= a + 800; b += 3) {
            const TStDateDiff diff = DateDiff(a, b);
            ASSERT_GE(diff.Days, 0);
            ASSERT_LE(diff.Days, 30);
            ASSERT_GE(diff.Months, 0);
            ASSERT_LE(diff.Months, 11);
            ASSERT_GE(diff.Years, 0);
            int d, m, y;
            StDateToDMY(b, d, m, y);
            const bool laterIsMonthEnd = d == DaysInMonth(m, y, 0);
            if (!laterIsMonthEnd) {
                ASSERT_LE(IncDateTrunc(a, diff.Months, diff.Years), b);
            }
        }
}
