#include "engine/depreciation/schedule_in_cents.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/core/finance_errors.h"
#include "engine/core/round_to.h"
#include "engine/depreciation/depreciation_errors.h"

namespace kelro {
namespace {

// An amount in cents, rounded as its fixed-point text rounds it (half away
// from zero): a year that is not the last shows the figure it always showed.
int64_t Cents(long double amount)
{
    long double rounded = 0;
    try {
        rounded = RoundTo(2, amount);
    } catch (const EFinanceException&) {
        RaiseDepreciationError(312);
    }
    return std::llround(rounded * 100);
}

// percent % of an amount in cents, to the cent, half away from zero.
int64_t ShareOf(int64_t cents, int percent)
{
    const int64_t scaled = cents * percent;
    return (scaled >= 0 ? 2 * scaled + 100 : 2 * scaled - 100) / 200;
}

int64_t Sum(const std::vector<int64_t>& years) { return std::accumulate(years.begin(), years.end(), int64_t{0}); }

// Puts the cents the rounding left over (or took too many) on the last year.
// A year the engine made zero or more never goes below zero: what it cannot
// give back, the years before it give, last first.
void TakeUpRest(std::vector<int64_t>& years, int64_t rest)
{
    for (size_t k = years.size(); k-- > 0 && rest != 0;) {
        if (years[k] + rest >= 0 || years[k] < 0 || k == 0) {
            years[k] += rest;
            return;
        }
        rest += years[k];
        years[k] = 0;
    }
}

} // namespace

TDepreciationRows ScheduleInCents(const TDepreciationRows& rows, long double openingBasis, int businessUsePercent)
{
    if (rows.empty())
        return {};
    const bool share = businessUsePercent < 100;
    const int64_t opening = Cents(openingBasis);
    const int64_t depreciable = opening - Cents(rows.back().BookValue);

    // The whole of each year: what the book value falls by. Where a share
    // is shown, that is the fall of the book value, not the figure shown.
    std::vector<int64_t> whole(rows.size());
    std::vector<int64_t> shown(rows.size());
    long double before = openingBasis;
    for (size_t k = 0; k < rows.size(); ++k) {
        whole[k] = Cents(share ? before - static_cast<long double>(rows[k].BookValue) : rows[k].Depreciation);
        shown[k] = Cents(rows[k].Depreciation);
        before = rows[k].BookValue;
    }
    TakeUpRest(whole, depreciable - Sum(whole));
    if (share)
        TakeUpRest(shown, ShareOf(depreciable, businessUsePercent) - Sum(shown));
    else
        shown = whole;

    TDepreciationRows out;
    out.reserve(rows.size());
    int64_t book = opening;
    for (size_t k = 0; k < rows.size(); ++k) {
        book -= whole[k];
        out.push_back({rows[k].YearLabel, static_cast<double>(shown[k]) / 100, static_cast<double>(book) / 100});
    }
    return out;
}

} // namespace kelro
