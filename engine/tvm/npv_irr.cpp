#include "engine/tvm/npv_irr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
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

// Value and slope of the periodic net present value in one pass: the
// discount of period i is v^(i + offset), its derivative by the rate
// -(i + offset) v^(i + offset + 1). The sums run in Real: long double for
// the answer, double for the approach to it (see SolveRate).
template <class Real, bool WithSlope = true>
ValueAndSlope PeriodicValueAndSlope(std::span<const TCashFlowNode> list, long double rate, double offset)
{
    const long double base = 1 + rate;
    if (!(base > 0) || list.empty())
        return {std::numeric_limits<long double>::quiet_NaN(), 0};
    const size_t firstDiscounted = offset > 0 ? 0 : 1;
    const Real v = static_cast<Real>(1 / base);
    Real value = firstDiscounted == 0 ? 0 : list[0].Amount;
    Real weighted = 0;
    Real factor = static_cast<Real>(1 / TequPower::Power(base, static_cast<long double>(firstDiscounted) + offset));
    Real t = static_cast<Real>(static_cast<long double>(firstDiscounted) + offset);
    for (size_t i = firstDiscounted; i < list.size(); ++i) {
        const Real term = list[i].Amount * factor;
        value += term;
        if constexpr (WithSlope) {
            weighted += term * t;
            t += 1;
        }
        factor *= v;
    }
    return {value, -weighted * v};
}

// What the start of the search needs from the flows, gathered in one pass:
// the changes of sign between consecutive nonzero flows (in time order for
// dated flows given in order) and the amounts flowing in and out with their
// times.
class FlowSummary {
public:
    void Add(double amount, long double time)
    {
        const long double a = amount;
        if (a > 0) {
            changes_ += last_ < 0;
            last_ = 1;
            in_ += a;
            inTime_ += a * time;
        } else if (a < 0) {
            changes_ += last_ > 0;
            last_ = -1;
            out_ -= a;
            outTime_ -= a * time;
        }
    }

    // Without a change of sign the value's terms all have one sign and never
    // reach zero above -100 %.
    int SignChanges() const { return changes_; }

    // A start near the root: the rate that makes the outflows, gathered at
    // their mean time, grow into the inflows gathered at theirs, with times
    // in units of which a year has `unitsPerYear`. Only used when the root
    // is unique (one change of sign); otherwise the first start value
    // stands, so that the guess still picks the root.
    long double Estimate(long double unitsPerYear) const
    {
        const long double span = (inTime_ / in_ - outTime_ / out_) / unitsPerYear;
        // A start needs no more than a double's precision.
        const long double estimate =
            std::pow(static_cast<double>(in_ / out_), static_cast<double>(1 / span)) - 1.0L;
        if (!std::isfinite(estimate) || span == 0 || estimate <= -1)
            return TequIRR::DefaultStart;
        return estimate;
    }

private:
    int changes_ = 0, last_ = 0;
    long double in_ = 0, out_ = 0, inTime_ = 0, outTime_ = 0;
};

// Dated flows prepared once per solve: each flow's days from the first, and
// its discount as a step from the flow before (or from the first flow when
// out of order) by one of the few distinct day gaps of the list; and the
// summary of the flows. Raises 411 for a flow dated before the first.
class DatedPlan {
public:
    explicit DatedPlan(std::span<const TCashFlowNode> list)
        : list_(list), days_(list.size()), gapIndex_(list.size())
    {
        bool inOrder = true;
        int64_t previous = 0, latest = 0;
        // The last two gaps seen (a monthly series alternates between two
        // most of the time) are found without a search.
        int64_t lastGap = -1, otherGap = -1;
        int32_t lastIndex = 0, otherIndex = 0;
        double* days = days_.data();
        int32_t* gapIndex = gapIndex_.data();
        for (size_t i = 0; i < list.size(); ++i) {
            const int64_t t = DaysFromFirst(list[i], list.front().Date);
            const bool chained = t >= previous;
            inOrder = inOrder && chained;
            const int64_t gap = chained ? t - previous : t;
            if (gap != lastGap) {
                const int32_t index = gap == otherGap ? otherIndex : GapIndex(gap);
                otherGap = lastGap;
                otherIndex = lastIndex;
                lastGap = gap;
                lastIndex = index;
            }
            days[i] = static_cast<double>(t); // whole days, exact in a double
            gapIndex[i] = chained ? lastIndex : ~lastIndex;
            latest = std::max(latest, t);
            previous = t;
        }
        inOrder_ = inOrder;
        oneDay_ = latest == 0;
        // A pass of its own (with a local) keeps the running sums in
        // registers: the loop above may call out, which spills them.
        FlowSummary summary;
        for (size_t i = 0; i < list.size(); ++i)
            summary.Add(list[i].Amount, days_[i]);
        summary_ = summary;
        steps_.resize(gaps_.size());
        stepsDouble_.resize(gaps_.size());
    }

