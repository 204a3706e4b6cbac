// What the amortization window does to a loan it shows again: Recalc of
// its lines with no edit, Open of its case file and Get of it from the loan
// database (each read into a fresh buffer as the window reads it, then
// recalculated), for a 30-year monthly loan (361 lines) and the same loan
// under Fixed Principal with Prepaid Principal (181 lines), its lines
// carrying the notes another dBASE tool keeps on them (a comment of 100
// letters on every tenth line, an escrow on every fifth).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "amortization/amort_buffer.h"
#include "amortization/loan_db/amort_dm.h"
#include "engine/dates/clock.h"
#include "engine/dates/st_date.h"
#include "shell/settings_store.h"
#include "tests/amortization/amort_test_loan.h"

using namespace kelro;

namespace {

enum Kind { kNormal, kPrepaidFixedPrincipal };

// 200,000 at 6.5 % over 360 months, the payment solved, calculated; its
// lines given their notes.
void Calculated(TbufFlexAmort& b, Kind kind)
{
    amort_test::MonthlyLoan(b, 200000, 6.5f, 360);
    b.LastDayOfMonth = 1;
    if (kind == kPrepaidFixedPrincipal) {
        b.Rec.Method.Select(2);
        b.Acceleration = 2;
    }
    b.Calculate();
    for (size_t k = 1; k < b.Lines.size(); ++k) {
        if (k % 10 == 0)
            b.Lines[k].Comment = std::string(100, 'c');
        if (k % 5 == 0)
            b.Lines[k].Escrow = 55.5;
    }
}

struct Loan {
    QTemporaryDir dir;
    ScopedSettingsStore settings{dir.path()};
    TbufFlexAmort shown;

    explicit Loan(Kind kind) { Calculated(shown, kind); }
};

void Recalc(benchmark::State& state, Kind kind)
{
    Loan loan(kind);
    const TFlexAmortRows shown = loan.shown.Lines;
    TbufFlexAmort& b = loan.shown;
    for (auto _ : state) {
        // Each Recalc starts from the lines Calc made.
        state.PauseTiming();
        b.Lines = shown;
        state.ResumeTiming();
        b.Recalculate();
        benchmark::DoNotOptimize(b.TotalInterest);
    }
    state.counters["lines"] = static_cast<double>(shown.size());
}

void Open(benchmark::State& state, Kind kind)
{
    Loan loan(kind);
    const std::vector<uint8_t> file = loan.shown.FileBytes();
    size_t lines = 0;
    for (auto _ : state) {
        TbufFlexAmort opened;
        opened.LoadFromBytes(file);
        opened.Recalculate();
        lines = opened.Lines.size();
        benchmark::DoNotOptimize(opened.TotalInterest);
    }
    if (lines != loan.shown.Lines.size())
        state.SkipWithError("the loan did not open as saved");
    state.counters["lines"] = static_cast<double>(lines);
}

void Get(benchmark::State& state, Kind kind)
{
    Loan loan(kind);
    QTemporaryDir folder;
    SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); });
    {
        TdmAmort dm(folder.path().toStdString());
        dm.CreateEmptyDatabase();
        loan.shown.PrepareLoanRecord();
        dm.Attach(&loan.shown.AccountRecord(), &loan.shown.LoanRecord(), amSave, &loan.shown.Lines);
        dm.NewAccount();
        dm.tblAccnts.SetString("LASTNAME", "Smith");
        dm.tblAccnts.SetString("FIRSTNAME", "John");
        dm.tblAccnts.Post();
        dm.NewLoan();
        dm.SaveAccountAndLoan();
    }
    TdmAmort dm(folder.path().toStdString());
    TAmortAccountRec account;
    TAmortLoanRec record;
    TFlexAmortRows read;
    dm.Attach(&account, &record, amGet, &read);
    size_t lines = 0;
    for (auto _ : state) {
        dm.GetAccountAndLoan();
        TbufFlexAmort got;
        got.LoanRecord() = record;
        got.UnpackLoanRecord();
        got.TakeLoadedLines(read);
        got.Recalculate();
        lines = got.Lines.size();
        benchmark::DoNotOptimize(got.TotalInterest);
    }
    SetTodayProvider({});
    if (lines != loan.shown.Lines.size())
        state.SkipWithError("the loan was not got as saved");
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_Recalc_Monthly(benchmark::State& state) { Recalc(state, kNormal); }
void BM_Recalc_PrepaidFixedPrincipal(benchmark::State& state) { Recalc(state, kPrepaidFixedPrincipal); }
void BM_Open_Monthly(benchmark::State& state) { Open(state, kNormal); }
void BM_Open_PrepaidFixedPrincipal(benchmark::State& state) { Open(state, kPrepaidFixedPrincipal); }
void BM_Get_Monthly(benchmark::State& state) { Get(state, kNormal); }
void BM_Get_PrepaidFixedPrincipal(benchmark::State& state) { Get(state, kPrepaidFixedPrincipal); }

} // namespace

BENCHMARK(BM_Recalc_Monthly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recalc_PrepaidFixedPrincipal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open_Monthly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open_PrepaidFixedPrincipal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Get_Monthly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Get_PrepaidFixedPrincipal)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
