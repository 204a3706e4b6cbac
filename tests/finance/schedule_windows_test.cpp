// The schedule windows as a user meets them: year tabs, Ctrl+PgUp/PgDn and
// the Navigate menu, the popup rule, pages and menus, errors of a
// calculation, Period Detail on a double-click, the Adjust menu, Load,
// printing through the account dialog, Copy, Help; a 99-year daily annuity;
// and each calculator end to end from the main window.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <tuple>

#include "engine/amortization/amort_account_rec.h"
#include "finance/annuity_calc.h"
#include "finance/cashflow_adjust.h"
#include "finance/fv_calc.h"
#include "finance/pv_ser_details_form.h"
#include "finance/pv_series_calc.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "schedule_test_support.h"
#include "shell/account_dialog.h"
#include "shell/copy_dialogs.h"
#include "shell/kelro55_main.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using wintest::Settle;

using wintest::Type;

QString Text(QWidget* w, const char* name) { return w->findChild<TEntryField*>(name)->text(); }

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

QStringList Tabs(const TScheduleCalc& w)
{
    QStringList tabs;
    for (int i = 0; i < w.Years->count(); ++i)
        tabs << w.Years->tabText(i);
    return tabs;
}

class ScheduleWindows : public ScheduleTest {
protected:
    void TearDown() override
    {
        Settle();
        ScheduleTest::TearDown();
    }
    // A series of 100 a month at 12 % from 12/15/2003.
    void SeriesFrom(TcalcPVSeries& w, const char* start, int periods)
    {
        w.show();
        Type(&w, "oedCashFlowAmount", "100");
        Type(&w, "oedStartDate", start);
        Type(&w, "oedNumPmts", QString::number(periods));
        Type(&w, "oedRate", "12");
        w.btnCalc->click();
    }
    // The series of 100 over 12 months from 01/15/2004 with period 6 edited
    // to 500 on the Schedule page, back on the Calculator page.
    void SeriesWithPeriodSixEdited(TcalcPVSeries& w)
    {
        SeriesFrom(w, "01/15/2004", 12);
        w.btnSchedule->click();
        w.Buf().Schedule[6].Amount = 500;
        ASSERT_TRUE(w.RecalcFromRows());
        w.ShowPage(w.pgCalculator);
    }
    // A period's amount in the rows, read and set through the adjust list
    // as Period Detail does.
    static double PeriodAmount(TScheduleCalc& w, int period)
    {
        TAdjustList list;
        w.ScheduleBuffer().CopyToAdjustList(&list);
        return list.at(static_cast<size_t>(period)).Amount;
    }
    static void SetPeriodAmount(TScheduleCalc& w, int period, double amount)
    {
        TAdjustList list;
        w.ScheduleBuffer().CopyToAdjustList(&list);
        list.at(static_cast<size_t>(period)).Amount = amount;
        w.ScheduleBuffer().LoadAdjustedList(&list);
    }
    // A schedule window made, shown, its inputs typed and calculated.
    std::unique_ptr<TScheduleCalc> Calculated(const std::function<std::unique_ptr<TScheduleCalc>()>& make,
                                              const std::vector<std::pair<const char*, const char*>>& typed)
    {
        std::unique_ptr<TScheduleCalc> w = make();
        w->show();
        for (const auto& [name, text] : typed)
            Type(w.get(), name, text);
        w->btnCalc->click();
        EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
        return w;
    }
    void PaidDown(TcalcAnnuity& w, const char* withdrawal = "-1000")
    {
        w.show();
        Type(&w, "oedPV", "100000");
        Type(&w, "oedWithdrawal", withdrawal);
        Type(&w, "oedRate", "6");
        w.btnCalc->click();
    }
    ScopedMessageRecorder boxes_;
};

// ---- the schedule in view ------------------------------------------------------------------

// The windows cannot be enlarged: the grid shows the columns a user reads
// without scrolling. The future value schedule has eleven columns, more than
// a 1024-pixel screen holds; its future value is in view.
struct ColumnsInView {
    const char* Name;
    std::function<std::unique_ptr<TScheduleCalc>()> Make;
    std::vector<std::pair<const char*, const char*>> Inputs;
    const char* LastHeading; // the rightmost column that is wholly in view
};

void PrintTo(const ColumnsInView& c, std::ostream* os) { *os << c.Name; }

class ScheduleColumns : public ScheduleTest, public ::testing::WithParamInterface<ColumnsInView> {
protected:
    void TearDown() override
    {
        Settle();
        ScheduleTest::TearDown();
    }
    ScopedMessageRecorder boxes_;
};

