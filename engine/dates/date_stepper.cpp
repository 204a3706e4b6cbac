#include "engine/dates/date_stepper.h"

namespace kelro {

namespace {
constexpr uint8_t kTwiceMonthly = 4;
} // namespace

bool TPaymentDateStepper::Steps(uint8_t frequency, uint8_t weekendAdjust)
{
    return weekendAdjust == 0 && frequency >= 1 && frequency <= 10 && frequency != kTwiceMonthly;
}

TPaymentDateStepper::TPaymentDateStepper(uint8_t frequency, bool monthEnd)
    : frequency_(frequency), monthEnd_(monthEnd)
{
}

TStDate TPaymentDateStepper::Next(TStDate date)
{
    if (date != last_ || last_ == BadDate) {
        if (!IsValidStDate(date))
            return Fail();
        StDateToDMY(date, day_, month_, year_);
        last_ = date;
    }
    switch (frequency_) {
    case 2: return AddDays(7);
    case 3: return AddDays(14);
    case 5: return AddDays(28);
    case 6: return AddMonths(1);
    case 7: return AddMonths(2);
    case 8: return AddMonths(3);
    case 9: return AddMonths(6);
    case 10: return AddMonths(12);
    default: return monthEnd_ ? last_ : AddDays(1);
    }
}

TStDate TPaymentDateStepper::Fail()
{
    last_ = BadDate;
    day_ = month_ = year_ = 0;
    return BadDate;
}

TStDate TPaymentDateStepper::AddDays(int days)
{
    const int64_t next = static_cast<int64_t>(last_) + days;
    if (next > MaxDate)
        return Fail();
    day_ += days;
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

TStDate TPaymentDateStepper::AddMonths(int months)
{
    int month = month_ + months;
    int year = year_;
    while (month > 12) {
        month -= 12;
        ++year;
    }
    if (year > MaxYear)
        return Fail();
    const int length = MonthLength(month, year);
    int day = day_;
    if (monthEnd_) {
        day = length;
    } else if (day > length) {
        // A day the month lacks runs over into the next, as IncDate adds it.
        day -= length;
        if (++month > 12) {
            month = 1;
            ++year;
        }
        if (year > MaxYear)
            return Fail();
    }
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

} // namespace kelro
