#include "engine/depreciation/book_depreciation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelro {
namespace {

constexpr int LastLabelYear = 9999;
// Book values closer to the salvage value than half a cent count as equal,
// so rounding noise never produces an empty closing row.
constexpr long double SameMoney = 0.005L;

long double BusinessShare(int percent, long double depreciation)
{
    return percent < 100 ? depreciation * percent / 100 : depreciation;
}

} // namespace

void TequDepreciationBase::CheckAmounts(long double life, long double cost, long double salvage)
{
    if (std::fabs(life) < 1e-5L)
        RaiseDepreciationError(301);
    if (std::fabs(cost) < 1e-5L)
        RaiseDepreciationError(301);
    if (cost < 0)
        RaiseDepreciationError(316);
    if (salvage < 0)
        RaiseDepreciationError(317);
    if (!(cost > salvage))
        RaiseDepreciationError(302);
}

void TequDepreciationBase::CheckLife(long double life, TStDate startDate)
{
    // Written as an "accept" test so NaN and infinity are refused too.
    if (!(life > 0 && life <= LastLabelYear))
        RaiseDepreciationError(304);
    const long double fraction = life - std::floor(life);
    if (!(fraction < 0.09L || (fraction > 0.49L && fraction < 0.51L)))
        RaiseDepreciationError(304);
    if (startDate < 0 || startDate > DMYtoStDate(31, 12, MaxYear, 0))
        RaiseDepreciationError(312);
    int day = 0, month = 0, year = 0;
    StDateToDMY(startDate, day, month, year);
    // The closing row after a partial first year falls in year + ceil(life).
    if (year + static_cast<int>(std::ceil(life)) > LastLabelYear)
        RaiseDepreciationError(304);
}

void TequDepreciationBase::Store(int percent, TStDate startDate, Currency cost, Currency salvage, long double life,
                                 TDepreciationRows& rows)
{
    percent_ = percent;
    startDate_ = startDate;
    cost_ = cost.ToExtended();
    salvage_ = salvage.ToExtended();
    life_ = life;
    int day = 0;
    StDateToDMY(startDate, day, month_, year_);
    years_ = static_cast<int>(std::ceil(life));
    rows_ = &rows;
    rows.clear();
}

TDepreciationRows& TequDepreciationBase::Rows() const
{
    if (!rows_)
        throw std::logic_error("depreciation Calculate called before SetInputs");
    return *rows_;
}

void TequDepreciationBase::Append(int index, long double depreciation, long double bookValue) const
{
    Rows().push_back({std::to_string(year_ + index), static_cast<double>(depreciation), static_cast<double>(bookValue)});
}

void TequStraightLineDep::SetInputs(int businessUsePercent, TStDate startDate, Currency cost, Currency salvage,
                                    Currency life, TDepreciationRows& rows)
{
    const long double years = life.ToExtended();
    CheckAmounts(years, cost.ToExtended(), salvage.ToExtended());
    if (businessUsePercent < 0.1 || businessUsePercent > 100)
        RaiseDepreciationError(305);
    CheckLife(years, startDate);
    Store(businessUsePercent, startDate, cost, salvage, years, rows);
}

void TequStraightLineDep::Calculate()
{
    Rows().clear();
    const long double m = month_;
    long double d = (cost_ - salvage_) / life_ * (13 - m) / 12;
    long double V = cost_ - d;
    Append(0, BusinessShare(percent_, d), V);
    for (int k = 2; k <= years_; ++k) {
        const long double remaining = life_ - (k - 1) + (m - 1) / 12;
        d = (V - salvage_) / remaining;
        if (V - d < salvage_)
            d = V - salvage_;
        V -= d;
        Append(k - 1, BusinessShare(percent_, d), V);
    }
    if (month_ != 1 && std::fabs(V - salvage_) >= SameMoney) {
        d = V - salvage_;
        V = salvage_;
        Append(years_, BusinessShare(percent_, d), V);
    }
}