TEST_P(ScheduleColumns, AreInViewWithoutScrolling)
{
    const ColumnsInView& c = GetParam();
    std::unique_ptr<TScheduleCalc> w = c.Make();
    w->show();
    for (const auto& [field, text] : c.Inputs)
        Type(w.get(), field, text);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    w->btnSchedule->click();
    Settle();
    TTableGrid* g = w->tblCF;
    int column = -1;
    for (int i = 0; i < g->model()->columnCount(); ++i)
        if (g->model()->headerData(i, Qt::Horizontal).toString() == c.LastHeading)
            column = i;
    ASSERT_GE(column, 0) << c.LastHeading;
    EXPECT_LE(g->columnViewportPosition(column) + g->columnWidth(column), g->viewport()->width())
        << c.LastHeading << " is behind the scroll bar";
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleColumns,
    ::testing::Values(
        ColumnsInView{"Annuity", [] { return std::unique_ptr<TScheduleCalc>(new TcalcAnnuity); },
                      {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}},
                      "Net After Est. Tax"},
        ColumnsInView{"PVSeries", [] { return std::unique_ptr<TScheduleCalc>(new TcalcPVSeries); },
                      {{"oedCashFlowAmount", "100"}, {"oedStartDate", "12/15/2003"}, {"oedNumPmts", "12"},
                       {"oedRate", "12"}},
                      "Running PV"},
        ColumnsInView{"FutureValue", [] { return std::unique_ptr<TScheduleCalc>(new TcalcFVSchd); },
                      {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}, "Future Value"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- year tabs and moving between them ---------------------------------------------------

TEST_F(ScheduleWindows, YearTabsNameEachCalendarYearAndShowItsRows)
{
    TcalcPVSeries w;
    SeriesFrom(w, "12/15/2003", 14);
    ASSERT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Tabs(w), (QStringList{"All", "03", "04", "05"}));
    w.btnSchedule->click();
    EXPECT_EQ(w.tblCF->RowLimit(), 16); // heading and periods 0 to 14
    w.Years->setCurrentIndex(1);
    EXPECT_EQ(w.tblCF->RowLimit(), 2); // "03": only the opening row
    EXPECT_EQ(w.tblCF->CellText(1, 1), "12/15/2003");
    w.Years->setCurrentIndex(3);
    EXPECT_EQ(w.SelectedYear(), 4);
    EXPECT_EQ(w.tblCF->RowLimit(), 3); // "05": January and February 2005
    EXPECT_EQ(w.tblCF->CellText(1, 1), "01/15/2005");
    EXPECT_EQ(w.tblCF->CellText(2, 1), "02/15/2005");
    EXPECT_EQ(w.RowOffset(), 13);
}

TEST_F(ScheduleWindows, CtrlPgUpAndPgDnGoRoundTheYearTabsOnTheSchedulePageOnly)
{
    TcalcPVSeries w;
    SeriesFrom(w, "12/15/2003", 14);
    Key(w.tblCF, Qt::Key_PageDown, Qt::ControlModifier); // Calculator page: nothing
    EXPECT_EQ(w.Years->currentIndex(), 0);
    w.btnSchedule->click();
    Key(w.tblCF, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.Years->currentIndex(), 3); // from "All" to the last tab
    Key(w.tblCF, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.Years->currentIndex(), 0); // from the last to "All"
    Key(w.Years, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.Years->currentIndex(), 1);
    Key(w.tblCF, Qt::Key_PageDown, Qt::NoModifier); // scrolls the grid, no tab change
    EXPECT_EQ(w.Years->currentIndex(), 1);
}

TEST_F(ScheduleWindows, NavigateMenuSelectsTabsAndGoesRound)
{
    TcalcPVSeries w;
    SeriesFrom(w, "12/15/2003", 14);
    w.btnSchedule->click();
    w.mnuFirst->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 1);
    w.mnuPrior->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 0);
    w.mnuPrior->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 3);
    w.mnuNext->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 0);
    w.mnuLast->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 3);
    w.mnuAll->trigger();
    EXPECT_EQ(w.Years->currentIndex(), 0);
}

TEST_F(ScheduleWindows, PagesDecideTheCalcCaptionTheMenusAndTheScheduleButton)
{
    TcalcAnnuity w;
    PaidDown(w);
    EXPECT_EQ(w.btnCalc->text(), "&Calc");
    EXPECT_FALSE(w.mnuAdjust->menuAction()->isEnabled());
    EXPECT_TRUE(w.btnSchedule->isEnabled());
    w.btnSchedule->click();
    EXPECT_EQ(w.PageControl1->currentWidget(), w.pgSchedule);
    EXPECT_EQ(w.btnCalc->text(), "&Inputs...");
    EXPECT_TRUE(w.mnuAdjust->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuNavigate->menuAction()->isEnabled());
    EXPECT_FALSE(w.btnSchedule->isEnabled());
    w.btnCalc->click(); // back to the inputs
    EXPECT_EQ(w.PageControl1->currentWidget(), w.pgCalculator);
    w.PageControl1->setCurrentWidget(w.pgOptions);
    EXPECT_FALSE(w.mnuNavigate->menuAction()->isEnabled());
    EXPECT_EQ(w.btnCalc->text(), "&Inputs...");
}

TEST_F(ScheduleWindows, AdjustPopupOpensOnTheFullScheduleOnlyExceptForTheSeries)
{
    TcalcAnnuity annuity;
    PaidDown(annuity);
    annuity.btnSchedule->click();
    EXPECT_TRUE(annuity.GridPopupAllowed());
    annuity.Years->setCurrentIndex(2);
    EXPECT_FALSE(annuity.GridPopupAllowed());
    EXPECT_TRUE(annuity.mnuAdjust->menuAction()->isEnabled()); // the main menu still works

    TcalcPVSeries series;
    SeriesFrom(series, "12/15/2003", 14);
    series.btnSchedule->click();
    series.Years->setCurrentIndex(2);
    EXPECT_TRUE(series.GridPopupAllowed());
    EXPECT_EQ(series.PopupMenu->actions().size(), 3);
    EXPECT_EQ(series.PopupMenu->actions()[0]->text(), "Reset Cash Flows");
}

// ---- calculations and their errors ---------------------------------------------------------

TEST_F(ScheduleWindows, FailedCalculationShowsTheErrorOnTheCalculatorPage)
{
    TcalcPVSeries w;
    w.show();
    Type(&w, "oedCashFlowAmount", "100");
    Type(&w, "oedNumPmts", "0");
    Type(&w, "oedRate", "12");
    // Entering the schedule with no rows calculates from the inputs.
    w.PageControl1->setCurrentWidget(w.pgSchedule);
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Total periods can't be 0...");
    EXPECT_EQ(w.PageControl1->currentWidget(), w.pgCalculator);
    EXPECT_EQ(w.focusWidget(), w.findChild<TEntryField*>("oedCashFlowAmount"));
}

TEST_F(ScheduleWindows, AnnuityScheduleButtonShowsAFailingCalculationsError)
{
    TcalcAnnuity w;
    w.show();
    Type(&w, "oedPV", "100000");
    Type(&w, "oedWithdrawal", "-1000");
    Type(&w, "oedStartingDate", ""); // no date: the schedule cannot be dated
    w.btnSchedule->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Cash flows not initialized correctly.");
    EXPECT_EQ(w.PageControl1->currentWidget(), w.pgCalculator);

    TcalcAnnuity ok;
    PaidDown(ok);
    ok.btnSchedule->click();
    EXPECT_EQ(ok.PageControl1->currentWidget(), ok.pgSchedule);
    EXPECT_EQ(ok.tblCF->RowLimit(), 141);
}

