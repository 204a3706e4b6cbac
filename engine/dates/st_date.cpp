#include "engine/dates/st_date.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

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
    // In 64 bits, so an epoch near the ends of int cannot overflow; a result
    // beyond int is no valid year either way and is held at the limit.
    const int64_t epochYear = epoch % 100;
    const int64_t century = static_cast<int64_t>(epoch) - epochYear;
    const int64_t resolved = year < epochYear ? year + century + 100 : year + century;
    return static_cast<int>(std::clamp<int64_t>(resolved, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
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

namespace kelro {
namespace {
// Months counted from January 1600, so month arithmetic never has to wrap by hand.
int64_t MonthIndex(int month, int year) { return static_cast<int64_t>(year) * 12 + (month - 1); }

void SplitMonthIndex(int64_t index, int& month, int& year)
{
    // Floor division keeps negative offsets in the right year.
    int64_t y = index / 12;
    int64_t m = index % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    year = static_cast<int>(y);
    month = static_cast<int>(m) + 1;
}

// Target month and year of adding months and years; false when the year
// leaves the supported range (also guards the int conversions).
bool ShiftMonth(int month, int year, int months, int years, int& outMonth, int& outYear)
{
    const int64_t index = MonthIndex(month, year) + months + static_cast<int64_t>(years) * 12;
    if (index < MonthIndex(1, MinYear) || index > MonthIndex(12, MaxYear))
        return false;
    SplitMonthIndex(index, outMonth, outYear);
    return true;
}
} // namespace

bool IsValidStDate(TStDate date) { return date >= 0 && date <= MaxDate; }

TStDate IncDate(TStDate date, int days, int months, int years)
{
    if (!IsValidStDate(date))
        return BadDate;
    int d, m, y;
    StDateToDMY(date, d, m, y);
    const int excess = d > 28 ? d - 28 : 0;
    int tm, ty;
    if (!ShiftMonth(m, y, months, years, tm, ty))
        return BadDate;
    const int64_t result = static_cast<int64_t>(DMYtoStDate(d - excess, tm, ty, 0)) + days + excess;
    if (result < 0 || result > MaxDate)
        return BadDate;
    return static_cast<TStDate>(result);
}

TStDate IncDateTrunc(TStDate date, int months, int years)
{
    if (!IsValidStDate(date))
        return BadDate;
    int d, m, y;
    StDateToDMY(date, d, m, y);
    int tm, ty;
    if (!ShiftMonth(m, y, months, years, tm, ty))
        return BadDate;
    const int last = DaysInMonth(tm, ty, 0);
    return DMYtoStDate(d < last ? d : last, tm, ty, 0);
}

TStDateDiff DateDiff(TStDate date1, TStDate date2)
{
    TStDateDiff diff;
    if (!IsValidStDate(date1) || !IsValidStDate(date2))
        return diff;
    if (date1 > date2) {
        const TStDate t = date1;
        date1 = date2;
        date2 = t;
    }
    int d1, m1, y1, d2, m2, y2;
    StDateToDMY(date1, d1, m1, y1);
    StDateToDMY(date2, d2, m2, y2);
    int64_t start = MonthIndex(m1, y1);
    int64_t end = MonthIndex(m2, y2);
    // A month end is day 0 of the following month.
    if (d1 == DaysInMonth(m1, y1, 0)) {
        d1 = 0;
        ++start;
    }
    if (d2 == DaysInMonth(m2, y2, 0)) {
        d2 = 0;
        ++end;
    }
    if (d2 < d1) {
        --end;
        int bm, by;
        SplitMonthIndex(end, bm, by);
        const int days = d2 + DaysInMonth(bm, by, 0) - d1;
        // Only possible when the later date is a month end shorter than the
        // earlier day (30 January to 28 February): that month is complete.
        diff.Days = days > 0 ? days : 0;
    } else {
        diff.Days = d2 - d1;
    }
    const int64_t months = end - start;
    diff.Years = static_cast<int>(months / 12);
    diff.Months = static_cast<int>(months % 12);
    return diff;
}

std::string DateInPicture(TStDate date, std::string_view picture)
{
    if (!IsValidStDate(date))
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    auto padded = [](int value, size_t width) {
        std::string digits = std::to_string(value);
        if (digits.size() > width)
            digits = digits.substr(digits.size() - width);
        while (digits.size() < width)
            digits.insert(digits.begin(), '0');
        return digits;
    };
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(picture[i])));
        size_t run = 1;
        while (i + run < picture.size() && std::tolower(static_cast<unsigned char>(picture[i + run])) == c)
            ++run;
        switch (c) {
        case 'm': out += padded(m, std::max<size_t>(run, 2)); break;
        case 'd': out += padded(d, std::max<size_t>(run, 2)); break;
        case 'y': out += padded(y, run <= 2 ? 2 : 4); break;
        default: out.append(run, picture[i]); break;
        }
        i += run;
    }
    return out;
}

} // namespace kelro
