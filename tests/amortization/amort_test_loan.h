#pragma once
// The monthly loan the amortization tests (and the window's benchmark)
// calculate, with the loan settings a new window starts with.
#include <cstdint>

#include "amortization/amort_buffer.h"
#include "engine/dates/st_date.h"

namespace kelro::amort_test {

// The loan settings a new window takes from the stored defaults (among
// them points paid with the first payment, a short period's interest simple
// on 365 days, the last payment adjusted).
inline void NewWindowSettings(TbufFlexAmort& b)
{
    b.PointsPaidHow = 2;
    b.OddDaysPaidWhen = 1;
    b.OddDaysCalc = 2;
    b.ShortPeriodPaidHow = 1;
    b.ShortPeriodCalc = 3;
    b.LastPeriodAdjust = 1;
}

// amount at rate % over periods monthly payments, originated on 1 January
// 2024 with the first payment on 1 February 2024, with a new window's
// settings; payment 0 is the unknown Calc solves.
inline void MonthlyLoan(TbufFlexAmort& b, double amount, float rate, uint16_t periods, double payment = 0)
{
    b.Rec.Amount = amount;
    b.Rec.Periods = periods;
    b.Rec.Rate = rate;
    b.Rec.Payment = payment;
    b.Rec.OriginationDate = DMYtoStDate(1, 1, 2024);
    b.Rec.FirstPaymentDate = DMYtoStDate(1, 2, 2024);
    NewWindowSettings(b);
}

} // namespace kelro::amort_test