    // Value and slope at `rate` with the sums in Real: long double for the
    // answer, double for the approach to it (see SolveRate).
    template <class Real, bool WithSlope = true>
    ValueAndSlope Evaluate(long double rate)
    {
        const long double base = 1 + rate;
        if (!(base > 0))
            return {std::numeric_limits<long double>::quiet_NaN(), 0};
        // (1 + rate)^-(t/365) = v^t with v the discount of one day; each
        // distinct gap's power is taken once per evaluation.
        std::vector<Real>& steps = Steps<Real>();
        const Real lnBase = std::log(static_cast<Real>(base));
        const Real v = std::exp(-lnBase / 365);
        for (size_t k = 0; k < gaps_.size(); ++k)
            steps[k] = gaps_[k] <= std::numeric_limits<int32_t>::max()
                           ? static_cast<Real>(TequPower::IntPower(v, static_cast<int32_t>(gaps_[k])))
                           : std::exp(-lnBase * (static_cast<Real>(gaps_[k]) / 365));
        Real value = 0, weighted = 0, factor = 1;
        if (inOrder_) {
            // Every flow steps on from the one before: nothing to test per flow.
            for (size_t i = 0; i < list_.size(); ++i) {
                factor *= steps[static_cast<size_t>(gapIndex_[i])];
                const Real term = list_[i].Amount * factor;
                value += term;
                if constexpr (WithSlope)
                    weighted += term * days_[i];
            }
        } else {
            for (size_t i = 0; i < list_.size(); ++i) {
                const int32_t index = gapIndex_[i];
                factor = index >= 0 ? factor * steps[static_cast<size_t>(index)] : steps[static_cast<size_t>(~index)];
                const Real term = list_[i].Amount * factor;
                value += term;
                if constexpr (WithSlope)
                    weighted += term * days_[i];
            }
        }
        return {value, -weighted / 365 / base};
    }

    // Whether the flows come in date order (a change of sign counted down
    // the list is then one in time).
    bool InOrder() const { return inOrder_; }
    // Whether every flow falls on the first one's day.
    bool OneDay() const { return oneDay_; }
    // The flows' summary, with times in days.
    const FlowSummary& Summary() const { return summary_; }

private:
    template <class Real>
    std::vector<Real>& Steps()
    {
        if constexpr (std::is_same_v<Real, double>)
            return stepsDouble_;
        else
            return steps_;
    }

    // A list has a handful of distinct gaps (a monthly series: 28 to 31
    // days); they are looked for among the few found so far, and only a list
    // of many different gaps gets a table by gap.
    int32_t GapIndex(int64_t gap)
    {
        if (byGap_.empty() || gap >= kTableGaps) {
            const size_t scanned = std::min(gaps_.size(), kScannedGaps);
            for (size_t k = 0; k < scanned; ++k)
                if (gaps_[k] == gap)
                    return static_cast<int32_t>(k);
        } else if (const int32_t slot = byGap_[static_cast<size_t>(gap)]; slot >= 0) {
            return slot;
        }
        return NewGap(gap);
    }
    // A gap not seen among those looked at: kept, and once there are many,
    // a table by gap is made.
    [[gnu::noinline]] int32_t NewGap(int64_t gap)
    {
        const auto index = static_cast<int32_t>(gaps_.size());
        gaps_.push_back(gap);
        if (gaps_.size() == kScannedGaps) {
            byGap_.assign(kTableGaps, -1);
            for (size_t k = 0; k < gaps_.size(); ++k)
                EnterInTable(k);
        } else if (!byGap_.empty()) {
            EnterInTable(static_cast<size_t>(index));
        }
        return index;
    }
    void EnterInTable(size_t k)
    {
        if (gaps_[k] < kTableGaps && byGap_[static_cast<size_t>(gaps_[k])] < 0)
            byGap_[static_cast<size_t>(gaps_[k])] = static_cast<int32_t>(k);
    }

    static constexpr size_t kScannedGaps = 16;
    static constexpr int64_t kTableGaps = 4096;
    std::span<const TCashFlowNode> list_;
    std::vector<double> days_;
    // Index of the flow's gap in gaps_; ~index (negative) when the flow
    // comes before the one above it and is discounted from the first flow.
    std::vector<int32_t> gapIndex_;
    bool inOrder_ = true;
    bool oneDay_ = true;
    FlowSummary summary_;
    std::vector<int64_t> gaps_;
    std::vector<int32_t> byGap_;
    std::vector<long double> steps_;
    std::vector<double> stepsDouble_;
};

struct RateStart {
    long double Rate = TequIRR::DefaultStart;
    // The flows change sign once in time order: there is exactly one root
    // above -100 % (Descartes' rule of signs), whatever path finds it.
    bool UniqueRoot = false;
};

