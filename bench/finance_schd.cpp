// Cost of the longest schedules the calculators ask for: a daily annuity that
// runs its full 99 years (36,135 periods) and a rental analysis held for
// almost 40 years.
#include <benchmark/benchmark.h>

#include "engine/schedules/finance_schd.h"
#include "engine/schedules/rental_schd.h"

using namespace kelro;

static void BM_DailyAnnuity99Years(benchmark::State& state)
{
    TschAnnuity annuity;
    // Interest outruns the withdrawals, so the schedule stops at the limit.
    annuity.SetInputs(DMYtoStDate(1, 1, 2000, 0), 1, Currency::FromDouble(1000000), Currency::FromDouble(-10), 5, 2,
                      25, 1, 0, 5, 0);
    for (auto _ : state) {
        annuity.Calculate();
        benchmark::DoNotOptimize(annuity.PeriodCount);
    }
    state.counters["periods"] = annuity.PeriodCount;
}
BENCHMARK(BM_DailyAnnuity99Years)->Unit(benchmark::kMillisecond);

static void BM_DailyAnnuity99YearsRecalculate(benchmark::State& state)
{
    TschAnnuity annuity;
    annuity.SetInputs(DMYtoStDate(1, 1, 2000, 0), 1, Currency::FromDouble(1000000), Currency::FromDouble(-10), 5, 2,
                      25, 1, 0, 5, 0);
    annuity.Calculate();
    TschAnnuity::RowList rows;
    annuity.CopyTo(&rows);
    rows[rows.size() / 2].Withdrawal = -5000;
    for (auto _ : state) {
        annuity.Recalculate(&rows);
        benchmark::DoNotOptimize(annuity.PeriodCount);
    }
}
BENCHMARK(BM_DailyAnnuity99YearsRecalculate)->Unit(benchmark::kMillisecond);

static void BM_RentalAnalysis40Years(benchmark::State& state)
{
    TRentalAnalysisInputs in;
    in.ClosingDate = DMYtoStDate(31, 12, 2000, 0);
    in.SaleDate = DMYtoStDate(30, 12, 2040, 0);
    in.Payments1 = 360;
    in.Price = Currency::FromDouble(250000);
    in.BusinessUse = 100;
    in.Appreciation = 3;
    in.Mortgage1 = Currency::FromDouble(200000);
    in.Rate1 = 6.5;
    in.Points1 = 1;
    in.TaxBracket = 28;
    in.MonthlyExpenses = Currency::FromDouble(350);
    in.ExpenseIncrease = 3;
    in.PropertyTaxes = Currency::FromDouble(3000);
    in.PropertyTaxIncrease = 2;
    in.UsefulLife = 27.5;
    in.SellingCosts = 6;
    in.Mortgage2 = Currency::FromDouble(20000);
    in.Rate2 = 8;
    in.Payments2 = 120;
    in.Method2 = mpFixed;
    in.AllowableLosses = Currency::FromDouble(25000);
    in.MonthlyRents = Currency::FromDouble(2000);
    in.RentIncrease = 3;
    in.Occupancy = 95;
    in.DepreciationBasis = Currency::FromDouble(200000);
    TschRentalAnalysis analysis;
    std::vector<TRentalYearRow> rows;
    for (auto _ : state) {
        analysis.Calculate(&rows, in);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["years"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_RentalAnalysis40Years)->Unit(benchmark::kMicrosecond);
