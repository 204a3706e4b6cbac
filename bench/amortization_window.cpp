// The amortization schedule window's Calc of a 30-year daily loan (10,951
// lines) until the schedule grid is painted, offscreen, beside building the
// same schedule in the engine alone (the ratio is printed after the table).
//
// And what Loan Settings OK weighs before it keeps a schedule: whether the
// settings chosen move a figure of a 30-year monthly loan (361 lines) just
// calculated, for a setting that moves nothing (how points are paid, on a
// loan without points) and one that moves every figure (the rate basis),
// beside one Calculate of the same loan by the buffer (printed as the
// ratio: the weighing is to cost no more than that Calculate).
//
// And what the user waits for with the daily loan on show: Recalc, Open of
// its case file and Get of it from the loan database (the database window
// answered at once: the loan of its only account, Get), each until the
// grid is painted again.
//
// And what Undo keeps: 100 edits of a 30-year monthly loan's lines (an
// extra payment each, as Period Details gives it), the heap the window
// holds afterwards beside before them ("undo_kb": the kilobytes the 100
// steps added; time is the 100 edits). Undo kept a whole schedule a step
// at first: 16.6 MB for the 100 edits on this machine; keeping only the
// lines each edit changed (and the calculation once) it is 0.2 MB.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "amortization/amort_calc.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/loan_db/amort_data_form.h"
#include "amortization/loan_db/amort_dm.h"
#include "bench/loop_ratio.h"
#include "engine/amortization/amort_flex_methods.h"
#include "engine/dates/clock.h"
#include "engine/dates/st_date.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"
#include "shell/settings_store.h"
#include "tests/amortization/amort_test_loan.h"

using namespace kelro;

namespace {

// A message the window shows instead of calculating (no box is opened: a
// benchmark cannot answer it).
QString& LastMessage()
{
    static QString text;
    return text;
}

void Type(QWidget* w, const char* name, const QString& text)
{
    auto* f = w->findChild<TEntryField*>(name);
    f->setText(text);
    f->setModified(true);
    emit f->textEdited(text);
}

// 200,000 at 6.5 % a year, paid daily over 10,950 days from 1 January 2025,
// the payment solved; compounding daily.
void TypeDailyLoan(TcalcAmort& w)
{
    w.findChild<QComboBox*>("cbxPYR")->setCurrentIndex(0);    // Daily
    w.findChild<QComboBox*>("cbxCmpPYR")->setCurrentIndex(1); // Daily
    Type(&w, "oedPV", "200000");
    Type(&w, "oedNumPmts", "10950");
    Type(&w, "oedRate", "6.5");
    Type(&w, "oedPmt", "0");
    Type(&w, "oedOrgDate", "01/01/2025");
    Type(&w, "oedFirstPmtDate", "01/02/2025");
}

// A new window on settings of its own, shown, with the loan typed in.
struct DailyLoanWindow {
    QTemporaryDir dir;
    ScopedSettingsStore settings{dir.path()};
    TcalcAmort w;

