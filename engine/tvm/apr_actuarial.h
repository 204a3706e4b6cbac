#pragma once
// The annual percentage rate of a closed-end loan by the actuarial method of
// the United States consumer-credit rules (Regulation Z, Appendix J): the
// rate i per unit period at which every advance and payment, discounted from
// its date to the start of the term, balances to zero,
//
//     sum_j  A_j / ((1 + f_j i) (1 + i)^t_j) = 0,
//
// t_j being the whole unit periods and f_j the fraction of one from the
// start of the term to flow j, counted back from flow j's date; the APR is
// i times the unit periods in a year. The unit period is the loan's payment
// period: days, weeks and multiples of weeks are counted in days; months,
// semimonths and multiples of months in full calendar months back from the
// later date, then the days left over, and 30 x the months + the days make
// the whole unit periods and the fraction: divided by 15 for a semimonth, by
// 30 k for a unit of k months (30 days left over with the months complete a
// unit period: the fraction is always below one); a year is twelve months,
// a remainder of whole months counted in twelfths, else in days of 365
// (365 of them are a year). A single payment less than a year after the
// advance is one unit period, the year holding 12 / months of them (whole
// months) or 365 / days.
//
// Months are counted back on the series' day: a series scheduled on the last
// day of each month (series day 31) is counted from month end to month end;
// a series on the 29th or 30th counts from the last day of a February that
// lacks the day as from that day (28 February of a series on the 30th is a
// month after 30 January). Other dates, and every date when no series day is
// given, are counted from their own day of the month.
#include <cstdint>
#include <span>

#include "engine/dates/st_date.h"
#include "engine/tvm/cash_flow.h"

namespace kelro {

// Time of a flow from the start of the term.
struct TAprTime {
    int32_t Whole = 0;   // full unit periods
    double Fraction = 0; // fraction of one unit period (the odd part, at the start), below 1
    // The fraction in the days the count used: days of a unit of days, weeks
    // or semimonths, and 30 a month for units of months (days over 365 for
    // a year counted in days).
    int32_t OddDays = 0;
};

// The first payment's time as the APR detail shows it.
struct TAprFirstPayment {
    int32_t UnitPeriods = 0; // full unit periods to the first payment
    double Fraction = 0;     // fraction of one unit period before them
    // Calendar days from the start of the term to the first of those full
    // unit periods (a semimonth counting 15 days): never more than the days
    // to the first payment. Left-over months of a unit of several months
    // count 30 days each in the fraction, their own length here.
    int32_t OddDays = 0;
    // Every later payment one unit period after the one before.
    bool EvenlySpaced = true;
};

class TequAPR {
public:
    // Unit periods in a year of a payment frequency code 1..10
    // (365, 52, 26, 24, 13, 12, 6, 4, 2, 1).
    static double UnitPeriodsPerYear(uint8_t frequency);
    // Time from start to date (not before start) in unit periods of the
    // frequency; seriesDay is the day of the month the payment series is
    // scheduled on (31 for the last day of each month, 0 for none). Raises
    // FinanceCodeOutOfRange for a bad frequency, 411 for a date before start
    // or an invalid date.
    static TAprTime TimeBetween(TStDate start, TStDate date, uint8_t frequency, int seriesDay = 0);

    // Annual percentage rate, percent, of flows: node 0 the start of the
    // term, then the other flows in date order; advances negative, payments
    // positive (flow 0 is normally the amount financed, negative). guess:
    // an annual percent to start from (the note rate), 0 for none; seriesDay
    // as for TimeBetween.
    // Raises 410 when no rate balances the flows (fewer than two flows, no
    // change of sign, no root between -99 % and +1000 % a unit period), 411
    // for a flow dated before flow 0, FinanceCodeOutOfRange for a bad
    // frequency, 401 for an amount that is not finite.
    static double Solve(std::span<const TCashFlowNode> flows, uint8_t frequency, double guess, int seriesDay = 0);

    // The first payment's own time from the start of the term, counted as
    // TimeBetween counts it: the figures the APR detail shows. Where every
    // later payment is one unit period after the one before (a series on its
    // day of the month, weeks), these are the times Solve gave the payments,
    // stepped one unit period at a time; where not (half months of unequal
    // length, payments moved off weekends), Solve counted each payment at
    // its own time and EvenlySpaced is false. A single payment within the
    // year is one unit period (1, 0, 0 days), as Solve counts it. Raises as
    // TimeBetween.
    static TAprFirstPayment FirstPayment(std::span<const TCashFlowNode> flows, uint8_t frequency, int seriesDay = 0);
};

} // namespace kelro