TEST_F(ScheduleWindows, FutureValueSchedulePageIsAlwaysBuiltFromTheInputs)
{
    TcalcFVSchd w;
    w.show();
    Type(&w, "oedDeposit", "100");
    Type(&w, "oedNumPmts", "12");
    Type(&w, "oedRate", "12");
    w.btnCalc->click();
    w.Buf().Schedule[5].Amount = 999;
    Type(&w, "oedDeposit", "200");
    w.btnSchedule->click();
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[5].Amount, 200.0);
    // Twice LibreOffice Calc's =FV(0.01;12;-100) = 2 x 1268.2503; the
    // schedule rounds each period's balance to the cent.
    EXPECT_NEAR(w.Buf().Rec.oedFV, 2536.50, 0.02);
}

// With no input changed since, the Schedule page shows the rows as the user
// left them: a period edited, the Calculator page looked at, and back; a
// file with an edited period loaded and its schedule opened. Hand: 11
// deposits of 100 and one of 500 at 1 % a month; the deposit of period 6
// earns 6 months, so the future value is FV(0.01;12;-100) + 400 x 1.01^6 =
// 1,268.25 + 424.61 = 1,692.86 (LibreOffice Calc for both terms).
TEST_F(ScheduleWindows, FutureValueSchedulePageKeepsThePeriodEditsWhileTheInputsStay)
{
    TcalcFVSchd w;
    w.show();
    Type(&w, "oedDeposit", "100");
    Type(&w, "oedNumPmts", "12");
    Type(&w, "oedRate", "12");
    w.btnCalc->click();
    w.btnSchedule->click();
    w.Buf().Schedule[6].Amount = 500;
    ASSERT_TRUE(w.RecalcFromRows());
    const QString edited = Text(&w, "oedFV");
    EXPECT_NEAR(w.Buf().Rec.oedFV, 1692.86, 0.02);

    w.ShowPage(w.pgCalculator);
    w.ShowPage(w.pgSchedule);
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 500.0);
    EXPECT_EQ(Text(&w, "oedFV"), edited);

    const QString file = Path("edited.fv");
    {
        ScopedFileDialogAnswers answers({file});
        w.btnSave->click();
    }
    w.ShowPage(w.pgCalculator);
    Type(&w, "oedDeposit", "300");
    w.btnCalc->click();
    {
        ScopedFileDialogAnswers answers({file});
        w.btnLoad->click();
    }
    ASSERT_TRUE(boxes_.Messages().empty());
    w.ShowPage(w.pgSchedule);
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 500.0);
    EXPECT_EQ(Text(&w, "oedFV"), edited);
}

TEST_F(ScheduleWindows, SeriesSchedulePageRecomputesTheEditedRows)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.Buf().Schedule[6].Amount = 500;
    w.btnSchedule->click();
    // LibreOffice Calc: =PV(0.01;12;-100)+400/1.01^6 = 1502.33.
    EXPECT_EQ(Text(&w, "oedPV"), "$1,502.33");
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 500.0);
}

TEST_F(ScheduleWindows, InputsButtonOfTheSeriesKeepsThePeriodEdits)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.btnSchedule->click();
    w.tblCF->SetActiveCell(7, 0); // period 6
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* d = qobject_cast<TfrmPVCFDetail*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        Type(d, "oedAmt", "500");
        d->btnClose->click();
    });
    w.tblCFDblClick();
    ASSERT_EQ(w.btnCalc->text(), "&Inputs...");
    w.btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w.PageControl1->currentWidget(), w.pgCalculator);
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 500.0);
    // LibreOffice Calc: =PV(0.01;12;-100)+400/1.01^6 = 1502.33.
    EXPECT_EQ(Text(&w, "oedPV"), "$1,502.33");
    w.btnSchedule->click();
    EXPECT_EQ(w.tblCF->CellText(7, 2), "500.00");
    EXPECT_EQ(Text(&w, "oedPV"), "$1,502.33");
}

// "Inputs..." on the Schedule and Options pages of every schedule window
// shows the inputs and calculates nothing: the edited rows stay, also when
// an input typed since would make a calculation fail or rebuild them.
struct InputsCase {
    const char* name;
    std::function<std::unique_ptr<TScheduleCalc>()> make;
    std::vector<std::pair<const char*, const char*>> typed;
    std::function<double&(TScheduleCalc&)> editedAmount;
    std::pair<const char*, const char*> typedAfterEdit;
};
void PrintTo(const InputsCase& c, std::ostream* os) { *os << c.name; }

class ScheduleInputsButton : public ScheduleWindows, public ::testing::WithParamInterface<InputsCase> {
protected:
    // The case's window calculated, on its Schedule page with a period
    // edited to 777.
    std::unique_ptr<TScheduleCalc> Edited()
    {
        const InputsCase& c = GetParam();
        std::unique_ptr<TScheduleCalc> w = Calculated(c.make, c.typed);
        w->btnSchedule->click();
        c.editedAmount(*w) = 777;
        EXPECT_TRUE(w->RecalcFromRows());
        return w;
    }
};

TEST_P(ScheduleInputsButton, ShowsTheInputsAndKeepsTheRows)
{
    const InputsCase& c = GetParam();
    std::unique_ptr<TScheduleCalc> w = Edited();
    for (QWidget* page : {w->pgSchedule, w->pgOptions}) {
        w->ShowPage(page);
        Type(w.get(), c.typedAfterEdit.first, c.typedAfterEdit.second);
        w->btnCalc->click();
        EXPECT_TRUE(boxes_.Messages().empty()) << page->objectName().toStdString();
        EXPECT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
        EXPECT_DOUBLE_EQ(c.editedAmount(*w), 777.0) << page->objectName().toStdString();
    }
}

