// Rounding to cents, which every schedule row and future value goes
// through: the engine's RoundTo beside a plain std::round of the scaled
// value (which rounds binary halves wrongly, but shows the arithmetic floor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/round_to.h"

using namespace kelro;

namespace {

std::vector<long double> Values()
{
    std::vector<long double> v;
    for (int k = 0; k < 1024; ++k)
        v.push_back(1000.0L + k * 37.0123456789L);
    return v;
}

void BM_RoundToCents(benchmark::State& state)
{
    const auto values = Values();
    for (auto _ : state)
        for (long double x : values)
            benchmark::DoNotOptimize(RoundTo(2, x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_RoundToCents);

void BM_PlainRound(benchmark::State& state)
{
    const auto values = Values();
    for (auto _ : state)
        for (long double x : values)
            benchmark::DoNotOptimize(std::round(x * 100) / 100);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_PlainRound);

} // namespace
