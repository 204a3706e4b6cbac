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
    // `seriesDay`: the day of the month month-based steps keep, as
    // TcalcDateMath's DayOfMonth (0: each date's own day).
    TPaymentDateStepper(uint8_t frequency, bool monthEnd, int seriesDay = 0);

    // The payment date after `date`: NextPaymentDate(frequency, date, rule,
    // 0) with DayOfMonth the series' day, or NextMonthEndDate(frequency,
    // date, rule, 0) when stepping month ends (the rule only matters for
    // twice monthly, which is not stepped here). BadDate for an invalid date
    // or a step past 31 December 3999.
    TStDate Next(TStDate date)
    {
        if (date != last_ || last_ == BadDate)
            return Restart(date);
        return months_ != 0 ? AddMonths() : AddDays();
    }

    // The date Next returned last (BadDate before the first step or after a
    // step that failed) and its calendar parts.
    TStDate Last() const { return last_; }
    int Day() const { return day_; }
    int Month() const { return month_; }
    int Year() const { return year_; }

private:
    // Takes the calendar parts of a date the stepper did not return, then steps.
    TStDate Restart(TStDate date);
    TStDate Fail();

    TStDate AddDays()
    {
        const int64_t next = static_cast<int64_t>(last_) + days_;
        if (next > MaxDate)
            return Fail();
        day_ += days_;
        for (int length = MonthLength(month_, year_); day_ > length; length = MonthLength(month_, year_)) {
            day_ -= length;
            if (++month_ > 12) {
                month_ = 1;
                ++year_;
            }
        }
        last_ = static_cast<TStDate>(next);
        return last_;
    }

    TStDate AddMonths()
    {
        int month = month_ + months_;
        int year = year_;
        while (month > 12) {
            month -= 12;
            ++year;
        }
        if (year > MaxYear)
            return Fail();
        const int length = MonthLength(month, year);
        // The series' day, or the last day of a month too short for it.
        const int day = monthEnd_ || keptDay_ > length ? length : keptDay_;
        // The day number moves by the lengths of the months passed.
        int64_t next = static_cast<int64_t>(last_) - day_ + day;
        for (int m = month_, y = year_; m != month || y != year;) {
            next += MonthLength(m, y);
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        day_ = day;
        month_ = month;
        year_ = year;
        last_ = static_cast<TStDate>(next);
        return last_;
    }

    bool monthEnd_;
    int seriesDay_;
    int days_ = 0, months_ = 0; // the step: days, or months when not 0
    int keptDay_ = 0;           // the day month-based steps keep
    TStDate last_ = BadDate;
    int day_ = 0, month_ = 0, year_ = 0;
};

} // namespace kelro