void TequSumOfYearsDep::SetInputs(int businessUsePercent, TStDate startDate, Currency cost, Currency salvage,
                                  double life, TDepreciationRows& rows)
{
    CheckAmounts(life, cost.ToExtended(), salvage.ToExtended());
    if (businessUsePercent < 0.1 || businessUsePercent > 100)
        RaiseDepreciationError(305);
    CheckLife(life, startDate);
    Store(businessUsePercent, startDate, cost, salvage, life, rows);
}

void TequSumOfYearsDep::Calculate()
{
    Rows().clear();
    const long double m = month_;
    const long double S = life_ * (life_ + 1) / 2;
    const long double base = cost_ - salvage_;
    const long double firstShare = (13 - m) / 12;
    long double d = firstShare * base * life_ / S;
    long double V = cost_ - d;
    Append(0, BusinessShare(percent_, d), V);
    // A partial first year moves every later year's digit by the part not used.
    long double q = month_ == 1 ? life_ : life_ - firstShare + 1;
    for (int k = 2; k <= years_; ++k) {
        q -= 1;
        d = base * q / S;
        if (V - d < salvage_)
            d = V - salvage_;
        V -= d;
        Append(k - 1, BusinessShare(percent_, d), V);
    }
    if (month_ != 1 && V - salvage_ >= SameMoney) {
        d = V - salvage_;
        V = salvage_;
        Append(years_, BusinessShare(percent_, d), V);
    }
}

void TequDecliningBalDep::SetInputs(int accelerationPercent, TStDate startDate, Currency cost, Currency salvage,
                                    double life, TDepreciationRows& rows)
{
    CheckAmounts(life, cost.ToExtended(), salvage.ToExtended());
    CheckLife(life, startDate);
    if (accelerationPercent < 100)
        RaiseDepreciationError(306);
    Store(accelerationPercent, startDate, cost, salvage, life, rows);
}

void TequDecliningBalDep::Calculate()
{
    Rows().clear();
    const long double w = percent_ / 100.0L / life_;
    // The schedule is worked in the asset's own years, counted from the day
    // it was placed in service: each takes the rate on the book value, never
    // more than leaves the salvage value, until straight line over the
    // remaining life takes more; from then on that straight-line amount. The
    // last asset year (a half year for a half-year life) takes what is left.
    const int assetYears = years_;
    std::vector<long double> amount(static_cast<size_t>(assetYears));
    long double V = cost_;
    long double straight = -1;
    for (int j = 1; j <= assetYears; ++j) {
        long double d;
        if (j == assetYears) {
            d = V - salvage_;
        } else if (straight >= 0) {
            d = straight;
        } else {
            const long double declining = std::min(V * w, V - salvage_);
            const long double remaining = (V - salvage_) / (life_ - (j - 1));
            if (remaining > declining)
                d = straight = remaining;
            else
                d = declining;
        }
        amount[static_cast<size_t>(j - 1)] = d;
        V -= d;
    }
    // A first year of fewer than twelve months shifts the asset's years
    // against the calendar: each calendar year takes its share of the asset
    // years it overlaps (the first year the months in service), as
    // LibreOffice's VDB does for periods that do not start on a whole year.
    const long double first = (13 - month_) / 12.0L;
    const auto spanOf = [&](int j) { return std::min<long double>(j, life_) - (j - 1); };
    V = cost_;
    for (int k = 1;; ++k) {
        const long double from = k == 1 ? 0 : first + k - 2;
        const long double to = std::min(first + k - 1, life_);
        if (from >= life_)
            break;
        long double d = 0;
        for (int j = 1; j <= assetYears; ++j) {
            const long double overlap = std::min<long double>(to, std::min<long double>(j, life_)) -
                                        std::max<long double>(from, j - 1);
            if (overlap > 0)
                d += overlap * amount[static_cast<size_t>(j - 1)] / spanOf(j);
        }
        const bool last = to >= life_;
        if (last) {
            // The closing row after a part first year comes only when
            // something is left, and it leaves exactly the salvage value.
            if (k > years_ && V - salvage_ < SameMoney)
                break;
            d = V - salvage_;
        }
        V -= d;
        Append(k - 1, d, V);
        if (last)
            break;
    }
}

} // namespace kelro
