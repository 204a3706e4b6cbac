#include "engine/st_date.h"

namespace kelro {
namespace {
constexpr int kDaysBefore[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Days from 1 January 1600 to 1 January of year.
int64_t DaysBeforeYear(int year)
{
    const int64_t y = year - 1600;
    // Leap years in [1600, year): every 4th, less centuries, plus every 400th.
    const int64_t leaps = (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
    return y * 365 + leaps;
}
} // namespace

int ResolveEpoch(int year, int epoch)
{
    if (year < 0 || year >= 100)
        return year;
    const int epochYear = epoch % 100;
    const int century = epoch - epochYear;
    return year < epochYear ? year + century + 100 : year + century;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 0;
    }
}

bool ValidDate(int day, int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    return year >= MinYear && year <= MaxYear && day >= 1 && day <= DaysInMonth(month, year, 0);
}

TStDate DMYtoStDate(int day, int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    if (!ValidDate(day, month, year, 0))
        return BadDate;
    return static_cast<TStDate>(DaysBeforeYear(year) + kDaysBefore[IsLeapYear(year)][month] + day - 1);
}

void StDateToDMY(TStDate date, int& day, int& month, int& year)
{
    if (date < 0) {
        day = month = year = 0;
        return;
    }
    // 146097 days in every 400 years; start from an estimate and correct.
    int y = 1600 + static_cast<int>((static_cast<int64_t>(date) * 400) / 146097);
    while (DaysBeforeYear(y) > date)
        --y;
    while (DaysBeforeYear(y + 1) <= date)
        ++y;
    int doy = static_cast<int>(date - DaysBeforeYear(y));
    const int leap = IsLeapYear(y);
    int m = 12;
    while (kDaysBefore[leap][m] > doy)
        --m;
    year = y;
    month = m;
    day = doy - kDaysBefore[leap][m] + 1;
}

int DayOfWeek(TStDate date)
{
    // 1 January 1600 was a Saturday.
    return static_cast<int>((static_cast<int64_t>(date) + 6) % 7);
}

} // namespace kelro
