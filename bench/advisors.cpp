#include <benchmark/benchmark.h>

#include <optional>

#include "engine/dates/clock.h"
#include "engine/advisors/lease_buy.h"
#include "engine/advisors/loan_compare.h"
#include "engine/advisors/refinance.h"
#include "engine/core/word_wrap.h"

using namespace kelro;

static void BM_LoanCompare(benchmark::State& state)
{
    TadvLoanCompare lc;
    for (auto _ : state) {
        lc.Calculate(360, 180, Currency::FromDouble(200000), Currency::FromDouble(200000), 6, 6, 6, 6, 6.5, 5.75, 0,
                     2, 2, 3, 7);
        benchmark::DoNotOptimize(lc.Narrative.data());
    }
}
BENCHMARK(BM_LoanCompare);

static void BM_Refinance(benchmark::State& state)
{
    TadvRefinance rf;
    for (auto _ : state) {
        rf.Calculate("House", false, 2, 10, 28, 5, "New", 250000, 360, 5.5f, 6, 1, 3000, 0, "Old", 230000, 300, 7,
                     6, true);
        benchmark::DoNotOptimize(rf.Narrative.data());
    }
}
BENCHMARK(BM_Refinance);

static void BM_LeaseBuy(benchmark::State& state)
{
    SetTodayProvider([] { return DMYtoStDate(15, 6, 2026); });
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    TLeaseBuyInputs in;
    in.Price = Currency::FromDouble(30000);
    in.LoanRate = 7;
    in.LoanPayments = 60;
    in.DiscountRate = 8;
    in.BusinessUsePct = 100;
    in.OrdinaryTaxRate = 30;
    in.Depreciate = true;
    in.DepreciableLife = 5;
    in.LeasePayment = Currency::FromDouble(550);
    in.LeasePayments = 60;
    for (auto _ : state) {
        lb.Calculate(in);
        benchmark::DoNotOptimize(lb.Narrative.data());
    }
    SetTodayProvider({});
}
BENCHMARK(BM_LeaseBuy);

static void BM_WordWrap(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "several words of narrative text ";
    for (auto _ : state)
        benchmark::DoNotOptimize(WordWrap(text));
}
BENCHMARK(BM_WordWrap);