// "Inputs..." and then the Schedule button: the schedule is the one the user
// left, edits included (the annuity's button built every row again from the
// inputs, so the edits "Inputs..." had kept went one click later).
TEST_P(ScheduleInputsButton, ThenScheduleShowsTheEditedRowsAgain)
{
    const InputsCase& c = GetParam();
    std::unique_ptr<TScheduleCalc> w = Edited();
    w->btnCalc->click(); // "Inputs..."
    ASSERT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
    w->btnSchedule->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgSchedule);
    EXPECT_DOUBLE_EQ(c.editedAmount(*w), 777.0);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScheduleInputsButton,
    ::testing::Values(
        InputsCase{"PresentValueOfASeries", [] { return std::make_unique<TcalcPVSeries>(); },
                   {{"oedCashFlowAmount", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}},
                   [](TScheduleCalc& w) -> double& { return static_cast<TcalcPVSeries&>(w).Buf().Schedule[6].Amount; },
                   {"oedNumPmts", "0"}},
        InputsCase{"Annuity", [] { return std::make_unique<TcalcAnnuity>(); },
                   {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}},
                   [](TScheduleCalc& w) -> double& { return static_cast<TcalcAnnuity&>(w).Buf().Schedule[6].Withdrawal; },
                   {"oedWithdrawal", "-2000"}},
        InputsCase{"FutureValue", [] { return std::make_unique<TcalcFVSchd>(); },
                   {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}},
                   [](TScheduleCalc& w) -> double& { return static_cast<TcalcFVSchd&>(w).Buf().Schedule[6].Amount; },
                   {"oedNumPmts", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- inputs edited after a calculation ----------------------------------------------------

// A rate typed takes the totals away at once; the Schedule page then
// recomputes the rows with it, the period edited by hand kept. Hand, the
// annuity formula: 100 x (1 - 1.0083333^-12) / 0.0083333 + 400 / 1.0083333^6
// = 1,518.02 at 10 % a year compounded monthly.
TEST_F(ScheduleWindows, SeriesRateEditedKeepsThePeriodEditsAndRecomputesThem)
{
    TcalcPVSeries w;
    SeriesWithPeriodSixEdited(w);
    ASSERT_EQ(Text(&w, "oedPV"), "$1,502.33");
    Type(&w, "oedRate", "10");
    EXPECT_EQ(w.findChild<TEntryField*>("oedPV")->Value(), 0);
    w.ShowPage(w.pgSchedule);
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 500.0);
    EXPECT_EQ(Text(&w, "oedPV"), "$1,518.02");
}

// Every row holds its own copy of the amount: a new amount builds the rows
// again. Hand, the annuity formula: 200 x (1 - 1.01^-12) / 0.01 = 2,251.02.
TEST_F(ScheduleWindows, SeriesAmountEditedBuildsTheRowsAgain)
{
    TcalcPVSeries w;
    SeriesWithPeriodSixEdited(w);
    Type(&w, "oedCashFlowAmount", "200");
    w.ShowPage(w.pgSchedule);
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[6].Amount, 200.0);
    EXPECT_EQ(Text(&w, "oedPV"), "$2,251.02");
}

// The annuity's Schedule tab after a new present value shows rows that
// start from it, not the rows of the balance before.
TEST_F(ScheduleWindows, AnnuityScheduleTabAfterANewPresentValueShowsItsRows)
{
    TcalcAnnuity w;
    PaidDown(w);
    w.ShowPage(w.pgSchedule);
    ASSERT_DOUBLE_EQ(w.Buf().Schedule[0].Balance, 100000.0);
    w.ShowPage(w.pgCalculator);
    Type(&w, "oedPV", "90000");
    EXPECT_EQ(w.findChild<TEntryField*>("oedTotInt")->Value(), 0);
    w.ShowPage(w.pgSchedule);
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[0].Balance, 90000.0);
    EXPECT_EQ(w.tblCF->CellText(1, 7), "90,000.00");
}

// ---- Period Detail and the Adjust menu -----------------------------------------------------

TEST_F(ScheduleWindows, DoubleClickNeedsTheAllTab)
{
    TcalcPVSeries w;
    SeriesFrom(w, "12/15/2003", 14);
    w.btnSchedule->click();
    w.Years->setCurrentIndex(2);
    w.tblCFDblClick();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("The 'All' year tab must be selected."));
}

TEST_F(ScheduleWindows, DoubleClickEditsThePeriodAndRecalculates)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.btnSchedule->click();
    w.tblCF->SetActiveCell(7, 0); // period 6
    QString shown;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* d = qobject_cast<TfrmPVCFDetail*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = d->findChild<TEntryField*>("oedPmtNo")->text();
        Type(d, "oedAmt", "500");
        d->btnClose->click();
    });
    w.tblCFDblClick();
    EXPECT_EQ(shown, "6/01");
    // LibreOffice Calc: =PV(0.01;12;-100)+400/1.01^6 = 1502.33.
    EXPECT_EQ(Text(&w, "oedPV"), "$1,502.33");
    EXPECT_EQ(w.tblCF->CellText(7, 2), "500.00");
}

// Types text where the focus of the dialog about to open is, then key.
void TypeIntoDialogWhenOpen(const QString& text, Qt::Key key)
{
    wintest::WhenDialogOpen([text, key](QDialog*) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), key);
    });
}

// From the keyboard: the focus starts in the amount, Enter is OK and the
// schedule follows; Esc leaves it as it was.
TEST_F(ScheduleWindows, PeriodDetailTakesWhatIsTypedByEnterAndNothingByEsc)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.btnSchedule->click();
    w.tblCF->SetActiveCell(7, 0); // period 6
    TypeIntoDialogWhenOpen("900", Qt::Key_Escape);
    w.tblCFDblClick();
    // LibreOffice Calc: =PV(0.01;12;-100) = 1125.51.
    EXPECT_EQ(Text(&w, "oedPV"), "$1,125.51");
    TypeIntoDialogWhenOpen("500", Qt::Key_Return);
    w.tblCFDblClick();
    // LibreOffice Calc: =PV(0.01;12;-100)+400/1.01^6 = 1502.33.
    EXPECT_EQ(Text(&w, "oedPV"), "$1,502.33");
    EXPECT_EQ(w.tblCF->CellText(7, 2), "500.00");
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(ScheduleWindows, AdjustMenuCopiesAYearlyGrowthIntoTheSchedule)
{
    TcalcAnnuity w;
    PaidDown(w);
    w.btnSchedule->click();
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* d = qobject_cast<TfrmEditCashFlowRate*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ApplyAmountCopy(1, 25, 3, -1000);
        d->findChild<QPushButton*>("btnClose")->click();
    });
    w.findChild<QAction*>("mnuAdjustAmountsAnnually")->trigger();
    // Hand: -1,000 in periods 0 and 12 (positions 1 and 13) grow to
    // -1,030 and -1,060.90 by 3 % a year.
    const auto& rows = w.Buf().Schedule;
    EXPECT_DOUBLE_EQ(rows[0].Withdrawal, -1000.0);
    EXPECT_NEAR(rows[12].Withdrawal, -1030.0, 1e-9);
    EXPECT_NEAR(rows[24].Withdrawal, -1060.90, 1e-9);
    EXPECT_DOUBLE_EQ(rows[13].Withdrawal, -1000.0);
    EXPECT_EQ(w.Years->currentIndex(), 0); // tabs rebuilt
    EXPECT_EQ(w.tblCF->RowLimit(), w.Buf().RowCount() + 1);
}

