#include <benchmark/benchmark.h>

#include "engine/depreciation/book_depreciation.h"
#include "engine/depreciation/macrs.h"

using namespace kelro;

namespace {

TAutoTables BenchTables()
{
    // Limits of a car placed in service in 2003 and one lease row; enough
    // for the automobile schedule and the lookups without reading a file.
    TAutoTables t;
    for (size_t k = 0; k < t.AutoLimits.size(); ++k) {
        const float year = 1997.0f + static_cast<float>(k);
        t.AutoLimits[k] = {year, 7660, 4900, 2950, 1775};
        t.AutoFirstYear[k] = {year, 3060};
    }
    for (size_t r = 0; r < 40; ++r)
        t.LeaseB[r] = {18000.0f + 1000.0f * static_cast<float>(r), 10, 22, 33, 40, 45};
    return t;
}

void BM_MacrsStandard39YearMidMonth(benchmark::State& state)
{
    TequMACRSDep eq{std::optional<TAutoTables>()};
    TDepreciationRows rows;
    for (auto _ : state) {
        eq.SetInputs(DMYtoStDate(15, 3, 2020, 0), 100, 1000000, 39, 0, TequMACRSDep::MethodStraightLine,
                     TequMACRSDep::MidMonth, false, false, false, false, rows);
        eq.Calculate();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_MacrsStandard39YearMidMonth);

// An expensive car runs far past its recovery period at the yearly limit.
void BM_MacrsAutomobileLimits(benchmark::State& state)
{
    TequMACRSDep eq{BenchTables()};
    TDepreciationRows rows;
    for (auto _ : state) {
        eq.SetInputs(DMYtoStDate(15, 3, 2003, 0), 100, static_cast<double>(state.range(0)), 5, 0,
                     TequMACRSDep::Method200DB, TequMACRSDep::HalfYear, true, false, true, false, rows);
        eq.Calculate();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_MacrsAutomobileLimits)->Arg(30000)->Arg(250000);

void BM_LeaseTableLookup(benchmark::State& state)
{
    TequMACRSDep eq{BenchTables()};
    std::array<double, 32> amounts{};
    double value = 18001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eq.LeaseTableB(amounts, value));
        value = value > 56000 ? 18001 : value + 997;
    }
}
BENCHMARK(BM_LeaseTableLookup);

template <class Equation, class Life>
void RunBook(benchmark::State& state, int percent, Life life)
{
    Equation eq;
    TDepreciationRows rows;
    for (auto _ : state) {
        eq.SetInputs(percent, DMYtoStDate(1, 7, 2020, 0), Currency::FromDouble(250000), Currency::FromDouble(10000),
                     life, rows);
        eq.Calculate();
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_StraightLine40Years(benchmark::State& state) { RunBook<TequStraightLineDep>(state, 100, Currency::FromDouble(40)); }
void BM_SumOfYears40Years(benchmark::State& state) { RunBook<TequSumOfYearsDep>(state, 100, 40.0); }
void BM_DecliningBalance40Years(benchmark::State& state) { RunBook<TequDecliningBalDep>(state, 200, 40.0); }
BENCHMARK(BM_StraightLine40Years);
BENCHMARK(BM_SumOfYears40Years);
BENCHMARK(BM_DecliningBalance40Years);

} // namespace
