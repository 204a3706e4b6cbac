#include "engine/tvm/finance_equations.h"

#include <cmath>
#include <limits>

#include "engine/core/global_types.h"
#include "engine/core/round_to.h"

namespace kelro {
namespace {

// The continuous-compounding operations use this truncated constant, not
// std::exp: stored results and printed figures depend on it.
constexpr long double kE = 2.718281828L;

// From here on a value's cents text would not fit RoundTo's 17 characters.
constexpr long double kWideMoney = 1e13L;

[[noreturn]] void RaiseOutOfRange() { RaiseFinanceError(FinanceCodeOutOfRange); }

void CheckRateIsNumber(long double rate)
{
    if (std::isnan(rate))
        RaiseFinanceError(FinanceRateOutOfRange);
}

// A rate per period above -100 %; NaN fails too.
void CheckPeriodRate(long double rate)
{
    if (!(rate > -1))
        RaiseFinanceError(FinanceRateOutOfRange);
}

void CheckFrequency(uint8_t frequency)
{
    if (frequency < kFirstFrequency || frequency > kLastFrequency)
        RaiseOutOfRange();
}

void CheckCompounding(uint8_t compounding)
{
    if (compounding > kLastCompounding)
        RaiseOutOfRange();
}

void CheckBasis(uint8_t basis)
{
    if (basis > kLastRateBasis)
        RaiseOutOfRange();
}

// Length of the calendar year holding `date` (365 or 366).
int32_t ActualYearDays(TStDate date)
{
    if (date < 0)
        RaiseOutOfRange();
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    if (y < MinYear || y > MaxYear)
        RaiseOutOfRange();
    return IsLeapYear(y) ? 366 : 365;
}

// Year length of a rate basis; Actual/Actual stands on a common year here.
int32_t BasisYearDays(uint8_t basis)
{
    return basis < RateBasisYearDays.size() ? RateBasisYearDays[basis] : 365;
}

} // namespace

std::span<const long double> RateSearchGrid()
{
    static constexpr long double grid[] = {
        -0.999L, -0.99L, -0.95L, -0.9L, -0.8L, -0.7L, -0.6L, -0.5L, -0.4L, -0.3L, -0.2L, -0.15L, -0.1L,
        -0.07L, -0.05L, -0.03L, -0.02L, -0.01L, -0.005L, -0.002L, -0.001L, -0.0003L, -0.0001L, 0,
        0.0001L, 0.0003L, 0.001L, 0.002L, 0.003L, 0.005L, 0.0075L, 0.01L, 0.015L, 0.02L, 0.03L, 0.05L,
        0.07L, 0.1L, 0.15L, 0.2L, 0.3L, 0.5L, 0.7L, 1, 1.5L, 2, 3, 5, 7, 10};
    return grid;
}

// ---------------------------------------------------------------- powers

long double TequPower::IntPower(long double base, int32_t exponent)
{
    // Work on the magnitude as 64 bits so the most negative exponent is safe.
    uint64_t bits = exponent < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(exponent))
                                 : static_cast<uint64_t>(exponent);
    long double result = 1;
    long double square = base;
    while (bits != 0) {
        if (bits & 1u)
            result *= square;
        bits >>= 1;
        if (bits != 0)
            square *= square;
    }
    return exponent < 0 ? 1 / result : result;
}

long double TequPower::Power(long double base, long double exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0L)
        return IntPower(base, static_cast<int32_t>(exponent));
    return std::exp(exponent * std::log(base));
}

// ---------------------------------------------------------------- rates

long double TequRate::ConvertNominal(int32_t toPerYear, int32_t fromPerYear, long double rate)
{
    CheckRateIsNumber(rate);
    if (fromPerYear > 0)
        CheckPeriodRate(rate / fromPerYear);
    if (fromPerYear == -1)
        return std::exp(rate) - 1;
    if (fromPerYear == 0)
        return rate;
    if (fromPerYear < -1 || toPerYear <= 0)
        RaiseOutOfRange();
    return toPerYear * (TequPower::Power(1 + rate / fromPerYear,
                                         static_cast<long double>(fromPerYear) / toPerYear) - 1);
}

