#pragma once
// Time-value-of-money primitives every other equation and schedule builds on:
// powers, conversion of nominal rates between compounding frequencies, the
// rate per payment period under each rate basis, and present and future
// values of lump sums and level payments.
//
// Rates are fractions here (callers divide percent inputs by 100). Amounts
// are in currency units. Codes are the shared codes of global_types.h:
// payment frequency 1..10, compounding 0..11 (0 continuous, 11 simple), rate
// basis 0..5 (3 "Actual/360", 4 "Actual/365", 5 "Actual/Actual").
//
// Every failure is an EFinanceException. A code outside its range raises
// FinanceCodeOutOfRange, whose text is the family's "Unknown schedule error.";
// a rate that is not a number or at or below -100 % of its period raises
// FinanceRateOutOfRange.
#include <cstdint>
#include <span>

#include "engine/core/round_to.h"
#include "engine/core/finance_errors.h"
#include "engine/dates/st_date.h"

namespace kelro {

// Not one of the table's codes, so its text is the family's catch-all.
constexpr int FinanceCodeOutOfRange = 400;
// A rate that is not a number, or that loses everything or more in a period
// (-100 % or below), has no time value: "Rate can't be -100% or less."
constexpr int FinanceRateOutOfRange = 422;

// Rate basis codes.
constexpr uint8_t rbOrdinary = 0, rbActual360 = 3, rbActual365 = 4, rbActualActual = 5, kLastRateBasis = 5;

// Periodic rates a rate search scans for a bracket when its own iteration
// fails: ascending, from -99.9 % to 1000 % a period, denser near 0.
std::span<const long double> RateSearchGrid();

// Pure functions; nothing here raises.
class TequPower {
public:
    // Base^Exponent by repeated squaring; a negative exponent gives the
    // reciprocal (infinity for a zero base).
    static long double IntPower(long double base, int32_t exponent);
    // Exponent 0 gives 1 (also for base 0); base 0 with a positive exponent
    // gives 0; an integral exponent goes through IntPower (so a negative base
    // works); anything else is e^(exponent x ln base), NaN for a negative base.
    static long double Power(long double base, long double exponent);
};

class TequRate {
public:
    // Year length used by the last periodic-rate call; buffers read it after.
    int32_t YearDays = 0;

    // Nominal rate compounded `fromPerYear` times a year, restated as the
    // nominal rate compounded `toPerYear` times a year. fromPerYear -1
    // (continuous) gives the effective annual rate e^r - 1 whatever the
    // target; 0 (simple) returns the rate unchanged. Raises
    // FinanceCodeOutOfRange for a target count of 0 or a count below -1,
    // FinanceRateOutOfRange for a rate that is not a number or at or below
    // -100 % of a compounding period.
    static long double ConvertNominal(int32_t toPerYear, int32_t fromPerYear, long double rate);
    // The reverse direction: toPerYear -1 gives the continuous rate ln(1 + r),
    // 0 returns the rate; otherwise as ConvertNominal. Raises
    // FinanceCodeOutOfRange for a source count of 0 or a count below -1,
    // FinanceRateOutOfRange for a rate that is not a number or at or below
    // -100 % of a period (an effective rate of -100 % has no nominal rate).
    static long double ConvertNominalBack(int32_t fromPerYear, int32_t toPerYear, long double rate);

    // Simple (uncompounded) rate per payment period; a daily rate under the
    // Actual bases; the rate itself under Actual/Actual. Sets YearDays.
    // Raises FinanceCodeOutOfRange for a bad frequency or basis.
    long double SimplePeriodicRate(uint8_t paymentFrequency, uint8_t rateBasis, long double rate);
    // Rate per payment period equivalent to `rate` compounded as `compounding`
    // says; under the Actual bases a rate per day. Actual/Actual is answered
    // on a 365-day year (dated callers use PeriodicRateAt). Sets YearDays.
    // Raises FinanceCodeOutOfRange for a bad frequency, compounding or basis.
    long double PeriodicRate(uint8_t paymentFrequency, uint8_t compounding, long double rate, uint8_t rateBasis);
    // As PeriodicRate, but Actual/Actual gives the daily rate of the calendar
    // year that holds `date` (365 or 366 days). Also raises
    // FinanceCodeOutOfRange for an invalid date under Actual/Actual.
    long double PeriodicRateAt(uint8_t paymentFrequency, uint8_t compounding, long double rate, uint8_t rateBasis,
                               TStDate date);

