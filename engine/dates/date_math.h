#pragma once
// Payment-date stepping, weekend adjustment, twice-monthly payment days,
// 30/360 and actual day counts, year fractions, bond coupon dates and the
// number of payment periods and odd days between two dates.
//
// Codes are the shared ones of engine/global_types.h: payment frequency 1..10,
// twice-monthly rule 0..12, weekend adjustment 0..3 (0 none, 1 closest day,
// 2 force Friday, 3 force Monday), bond basis 0..5 (0 30/360 NASD, 1 Act/360,
// 2 Act/365, 3 Act/Act, 4 30/360 European, 5 Old European).
//
// Errors: an operation that has to look a frequency up in a table
// (PeriodsAndOddDays, the coupon operations, YearFraction on basis 3) raises
// std::invalid_argument for a code outside the table instead of reading past
// it or looping; the operations that return a number (day counts, year
// fractions, coupon counts, periods) raise std::invalid_argument for a date
// that is not a valid day number. Operations that return a date pass an
// invalid date on as BadDate. Nothing here raises a coded family error: the
// callers belong to several families and range-check their own inputs first.
#include <cstdint>
#include <string>

#include "engine/dates/st_date.h"

namespace kelro {

class TcalcDateMath {
public:
    // Results of PeriodsAndOddDays, overwritten by every call.
    int32_t TotalDays = 0;        // DaysPerPeriod x WholePeriods + OddDays
    int32_t DaysToLastPeriod = 0; // days from Start to LastPeriodStart, not below 0
    // Calendar days from Start to the first of the whole periods (to End
    // when there is none): the odd days before the whole periods.
    int32_t OddDays = 0;
    int32_t WholePeriods = 0;
    // The series' date one period before End: where the last whole period
    // ending on End starts (BadDate after an equal or reversed pair).
    TStDate LastPeriodStart = BadDate;

    // The day of the month a month-based series keeps (its first payment
    // date's day), which a caller sets before stepping; also what stepping
    // with weekend adjustment rebuilds the unadjusted date from. One instance
    // serves one series at a time.
    int32_t DayOfMonth = 1;
    int32_t LastMonth = 0; // month of the last unadjusted date NextPaymentDate produced

    TcalcDateMath() = default;
    // Fresh stepping for a series whose first date is `first`: month-based
    // steps keep its day of the month (DayOfMonth; 1 for an invalid date).
    // With `monthEnds`, a first date on the last day of its month makes a
    // series on month ends (DayOfMonth 31).
    static TcalcDateMath ForSeries(TStDate first, bool monthEnds = false);

    // Saturday -> Monday under mode 3, else Friday; Sunday -> Friday under
    // mode 2, else Monday. Weekdays (and BadDate) come back unchanged. Callers
    // apply it only for a mode other than 0.
    TStDate WeekendAdjust(TStDate date, uint8_t mode) const;

    // Coupon dates of a bond are counted back from Maturity in whole coupon
    // periods of MonthsPerPeriod[frequency] months (frequency 6..10); the day
    // is clipped to a shorter month, and a maturity on the last day of its
    // month keeps every coupon on a month end. A settlement on a coupon date
    // has that date as its previous coupon.
    // Number of coupon dates after Settlement up to and including Maturity;
    // 0 when Maturity is not after Settlement.
    int32_t CouponCount(TStDate settlement, TStDate maturity, uint8_t frequency) const;
    // The latest coupon date on or before Settlement (Maturity itself when
    // Settlement is on or after Maturity).
    TStDate PreviousCouponDate(TStDate settlement, TStDate maturity, uint8_t frequency) const;
    // The coupon date after PreviousCouponDate.
    TStDate NextCouponDate(TStDate settlement, TStDate maturity, uint8_t frequency) const;

    // Method 0 actual days (End - Start); 1 30/360 NASD; 2 30/360 European;
    // 3 30/360 Old European (the last day of February starts as the 30th).
    // Any other method raises. NASD is the US rule: with its end-of-month
    // condition met (monthEndSeries: the payments the count serves fall on
    // month ends, or no series is concerned) the last day of February counts
    // as the 30th, at the end only after a February-end start; a series on
    // the 28th keeps February's 28th as its own day.
    int32_t DayCount(TStDate start, TStDate end, uint8_t method, bool monthEndSeries = true) const;
    // Day count by the bond basis's method: 0 -> NASD, 1..3 -> actual,
    // 4 -> European, 5 -> Old European, other codes -> actual.
    int32_t BasisDayCount(TStDate start, TStDate end, uint8_t bondBasis, bool monthEndSeries = true) const;
    // BasisDayCount(Start, End) over the basis's year: 365 for Act/365, the
    // coupon period around Settlement times the coupons a year for Act/Act
    // (only there do Settlement, Maturity and Frequency matter), else 360.
    long double YearFraction(TStDate start, TStDate end, TStDate settlement, TStDate maturity,
                             uint8_t frequency, uint8_t bondBasis, bool monthEndSeries = true) const;

    // English long weekday name ("Wednesday" is the longest, 9 characters),
    // or "Bad Date" for an invalid date.
    std::string WeekdayName(TStDate date) const;

    TStDate LastDayOfMonth(TStDate date) const;
    TStDate FirstOfMonth(TStDate date) const;
    TStDate FirstOfNextMonth(TStDate date) const;
    TStDate FirstOfPreviousMonth(TStDate date) const;
    bool IsMonthEnd(TStDate date) const;
    bool IsFebruaryEnd(TStDate date) const;
    // Same day and month Years later (or earlier); 29 February into a common
    // year gives 28 February.
    TStDate AddYears(TStDate date, int16_t years) const;