long double TequRate::ConvertNominalBack(int32_t fromPerYear, int32_t toPerYear, long double rate)
{
    CheckRateIsNumber(rate);
    if (toPerYear == -1)
        CheckPeriodRate(rate);
    else if (fromPerYear > 0 && toPerYear != 0)
        CheckPeriodRate(rate / fromPerYear);
    if (toPerYear == -1)
        return std::log(1 + rate);
    if (toPerYear == 0)
        return rate;
    if (toPerYear < -1 || fromPerYear <= 0)
        RaiseOutOfRange();
    return toPerYear * (TequPower::Power(1 + rate / fromPerYear,
                                         static_cast<long double>(fromPerYear) / toPerYear) - 1);
}

long double TequRate::SimplePeriodicRate(uint8_t paymentFrequency, uint8_t rateBasis, long double rate)
{
    CheckRateIsNumber(rate);
    CheckFrequency(paymentFrequency);
    CheckBasis(rateBasis);
    YearDays = BasisYearDays(rateBasis);
    switch (rateBasis) {
    case 0: return rate / PaymentsPerYear[paymentFrequency];
    case 1:
    case 2: return rate / YearDays * DaysPerPeriod[paymentFrequency];
    case 3:
    case 4: return rate / YearDays;
    default: return rate;
    }
}

long double TequRate::PeriodicRate(uint8_t paymentFrequency, uint8_t compounding, long double rate,
                                   uint8_t rateBasis)
{
    CheckRateIsNumber(rate);
    CheckFrequency(paymentFrequency);
    CheckCompounding(compounding);
    CheckBasis(rateBasis);
    if (compounding >= kCompoundSimple)
        return SimplePeriodicRate(paymentFrequency, rateBasis, rate);

    const int32_t ppy = PaymentsPerYear[paymentFrequency];
    const int32_t dpp = DaysPerPeriod[paymentFrequency];
    YearDays = BasisYearDays(rateBasis);
    // Bases up to 2 work per payment period, the Actual bases per day.
    const int32_t perYear = rateBasis <= 2 ? ppy : YearDays;
    const bool daily = rateBasis >= rbActual360;

    if (compounding == kCompoundContinuous) {
        switch (rateBasis) {
        case 0: return std::exp(rate / ppy) - 1;
        case 1:
        case 2: return std::exp(rate / YearDays * dpp) - 1;
        default: return std::exp(rate / YearDays) - 1;
        }
    }
    const long double x = ConvertNominal(perYear, CompoundingsPerYear[compounding], rate);
    if (daily)
        return x / YearDays;
    if (rateBasis == 0)
        return x / ppy;
    return x / YearDays * dpp;
}

long double TequRate::PeriodicRateAt(uint8_t paymentFrequency, uint8_t compounding, long double rate,
                                     uint8_t rateBasis, TStDate date)
{
    if (rateBasis != rbActualActual)
        return PeriodicRate(paymentFrequency, compounding, rate, rateBasis);
    CheckRateIsNumber(rate);
    CheckFrequency(paymentFrequency);
    CheckCompounding(compounding);
    const int32_t d = ActualYearDays(date);
    YearDays = d;
    if (compounding == kCompoundContinuous)
        return std::exp(rate / d) - 1;
    if (compounding < kCompoundSimple)
        return ConvertNominal(d, CompoundingsPerYear[compounding], rate) / d;
    return rate / d;
}

long double TequRate::PeriodsToYears(int32_t periods, uint8_t paymentFrequency, uint8_t rateBasis)
{
    CheckFrequency(paymentFrequency);
    CheckBasis(rateBasis);
    const long double n = periods;
    switch (rateBasis) {
    case 0: return n / PaymentsPerYear[paymentFrequency];
    case 1: return n * DaysPerPeriod[paymentFrequency] / 365;
    case 2: return n * DaysPerPeriod[paymentFrequency] / 360;
    case 3: return n / 360;
    case 4: return n / 365;
    default: return -1;
    }
}

long double TequRate::PeriodsToYearsAt(int32_t periods, uint8_t paymentFrequency, uint8_t rateBasis,
                                       TStDate date)
{
    if (rateBasis != rbActualActual)
        return PeriodsToYears(periods, paymentFrequency, rateBasis);
    CheckFrequency(paymentFrequency);
    return static_cast<long double>(periods) / ActualYearDays(date);
}

// ---------------------------------------------------------------- present values

