#pragma once
// Day-number dates: day 0 is 1 January 1600, one unit per day, -1 invalid.
#include <cstdint>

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

} // namespace kelro