    // Next payment date for the frequency: +1 day (1 and unknown codes), +7,
    // +14, twice-monthly by rule (4), +28, or +1, 2, 3, 6 months or a year on
    // the series' day: DayOfMonth for a date of the series (on that day, or
    // on the last day of a month too short for it), a shorter month's last
    // day, so 31 January steps to 28 February and then to 31 March; a date
    // off the series keeps its own day. For month-based and twice-monthly
    // frequencies with weekend adjustment the step is taken from the
    // unadjusted date (the one produced last, or rebuilt from DayOfMonth and
    // LastMonth; the twice-monthly step reads a moved date as its payment
    // day) and the result is weekend-adjusted: a twice-monthly payment on a
    // Saturday or Sunday moves as a monthly one does. LastMonth is updated.
    TStDate NextPaymentDate(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust);
    // As NextPaymentDate, but month-based steps land on the last day of the
    // month reached (truncated addition) and nothing is remembered; daily
    // (and unknown codes) return Date. Weekend-adjusted when the mode is not 0.
    TStDate NextMonthEndDate(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust) const;
    // One period back (-7, -14, twice-monthly backward, -28, months or a year
    // back on the series' day as NextPaymentDate steps forward; daily and
    // unknown codes return Date), then weekend-adjusted when the mode is not 0.
    TStDate PreviousPaymentDate(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust) const;
    // The series' own date one period before `date`, a date of the series:
    // stepped back by the rules NextPaymentDate steps forward by (-1, -7,
    // -14, -28 days; months or a year back on the series' day DayOfMonth, or
    // on the last day of a month too short for it, so a month-end series stays
    // on month ends and one on the 29th or 30th takes February's last day;
    // twice monthly by the rule, a date the weekend adjustment moved off a
    // payment day read as that day). Never by day overflow, and never
    // weekend-adjusted: it is the day the period starts, not a day on which
    // anything is paid. BadDate outside the calendar.
    TStDate SeriesDateBefore(uint8_t frequency, TStDate date, uint8_t rule, uint8_t weekendAdjust) const;
    // Next (Forward) or previous twice-monthly payment date by rule:
    // 0 1st & 15th, 1 1st & 16th (a date moved back to Friday by weekend
    // adjustment is read as the scheduled day), 2 15th & last day,
    // 3..7 1st & 3rd Monday..Friday, 8..12 2nd & 4th Monday..Friday.
    // Unknown rules return Date.
    TStDate TwiceMonthlyStep(bool forward, TStDate date, uint8_t rule, uint8_t weekendAdjust) const;
    // First date after Date that is the N-th or (N+2)-th weekday W
    // (0 Sunday .. 6 Saturday) of its month.
    TStDate NthWeekdayAfter(TStDate date, int weekday, int n) const;
    // Last date before Date that is the N-th or (N+2)-th weekday W of its month.
    TStDate NthWeekdayBefore(TStDate date, int weekday, int n) const;

    // Payment periods from Start to End for frequency 1..10, End being a
    // date of the payment series: the whole periods are the series' dates
    // counted back from End (SeriesDateBefore, one after another) that stay on
    // or after Start; the odd part before them, from Start to the first of
    // them, is a fraction of a period: its days over 7, 14 or 28, over 15 for
    // a half month, and for k-month periods its full months (counted back on
    // the series' day, or on End's own day when there is no whole period)
    // at 30 days each plus its days, over 30 x k. A part is
    // at most a whole period. Fills WholePeriods, OddDays (calendar days of
    // the odd part), LastPeriodStart and DaysToLastPeriod (calendar days from
    // Start to the series' date one period before End: what a first period
    // longer than a period accrues before its last whole period), and
    // TotalDays. Daily: every day a period (DaysToLastPeriod 0). End before
    // Start gives the negated figures of End to Start (DaysToLastPeriod 0).
    //
    // A long first period is thus counted from the day it really starts: the
    // series' own previous date, not End less a month by day overflow (which
    // put the period before 30 November on 30 October for a month-end
    // series) nor a date moved off a weekend, and the odd days are calendar
    // days under every rate basis, twice monthly included (not the days to
    // End less 15). Odd days are never negative: a Start after the series'
    // previous date is a short first period.
    //
    // This form counts twice-monthly periods by `rule` (0..12, weekend mode
    // `weekendAdjust` for reading a moved End); the three-argument form, for
    // dates of no particular twice-monthly rule, by half months on End's own
    // day (End's day and the day 15 from it, 16 March and 1 April for 1 April).
    long double PeriodsAndOddDays(TStDate start, TStDate end, uint8_t frequency, uint8_t rule,
                                  uint8_t weekendAdjust);
    long double PeriodsAndOddDays(TStDate start, TStDate end, uint8_t frequency);

    // First, SepChar, PadChar when PadFlag is set and Second is below 10,
    // Second; each number at most 5 characters, the whole at most 8
    // (PeriodLabel(1, 5, true, '0', '/') is "1/05").
    std::string PeriodLabel(int32_t first, int32_t second, bool padFlag, char padChar, char sepChar) const;

private:
    // PeriodsAndOddDays with the twice-monthly rule, or kHalfMonths.
    long double CountPeriods(TStDate start, TStDate end, uint8_t frequency, int rule, uint8_t weekendAdjust);
    static constexpr int kHalfMonths = -1;

    // The unadjusted date NextPaymentDate last produced, so that the next
    // call steps from it whatever the weekend adjustment made of it.
    TStDate lastStepped_ = BadDate;
};

} // namespace kelro
