// Cost of the loan engine's heavier operations: the loan rate, and the
// balloon solver for each of its unknowns (each search rebuilds the simple
// schedule once per step; the schedule alone is in amort_schd.cpp).
#include <benchmark/benchmark.h>

#include "engine/amortization/amort_schd.h"
#include "engine/amortization/balloon.h"
#include "engine/core/global_types.h"
#include "engine/loans/loan_equations.h"

using namespace kelro;

namespace {

void BM_LoanRate(benchmark::State& state)
{
    for (auto _ : state) {
        TequLoan loan;
        loan.SetInputs(360, false, Currency::FromDouble(100000), 0, Currency::FromDouble(599.55), amNormal);
        benchmark::DoNotOptimize(loan.GetRate());
    }
}
BENCHMARK(BM_LoanRate);

// 100,000 at 8 %, monthly, 1,000 a month, balloon of 76,507.76 at payment 60;
// the argument is the unknown left at zero.
void BM_BalloonSolve(benchmark::State& state)
{
    const auto unknown = static_cast<uint8_t>(state.range(0));
    long double amount = 100000, payment = 1000, balloon = 76507.76L;
    double rate = 8;
    int32_t period = 60;
    switch (unknown) {
    case buAmount: amount = 0; break;
    case buRate: rate = 0; break;
    case buPayment: payment = 0; break;
    case buBalloonPeriod: period = 0; break;
    case buBalloonAmount: balloon = 0; break;
    }
    TequBalloonPmt b;
    for (auto _ : state) {
        b.SetInputs(0, period, Currency::FromDouble(amount), rate, Currency::FromDouble(payment),
                    Currency::FromDouble(balloon), pfMonthly, 6, false, 0);
        b.Calculate();
        benchmark::DoNotOptimize(b.TotalInterest);
    }
}
BENCHMARK(BM_BalloonSolve)
    ->ArgName("unknown")
    ->Arg(buAmount)
    ->Arg(buRate)
    ->Arg(buPayment)
    ->Arg(buBalloonPeriod)
    ->Arg(buBalloonAmount);

} // namespace
