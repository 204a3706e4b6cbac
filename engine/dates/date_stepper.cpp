#include "engine/dates/date_stepper.h"

namespace kelro {

namespace {
constexpr uint8_t kTwiceMonthly = 4;
} // namespace

bool TPaymentDateStepper::Steps(uint8_t frequency, uint8_t weekendAdjust)
{
    return weekendAdjust == 0 && frequency >= 1 && frequency <= 10 && frequency != kTwiceMonthly;
}

TPaymentDateStepper::TPaymentDateStepper(uint8_t frequency, bool monthEnd, int seriesDay)
    : monthEnd_(monthEnd), seriesDay_(seriesDay)
{
    switch (frequency) {
    case 2: days_ = 7; break;
    case 3: days_ = 14; break;
    case 5: days_ = 28; break;
    case 6: months_ = 1; break;
    case 7: months_ = 2; break;
    case 8: months_ = 3; break;
    case 9: months_ = 6; break;
    case 10: months_ = 12; break;
    // Daily (and codes outside the table) a day on; a month-end daily step
    // stays on its date, as NextMonthEndDate's does.
    default: days_ = monthEnd ? 0 : 1; break;
    }
}

TStDate TPaymentDateStepper::Restart(TStDate date)
{
    if (!IsValidStDate(date))
        return Fail();
    StDateToDMY(date, day_, month_, year_);
    last_ = date;
    // A date of the series (on its day, or on the last day of a month too
    // short for it) keeps the series' day; any other date its own.
    const bool onSeries =
        day_ == seriesDay_ || (seriesDay_ > day_ && day_ == MonthLength(month_, year_));
    keptDay_ = seriesDay_ >= 1 && seriesDay_ <= 31 && onSeries ? seriesDay_ : day_;
    return months_ != 0 ? AddMonths() : AddDays();
}

TStDate TPaymentDateStepper::Fail()
{
    last_ = BadDate;
    day_ = month_ = year_ = 0;
    return BadDate;
}

} // namespace kelro
