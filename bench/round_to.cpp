// Rounding to cents, which every schedule row and future value goes
// through: the engine's RoundTo beside a plain loop that rounds the same
// values to the same cents in doubles (the ratio is printed after the
// table). Before it is timed the plain loop must give RoundTo's cents for
// every value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/loop_ratio.h"
#include "bench/plain_money.h"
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

void BM_RoundToCents_PlainLoop(benchmark::State& state)
{
    const auto values = Values();
    std::vector<double> plain;
    for (long double x : values)
        plain.push_back(bench::PlainCents(static_cast<double>(x)));
    for (size_t k = 0; k < values.size(); ++k) {
        if (!bench::SameCents(plain[k], static_cast<double>(RoundTo(2, values[k])))) {
            state.SkipWithError("the plain loop does not give RoundTo's cents");
            return;
        }
    }
    std::vector<double> doubles(values.begin(), values.end());
    for (auto _ : state)
        for (double x : doubles)
            benchmark::DoNotOptimize(bench::PlainCents(x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

} // namespace

BENCHMARK(BM_RoundToCents);
BENCHMARK(BM_RoundToCents_PlainLoop);

KELRO_BENCHMARK_MAIN_WITH_LOOP_RATIOS()
