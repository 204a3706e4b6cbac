// Building a 30-year monthly simple schedule, beside a plain loop of the same
// row arithmetic (the ratio is printed after the table), and each of the
// other simple kinds over the same loan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/loop_ratio.h"
#include "bench/plain_money.h"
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
// totals stored in a vector of rows, in doubles. Before it is timed it must
// give the engine's figures, to the cent, on every row.
struct PlainRow {
    int16_t year;
    int32_t period;
    double payment, principal, interest, balance;
    double cumPayment, cumPrincipal, cumInterest;
};

void PlainSchedule(std::vector<PlainRow>& rows)
{
    rows.clear();
    rows.reserve(360);
    const double growth = 1 + 0.06 / 12;
    PlainRow prev{0, 0, 0, 0, 0, kAmount, 0, 0, 0};
    for (int32_t k = 1; k <= 360; ++k) {
        PlainRow r;
        r.period = k;
        r.year = static_cast<int16_t>(k / 12);
        r.payment = kPayment;
        r.interest = bench::PlainCents(prev.balance * growth) - prev.balance;
        r.principal = r.payment - r.interest;
        r.balance = prev.balance + r.interest - r.payment;
        // The last payment takes what is left, or less what was overpaid.
        const bool last = k == 360 || !(r.balance > 0);
        if (last) {
            r.payment += r.balance;
            r.principal += r.balance;
            r.balance = 0;
        }
        r.cumPayment = prev.cumPayment + r.payment;
        r.cumPrincipal = prev.cumPrincipal + r.principal;
        r.cumInterest = prev.cumInterest + r.interest;
        rows.push_back(r);
        prev = r;
        if (last)
            break;
    }
}

bool SameFigures(const std::vector<TSimpleAmortRow>& engine, const std::vector<PlainRow>& plain)
{
    if (engine.size() != plain.size())
        return false;
    for (size_t k = 0; k < plain.size(); ++k) {
        const TSimpleAmortRow& e = engine[k];
        const PlainRow& p = plain[k];
        using bench::SameCents;
        if (e.Period != p.period || e.Year != p.year || !SameCents(e.Payment, p.payment) ||
            !SameCents(e.Interest, p.interest) || !SameCents(e.Principal, p.principal) ||
            !SameCents(e.Balance, p.balance) || !SameCents(e.CumPayment, p.cumPayment) ||
            !SameCents(e.CumPrincipal, p.cumPrincipal) || !SameCents(e.CumInterest, p.cumInterest))
            return false;
    }
    return true;
}

void BM_SimpleSchedule360_PlainLoop(benchmark::State& state)
{
    std::vector<PlainRow> rows;
    PlainSchedule(rows);
    TschSimpleNormalAmort s;
    s.SetParameters(360, pfMonthly, kAmount, kPayment, kRate, 6, 0, false, 0, kFeesWithFirstPayment,
                    lpIncreasePayment, false, 0);
    s.Calculate();
    std::vector<TSimpleAmortRow> engineRows;
    s.CopyTo(&engineRows);
    if (!SameFigures(engineRows, rows)) {
        state.SkipWithError("the plain loop does not give the engine's figures");
        return;
    }
    for (auto _ : state) {
        PlainSchedule(rows);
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
