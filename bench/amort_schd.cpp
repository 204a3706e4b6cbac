// Building a 30-year monthly simple schedule, beside a plain loop of the same
// row arithmetic (the ratio is printed after the table), and each of the
// other simple kinds over the same loan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/loop_ratio.h"
#include "engine/amortization/amort_schd.h"
#include "engine/core/global_types.h"

using namespace kelro;

namespace {

// 100000 at 6 % over 360 months: PMT(0.5%; 360; -100000) = 599.55.
constexpr double kAmount = 100000, kPayment = 599.55;
constexpr float kRate = 0.06f;

void BM_SimpleSchedule360(benchmark::State& state)
{
    TschSimpleNormalAmort s;
    for (auto _ : state) {
        s.SetParameters(360, pfMonthly, kAmount, kPayment, kRate, 6, 0, false, 0, kFeesWithFirstPayment,
                        lpIncreasePayment, false, 0);
        s.Calculate();
        benchmark::DoNotOptimize(s.GetFinalBalance());
    }
    state.SetItemsProcessed(state.iterations() * 360);
}

// The plain loop: the periodic rate once, then per row the balance grown by
// it and rounded to cents, the payment, principal, balance and running
// totals stored in a vector of rows.
struct PlainRow {
    int16_t year;
    int32_t period;
    double payment, principal, interest, balance;
    double cumPayment, cumPrincipal, cumInterest;
};

void BM_SimpleSchedule360_PlainLoop(benchmark::State& state)
{
    std::vector<PlainRow> rows;
    for (auto _ : state) {
        rows.clear();
        rows.reserve(360);
        const long double growth = 1 + static_cast<long double>(kRate) / 12;
        PlainRow prev{0, 0, 0, 0, 0, kAmount, 0, 0, 0};
        for (int32_t k = 1; k <= 360; ++k) {
            PlainRow r;
            r.period = k;
            r.year = static_cast<int16_t>(k / 12);
            r.payment = kPayment;
            const long double grown = prev.balance * growth;
            r.interest = static_cast<double>(std::copysign(std::floor(std::fabs(grown) * 100 + 0.5L) / 100, grown) -
                                             prev.balance);
            r.principal = r.payment - r.interest;
            r.balance = prev.balance + r.interest - r.payment;
            r.cumPayment = prev.cumPayment + r.payment;
            r.cumPrincipal = prev.cumPrincipal + r.principal;
            r.cumInterest = prev.cumInterest + r.interest;
            rows.push_back(r);
            prev = r;
            if (!(r.balance > 0))
                break;
        }
        if (rows.back().balance > 0) {
            rows.back().payment += rows.back().balance;
            rows.back().balance = 0;
        }
        benchmark::DoNotOptimize(rows.back().cumInterest);
    }
    state.SetItemsProcessed(state.iterations() * 360);
}

template <class Kind>
void BM_SimpleKind360(benchmark::State& state)
{
    Kind s;
    for (auto _ : state) {
        s.SetParameters(360, pfMonthly, kAmount, kPayment, kRate, 6, 0, false, 0, kFeesWithFirstPayment,
                        lpIncreasePayment, false, 0);
        s.Calculate();
        benchmark::DoNotOptimize(s.GetFinalBalance());
    }
}

} // namespace

BENCHMARK(BM_SimpleSchedule360);
BENCHMARK(BM_SimpleSchedule360_PlainLoop);
BENCHMARK_TEMPLATE(BM_SimpleKind360, TschSimpleIntOnlyAmort);
BENCHMARK_TEMPLATE(BM_SimpleKind360, TschSimpleFixPrinAmort);
BENCHMARK_TEMPLATE(BM_SimpleKind360, TschSimpleRules78Amort);

KELRO_BENCHMARK_MAIN_WITH_LOOP_RATIOS()
