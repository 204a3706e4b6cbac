// Net present value and internal rate of return of long cash-flow lists: an
// outlay, then monthly inflows whose rate of return is 0.6 % a period. Each
// rate benchmark has a plain-loop twin (the ratio is printed after the
// table): what a programmer writes for the same answer, in doubles, started
// from the same estimate of the rate the engine starts from, Newton's method
// with the slope taken in the same pass. Before timing, each twin must reach
// the engine's root, so the ratio is never against a loop that fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bench/loop_ratio.h"
#include "engine/tvm/npv_irr.h"

using namespace kelro;

namespace {

constexpr double kRoot = 0.006;
constexpr double kTolerance = 1e-11;
constexpr int kMaxSteps = 60;

// -X on 1 January 2020, then `count - 1` inflows of 1000 roughly a month
// apart; X = 1000 (1 - 1.006^-(count-1)) / 0.006 makes 0.6 % a period the
// periodic root.
TCashFlowList MonthlyFlows(int count)
{
    TCashFlowList list;
    const TStDate start = DMYtoStDate(1, 1, 2020);
    list.push_back({start, -1000 * (1 - std::pow(1 + kRoot, -(count - 1))) / kRoot});
    for (int k = 1; k < count; ++k)
        list.push_back({start + (k * 3044) / 100, 1000.0});
    return list;
}

// The start both sides use: the rate at which the outflows, gathered at
// their mean time, grow into the inflows gathered at theirs.
template <class TimeOf>
double Estimate(const TCashFlowList& list, TimeOf timeOf)
{
    double in = 0, out = 0, inTime = 0, outTime = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const double a = list[i].Amount;
        if (a > 0) {
            in += a;
            inTime += a * timeOf(i);
        } else {
            out -= a;
            outTime -= a * timeOf(i);
        }
    }
    return std::pow(in / out, 1 / (inTime / in - outTime / out)) - 1;
}

// Periodic: v = 1 / (1 + r), the discount of period i is v^i, stepped.
double PlainPeriodicIRR(const TCashFlowList& list)
{
    double r = Estimate(list, [](size_t i) { return static_cast<double>(i); });
    for (int step = 0; step < kMaxSteps; ++step) {
        const double v = 1 / (1 + r);
        double f = list[0].Amount, weighted = 0, factor = 1;
        for (size_t i = 1; i < list.size(); ++i) {
            factor *= v;
            const double term = list[i].Amount * factor;
            f += term;
            weighted += static_cast<double>(i) * term;
        }
        const double next = r + f / (weighted * v);
        if (std::fabs(next - r) < kTolerance)
            return next;
        r = next;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Dated: the discount of t days is v^t with v = (1 + r)^(-1/365), stepped
// from flow to flow by the gap's power, each gap's power taken once per
// step from a table of v^0 .. v^(largest gap).
double PlainDatedIRR(const TCashFlowList& list)
{
    const size_t n = list.size();
    std::vector<int> days(n), gaps(n);
    int largestGap = 0;
    for (size_t i = 0; i < n; ++i) {
        days[i] = list[i].Date - list[0].Date;
        gaps[i] = i == 0 ? 0 : days[i] - days[i - 1];
        largestGap = std::max(largestGap, gaps[i]);
    }
    std::vector<double> powers(static_cast<size_t>(largestGap) + 1);
    double r = Estimate(list, [&](size_t i) { return days[i] / 365.0; });
    for (int step = 0; step < kMaxSteps; ++step) {
        const double v = std::exp(-std::log1p(r) / 365);
        powers[0] = 1;
        for (size_t g = 1; g < powers.size(); ++g)
            powers[g] = powers[g - 1] * v;
        double f = 0, weighted = 0, factor = 1;
        for (size_t i = 0; i < n; ++i) {
            factor *= powers[static_cast<size_t>(gaps[i])];
            const double term = list[i].Amount * factor;
            f += term;
            weighted += days[i] * term;
        }
        const double next = r + f / (weighted / 365 / (1 + r));
        if (std::fabs(next - r) < kTolerance)
            return next;
        r = next;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Both roots as a rate a period (the engine answers an annual percent).
bool SameRoot(double engineRate, double plainRate) { return std::fabs(engineRate - plainRate) < 1e-10; }

double EnginePeriodic(const TCashFlowList& list) { return TequIRR::SolvePeriodic(list, 0, 12, 0) / 100 / 12; }
double EngineDated(const TCashFlowList& list) { return TequIRR::SolveDated(list, 0) / 100; }

template <class Solve>
void RunSolver(benchmark::State& state, Solve solve, double (*reference)(const TCashFlowList&))
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    if (!SameRoot(reference(list), solve(list))) {
        state.SkipWithError("the plain loop does not reach the engine's root");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solve(list));
}

void BM_PeriodicIRR(benchmark::State& state) { RunSolver(state, EnginePeriodic, EnginePeriodic); }
void BM_PeriodicIRR_PlainLoop(benchmark::State& state) { RunSolver(state, PlainPeriodicIRR, EnginePeriodic); }
void BM_DatedIRR(benchmark::State& state) { RunSolver(state, EngineDated, EngineDated); }
void BM_DatedIRR_PlainLoop(benchmark::State& state) { RunSolver(state, PlainDatedIRR, EngineDated); }

void BM_DatedNPV(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    TequNPV npv;
    npv.SetInputs(list.front().Date, 12, 0.08, list, 0, true);
    for (auto _ : state) {
        npv.Calculate();
        benchmark::DoNotOptimize(npv.NPV);
    }
}

} // namespace

BENCHMARK(BM_PeriodicIRR)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeriodicIRR_PlainLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatedIRR)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatedIRR_PlainLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatedNPV)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

KELRO_BENCHMARK_MAIN_WITH_LOOP_RATIOS()
