#include "engine/tvm/npv_irr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/tvm/finance_equations.h"
#include "engine/core/root_finding.h"

namespace kelro {
namespace {

// sum + amount as the Currency arithmetic does it: round(amount x 10000 + sum)
// in units of 1/10000, ties to even.
Currency AddRounded(Currency sum, double amount)
{
    const long double scaled = static_cast<long double>(amount) * Currency::Scale + sum.Raw();
    if (!std::isfinite(scaled))
        RaiseFinanceError(401);
    const long double rounded = std::rint(scaled); // current rounding mode: to nearest, ties to even
    constexpr long double lo = static_cast<long double>(std::numeric_limits<int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (rounded < lo || rounded >= hi)
        RaiseFinanceError(401);
    return Currency::FromRaw(std::llrint(rounded)); // whole already; no switch to truncation (see Currency)
}

void CheckPeriodsPerYear(double periodsPerYear)
{
    if (!(periodsPerYear >= 1))
        RaiseFinanceError(FinanceCodeOutOfRange);
}

// Days from the first flow; 411 for a flow dated before it.
int64_t DaysFromFirst(const TCashFlowNode& node, TStDate first)
{
    const int64_t t = static_cast<int64_t>(node.Date) - first;
    if (t < 0)
        RaiseFinanceError(411);
    return t;
}

void CheckDatesInOrder(std::span<const TCashFlowNode> list)
{
    for (const auto& node : list)
        DaysFromFirst(node, list.front().Date);
}

// A value function whose terms all have one sign never reaches zero above
// -100 %, so no start value can succeed.
bool HasBothSigns(std::span<const TCashFlowNode> list)
{
    bool in = false, out = false;
    for (const auto& node : list) {
        in = in || node.Amount > 0;
        out = out || node.Amount < 0;
    }
    return in && out;
}

// Value and slope of the periodic net present value in one pass: the
// discount of period i is v^(i + offset), its derivative by the rate
// -(i + offset) v^(i + offset + 1).
ValueAndSlope PeriodicValueAndSlope(std::span<const TCashFlowNode> list, long double rate, double offset)
{
    const long double base = 1 + rate;
    if (!(base > 0) || list.empty())
        return {std::numeric_limits<long double>::quiet_NaN(), 0};
    const size_t firstDiscounted = offset > 0 ? 0 : 1;
    const long double v = 1 / base;
    long double value = firstDiscounted == 0 ? 0 : list[0].Amount;
    long double weighted = 0;
    long double factor = 1 / TequPower::Power(base, static_cast<long double>(firstDiscounted) + offset);
    long double t = static_cast<long double>(firstDiscounted) + offset;
    for (size_t i = firstDiscounted; i < list.size(); ++i) {
        const long double term = list[i].Amount * factor;
        value += term;
        weighted += term * t;
        factor *= v;
        t += 1;
    }
    return {value, -weighted * v};
}

// Dated flows prepared once per solve: each flow's days from the first, and
// its discount as a step from the flow before (or from the first flow when
// out of order) by one of the few distinct day gaps of the list.
class DatedPlan {
public:
    explicit DatedPlan(std::span<const TCashFlowNode> list) : list_(list)
    {
        days_.reserve(list.size());
        gapIndex_.reserve(list.size());
        chained_.reserve(list.size());
        std::vector<int32_t> smallGaps(kSmallGaps, -1);
        int64_t previous = 0;
        for (const auto& node : list) {
            const int64_t t = DaysFromFirst(node, list.front().Date);
            const bool chained = t >= previous;
            const int64_t gap = chained ? t - previous : t;
            int32_t index = -1;
            if (gap < kSmallGaps) {
                int32_t& slot = smallGaps[static_cast<size_t>(gap)];
                if (slot < 0) {
                    slot = static_cast<int32_t>(gaps_.size());
                    gaps_.push_back(gap);
                }
                index = slot;
            } else {
                index = static_cast<int32_t>(gaps_.size());
                gaps_.push_back(gap);
            }
            days_.push_back(t);
            gapIndex_.push_back(index);
            chained_.push_back(chained);
            previous = t;
        }
        steps_.resize(gaps_.size());
    }

    ValueAndSlope operator()(long double rate)
    {
        const long double base = 1 + rate;
        if (!(base > 0))
            return {std::numeric_limits<long double>::quiet_NaN(), 0};
        // (1 + rate)^-(t/365) = v^t with v the discount of one day; each
        // distinct gap's power is taken once per evaluation.
        const long double lnBase = std::log(base);
        const long double v = std::exp(-lnBase / 365);
        for (size_t k = 0; k < gaps_.size(); ++k)
            steps_[k] = gaps_[k] <= std::numeric_limits<int32_t>::max()
                            ? TequPower::IntPower(v, static_cast<int32_t>(gaps_[k]))
                            : std::exp(-lnBase * (static_cast<long double>(gaps_[k]) / 365));
        long double value = 0, weighted = 0, factor = 1;
        for (size_t i = 0; i < list_.size(); ++i) {
            factor = (chained_[i] ? factor : 1) * steps_[static_cast<size_t>(gapIndex_[i])];
            const long double term = list_[i].Amount * factor;
            value += term;
            weighted += term * static_cast<long double>(days_[i]);
        }
        return {value, -weighted / 365 / base};
    }

    // Time of a flow in years, for the start estimate.
    long double Years(size_t i) const { return static_cast<long double>(days_[i]) / 365; }

private:
    static constexpr int64_t kSmallGaps = 4096;
    std::span<const TCashFlowNode> list_;
    std::vector<int64_t> days_;
    std::vector<int32_t> gapIndex_;
    std::vector<bool> chained_;
    std::vector<int64_t> gaps_;
    std::vector<long double> steps_;
};

// Changes of sign between consecutive nonzero flows, in time order for
// dated flows given in order.
int SignChanges(std::span<const TCashFlowNode> list)
{
    int changes = 0, last = 0;
    for (const auto& node : list) {
        const int sign = node.Amount > 0 ? 1 : node.Amount < 0 ? -1 : 0;
        if (sign != 0 && last != 0 && sign != last)
            ++changes;
        if (sign != 0)
            last = sign;
    }
    return changes;
}

// A start near the root from the flows themselves: the rate that makes the
// outflows, gathered at their mean time, grow into the inflows gathered at
// theirs. Only used when the root is unique (one change of sign); otherwise
// the first start value stands, so that the guess still picks the root.
long double EstimateFromFlows(std::span<const TCashFlowNode> list, const std::function<long double(size_t)>& timeOf)
{
    long double in = 0, out = 0, inTime = 0, outTime = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const long double a = list[i].Amount;
        if (a > 0) {
            in += a;
            inTime += a * timeOf(i);
        } else if (a < 0) {
            out -= a;
            outTime -= a * timeOf(i);
        }
    }
    const long double span = inTime / in - outTime / out;
    const long double estimate = std::pow(in / out, 1 / span) - 1;
    if (!std::isfinite(estimate) || span == 0 || estimate <= -1)
        return TequIRR::DefaultStart;
    return estimate;
}

long double StartValue(std::span<const TCashFlowNode> list, double guess,
                       const std::function<long double(size_t)>& timeOf)
{
    if (std::isfinite(guess) && std::fabs(guess) >= TequIRR::MinimumGuess)
        return guess;
    if (SignChanges(list) == 1)
        return EstimateFromFlows(list, timeOf);
    return TequIRR::DefaultStart;
}

// Newton from the start with the exact slope; when it does not settle on a
// root above -100 %, the value is scanned over a grid of rates for a change
// of sign (the one nearest the start) and the root refined inside it.
// Raises 410 when there is none.
long double SolveRate(const DifferentiableFunction& f, long double start)
{
    constexpr long double kTolerance = 1e-11L;
    constexpr int kNewtonSteps = 60;
    const RootResult r = Newton(f, start, kTolerance, kNewtonSteps, IterateFloor{-1, -0.999L});
    if (r.Converged && r.X > -1)
        return r.X;
    const RealFunction value = [&](long double x) { return f(x).Value; };
    long double lo = 0, hi = 0;
    if (!BracketOnGrid(value, RateSearchGrid(), start, lo, hi))
        RaiseFinanceError(410);
    if (lo == hi)
        return lo;
    const RootResult inside = Bisection(value, lo, hi, 1e-15L, 200);
    const RootResult polished = Newton(f, inside.X, kTolerance, kNewtonSteps, IterateFloor{-1, -0.999L});
    if (polished.Converged && polished.X >= lo && polished.X <= hi)
        return polished.X;
    return inside.X;
}

} // namespace

CashFlowSums SumCashFlows(std::span<const TCashFlowNode> list, int32_t periodsPerYear)
{
    CheckPeriodsPerYear(periodsPerYear);
    CashFlowSums s;
    for (const auto& node : list) {
        if (node.Amount > 0)
            s.PositiveSum = AddRounded(s.PositiveSum, node.Amount);
        else
            s.NegativeSum = AddRounded(s.NegativeSum, node.Amount);
        s.NetSum = AddRounded(s.NetSum, node.Amount);
    }
    s.Years = list.empty() ? 0 : static_cast<double>(list.size() - 1) / periodsPerYear;
    return s;
}

// ---------------------------------------------------------------- NPV

long double TequNPV::SolveDated(std::span<const TCashFlowNode> list, double rate)
{
    if (list.empty())
        return 0;
    const TStDate first = list.front().Date;
    const long double base = 1 + static_cast<long double>(rate);
    long double sum = 0;
    if (!(base > 0)) {
        // Outside the domain of the logarithm: term by term, as the power gives it.
        for (const auto& node : list) {
            const long double years = static_cast<long double>(DaysFromFirst(node, first)) / 365;
            sum += node.Amount / TequPower::Power(base, years);
        }
        return sum;
    }
    // (1 + rate)^-(t/365) = v^t with v the discount of one day. Stepping v from
    // flow to flow keeps the cost to a few multiplications per flow.
    const long double lnBase = std::log(base);
    const long double v = std::exp(-lnBase / 365);
    int64_t prevT = 0;
    long double prevFactor = 1;
    for (const auto& node : list) {
        const int64_t t = DaysFromFirst(node, first);
        long double factor;
        if (t >= prevT && t - prevT <= std::numeric_limits<int32_t>::max())
            factor = prevFactor * TequPower::IntPower(v, static_cast<int32_t>(t - prevT));
        else if (t <= std::numeric_limits<int32_t>::max())
            factor = TequPower::IntPower(v, static_cast<int32_t>(t));
        else
            factor = std::exp(-lnBase * (static_cast<long double>(t) / 365));
        sum += node.Amount * factor;
        prevT = t;
        prevFactor = factor;
    }
    return sum;
}

long double TequNPV::SolvePeriodic(std::span<const TCashFlowNode> list, long double rate, double offset)
{
    const size_t n = list.size();
    if (n == 0)
        return 0;
    const long double base = 1 + rate;
    const size_t firstDiscounted = offset > 0 ? 0 : 1;
    long double sum = firstDiscounted == 0 ? 0 : list[0].Amount;
    if (!(base > 0)) {
        for (size_t i = firstDiscounted; i < n; ++i)
            sum += list[i].Amount / TequPower::Power(base, static_cast<long double>(i) + offset);
        return sum;
    }
    // Discount of period i is v^(i + offset): one power, then one step per period.
    const long double v = 1 / base;
    long double factor = 1 / TequPower::Power(base, static_cast<long double>(firstDiscounted) + offset);
    for (size_t i = firstDiscounted; i < n; ++i) {
        sum += list[i].Amount * factor;
        factor *= v;
    }
    return sum;
}

void TequNPV::SetInputs(TStDate startDate, int32_t periodsPerYear, double rate,
                        std::span<const TCashFlowNode> list, double offset, bool dated)
{
    startDate_ = startDate;
    periodsPerYear_ = periodsPerYear;
    rate_ = rate;
    list_.assign(list.begin(), list.end());
    offset_ = offset;
    dated_ = dated;
    NPV = 0;
}

void TequNPV::Calculate()
{
    try {
        const CashFlowSums s = SumCashFlows(list_, periodsPerYear_);
        NegativeSum = s.NegativeSum;
        PositiveSum = s.PositiveSum;
        NetSum = s.NetSum;
        Years = s.Years;
        const long double value = dated_ ? SolveDated(list_, rate_) : SolvePeriodic(list_, rate_, offset_);
        if (!std::isfinite(value))
            RaiseFinanceError(401);
        NPV = value;
    } catch (...) {
        NPV = 0;
        throw;
    }
}

// ---------------------------------------------------------------- IRR

double TequIRR::SolveDated(std::span<const TCashFlowNode> list, double guess)
{
    if (!list.empty())
        CheckDatesInOrder(list);
    // Flows that all fall on one day are worth their sum at every rate: no
    // rate, or (summing to zero) every rate, is a root.
    const bool oneDay = std::all_of(list.begin(), list.end(),
                                    [&](const TCashFlowNode& n) { return n.Date == list.front().Date; });
    if (!HasBothSigns(list) || oneDay)
        RaiseFinanceError(410);
    DatedPlan plan(list);
    const long double start = StartValue(list, guess, [&](size_t i) { return plan.Years(i); });
    return static_cast<double>(SolveRate([&](long double x) { return plan(x); }, start) * 100);
}

double TequIRR::SolvePeriodic(std::span<const TCashFlowNode> list, double guess, double periodsPerYear,
                              double offset)
{
    CheckPeriodsPerYear(periodsPerYear);
    if (!HasBothSigns(list))
        RaiseFinanceError(410);
    const auto timeOf = [&](size_t i) {
        return static_cast<long double>(i) + (offset > 0 || i > 0 ? offset : 0);
    };
    const long double start = StartValue(list, guess / 100, timeOf);
    const auto value = [list, offset](long double x) { return PeriodicValueAndSlope(list, x, offset); };
    return static_cast<double>(SolveRate(value, start) * 100 * periodsPerYear);
}

void TequIRR::SetInputs(int32_t periodsPerYear, std::span<const TCashFlowNode> list, double guess, double offset,
                        bool dated)
{
    periodsPerYear_ = periodsPerYear;
    list_.assign(list.begin(), list.end());
    guess_ = guess;
    offset_ = offset;
    dated_ = dated;
    IRR = 0;
    NegativeSum = PositiveSum = NetSum = Currency();
}

void TequIRR::Calculate()
{
    try {
        const CashFlowSums s = SumCashFlows(list_, periodsPerYear_);
        NegativeSum = s.NegativeSum;
        PositiveSum = s.PositiveSum;
        NetSum = s.NetSum;
        Years = s.Years;
        IRR = dated_ ? SolveDated(list_, guess_) : SolvePeriodic(list_, guess_, periodsPerYear_, offset_);
    } catch (...) {
        IRR = 0;
        throw;
    }
}

} // namespace kelro
