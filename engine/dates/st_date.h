#pragma once
// Day-number dates: day 0 is 1 January 1600, one unit per day, -1 invalid.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelro {

using TStDate = int32_t;
constexpr TStDate BadDate = -1;
constexpr int MinYear = 1600;
constexpr int MaxYear = 3999;
constexpr int DefaultEpoch = 1980;

// A year below 100 is placed in the hundred years that start at epoch
// (epoch 1980: 80 -> 1980, 79 -> 2079). Other years are kept.
int ResolveEpoch(int year, int epoch);
bool IsLeapYear(int year);
// Days in the month, 0 for a month outside 1..12.
int DaysInMonth(int month, int year, int epoch = DefaultEpoch);
bool ValidDate(int day, int month, int year, int epoch = DefaultEpoch);
// BadDate when the day does not exist in the month or the year is outside 1600..3999.
TStDate DMYtoStDate(int day, int month, int year, int epoch = DefaultEpoch);
void StDateToDMY(TStDate date, int& day, int& month, int& year);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(TStDate date);

// The last representable day, 31 December 3999.
constexpr TStDate MaxDate = 876581;
// True for a day number between 1 January 1600 and 31 December 3999.
bool IsValidStDate(TStDate date);

// Adds days, months and years with day overflow: a starting day above 28 is
// taken as 28 while the months and years are added (months wrap into 1..12
// with the year carried), and the days plus the starting day's excess over 28
// are added afterwards, so 31 January plus one month is 3 March in a common
// year. Negative amounts step back. BadDate when date is not valid or the
// result leaves 1600..3999.
TStDate IncDate(TStDate date, int days, int months, int years);
// Adds months and years keeping the day, or the target month's last day when
// the starting day does not exist there (31 January plus one month is 28 or
// 29 February). BadDate when date is not valid or the result leaves 1600..3999.
TStDate IncDateTrunc(TStDate date, int months, int years);

// Whole years, months and remaining days between two dates, in either order
// (the earlier date is always taken first). A date on the last day of its
// month counts as day 0 of the next month, so 31 January to 28 February is one
// month; when the later day is below the earlier day a month is borrowed and
// its length added to the days. Days never go below 0: 30 January to
// 28 February (a month end) is one month and 0 days. Invalid dates give
// all three 0.
struct TStDateDiff {
    int Days = 0;
    int Months = 0;
    int Years = 0;
};
TStDateDiff DateDiff(TStDate date1, TStDate date2);

// A date as a date picture shows it: "mm", "dd" and "yy" or "yyyy" (in
// either case) are the month and the day in at least two digits and the
// year in two or four, anything else stands as it is ("06/10/1999" for
// "mm/dd/yyyy"). Empty for a date that is not valid.
std::string DateInPicture(TStDate date, std::string_view picture);

} // namespace kelro
