// Building dated amortization schedules: a 30-year monthly and a 30-year
// daily loan, each beside a plain loop of the same row arithmetic (the
// ratio is printed after the table), the 30-year monthly loan with each of
// its four terms solved, and the monthly loan copied out to a caller's list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/loop_ratio.h"
#include "bench/plain_money.h"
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

TschNormalAmort Schedule(const Terms& t)
{
    TschNormalAmort s;
    s.SetParameters(t.term, DMYtoStDate(1, 1, 2025), Currency::FromDouble(t.amount), Currency::FromDouble(t.payment),
                    t.rate, t.first, 0, Currency(), 0, 0, t.frequency, t.frequency, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                    0, false, false, false);
    s.Calculate();
    return s;
}

void Build(benchmark::State& state, const Terms& t)
{
    size_t rows = 0;
    for (auto _ : state) {
        const TschNormalAmort s = Schedule(t);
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
// the schedule's settings, in doubles. Each row steps its date with the day,
// month and year carried forward, grows the balance by the periodic rate,
// rounds the new balance to cents, and stores the payment, interest,
// principal, balance, running totals, date, numbers, loan year and days in a
// vector of rows. Before it is timed it must give the engine's figures, to
// the cent, on every row.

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

struct PlainCase {
    int32_t term;
    double periodicRate, payment;
    bool daily;
    int16_t daysPerRow;
};

void PlainSchedule(const PlainCase& c, std::vector<PlainRow>& rows)
{
    rows.clear();
    rows.reserve(static_cast<size_t>(c.term) + 1);
    // The first payment's day and month: each return to them starts a loan year.
    const int firstDay = c.daily ? 2 : 1, firstMonth = c.daily ? 1 : 2;
    int d = firstDay, m = firstMonth, y = 2025;
    int16_t loanYear = 1;
    const double growth = 1 + c.periodicRate;
    PlainRow prev{DaysFromCivil(2025, 1, 1), 0, 1, 0, 0, 0, 0, 200000, 0, 0, 0};
    rows.push_back(prev);
    for (int32_t k = 1; k <= c.term; ++k) {
        if (k > 1) {
            if (c.daily) {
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
            loanYear += d == firstDay && m == firstMonth;
        }
        PlainRow r;
        r.date = c.daily ? prev.date + 1 : DaysFromCivil(y, m, d);
        r.number = static_cast<int16_t>(k);
        r.loanYear = loanYear;
        r.days = c.daysPerRow;
        r.interest = bench::PlainCents(prev.balance * growth) - prev.balance;
        r.payment = c.payment;
        r.principal = r.payment - r.interest;
        r.balance = prev.balance + r.interest - r.payment;
        // The last payment takes what is left, or less what was overpaid.
        const bool last = k == c.term || !(r.balance > 0);
        if (last) {
            r.payment += r.balance;
            r.principal += r.balance;
            r.balance = 0;
        }
        r.runPayment = prev.runPayment + r.payment;
        r.runPrincipal = prev.runPrincipal + r.principal;
        r.runInterest = prev.runInterest + r.interest;
        rows.push_back(r);
        prev = r;
        if (last)
            break;
    }
}

bool SameFigures(const TFlexAmortRows& engine, const std::vector<PlainRow>& plain)
{
    if (engine.size() != plain.size())
        return false;
    for (size_t k = 0; k < plain.size(); ++k) {
        const TFlexAmortRow& e = engine[k];
        const PlainRow& p = plain[k];
        using bench::SameCents;
        if (e.TransDate != p.date || e.TransNo != p.number || e.NumYears != p.loanYear || e.DaysSince != p.days ||
            !SameCents(e.Pmt, p.payment) || !SameCents(e.Interest, p.interest) ||
            !SameCents(e.Principal, p.principal) || !SameCents(e.PrinBal, p.balance) ||
            !SameCents(e.RunPmt, p.runPayment) || !SameCents(e.RunPrincipal, p.runPrincipal) ||
            !SameCents(e.RunInterest, p.runInterest))
            return false;
    }
    return true;
}

void PlainLoop(benchmark::State& state, const PlainCase& c, const Terms& engineTerms)
{
    std::vector<PlainRow> rows;
    PlainSchedule(c, rows);
    if (!SameFigures(Schedule(engineTerms).Rows(), rows)) {
        state.SkipWithError("the plain loop does not give the engine's figures");
        return;
    }
    for (auto _ : state) {
        std::vector<PlainRow> built;
        PlainSchedule(c, built);
        benchmark::DoNotOptimize(built.back().runInterest);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["ns/row"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

const Terms kMonthly{360, 200000, 0, 6.5, 6, kMonthlyFirst};
const Terms kDaily{10950, 200000, 0, 6.5, 1, kDailyFirst};

void BM_Monthly30Years(benchmark::State& state) { Build(state, kMonthly); }
// The level payment of 200000 over 360 months at 6.5 % / 12.
void BM_Monthly30Years_PlainLoop(benchmark::State& state)
{
    PlainLoop(state, {360, 0.065 / 12, 1264.14, false, 30}, kMonthly);
}
void BM_Daily30Years(benchmark::State& state) { Build(state, kDaily); }
// The level payment of 200000 over 10950 days at 6.5 % / 365 a day.
void BM_Daily30Years_PlainLoop(benchmark::State& state) { PlainLoop(state, {10950, 0.065 / 365, 41.53, true, 1}, kDaily); }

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
        benchmark::DoNotOptimize(out.back().PmtNoYr.data());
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
