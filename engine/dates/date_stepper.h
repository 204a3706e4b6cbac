#pragma once
// Payment dates one period after another, as TcalcDateMath's NextPaymentDate
// and NextMonthEndDate give them without weekend adjustment, for schedules
// that step hundreds or thousands of dates in a row. The day, month and year
// of the date returned last are carried into the next step, so a step is a
// little arithmetic on the calendar parts instead of a conversion from a day
// number to a calendar date and back (the costly direction is from the day
// number; it is taken only when a step starts from a date the stepper did
// not return itself). TWholeYearsSince gives the whole years from a fixed
// date to such dates from their parts, as DateDiff counts them.
#include <cstdint>

#include "engine/dates/st_date.h"

namespace kelro {

// Days in a month of a year 1600..3999 (month 1..12).
inline int MonthLength(int month, int year)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month != 2)
        return kDays[month - 1];
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
}

// Whole years from a fixed calendar date to later (or equal) ones, given as
// day, month and year: DateDiff(from, to).Years, with its rule that a month's
// last day counts as day 0 of the month after.
class TWholeYearsSince {
public:
    TWholeYearsSince(int day, int month, int year) : start_(year * 12 + month - 1), day_(day)
    {
        if (day == MonthLength(month, year)) {
            day_ = 0;
            ++start_;
        }
    }
    int To(int day, int month, int year) const
    {
        int end = year * 12 + month - 1;
        if (day == MonthLength(month, year)) {
            day = 0;
            ++end;
        }
        if (day < day_)
            --end;
        return (end - start_) / 12;
    }

private:
    int start_, day_;
};

class TPaymentDateStepper {
public:
    // Whether dates of this frequency and weekend adjustment can be stepped
    // here: every frequency 1..10 but twice monthly (4), with no weekend
    // adjustment. Others go through TcalcDateMath.
    static bool Steps(uint8_t frequency, uint8_t weekendAdjust);

    // `monthEnd`: month-based steps land on the last day of the month they
    // reach, and a daily step stays on its date, as NextMonthEndDate has it.
    TPaymentDateStepper(uint8_t frequency, bool monthEnd);

    // The payment date after `date`: NextPaymentDate(frequency, date, rule,
    // 0), or NextMonthEndDate(frequency, date, rule, 0) when stepping month
    // ends (the rule only matters for twice monthly, which is not stepped
    // here). BadDate for an invalid date or a step past 31 December 3999.
    TStDate Next(TStDate date);

    // The date Next returned last (BadDate before the first step or after a
    // step that failed) and its calendar parts.
    TStDate Last() const { return last_; }
    int Day() const { return day_; }
    int Month() const { return month_; }
    int Year() const { return year_; }

private:
    TStDate AddDays(int days);
    TStDate AddMonths(int months);
    TStDate Fail();

    uint8_t frequency_;
    bool monthEnd_;
    TStDate last_ = BadDate;
    int day_ = 0, month_ = 0, year_ = 0;
};

} // namespace kelro