long double TequPV::AnnuityPV(int32_t periods, bool advance, double rate, long double payment,
                              long double futureValue)
{
    if (!(rate > 0))
        RaiseFinanceError(407);
    const long double r = rate;
    const int32_t adv = advance ? 1 : 0;
    const long double annuity =
        (1 - TequPower::Power(1 + r, static_cast<long double>(adv) - periods)) / r + adv;
    return payment * annuity + futureValue / TequPower::Power(1 + r, periods);
}

long double TequPV::ContinuousPV(double rate, long double time, long double amount)
{
    CheckRateIsNumber(rate);
    return amount * TequPower::Power(kE, -static_cast<long double>(rate) * time);
}

long double TequPV::LumpPV(int32_t periods, bool simple, double rate, long double amount)
{
    CheckPeriodRate(rate);
    if (simple) {
        // Simple interest that has used up everything by the end discounts
        // nothing into anything.
        const long double growth = 1 + periods * static_cast<long double>(rate);
        if (!(growth > 0))
            RaiseFinanceError(FinanceRateOutOfRange);
        return amount / growth;
    }
    return amount / TequPower::Power(1 + static_cast<long double>(rate), periods);
}

// ---------------------------------------------------------------- future values

long double TequFV::RoundUncommonFVToCents(long double value)
{
    if (!std::isfinite(value))
        RaiseFinanceError(401);
    // Past the width RoundTo writes, a cent lies at the edge of the value's
    // own precision: round by arithmetic instead of refusing, so a rate
    // search may try a rate at which a long loan grows enormous.
    if (std::fabs(value) >= kWideMoney) {
        const long double r = std::round(value * 100) / 100;
        return std::isfinite(r) ? r : value;
    }
    return RoundTo(MoneyDecimals, value);
}

long double TequFV::Finish(long double pv, long double fv)
{
    FV = RoundFVToCents(fv);
    PV = pv;
    Interest = FV - PV;
    return FV;
}

long double TequFV::AnnuityFV(int32_t periods, bool advance, double rate, long double payment, long double pv)
{
    CheckPeriodRate(rate);
    PV = pv;
    if (periods == 0)
        return Finish(pv, pv);
    const long double r = rate;
    // The closed form divides by the rate; at exactly 0 its limit is used.
    if (r == 0)
        return Finish(pv, pv + payment * periods);
    const long double g = TequPower::Power(1 + r, periods);
    return Finish(pv, pv * g + payment * (g - 1) * (1 + (advance ? r : 0)) / r);
}

long double TequFV::ContinuousFV(double rate, long double time, long double pv)
{
    CheckRateIsNumber(rate);
    PV = pv;
    if (std::fabs(pv) < 1e-4L || std::fabs(rate) < 1e-4 || std::fabs(time) < 1e-4L)
        return Finish(pv, pv);
    return Finish(pv, pv * TequPower::Power(kE, static_cast<long double>(rate) * time));
}

long double TequFV::LumpFV(int32_t periods, bool simple, double rate, long double pv)
{
    CheckPeriodRate(rate);
    PV = pv;
    if (std::fabs(pv) < 0.01L || std::fabs(rate) < 2e-5 || periods == 0)
        return Finish(pv, pv);
    const long double r = rate;
    if (simple)
        return Finish(pv, pv * (1 + r * periods));
    return Finish(pv, pv * TequPower::Power(1 + r, periods));
}

long double TequFV::LumpFVReal(bool simple, double rate, long double periods, long double pv)
{
    CheckPeriodRate(rate);
    PV = pv;
    if (std::fabs(pv) < 1e-4L || std::fabs(rate) < 1e-4 || std::fabs(periods) < 1e-4L)
        return Finish(pv, pv);
    const long double r = rate;
    if (simple)
        return Finish(pv, pv * (1 + r * periods));
    return Finish(pv, pv * TequPower::Power(1 + r, periods));
}

long double TequFV::EffectiveYield() const
{
    if (PV == 0)
        RaiseFinanceError(405);
    if (YieldDays == 0)
        RaiseFinanceError(404);
    const long double exponent = static_cast<long double>(YieldYearDays) / YieldDays;
    return (TequPower::Power(1 + Interest / PV, exponent) - 1) * 100;
}

} // namespace kelro
