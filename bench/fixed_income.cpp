#include <benchmark/benchmark.h>

#include "engine/fixed_income/fixed_income.h"

using namespace kelro;

static void BM_CleanPrice(benchmark::State& state)
{
    TequFixedIncome fi;
    const TStDate s = DMYtoStDate(10, 3, 2010, 0), m = DMYtoStDate(1, 7, 2040, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(fi.CleanPrice(s, m, 0.07, 0.06, 100, 9, 3));
}
BENCHMARK(BM_CleanPrice);

static void BM_YieldToMaturity(benchmark::State& state)
{
    TequFixedIncome fi;
    const TStDate s = DMYtoStDate(10, 3, 2010, 0), m = DMYtoStDate(1, 7, 2040, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(fi.YieldToMaturity(s, m, 0.07, 95.5, 100, 9, 3));
}
BENCHMARK(BM_YieldToMaturity);
