// Net present value and internal rate of return of long dated cash-flow
// lists: an outlay, then monthly inflows.
#include <benchmark/benchmark.h>

#include "engine/tvm/npv_irr.h"

using namespace kelro;

namespace {

// -100 000 on 1 January 2020, then `count - 1` inflows roughly a month apart
// growing slowly, so the rate of return is a plain positive one.
TCashFlowList MonthlyFlows(int count)
{
    TCashFlowList list;
    const TStDate start = DMYtoStDate(1, 1, 2020);
    list.push_back({start, -100000});
    for (int k = 1; k < count; ++k)
        list.push_back({start + (k * 3044) / 100, 1000.0 + k % 7});
    return list;
}

void BM_DatedIRR(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TequIRR::SolveDated(list, 0));
}
BENCHMARK(BM_DatedIRR)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_DatedNPV)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Periodic flows of this shape send Newton from the first start values far
// below zero, where it crawls; most of the time goes to those failed starts.
void BM_PeriodicIRR(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TequIRR::SolvePeriodic(list, 0, 12, 0));
}
BENCHMARK(BM_PeriodicIRR)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