// The guess when there is one. Raises 410 when the flows never change sign.
RateStart StartValue(const FlowSummary& flows, double guess, bool inTimeOrder, long double unitsPerYear)
{
    const int changes = flows.SignChanges();
    if (changes == 0)
        RaiseFinanceError(410);
    RateStart start;
    start.UniqueRoot = changes == 1 && inTimeOrder;
    if (std::isfinite(guess) && std::fabs(guess) >= TequIRR::MinimumGuess)
        start.Rate = guess;
    else if (changes == 1)
        start.Rate = flows.Estimate(unitsPerYear);
    return start;
}

// Newton on the double sums (`approach`, the same flows at the speed of
// plain arithmetic) until a step is below kApproachTolerance of 1 + x, the
// scale of a rate near -100 %. Returns false when it does not settle.
bool Approach(const DifferentiableFunction& approach, long double start, long double& x, long double& slope)
{
    constexpr long double kApproachTolerance = 1e-7L;
    constexpr int kSteps = 60;
    x = start;
    for (int k = 0; k < kSteps; ++k) {
        if (x <= -1)
            x = -0.999L;
        const ValueAndSlope v = approach(x);
        if (!std::isfinite(v.Value) || !std::isfinite(v.Slope) || v.Slope == 0)
            return false;
        const long double next = x - v.Value / v.Slope;
        if (!std::isfinite(next))
            return false;
        const bool settled = std::fabs(next - x) < kApproachTolerance * (1 + x);
        x = next;
        slope = v.Slope;
        if (settled)
            return x > -1;
    }
    return false;
}

// Newton from the start with the exact slope; when it does not settle on a
// root above -100 %, the value is scanned over a grid of rates for a change
// of sign (the one nearest the start) and the root refined inside it.
// Raises 410 when there is none.
//
// When the root is unique, Newton first approaches it on the double sums,
// and the long double value `exact` takes the last step from where that
// settled. Newton's next step is then about the square of the approach's
// last (far below kTolerance), so the slope it needs is the approach's last
// to a few digits, and it lands on the root of `f` as closely as Newton's
// last step from anywhere else. When it does not settle at once, Newton goes
// on with `f`, and failing that the search starts over from the start on
// `f` alone.
long double SolveRate(const DifferentiableFunction& f, const DifferentiableFunction& approach,
                      const RealFunction& exact, RateStart start)
{
    constexpr long double kTolerance = 1e-11L;
    constexpr int kNewtonSteps = 60;
    const IterateFloor floor{-1, -0.999L};
    long double near = 0, slope = 0;
    if (start.UniqueRoot && Approach(approach, start.Rate, near, slope)) {
        const long double next = near - exact(near) / slope;
        if (std::isfinite(next) && next > -1 && std::fabs(next - near) < kTolerance)
            return next;
        const RootResult r = Newton(f, near, kTolerance, kNewtonSteps, floor);
        if (r.Converged && r.X > -1)
            return r.X;
    }
    const RootResult r = Newton(f, start.Rate, kTolerance, kNewtonSteps, floor);
    if (r.Converged && r.X > -1)
        return r.X;
    const RealFunction value = [&](long double x) { return f(x).Value; };
    long double lo = 0, hi = 0;
    if (!BracketOnGrid(value, RateSearchGrid(), start.Rate, lo, hi))
        RaiseFinanceError(410);
    if (lo == hi)
        return lo;
    const RootResult inside = Bisection(value, lo, hi, 1e-15L, 200);
    const RootResult polished = Newton(f, inside.X, kTolerance, kNewtonSteps, floor);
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
    DatedPlan plan(list);
    // Flows that all fall on one day are worth their sum at every rate: no
    // rate, or (summing to zero) every rate, is a root.
    if (plan.OneDay())
        RaiseFinanceError(410);
    const RateStart start = StartValue(plan.Summary(), guess, plan.InOrder(), 365);
    return static_cast<double>(SolveRate([&](long double x) { return plan.Evaluate<long double>(x); },
                                         [&](long double x) { return plan.Evaluate<double>(x); },
                                         [&](long double x) { return plan.Evaluate<long double, false>(x).Value; },
                                         start) *
                               100);
}

double TequIRR::SolvePeriodic(std::span<const TCashFlowNode> list, double guess, double periodsPerYear,
                              double offset)
{
    CheckPeriodsPerYear(periodsPerYear);
    FlowSummary flows;
    for (size_t i = 0; i < list.size(); ++i)
        flows.Add(list[i].Amount, static_cast<long double>(i) + (offset > 0 || i > 0 ? offset : 0));
    const RateStart start = StartValue(flows, guess / 100, true, 1);
    const auto value = [list, offset](long double x) { return PeriodicValueAndSlope<long double>(list, x, offset); };
    const auto approach = [list, offset](long double x) { return PeriodicValueAndSlope<double>(list, x, offset); };
    const auto exact = [list, offset](long double x) {
        return PeriodicValueAndSlope<long double, false>(list, x, offset).Value;
    };
    return static_cast<double>(SolveRate(value, approach, exact, start) * 100 * periodsPerYear);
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