    // Years spanned by `periods` periods (days under the Actual bases); -1 for
    // Actual/Actual, which needs a date. Raises FinanceCodeOutOfRange for a
    // bad frequency or basis.
    static long double PeriodsToYears(int32_t periods, uint8_t paymentFrequency, uint8_t rateBasis);
    // As PeriodsToYears; Actual/Actual divides by the length of `date`'s year.
    static long double PeriodsToYearsAt(int32_t periods, uint8_t paymentFrequency, uint8_t rateBasis, TStDate date);
};

// The present and future values below raise FinanceRateOutOfRange for a rate
// that is not a number, and (except the continuous ones) for a rate at or
// below -100 % a period.
class TequPV {
public:
    // Present value of `periods` level payments (at the start of each period
    // when `advance`) plus a future value at the end. Raises 407 for a rate of
    // 0 or below.
    static long double AnnuityPV(int32_t periods, bool advance, double rate, long double payment,
                                 long double futureValue);
    // Amount x e^(-rate x time), with e taken as 2.718281828. Raises nothing.
    static long double ContinuousPV(double rate, long double time, long double amount);
    // Amount discounted over whole periods, simply or compounded. Raises nothing.
    static long double LumpPV(int32_t periods, bool simple, double rate, long double amount);
};

// Each value operation stores PV, computes FV, rounds it to cents (see
// RoundFVToCents), sets Interest := FV - PV and returns FV. A result too large
// to represent raises 401.
class TequFV {
public:
    long double PV = 0;
    long double FV = 0;
    long double Interest = 0;
    int32_t YieldYearDays = 0;
    int32_t YieldDays = 0;

    // Future value of the present value plus `periods` level payments (at the
    // start of each period when `advance`). At a rate of exactly 0 it is
    // PV + periods x payment.
    long double AnnuityFV(int32_t periods, bool advance, double rate, long double payment, long double pv);
    // PV x e^(rate x time) with e taken as 2.718281828; PV itself when |PV|,
    // |rate| or |time| is below 1e-4.
    long double ContinuousFV(double rate, long double time, long double pv);
    // PV grown over whole periods, simply or compounded; PV itself when |PV|
    // is below 0.01, |rate| below 2e-5 or periods is 0.
    long double LumpFV(int32_t periods, bool simple, double rate, long double pv);
    // As LumpFV with a fractional number of periods; PV itself when |PV|,
    // |rate| or |periods| is below 1e-4.
    long double LumpFVReal(bool simple, double rate, long double periods, long double pv);
    // Annualised yield in percent of the last computation over YieldDays days
    // of a YieldYearDays-day year. Raises 405 when PV is 0 and 404 when
    // YieldDays is 0.
    long double EffectiveYield() const;

    // The cent rounding of every future value: once, half away from zero, on
    // the value itself (RoundTo with 2 decimals; by arithmetic from 1e13 on,
    // where that text no longer fits). Raises 401 for a value that is not
    // finite. Schedules call it on every row: the common case is answered
    // inline.
    static long double RoundFVToCents(long double value)
    {
        long double cents;
        return round_to_detail::RoundFast(100, value, cents) ? cents : RoundUncommonFVToCents(value);
    }

private:
    // Values near a half cent, wide values and values that are not finite.
    static long double RoundUncommonFVToCents(long double value);
    long double Finish(long double pv, long double fv);
};

} // namespace kelro