TEST_F(ScheduleWindows, ResetItemsPutTheFieldsIntoEveryRow)
{
    TcalcFVSchd w;
    w.show();
    Type(&w, "oedDeposit", "100");
    Type(&w, "oedNumPmts", "12");
    Type(&w, "oedRate", "12");
    w.btnCalc->click();
    w.btnSchedule->click();
    for (auto& r : w.Buf().Schedule)
        r.Rate = 3;
    w.findChild<QAction*>("mnuResetRates")->trigger();
    for (const auto& r : w.Buf().Schedule)
        EXPECT_DOUBLE_EQ(r.Rate, 12.0);
    w.findChild<QAction*>("mnuResetAmounts")->trigger();
    EXPECT_DOUBLE_EQ(w.Buf().Schedule[0].Amount, 100.0);
    EXPECT_EQ(w.findChild<QAction*>("mnuResetRates")->text(), "Fixed &Rates");
}

// ---- files, printing, copying, help ------------------------------------------------------------

TEST_F(ScheduleWindows, LoadRebuildsTheYearTabsAndTheRowCount)
{
    TcalcAnnuity w;
    PaidDown(w); // 139 periods: 2004 to 2015
    const QString file = Path("paid down.aty");
    {
        ScopedFileDialogAnswers answers({file});
        w.btnSave->click();
    }
    Type(&w, "oedWithdrawal", "-5000");
    w.btnCalc->click();
    ASSERT_LT(w.Years->count(), 13);
    {
        ScopedFileDialogAnswers answers({file});
        w.btnLoad->click();
    }
    ASSERT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w.Years->count(), 13); // "All" and 2004 to 2015
    EXPECT_EQ(w.tblCF->RowLimit(), 141);
    EXPECT_EQ(Text(&w, "oedWithdrawal"), "($1,000.00)");
}

// Save and Print write rows that belong to the inputs shown. The rows are
// brought up to date on reaching the Schedule page; an input changed on the
// Calculator page since leaves them behind until then. Save, and Print from
// the Options page (which prints the schedule), bring them up to date first
// by the Schedule page's rule: a rate, compounding, rate basis or payment
// method is applied to the rows with the period edits kept, any other input
// builds them again. Before, the file held the new inputs beside the old
// rows and no totals, and the report printed the old rows.
struct OutOfDateRows {
    const char* name;
    std::function<std::unique_ptr<TScheduleCalc>()> make;
    std::vector<std::pair<const char*, const char*>> typed; // then Calc
    int period;                                             // edited on the Schedule page ...
    double edited;                                          // ... to this amount
    std::function<void(TScheduleCalc&)> change;             // then this, on the Calculator page
    int rows;                                               // the schedule's rows afterwards, 0: none
    double periodAmount;                                    // the edited period's amount afterwards
    const char* resultField;
    const char* result; // worked out by hand (see the table)
};
void PrintTo(const OutOfDateRows& c, std::ostream* os) { *os << c.name; }

class RowsLeftBehind : public ScheduleWindows, public ::testing::WithParamInterface<OutOfDateRows> {
protected:
    // The case's window calculated, its period edited on the Schedule page
    // (as Period Detail does), and its input changed on the Calculator page.
    std::unique_ptr<TScheduleCalc> Changed()
    {
        const OutOfDateRows& c = GetParam();
        std::unique_ptr<TScheduleCalc> w = Calculated(c.make, c.typed);
        w->ShowPage(w->pgSchedule);
        SetPeriodAmount(*w, c.period, c.edited);
        EXPECT_TRUE(w->RecalcFromRows());
        w->ShowPage(w->pgCalculator);
        c.change(*w);
        return w;
    }
    // What the window shows: every field and list of its Calculator page,
    // and every cell of its schedule to the last digit.
    static QStringList Shown(TScheduleCalc& w)
    {
        QStringList s;
        for (TEntryField* f : w.pgCalculator->findChildren<TEntryField*>())
            s << f->objectName() + " " + f->text();
        for (QComboBox* c : w.pgCalculator->findChildren<QComboBox*>())
            s << c->objectName() + " " + c->currentText();
        const TScheduleBuffer& b = w.ScheduleBuffer();
        for (int r = 0; r < b.RowCount(); ++r)
            for (int col = 0; col < w.tblCF->ColumnCount(); ++col) {
                const TScheduleCell cell = b.Cell(r, col);
                s << QString("%1,%2 %3 %4 %5")
                         .arg(r)
                         .arg(col)
                         .arg(QString::fromStdString(cell.Text))
                         .arg(cell.Date)
                         .arg(cell.Number, 0, 'g', 17);
            }
        return s;
    }
    void ExpectRowsOfTheInputsShown(TScheduleCalc& w)
    {
        const OutOfDateRows& c = GetParam();
        EXPECT_EQ(Text(&w, c.resultField), c.result);
        ASSERT_EQ(w.ScheduleBuffer().RowCount(), c.rows);
        if (c.rows == 0)
            return;
        EXPECT_DOUBLE_EQ(PeriodAmount(w, c.period), c.periodAmount);
    }
};