    DailyLoanWindow()
    {
        settings.Store().SetRunTimes(1);
        w.resize(900, 700);
        w.show();
        QApplication::processEvents();
        TypeDailyLoan(w);
    }
    // Calc, the window painted; false (with the window's message said)
    // when no schedule came of it.
    bool Calc(benchmark::State& state)
    {
        w.btnCalc->click();
        w.grdTrans->viewport()->repaint();
        if (w.Buf().Lines.size() >= 10000)
            return true;
        state.SkipWithError(("the loan did not calculate: " + LastMessage()).toStdString().c_str());
        return false;
    }
};

void BM_DailyLoanCalc(benchmark::State& state)
{
    DailyLoanWindow window;
    for (auto _ : state) {
        // Typing the loan again (which puts the last schedule away) is not
        // part of Calc.
        state.PauseTiming();
        TypeDailyLoan(window.w);
        QApplication::processEvents();
        state.ResumeTiming();
        if (!window.Calc(state))
            return;
    }
    state.counters["lines"] = static_cast<double>(window.w.Buf().Lines.size());
}

// The same loan built by the engine alone, with the settings the window
// gives it (a new window's: the payment solved, optimised to the cent). The
// window's own figures are the check that it is the same schedule.
void BM_DailyLoanCalc_EngineOnly(benchmark::State& state)
{
    DailyLoanWindow window;
    if (!window.Calc(state))
        return;
    const TbufFlexAmort& b = window.w.Buf();
    auto build = [&b] {
        TschNormalAmort s;
        s.SetParameters(10950, DMYtoStDate(1, 1, 2025), Currency::FromDouble(200000), Currency(), 6.5,
                        DMYtoStDate(2, 1, 2025), 0, Currency(), 0, 0, b.PaymentFrequency, b.CompoundingCode, 0,
                        b.RateBasis, b.Acceleration, b.LastPeriodAdjust, b.WeekendAdjust, b.LastDayOfMonth,
                        b.OddDaysCalc, b.OddDaysPaidWhen, b.PointsPaidHow, b.ShortPeriodCalc, b.ShortPeriodPaidHow,
                        b.TwiceMonthlyRule, b.USRule ? 1 : 0, b.ForcePayment, b.OptimizePayments,
                        b.RecalcAfterZeroPmt);
        s.Calculate();
        return s;
    };
    const TschNormalAmort once = build();
    if (once.RowCount() != b.Lines.size() || once.FinanceCharge != b.TotalInterest || once.Payment != b.LevelPayment) {
        state.SkipWithError("the engine alone does not build the window's schedule");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(build().FinanceCharge);
}

// 200,000 at 6.5 % over 360 months from 1 February 2024, the payment
// solved, calculated by the buffer with a new window's settings.
struct MonthlyLoan {
    QTemporaryDir dir;
    ScopedSettingsStore settings{dir.path()};
    TbufFlexAmort b;

    MonthlyLoan()
    {
        amort_test::MonthlyLoan(b, 200000, 6.5f, 360);
        b.LastDayOfMonth = 1;
        b.Calculate();
    }
};

void WeighSettings(benchmark::State& state, void (*change)(TLoanSettings&), bool moves)
{
    MonthlyLoan loan;
    if (loan.b.Lines.size() != 361) {
        state.SkipWithError("the loan did not calculate");
        return;
    }
    const TLoanSettings from = TLoanSettings::Of(loan.b);
    TLoanSettings to = from;
    change(to);
    if (SettingsMoveFigures(loan.b, from, to) != moves) {
        state.SkipWithError("the setting is not weighed as it should be");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsMoveFigures(loan.b, from, to));
}

// One Calculate of the same loan, the weighing's yardstick.
void CalculateTheLoan(benchmark::State& state)
{
    MonthlyLoan loan;
    for (auto _ : state) {
        loan.b.Calculate();
        benchmark::DoNotOptimize(loan.b.TotalInterest);
    }
}

void BM_LoanSettingsWeighed_NothingMoves(benchmark::State& state)
{
    WeighSettings(state, [](TLoanSettings& s) { s.PointsPaidHow = 3; }, false);
}
void BM_LoanSettingsWeighed_NothingMoves_EngineOnly(benchmark::State& state) { CalculateTheLoan(state); }

void BM_LoanSettingsWeighed_FiguresMove(benchmark::State& state)
{
    WeighSettings(state, [](TLoanSettings& s) { s.RateBasis = 4; }, true);
}
void BM_LoanSettingsWeighed_FiguresMove_EngineOnly(benchmark::State& state) { CalculateTheLoan(state); }

// ---- Recalc, Open and Get of the daily loan

void BM_DailyLoanRecalc(benchmark::State& state)
{
    DailyLoanWindow window;
    if (!window.Calc(state))
        return;
    for (auto _ : state) {
        window.w.btnReCalc->click();
        window.w.grdTrans->viewport()->repaint();
    }
    state.counters["lines"] = static_cast<double>(window.w.Buf().Lines.size());
}

void BM_DailyLoanOpen(benchmark::State& state)
{
    DailyLoanWindow window;
    if (!window.Calc(state))
        return;
    const QString path = window.dir.filePath("daily.amo");
    window.w.Buf().SaveToFile(path.toStdString());
    for (auto _ : state) {
        ScopedFileDialogAnswers answers({path});
        window.w.btnOpen->click();
        window.w.grdTrans->viewport()->repaint();
    }
    if (window.w.Buf().Lines.size() < 10000)
        state.SkipWithError(("the loan did not open: " + LastMessage()).toStdString().c_str());
    state.counters["lines"] = static_cast<double>(window.w.Buf().Lines.size());
}

// Once the database window is up: the loan of the account it shows, Get.
void AnswerGet()
{
    QTimer::singleShot(0, [] {
        auto* db = qobject_cast<TfrmAmortDb*>(QApplication::activeModalWidget());
        if (!db) {
            AnswerGet();
            return;
        }
        db->btnLoans->click();
        db->btnClose->click();
        if (db->isVisible())
            db->reject();
    });
}

void BM_DailyLoanGet(benchmark::State& state)
{
    DailyLoanWindow window;
    if (!window.Calc(state))
        return;
    // The loan saved in a database of its own, as John Smith's only loan.
    const QString folder = window.dir.filePath("Database");
    QDir().mkpath(folder);
    {
        TdmAmort dm(folder.toStdString());
        dm.CreateEmptyDatabase();
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines = window.w.Buf().Lines;
        window.w.Buf().PackLoanRecord();
        loan = window.w.Buf().LoanRecord();
        dm.Attach(&account, &loan, amSave, &lines);
        dm.NewAccount();
        dm.tblAccnts.SetString("LASTNAME", "Smith");
        dm.tblAccnts.SetString("FIRSTNAME", "John");
        dm.tblAccnts.Post();
        dm.NewLoan();
        dm.SaveAccountAndLoan();
    }
    window.settings.Store().SetDatabaseFolder(folder);
    window.w.MenuItem("mnuQuickSaveLoad")->trigger();  // the warning answered OK
    for (auto _ : state) {
        AnswerGet();
        window.w.btnOpen->click();
        window.w.grdTrans->viewport()->repaint();
    }
    if (window.w.Buf().Lines.size() < 10000)
        state.SkipWithError(("the loan was not got: " + LastMessage()).toStdString().c_str());
    state.counters["lines"] = static_cast<double>(window.w.Buf().Lines.size());
}

// ---- what Undo keeps

// 200,000 at 6.5 % over 360 months from 1 February 2024, the payment
// solved, typed into a window and calculated.
struct MonthlyLoanWindow {
    QTemporaryDir dir;
    ScopedSettingsStore settings{dir.path()};
    TcalcAmort w;

    MonthlyLoanWindow()
    {
        settings.Store().SetRunTimes(1);
        w.resize(900, 700);
        w.show();
        QApplication::processEvents();
    }
    bool Calc()
    {
        Type(&w, "oedPV", "200000");
        Type(&w, "oedNumPmts", "360");
        Type(&w, "oedRate", "6.5");
        Type(&w, "oedPmt", "0");
        Type(&w, "oedOrgDate", "01/01/2024");
        Type(&w, "oedFirstPmtDate", "02/01/2024");
        w.btnCalc->click();
        return w.Buf().Lines.size() == 361;
    }
};

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_HundredLineEditsKeptForUndo(benchmark::State& state)
{
    MonthlyLoanWindow window;
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!window.Calc()) {
            state.SkipWithError(("the loan did not calculate: " + LastMessage()).toStdString().c_str());
            return;
        }
        const size_t before = HeapInUse();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            window.w.EditLines([&] {
                window.w.Buf().Lines[static_cast<size_t>(5 + i % 300)].ExtraPmt = 1 + i;
                return true;
            });
        state.PauseTiming();
        added = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["undo_kb"] = added;
}

} // namespace

BENCHMARK(BM_DailyLoanRecalc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyLoanOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyLoanGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredLineEditsKeptForUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoanSettingsWeighed_NothingMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoanSettingsWeighed_NothingMoves_EngineOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoanSettingsWeighed_FiguresMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoanSettingsWeighed_FiguresMove_EngineOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyLoanCalc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyLoanCalc_EngineOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMessageHandler([](const MessageRequest& request) {
        LastMessage() = request.Text;
        return MsgResult::Ok;
    });
    return kelro::bench::RunWithLoopRatios(argc, argv);
}
