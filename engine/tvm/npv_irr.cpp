#include "engine/tvm/npv_irr.h"

#include <cmath>
#include <limits>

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
    return Currency::FromRaw(static_cast<int64_t>(rounded));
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

// Newton from each start value in turn; the first that converges wins.
long double SolveFromStartValues(const RealFunction& value, double guess)
{
    for (size_t s = 0; s < std::size(TequIRR::StartValues); ++s) {
        const long double start =
            (s == 0 && std::fabs(guess) >= TequIRR::MinimumGuess) ? guess : TequIRR::StartValues[s];
        // A trial rate at or below -100 % is pulled back to -99.9 %.
        const RootResult r = NewtonFiniteDifference(value, start, TequIRR::Step, TequIRR::Step,
                                                    TequIRR::MaxIterations, IterateFloor{-1, -0.999L});
        if (r.Converged)
            return r.X;
    }
    RaiseFinanceError(410);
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
    if (!HasBothSigns(list))
        RaiseFinanceError(410);
    const auto value = [list](long double x) { return TequNPV::SolveDated(list, static_cast<double>(x)); };
    return static_cast<double>(SolveFromStartValues(value, guess) * 100);
}

double TequIRR::SolvePeriodic(std::span<const TCashFlowNode> list, double guess, double periodsPerYear,
                              double offset)
{
    CheckPeriodsPerYear(periodsPerYear);
    if (!HasBothSigns(list))
        RaiseFinanceError(410);
    const auto value = [list, offset](long double x) { return TequNPV::SolvePeriodic(list, x, offset); };
    return static_cast<double>(SolveFromStartValues(value, guess / 100) * 100 * periodsPerYear);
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