TEST_P(RowsLeftBehind, SaveWritesTheRowsOfTheInputsShownAndTheFileLoadsBackAsShown)
{
    std::unique_ptr<TScheduleCalc> w = Changed();
    const QString file = Path("saved." + QString::fromStdString(std::string(w->ScheduleBuffer().FileRec()->Ext)));
    {
        ScopedFileDialogAnswers answers({file});
        w->btnSave->click();
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
    ExpectRowsOfTheInputsShown(*w);

    std::unique_ptr<TScheduleCalc> loaded = GetParam().make();
    loaded->show();
    {
        ScopedFileDialogAnswers answers({file});
        loaded->btnLoad->click();
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    ExpectRowsOfTheInputsShown(*loaded);
    EXPECT_EQ(Shown(*loaded).join('\n').toStdString(), Shown(*w).join('\n').toStdString());
}

TEST_P(RowsLeftBehind, PrintFromTheOptionsPagePrintsTheRowsOfTheInputsShown)
{
    DefaultAccount() = TAmortAccountRec{};
    std::unique_ptr<TScheduleCalc> w = Changed();
    w->ShowPage(w->pgOptions);
    ScopedReportRecorder recorder;
    QTimer::singleShot(0, testsupport::TestScope(), [] {
        if (auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget()))
            d->SkipButton()->click();
    });
    w->btnPrint->click();
    if (GetParam().rows == 0) {
        // Inputs that build no schedule: the reason, and no report.
        EXPECT_EQ(boxes_.Messages().size(), 1u);
        EXPECT_TRUE(recorder.Runs().empty());
        EXPECT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
        return;
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    ExpectRowsOfTheInputsShown(*w);
    ASSERT_EQ(recorder.Runs().size(), 1u);
    // The figure worked out by hand, as the report prints money.
    const QString figure = QString(GetParam().result).remove('$').remove('(').remove(')');
    bool printed = false;
    for (const std::string& line : recorder.Last().TextLines())
        printed = printed || QString::fromStdString(line).contains(figure);
    EXPECT_TRUE(printed) << figure.toStdString();
}

// Hand figures (1 % a month throughout):
// - series: 12 monthly amounts of 100 from 01/15/2004, period 6 edited to
//   500. At 10 % the edit stays: 100 x (1 - 1.008333^-12) / 0.008333 +
//   400 / 1.008333^6 = 1,137.45 + 380.57 = 1,518.02. A new amount of 200
//   builds the rows again: LibreOffice Calc =PV(0.01;12;-200) = 2,251.02.
// - annuity: 12,000 paid out at 1,000 a month, period 3 edited to 3,000.
//   Paid in advance the edit stays: each month the withdrawal first, then
//   1 % on the rest, the balance rounded to the cent; 11 withdrawals, the
//   last 522.93, interest 522.93 (a Python decimal run of the months). A
//   balance of 6,000 builds the rows again: 7 withdrawals in arrears,
//   interest 219.28 (the same run).
// - future value: 12 deposits of 100, period 6 edited to 500; deposits of
//   200 build the rows again: 2,536.49, each month's balance rounded to the
//   cent (a Python decimal run; LibreOffice Calc =FV(0.01;12;-200) =
//   2,536.50 before the cents). No periods build no schedule: the file holds
//   the inputs alone, as a window with nothing calculated saves.
INSTANTIATE_TEST_SUITE_P(
    ThreeSchedules, RowsLeftBehind,
    ::testing::Values(
        OutOfDateRows{"SeriesRateKeepsTheEdit", [] { return std::make_unique<TcalcPVSeries>(); },
                      {{"oedCashFlowAmount", "100"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"},
                       {"oedRate", "12"}},
                      6, 500, [](TScheduleCalc& w) { Type(&w, "oedRate", "10"); }, 13, 500, "oedPV", "$1,518.02"},
        OutOfDateRows{"SeriesAmountBuildsAgain", [] { return std::make_unique<TcalcPVSeries>(); },
                      {{"oedCashFlowAmount", "100"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"},
                       {"oedRate", "12"}},
                      6, 500, [](TScheduleCalc& w) { Type(&w, "oedCashFlowAmount", "200"); }, 13, 200, "oedPV",
                      "$2,251.02"},
        OutOfDateRows{"AnnuityMethodKeepsTheEdit", [] { return std::make_unique<TcalcAnnuity>(); },
                      {{"oedPV", "12000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      3, -3000,
                      [](TScheduleCalc& w) {
                          auto* method = w.findChild<QComboBox*>("cbxPmtMthd");
                          ASSERT_EQ(method->currentText(), "Arrears");
                          QTest::keyClick(method, Qt::Key_Down); // "Advance"
                      },
                      12, -3000, "oedTotInt", "$522.93"},
        OutOfDateRows{"AnnuityBalanceBuildsAgain", [] { return std::make_unique<TcalcAnnuity>(); },
                      {{"oedPV", "12000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      3, -3000, [](TScheduleCalc& w) { Type(&w, "oedPV", "6000"); }, 8, -1000, "oedTotInt",
                      "$219.28"},
        OutOfDateRows{"FutureDepositBuildsAgain", [] { return std::make_unique<TcalcFVSchd>(); },
                      {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      6, 500, [](TScheduleCalc& w) { Type(&w, "oedDeposit", "200"); }, 13, 200, "oedFV",
                      "$2,536.49"},
        OutOfDateRows{"FutureWithoutPeriodsBuildsNone", [] { return std::make_unique<TcalcFVSchd>(); },
                      {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      6, 500, [](TScheduleCalc& w) { Type(&w, "oedNumPmts", "0"); }, 0, 0, "oedFV", "$0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// The inputs the rows were made with, back on the screen after an edit of
// one of them: by Undo, or by the user entering the old value again (typed
// key by key and left, or the old item chosen again). The rows stay as the
// user left them, edited period included, and the totals they gave come
// back at once; the Schedule page, Save and the file saved keep them. While
// the input differs, the totals stay away. Before, the rows stayed marked
// out of date and the Schedule page built them again from the inputs,
// dropping the period edit, and the totals stayed blank.
enum class WayBack { Undo, EnteredAgain };
void PrintTo(WayBack way, std::ostream* os) { *os << (way == WayBack::Undo ? "Undo" : "EnteredAgain"); }

struct InputBack {
    const char* name;
    std::function<std::unique_ptr<TScheduleCalc>()> make;
    std::vector<std::pair<const char*, const char*>> typed; // then Calc
    int period;                                             // edited on the Schedule page ...
    double edited;                                          // ... to this amount
    const char* input;       // then this input changed on the Calculator page:
    const char* changedTo;   // typed into the field key by key; a list (nullptr) goes one item down
    const char* enteredBack; // the old text typed again; a list goes one item up, back to it
    const char* resultField;
    const char* result; // worked out by hand (see the table)
};
void PrintTo(const InputBack& c, std::ostream* os) { *os << c.name; }

class InputsBack : public ScheduleWindows,
                   public ::testing::WithParamInterface<std::tuple<InputBack, WayBack>> {
protected:
    const InputBack& Case() const { return std::get<0>(GetParam()); }
    // The input, changed as a user does it.
    void Change(TScheduleCalc& w, const char* text)
    {
        QWidget* input = w.findChild<QWidget*>(Case().input);
        ASSERT_NE(input, nullptr);
        input->setFocus();
        if (auto* list = qobject_cast<QComboBox*>(input)) {
            QTest::keyClick(list, text ? Qt::Key_Up : Qt::Key_Down);
            if (text) {
                ASSERT_EQ(list->currentText(), text);
            }
            return;
        }
        auto* field = qobject_cast<TEntryField*>(input);
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_P(InputsBack, KeepTheEditedRowsAndShowTheirTotalsAgain)
{
    const InputBack& c = Case();
    std::unique_ptr<TScheduleCalc> w = Calculated(c.make, c.typed);
    w->activateWindow();
    Settle();
    w->ShowPage(w->pgSchedule);
    SetPeriodAmount(*w, c.period, c.edited);
    ASSERT_TRUE(w->RecalcFromRows());
    ASSERT_EQ(Text(w.get(), c.resultField).toStdString(), c.result);
    w->ShowPage(w->pgCalculator);

    Change(*w, c.changedTo);
    ASSERT_EQ(w->findChild<TEntryField*>(c.resultField)->Value(), 0) << "totals kept beside another input";
    switch (std::get<1>(GetParam())) {
    case WayBack::Undo: w->btnUndo->click(); break;
    case WayBack::EnteredAgain:
        // The other value left first: it is no value of the rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(w->findChild<TEntryField*>(c.resultField)->Value(), 0) << "totals back beside another input";
        Change(*w, c.enteredBack);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        break;
    }
    EXPECT_EQ(Text(w.get(), c.resultField).toStdString(), c.result);

    w->ShowPage(w->pgSchedule);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_DOUBLE_EQ(PeriodAmount(*w, c.period), c.edited);
    EXPECT_EQ(Text(w.get(), c.resultField).toStdString(), c.result);

    w->ShowPage(w->pgCalculator);
    const QString file = Path("back." + QString::fromStdString(std::string(w->ScheduleBuffer().FileRec()->Ext)));
    {
        ScopedFileDialogAnswers answers({file});
        w->btnSave->click();
    }
    EXPECT_DOUBLE_EQ(PeriodAmount(*w, c.period), c.edited);
    std::unique_ptr<TScheduleCalc> loaded = c.make();
    loaded->show();
    {
        ScopedFileDialogAnswers answers({file});
        loaded->btnLoad->click();
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_DOUBLE_EQ(PeriodAmount(*loaded, c.period), c.edited);
    EXPECT_EQ(Text(loaded.get(), c.resultField).toStdString(), c.result);
}

std::string InputBackName(const ::testing::TestParamInfo<std::tuple<InputBack, WayBack>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + ::testing::PrintToString(std::get<1>(info.param));
}

// Hand figures (1 % a month throughout):
// - series: 12 monthly amounts of 100 from 01/15/2004, period 6 edited to
//   500: LibreOffice Calc =PV(0.01;12;-100)+400/1.01^6 = 1,502.33.
// - annuity: 12,000 paid out in arrears at 1,000 a month from 01/15/2004,
//   the third withdrawal edited to 3,000: each month 1 % on the balance
//   rounded to the cent half up, then the withdrawal; 11 withdrawals, the
//   last 655.49, interest 655.49 (a Python decimal run of the months).
// - future value: 12 deposits of 100 from 01/15/2004, period 6 edited to
//   500: each month 1 % on the balance rounded to the cent half up, then the
//   deposit: 1,692.85 (a Python decimal run; LibreOffice Calc
//   =FV(0.01;12;-100)+400*1.01^6 = 1,692.86 before the cents).
// The inputs changed: one that builds the rows again (an amount, a balance,
// the frequency) and one the rows follow (the rate, the payment method).
INSTANTIATE_TEST_SUITE_P(
    ThreeSchedules, InputsBack,
    ::testing::Combine(
        ::testing::Values(
            InputBack{"SeriesAmount", [] { return std::make_unique<TcalcPVSeries>(); },
                      {{"oedCashFlowAmount", "100"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"},
                       {"oedRate", "12"}},
                      6, 500, "oedCashFlowAmount", "200", "100", "oedPV", "$1,502.33"},
            InputBack{"SeriesRate", [] { return std::make_unique<TcalcPVSeries>(); },
                      {{"oedCashFlowAmount", "100"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"},
                       {"oedRate", "12"}},
                      6, 500, "oedRate", "10", "12", "oedPV", "$1,502.33"},
            InputBack{"AnnuityBalance", [] { return std::make_unique<TcalcAnnuity>(); },
                      {{"oedPV", "12000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      3, -3000, "oedPV", "6000", "12000", "oedTotInt", "$655.49"},
            InputBack{"AnnuityMethod", [] { return std::make_unique<TcalcAnnuity>(); },
                      {{"oedPV", "12000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      3, -3000, "cbxPmtMthd", nullptr, "Arrears", "oedTotInt", "$655.49"},
            InputBack{"FutureDeposit", [] { return std::make_unique<TcalcFVSchd>(); },
                      {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      6, 500, "oedDeposit", "200", "100", "oedFV", "$1,692.85"},
            InputBack{"FutureFrequency", [] { return std::make_unique<TcalcFVSchd>(); },
                      {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"},
                       {"oedStartingDate", "01/15/2004"}},
                      6, 500, "cbxPYR", nullptr, "Monthly", "oedFV", "$1,692.85"}),
        ::testing::Values(WayBack::Undo, WayBack::EnteredAgain)),
    InputBackName);

TEST_F(ScheduleWindows, ScheduleIsPrintedAfterTheAccountDialogAndTheSummaryWithout)
{
    DefaultAccount() = TAmortAccountRec{};
    DefaultAccount().FirstName = "Jane";
    TcalcFVSchd w;
    w.show();
    Type(&w, "oedDeposit", "100");
    Type(&w, "oedNumPmts", "12");
    Type(&w, "oedRate", "12");
    w.btnCalc->click();
    ScopedReportRecorder recorder;
    w.btnPrint->click();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    EXPECT_EQ(recorder.Runs()[0].Job.Delivery, ReportDelivery::Direct);

    w.btnSchedule->click();
    for (bool ok : {false, true}) {
        QTimer::singleShot(0, testsupport::TestScope(), [ok] {
            auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            (ok ? d->OkButton() : d->SkipButton())->click();
        });
        w.btnPrint->click();
        EXPECT_EQ(recorder.Runs().back().Job.Delivery, ReportDelivery::Preview);
        EXPECT_EQ(w.Buf().AccountAccepted, ok);
    }
    EXPECT_EQ(recorder.Runs().size(), 3u);
    DefaultAccount() = TAmortAccountRec{};
}

TEST_F(ScheduleWindows, CopyFollowsThePage)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.btnCopy->click();
    EXPECT_EQ(ClipboardText(), w.Buf().ClipboardText());
    w.btnSchedule->click();
    w.btnCopy->click();
    EXPECT_NE(ClipboardText().find("** PV of accumulated deposits through period N."), std::string::npos);
    SetClipboardText("untouched");
    w.PageControl1->setCurrentWidget(w.pgOptions);
    w.btnCopy->click();
    EXPECT_EQ(ClipboardText(), "untouched");
}

TEST_F(ScheduleWindows, HelpNamesThePagesTopic)
{
    TcalcPVSeries w;
    SeriesFrom(w, "01/15/2004", 12);
    w.btnHelp->click();
    w.btnSchedule->click();
    w.btnHelp->click();
    w.PageControl1->setCurrentWidget(w.pgOptions);
    w.btnHelp->click();
    ASSERT_EQ(boxes_.Messages().size(), 3u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.contains("(topic 438)"));
    EXPECT_TRUE(boxes_.Messages()[1].Text.contains("(topic 408)"));
    EXPECT_TRUE(boxes_.Messages()[2].Text.contains("(topic 301)"));
}

// ---- a long schedule -------------------------------------------------------------------------

TEST_F(ScheduleWindows, NinetyNineYearDailyAnnuityOpensAndScrollsToItsEnd)
{
    TcalcAnnuity w;
    w.show();
    Type(&w, "oedPV", "1000000");
    Type(&w, "oedWithdrawal", "-1");
    Type(&w, "oedRate", "5");
    auto* frequency = w.findChild<QComboBox*>("cbxPYR");
    frequency->setCurrentIndex(0); // "Daily"
    w.btnSchedule->click();
    ASSERT_TRUE(boxes_.Messages().empty());
    // 365 days a year for 99 years, after the opening row.
    ASSERT_EQ(w.Buf().RowCount(), 365 * 99 + 1);
    EXPECT_EQ(w.tblCF->RowLimit(), 365 * 99 + 2);
    EXPECT_EQ(w.Years->count(), w.Buf().LastYear() + 1);
    w.tblCF->setFocus();
    w.tblCF->Move(GridCommand::CtrlDown);
    EXPECT_EQ(w.tblCF->ActiveRow(), 365 * 99 + 1);
    EXPECT_EQ(w.tblCF->CellText(w.tblCF->ActiveRow(), 0), QString::fromStdString(w.Buf().Schedule.back().Label));
    w.mnuLast->trigger();
    EXPECT_EQ(w.tblCF->CellText(1, 1).right(4), QString::number(2004 + w.Buf().LastYear() - 1));
}

// ---- end to end from the main window -----------------------------------------------------------

struct EndToEnd {
    const char* name;
    TCalculatorId id;
    void (*registerModule)();
    const char* caption;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* resultField;
    const char* result;
    const char* extension;
};

class ScheduleFromMainWindow : public ScheduleTest, public ::testing::WithParamInterface<EndToEnd> {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        ShellDialogHooks() = TShellDialogHooks{};
    }
    void TearDown() override
    {
        UnregisterCalculatorModule(GetParam().id);
        Settle();
        ScheduleTest::TearDown();
    }
    ScopedMessageRecorder boxes_;
};

TEST_P(ScheduleFromMainWindow, OpensCalculatesSavesLoadsPrintsAndCopies)
{
    const EndToEnd& c = GetParam();
    c.registerModule();
    TfrmKelroMain main;
    QPushButton* button = main.Button(c.id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    Settle();
    auto* w = qobject_cast<TScheduleCalc*>(main.Launcher().Cell(2 * static_cast<int>(c.id) - 1).data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), c.caption);

    for (const auto& [name, text] : c.typed)
        Type(w, name, text);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_EQ(Text(w, c.resultField), c.result);
    const int rows = w->ScheduleBuffer().RowCount();

    const QString file = Path(QString("case.") + c.extension);
    {
        ScopedFileDialogAnswers answers({file});
        w->btnSave->click();
    }
    Type(w, c.typed[0].first, "1");
    w->btnCalc->click();
    {
        ScopedFileDialogAnswers answers({file});
        w->btnLoad->click();
    }
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Text(w, c.resultField), c.result);
    EXPECT_EQ(w->ScheduleBuffer().RowCount(), rows);

    ScopedReportRecorder recorder;
    w->btnPrint->click();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    EXPECT_FALSE(recorder.Last().TextLines().empty());
    w->btnCopy->click();
    EXPECT_EQ(ClipboardText().rfind(std::string(c.caption) + "\r\n\r\n", 0), 0u);

    w->close();
    Settle();
    EXPECT_TRUE(main.Launcher().Cell(2 * static_cast<int>(c.id) - 1).isNull());
}

// Results: LibreOffice Calc =PV(0.01;12;-100) = 1125.51 and
// =FV(0.01;12;-100) = 1268.25; the annuity's interest earned is the
// withdrawals less the 100,000 paid down over the 139 periods of
// =NPER(0.005;-1000;100000) = 138.98: 38,975.73 by hand (a Python decimal
// run of the months, each balance rounded to the cent half up).
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleFromMainWindow,
    ::testing::Values(
        EndToEnd{"PresentValueOfASeries", TCalculatorId::PVSeries, &pv_series_calc::RegisterModule,
                 "Present Value of a Series 1", {{"oedCashFlowAmount", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}},
                 "oedPV", "$1,125.51", "pvs"},
        EndToEnd{"Annuity", TCalculatorId::Annuity, &annuity_calc::RegisterModule, "Annuity Schedule 1",
                 {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}}, "oedTotInt", "$38,975.73", "aty"},
        EndToEnd{"FutureValue", TCalculatorId::FVSchd, &fv_calc::RegisterModule, "Future Value Schedule 1",
                 {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}, "oedFV", "$1,268.25", "fv"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
