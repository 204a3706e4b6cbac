// Building dated amortization schedules: a 30-year monthly and a 30-year
// daily loan, each beside a plain loop of the same row arithmetic (the
// ratio is printed after the table), the 30-year monthly loan with each of
// its four terms solved, and the monthly loan copied out to a caller's list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/loop_ratio.h"
#include "engine/amortization/amort_flex_methods.h"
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
    state.counters["ns/row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

const TStDate kMonthlyFirst = DMYtoStDate(1, 2, 2025);
const TStDate kDailyFirst = DMYtoStDate(2, 1, 2025);

// ----------------------------------------------------------------------------
// The plain loop: what a programmer writes for one fixed case, with none of
// the schedule's settings. Each row steps its date with the day, month and
// year carried forward, grows the balance by the periodic rate, rounds the
// new balance to cents, and stores the payment, interest, principal, balance,
// running totals, date, numbers, loan year and days in a vector of rows.

struct PlainRow {
    int32_t date;
    int16_t number, loanYear, days;
    double payment, interest, principal, balance;
    double runPayment, runPrincipal, runInterest;
};

int32_t DaysFromCivil(int y, int m, int d)
{
    // Days from 1 January 1600 by years that start in March (so the leap
    // day ends a year), in 400-year cycles; dates from March 1600 on.
    y -= m <= 2;
    const int era = (y - 1600) / 400;
    const int yoe = y - 1600 - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 60; // 1 March 1600 is day 60
}

int MonthDays(int m, int y)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Half a cent and more away from zero, as a programmer rounds money (floor
// rather than std::round, which is a library call on long double).
long double Cents(long double v) { return std::copysign(std::floor(std::fabs(v) * 100 + 0.5L) / 100, v); }

void PlainLoop(benchmark::State& state, int32_t term, long double periodicRate, double payment, bool daily,
               int16_t daysPerRow)
{
    for (auto _ : state) {
        std::vector<PlainRow> rows;
        rows.reserve(static_cast<size_t>(term) + 1);
        int d = daily ? 2 : 1, m = daily ? 1 : 2, y = 2025;
        const long double growth = 1 + periodicRate;
        PlainRow prev{DaysFromCivil(2025, 1, 1), 0, 1, 0, 0, 0, 0, 200000, 0, 0, 0};
        rows.push_back(prev);
        for (int32_t k = 1; k <= term; ++k) {
            if (k > 1) {
                if (daily) {
                    if (++d > MonthDays(m, y)) {
                        d = 1;
                        if (++m > 12) {
                            m = 1;
                            ++y;
                        }
                    }
                } else if (++m > 12) {
                    m = 1;
                    ++y;
                }
            }
            PlainRow r;
            r.date = daily ? prev.date + 1 : DaysFromCivil(y, m, d);
            r.number = static_cast<int16_t>(k);
            r.loanYear = static_cast<int16_t>((daily ? (k - 1) / 365 : (k - 1) / 12) + 1);
            r.days = daysPerRow;
            r.interest = static_cast<double>(Cents(prev.balance * growth) - prev.balance);
            r.payment = k == term ? prev.balance + r.interest : payment;
            r.principal = r.payment - r.interest;
            r.balance = prev.balance + r.interest - r.payment;
            r.runPayment = prev.runPayment + r.payment;
            r.runPrincipal = prev.runPrincipal + r.principal;
            r.runInterest = prev.runInterest + r.interest;
            rows.push_back(r);
            prev = r;
            if (!(r.balance > 0))
                break;
        }
        benchmark::DoNotOptimize(rows.back().runInterest);
        state.counters["rows"] = static_cast<double>(rows.size());
    }
    state.counters["ns/row"] = benchmark::Counter(
        state.counters["rows"], benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Monthly30Years(benchmark::State& state) { Build(state, {360, 200000, 0, 6.5, 6, kMonthlyFirst}); }
void BM_Monthly30Years_PlainLoop(benchmark::State& state) { PlainLoop(state, 360, 0.065L / 12, 1264.14, false, 30); }
void BM_Daily30Years(benchmark::State& state) { Build(state, {10950, 200000, 0, 6.5, 1, kDailyFirst}); }
// The level payment of 200000 over 10950 days at 6.5 % / 365 a day.
void BM_Daily30Years_PlainLoop(benchmark::State& state) { PlainLoop(state, 10950, 0.065L / 365, 41.53, true, 1); }

// PMT(6.5%/12; 360; -200000) = 1264.14 gives the other three back.
void BM_SolveAmount(benchmark::State& state) { Build(state, {360, 0, 1264.14, 6.5, 6, kMonthlyFirst}); }
void BM_SolveTerm(benchmark::State& state) { Build(state, {0, 200000, 1264.14, 6.5, 6, kMonthlyFirst}); }
void BM_SolveRate(benchmark::State& state) { Build(state, {360, 200000, 1264.14, 0, 6, kMonthlyFirst}); }
void BM_SolvePayment(benchmark::State& state) { Build(state, {360, 200000, 0, 6.5, 6, kMonthlyFirst}); }

// What a caller pays in all: the build and the copy of every row (with its
// label) into its own list.
void BM_Monthly30YearsCopiedOut(benchmark::State& state)
{
    TFlexAmortRows out;
    for (auto _ : state) {
        TschNormalAmort s;
        s.SetParameters(360, DMYtoStDate(1, 1, 2025), Currency::FromDouble(200000), Currency(), 6.5, kMonthlyFirst,
                        0, Currency(), 0, 0, 6, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false);
        s.Calculate();
        s.CopyTo(&out);
        benchmark::DoNotOptimize(out.back().PmtNoYr.Bytes().data());
    }
}

} // namespace

BENCHMARK(BM_Monthly30Years);
BENCHMARK(BM_Monthly30Years_PlainLoop);
BENCHMARK(BM_Daily30Years);
BENCHMARK(BM_Daily30Years_PlainLoop);
BENCHMARK(BM_SolveAmount);
BENCHMARK(BM_SolveTerm);
BENCHMARK(BM_SolveRate);
BENCHMARK(BM_SolvePayment);
BENCHMARK(BM_Monthly30YearsCopiedOut);

KELRO_BENCHMARK_MAIN_WITH_LOOP_RATIOS()
