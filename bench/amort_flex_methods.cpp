// Payment optimisation of a 30-year monthly loan, recalculation of 360 edited
// rows, and the schedules of the other amortizing methods.
#include <benchmark/benchmark.h>

#include "engine/amortization/amort_flex_methods.h"
#include "engine/dates/st_date.h"

using namespace kelro;

namespace {

std::unique_ptr<TschFlexAmort> Mortgage(uint8_t method, bool optimise, TStDate first)
{
    auto s = TschFlexAmort::Create(method);
    // 200000 at 6.5% over 360 months, payment solved; a short first period
    // makes the optimisation move the payment.
    s->SetParameters(360, DMYtoStDate(10, 3, 2025), Currency::FromDouble(200000), Currency(),
                     method == 4 ? 0 : 6.5, first, 0, Currency(), 0, 0, 6, 6, method, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, false, optimise, false);
    return s;
}

void BM_Optimised360(benchmark::State& state)
{
    for (auto _ : state) {
        auto s = Mortgage(0, true, DMYtoStDate(1, 4, 2025));
        s->Calculate();
        benchmark::DoNotOptimize(s->Payment);
    }
}
BENCHMARK(BM_Optimised360)->Unit(benchmark::kMicrosecond);

void BM_LoadTransactions360(benchmark::State& state)
{
    auto first = Mortgage(0, false, DMYtoStDate(10, 4, 2025));
    first->Calculate();
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    // An extra payment and a rate change in the middle of the loan.
    rows[60].ExtraPmt = 5000;
    for (size_t k = 120; k < rows.size(); ++k)
        rows[k].Rate = rows[k].AccrualRt = 7.25;
    for (auto _ : state) {
        auto s = Mortgage(0, false, DMYtoStDate(10, 4, 2025));
        s->LoadTransactions(&rows);
        benchmark::DoNotOptimize(s->FinanceCharge);
    }
}
BENCHMARK(BM_LoadTransactions360)->Unit(benchmark::kMicrosecond);

void BM_Method360(benchmark::State& state)
{
    const auto method = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        auto s = Mortgage(method, false, DMYtoStDate(10, 4, 2025));
        s->Calculate();
        benchmark::DoNotOptimize(s->FinanceCharge);
    }
}
BENCHMARK(BM_Method360)->DenseRange(2, 5)->Unit(benchmark::kMicrosecond);

} // namespace
