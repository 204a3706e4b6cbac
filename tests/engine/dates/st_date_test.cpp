#include <gtest/gtest.h>

#include <limits>

#include "engine/dates/st_date.h"

using namespace kelro;

// Day numbers counted by hand from 1 January 1600 (a Saturday): 1600 is a
// leap year, so 1 January 1601 is day 366; 1 January 2000 is day 146097
// (one whole 400-year cycle). The last two rows were checked with Python's
// datetime: (date(y, m, d) - date(1600, 1, 1)).days.
struct DateCase { int d, m, y; TStDate day; int weekday; };
class DayNumberTest : public ::testing::TestWithParam<DateCase> {};
TEST_P(DayNumberTest, EncodesDecodesAndNamesTheWeekday)
{
    const auto& c = GetParam();
    EXPECT_EQ(DMYtoStDate(c.d, c.m, c.y, 0), c.day);
    int d, m, y;
    StDateToDMY(c.day, d, m, y);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(DayOfWeek(c.day), c.weekday);
}
INSTANTIATE_TEST_SUITE_P(Calendar, DayNumberTest,
                         ::testing::Values(DateCase{1, 1, 1600, 0, 6}, DateCase{31, 12, 1600, 365, 0},
                                           DateCase{1, 1, 1601, 366, 1}, DateCase{1, 1, 2000, 146097, 6},
                                           DateCase{29, 2, 2000, 146097 + 59, 2},
                                           DateCase{1, 3, 1900, 109632, 4}, // 1900 is not a leap year
                                           DateCase{14, 12, 2026, 155941, 1}, DateCase{1, 1, 2079, 174952, 0}));

TEST(StDate, InvalidDatesAndEpoch)
{
    EXPECT_EQ(DMYtoStDate(29, 2, 1900, 0), BadDate);
    EXPECT_EQ(DMYtoStDate(31, 4, 2020, 0), BadDate);
    EXPECT_EQ(DMYtoStDate(1, 13, 2020, 0), BadDate);
    EXPECT_EQ(DMYtoStDate(1, 1, 1599, 0), BadDate);
    EXPECT_EQ(ResolveEpoch(80, 1980), 1980);
    EXPECT_EQ(ResolveEpoch(79, 1980), 2079);
    EXPECT_EQ(ResolveEpoch(5, 1980), 2005);
    EXPECT_EQ(DMYtoStDate(1, 1, 0, 1980), DMYtoStDate(1, 1, 2000, 0));
    EXPECT_EQ(DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DaysInMonth(2, 2100), 28);
}

// Epochs near the ends of int must not overflow; what they give is no valid
// year, so the date is refused.
TEST(StDate, ExtremeEpochsDoNotOverflow)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(ResolveEpoch(5, kMax), kMax);  // 5 + (kMax - 47) + 100 is past int
    EXPECT_EQ(ResolveEpoch(50, kMax), kMax); // 50 + (kMax - 47)
    EXPECT_EQ(ResolveEpoch(5, kMin), kMin + 53); // epoch year -48: 5 + (kMin + 48)
    EXPECT_EQ(DMYtoStDate(1, 1, 5, kMax), BadDate);
    EXPECT_FALSE(ValidDate(1, 1, 5, kMax));
}
