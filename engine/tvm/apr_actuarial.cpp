#include "engine/tvm/apr_actuarial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/finance_errors.h"
#include "engine/core/global_types.h"
#include "engine/core/root_finding.h"
#include "engine/tvm/finance_equations.h"

namespace kelro {

namespace {

void CheckFrequency(uint8_t frequency)
{
    if (!IsPaymentFrequency(frequency))
        RaiseFinanceError(FinanceCodeOutOfRange);
}

// Days of the unit period of the week-based frequencies; 0 for the others.
int32_t UnitDays(uint8_t frequency)
{
    switch (frequency) {
    case pfDaily: return 1;
    case pfWeekly: return 7;
    case pfBiWeekly: return 14;
    case pfEvery4Weeks: return 28;
    default: return 0;
    }
}

// The day of the month counting back starts from: the series' day for a
// date of the series (on that day, or on the last day of a month too short
// for it), else the date's own day.
int CountingDay(int day, int month, int year, int seriesDay)
{
    const bool onSeries = day == seriesDay || (seriesDay > day && day == DaysInMonth(month, year));
    return seriesDay >= 1 && seriesDay <= 31 && onSeries ? seriesDay : day;
}

// The date `months` calendar months before date, on its counting day or the
// last day of a month too short for it.
TStDate MonthsBack(TStDate date, int32_t months, int seriesDay)
{
    int day, month, year;
    StDateToDMY(date, day, month, year);
    const int counting = CountingDay(day, month, year, seriesDay);
    const int index = year * 12 + (month - 1) - months;
    if (index < 1600 * 12)
        return BadDate;
    const int y = index / 12;
    const int m = index % 12 + 1;
    return DMYtoStDate(std::min(counting, DaysInMonth(m, y)), m, y);
}

// Full months counted back from date that stay on or after start.
int32_t WholeMonthsBack(TStDate start, TStDate date, int seriesDay)
{
    int d1, m1, y1, d2, m2, y2;
    StDateToDMY(start, d1, m1, y1);
    StDateToDMY(date, d2, m2, y2);
    int32_t months = (y2 - y1) * 12 + (m2 - m1) + 1;
    while (months > 0) {
        const TStDate back = MonthsBack(date, months, seriesDay);
        if (back != BadDate && back >= start)
            break;
        --months;
    }
    return months;
}

struct Flow {
    double Amount;
    TAprTime Time;
};

// The value of the flows at rate i a unit period, and its slope.
ValueAndSlope Balance(const std::vector<Flow>& flows, long double i)
{
    ValueAndSlope r;
    for (const Flow& f : flows) {
        const long double odd = 1 + f.Time.Fraction * i;
        const long double growth = std::pow(1 + i, static_cast<long double>(f.Time.Whole));
        const long double v = f.Amount / (odd * growth);
        r.Value += v;
        r.Slope -= v * (f.Time.Fraction / odd + f.Time.Whole / (1 + i));
    }
    return r;
}

constexpr long double kLowest = -0.99L;  // a unit period
constexpr long double kHighest = 10.0L;
constexpr long double kTolerance = 1e-13L;

long double SolveUnitRate(const std::vector<Flow>& flows, long double start)
{
    const DifferentiableFunction f = [&flows](long double i) { return Balance(flows, i); };
    const RootResult newton = Newton(f, start, kTolerance, 100, IterateFloor{kLowest, kLowest / 2});
    if (newton.Converged && std::isfinite(static_cast<double>(newton.X)) && newton.X > kLowest &&
        newton.X < kHighest)
        return newton.X;
    // Newton wandered: find a change of sign on a grid and close in on it.
    std::vector<long double> grid;
    for (long double x = kLowest; x < kHighest; x += x < 0.5L ? 0.0025L : 0.05L)
        grid.push_back(x);
    grid.push_back(kHighest);
    const RealFunction value = [&flows](long double i) { return Balance(flows, i).Value; };
    long double lo, hi;
    if (!BracketOnGrid(value, grid, start, lo, hi))
        RaiseFinanceError(410);
    if (lo == hi)
        return lo;
    const RootResult b = Bisection(value, lo, hi, kTolerance, 200);
    if (!b.Converged)
        RaiseFinanceError(410);
    return b.X;
}

// One payment within the year after the advance: the whole term is one unit
// period, and the year holds 12 / months of them (whole months) or 365 /
// days; perYear is set then.
bool SinglePaymentWithinAYear(std::span<const TCashFlowNode> flows, int seriesDay, double& perYear)
{
    if (flows.size() != 2)
        return false;
    const TStDate start = flows.front().Date, end = flows.back().Date;
    if (!(end > start) || IncDate(start, 0, 0, 1) <= end)
        return false;
    const int32_t termMonths = WholeMonthsBack(start, end, seriesDay);
    if (termMonths >= 12)
        return false;
    if (termMonths > 0 && MonthsBack(end, termMonths, seriesDay) == start)
        perYear = 12.0 / termMonths;
    else
        perYear = 365.0 / (end - start);
    return true;
}

} // namespace

double TequAPR::UnitPeriodsPerYear(uint8_t frequency)
{
    CheckFrequency(frequency);
    return PaymentsPerYear[frequency];
}

TAprTime TequAPR::TimeBetween(TStDate start, TStDate date, uint8_t frequency, int seriesDay)
{
    CheckFrequency(frequency);
    if (!IsValidStDate(start) || !IsValidStDate(date) || date < start)
        RaiseFinanceError(411);
    TAprTime t;
    if (const int32_t unit = UnitDays(frequency)) {
        const int32_t days = date - start;
        t.Whole = days / unit;
        t.OddDays = days % unit;
        t.Fraction = static_cast<double>(t.OddDays) / unit;
        return t;
    }
    const int32_t months = WholeMonthsBack(start, date, seriesDay);
    // The days from start to the first of the full months: up to 30, as
    // many as a month holds short of the day a month back would fall on.
    const int32_t days = MonthsBack(date, months, seriesDay) - start;
    if (frequency == pfAnnually) {
        t.Whole = months / 12;
        const int32_t rest = months - t.Whole * 12;
        // A remainder of whole months is counted in twelfths, else in days
        // of 365; the 365 days of a leap year short of a whole year are one.
        if (days == 0) {
            t.Fraction = rest / 12.0;
            t.OddDays = 30 * rest;
        } else {
            t.OddDays = MonthsBack(date, t.Whole * 12, seriesDay) - start;
            if (t.OddDays >= 365) {
                ++t.Whole;
                t.OddDays -= 365;
            }
            t.Fraction = t.OddDays / 365.0;
        }
        return t;
    }
    // Semimonths and units of months are counted in days of 30 a month: 30
    // days left over are a whole month, so the fraction stays below one unit
    // period (30 days after the start of a 31-day month are two semimonths,
    // not one and 15 days).
    const int32_t unit = frequency == pfTwiceMonthly ? 15 : 30 * MonthsPerPeriod[frequency];
    const int32_t counted = 30 * months + days;
    t.Whole = counted / unit;
    t.OddDays = counted % unit;
    t.Fraction = static_cast<double>(t.OddDays) / unit;
    return t;
}

double TequAPR::Solve(std::span<const TCashFlowNode> flows, uint8_t frequency, double guess, int seriesDay)
{
    CheckFrequency(frequency);
    for (const TCashFlowNode& n : flows)
        if (!std::isfinite(n.Amount))
            RaiseFinanceError(401);
    if (flows.size() < 2)
        RaiseFinanceError(410);
    const TStDate start = flows.front().Date;

    double perYear = UnitPeriodsPerYear(frequency);
    std::vector<Flow> timed;
    timed.reserve(flows.size());
    if (SinglePaymentWithinAYear(flows, seriesDay, perYear)) {
        // The whole term is the unit period.
        timed.push_back({flows[0].Amount, {}});
        timed.push_back({flows[1].Amount, {1, 0.0}});
    } else {
        for (const TCashFlowNode& n : flows)
            timed.push_back({n.Amount, TimeBetween(start, n.Date, frequency, seriesDay)});
    }

    bool negative = false, positive = false;
    for (const Flow& f : timed) {
        negative = negative || f.Amount < 0;
        positive = positive || f.Amount > 0;
    }
    if (!negative || !positive)
        RaiseFinanceError(410);

    const long double startRate = guess > 0 && std::isfinite(guess) ? guess / 100.0L / perYear : 0.01L;
    const long double i = SolveUnitRate(timed, startRate);
    return static_cast<double>(i * perYear * 100.0L);
}

TAprFirstPayment TequAPR::FirstPayment(std::span<const TCashFlowNode> flows, uint8_t frequency, int seriesDay)
{
    CheckFrequency(frequency);
    if (flows.size() < 2)
        return {};
    double perYear = 0;
    if (SinglePaymentWithinAYear(flows, seriesDay, perYear))
        return {1, 0.0, 0, true};
    const TStDate start = flows.front().Date;
    const TAprTime first = TimeBetween(start, flows[1].Date, frequency, seriesDay);
    TAprFirstPayment f{first.Whole, first.Fraction, first.OddDays, true};
    // The odd period's own days: the months left over from whole unit
    // periods count 30 days in the fraction, but February is shorter. A
    // count of whole unit periods has none, also where its 30-day months
    // reach back past the calendar's (1 May to 31 July is a quarter).
    if (const int32_t months = MonthsPerPeriod[frequency]; months && first.OddDays > 0)
        f.OddDays = MonthsBack(flows[1].Date, first.Whole * months, seriesDay) - start;
    // Each time is counted by the same steps from small whole numbers, so
    // equal counts give equal fractions exactly.
    for (size_t k = 2; k < flows.size() && f.EvenlySpaced; ++k) {
        const TAprTime t = TimeBetween(start, flows[k].Date, frequency, seriesDay);
        f.EvenlySpaced = t.Whole == first.Whole + static_cast<int32_t>(k - 1) && t.Fraction == first.Fraction;
    }
    return f;
}

} // namespace kelro
