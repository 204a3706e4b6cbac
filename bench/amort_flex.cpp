// Building dated amortization schedules: a 30-year monthly and a 30-year
// daily loan, and the 30-year monthly loan with each of its four terms solved.
#include <benchmark/benchmark.h>

#include "engine/amortization/amort_flex_schd.h"
#include "engine/dates/st_date.h"

using namespace kelro;

namespace {

struct Terms {
    int32_t term;
    double amount, payment, rate;
    uint8_t frequency;
    TStDate first;
};

void Build(benchmark::State& state, const Terms& t)
{
    const TStDate origination = DMYtoStDate(1, 1, 2025);
    size_t rows = 0;
    for (auto _ : state) {
        TschNormalAmort s;
        s.SetParameters(t.term, origination, Currency::FromDouble(t.amount), Currency::FromDouble(t.payment), t.rate,
                        t.first, 0, Currency(), 0, 0, t.frequency, t.frequency, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, false, false, false);
        s.Calculate();
        rows = s.RowCount();
        benchmark::DoNotOptimize(s.FinanceCharge);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

const TStDate kMonthlyFirst = DMYtoStDate(1, 2, 2025);
const TStDate kDailyFirst = DMYtoStDate(2, 1, 2025);

void BM_Monthly30Years(benchmark::State& state) { Build(state, {360, 200000, 0, 6.5, 6, kMonthlyFirst}); }
void BM_Daily30Years(benchmark::State& state) { Build(state, {10950, 200000, 0, 6.5, 1, kDailyFirst}); }
// PMT(6.5%/12; 360; -200000) = 1264.14 gives the other three back.
void BM_SolveAmount(benchmark::State& state) { Build(state, {360, 0, 1264.14, 6.5, 6, kMonthlyFirst}); }
void BM_SolveTerm(benchmark::State& state) { Build(state, {0, 200000, 1264.14, 6.5, 6, kMonthlyFirst}); }
void BM_SolveRate(benchmark::State& state) { Build(state, {360, 200000, 1264.14, 0, 6, kMonthlyFirst}); }
void BM_SolvePayment(benchmark::State& state) { Build(state, {360, 200000, 0, 6.5, 6, kMonthlyFirst}); }

} // namespace

BENCHMARK(BM_Monthly30Years);
BENCHMARK(BM_Daily30Years);
BENCHMARK(BM_SolveAmount);
BENCHMARK(BM_SolveTerm);
BENCHMARK(BM_SolveRate);
BENCHMARK(BM_SolvePayment);
