// Edits of the schedule's lines, as a user makes them after a Calc: Period
// Details from the grid, the eight adjust items, and Recalc Pmt After 0 Pmt
// ticked or unticked. They act at the next Recalc and nothing typed is
// lost; until then the schedule waits for Recalc (Recalc and Ctrl+F9 open,
// Calc greyed, the solved field's mark red, the edited line marked), and
// Save, Copy, Print, Chart, Summary and the APR views run Recalc first, so
// that what is saved, copied or shown is what a Load brings back. Undo
// brings back the last calculation.
// (The old figures stayed marked calculated: Save wrote lines that loaded
// as another schedule, and the tick of Recalc Pmt After 0 Pmt hid the
// schedule and left only Calc, which dropped the zero payment.)
//
// The loan throughout: 10,000.00 at 6 % over 36 months from 1 February
// 2024, i = 0.005 a month, the payment solved: 10,000 i / (1 - 1.005^-36)
// = 304.2194, 304.22. Row by row, each month's interest rounded to the
// cent (Python decimal):
//   1/01  304.22  254.22  50.00  9,745.78
//   2/01  304.22  255.49  48.73  9,490.29
//   3/01  304.22  256.77  47.45  9,233.52
//   4/01  304.22  258.05  46.17  8,975.47
//   5/01  304.22  259.34  44.88  8,716.13   (8,975.47 x 0.005 = 44.877)
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "amortization/amort_adjust_form.h"
#include "amortization/amort_calc.h"
#include "amortization/amort_charts_form.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_summary_form.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/apr_detail_form.h"
#include "amortization/apr_disclosure_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

// One of the eight adjust items chosen with the line selected; the value of
// that line's cell typed, OK.
void AdjustLine(TcalcAmort* w, const char* item, int line, const char* value)
{
    ClickLine(w, line);
    bool seen = false;
    OnModal<TfrmAdjustments>(
        [line, value](TfrmAdjustments* d) {
            const auto& rows = d->Buffer().Cells;
            bool typed = false;
            for (size_t r = 0; r < rows.size() && !typed; ++r)
                for (size_t c = 0; c < rows[r].size() && !typed; ++c)
                    if (rows[r][c].PaymentNumber == line) {
                        wintest::TypeCell(d->tblAdjustments, static_cast<int>(r) + 1, static_cast<int>(c) * 3 + 2,
                                          value);
                        typed = true;
                    }
            EXPECT_TRUE(typed) << "no cell of line " << line;
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "OK refused";
                d->reject();
            }
        },
        &seen);
    w->MenuItem(item)->trigger();
    Settle();
    EXPECT_TRUE(seen) << item;
}

class RecalcWait : public AmortFromMainWindow {
protected:
    // The loan above calculated, Recalc Pmt After 0 Pmt as given.
    TcalcAmort* OpenCalculated(bool recalcAfterZero = true)
    {
        TcalcAmort* w = Open();
        if (!w)
            return nullptr;
        TickBefore(w, "mnuRecalcPmtAfterZero", recalcAfterZero);
        TypeLoan(w, "10000", "36", "6", "0");
        Calc(w);
        EXPECT_EQ(w->Buf().Lines.size(), 37u);
        ExpectLine(w, kLine5Calculated);
        return w;
    }
};

// An extra payment of 1,000.00 with 5/01. Hand: 5/01 repays 259.34 + 1,000
// = 1,259.34 and leaves 8,716.13 - 1,000 = 7,716.13; row by row from there
// at 304.22 a month the 33rd payment, 57.97 (interest 0.29 on 57.68), ends
// the loan. The regular payments add up to 32 x 304.22 + 57.97 = 9,793.01,
// the interest to 793.01; with the extra payment 10,793.01 is paid, the
// 10,000.00 lent and the interest.
const std::vector<Shown> kExtraPaymentRecalculated{{5, "304.22", "1,259.34", "44.88", "7,716.13"},
                                                   {6, "304.22", "265.64", "38.58", "7,450.49"},
                                                   {33, "57.97", "57.68", "0.29", "0.00"}};

// Each edit of line 5, what the line's label shows at once, and the lines
// Recalc then makes (hand figures, each month's interest rounded to the
// cent; a payment solved again is shown to the cent).
struct EditCase {
    const char* Name;
    std::function<void(TcalcAmort*)> Edit;
    QString Label;
    std::vector<Shown> Recalculated;
    int LastPayment;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name; }

class LineEdit : public RecalcWait, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEdit, WaitsForRecalcWhichAppliesIt)
{
    const EditCase& c = GetParam();
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    c.Edit(w);
    ExpectWaitingForRecalc(w);
    EXPECT_EQ(LabelOf(w, 5), c.Label);
    // What the calculation made of the line stays until Recalc (the
    // payment column shows the line's payment, edited or not).
    EXPECT_EQ(w->grdTrans->CellText(6, 3), "259.34");
    EXPECT_EQ(w->grdTrans->CellText(6, 4), "44.88");
    EXPECT_EQ(w->grdTrans->CellText(6, 5), "8,716.13");
    EXPECT_EQ(w->Buf().Lines.size(), 37u);

    PressCtrlF9(w);
    ExpectCalculated(w, c.LastPayment);
    EXPECT_EQ(LabelOf(w, 5), c.Label);
    for (const Shown& s : c.Recalculated)
        ExpectLine(w, s);
    EXPECT_TRUE(boxes_.Messages().empty());
}

// A zero payment with 5/01 (the payment is re-solved after it, the option
// being ticked): 5/01 pays nothing, its interest 44.88 is added:
// 8,975.47 + 44.88 = 9,020.35. 6/01: 31 payments left, 9,020.35 x 0.005 /
// (1 - 1.005^-31) = 314.838; interest 9,020.35 x 0.005 = 45.10, principal
// 269.74, balance 8,750.61.
const std::vector<Shown> kZeroPaymentResolved{{5, "0.00", "-44.88", "44.88", "9,020.35"},
                                              {6, "314.84", "269.74", "45.10", "8,750.61"}};

// A rate of 12 % from 5/01, the accrual rate following it: 5/01's interest
// is that of the rate of the line before, 44.88; 6/01's payment is solved
// again at 1 % a month over the 31 left: 8,716.13 x 0.01 / (1 - 1.01^-31)
// = 328.3866, its interest 8,716.13 x 0.01 = 87.16, principal 328.3866 -
// 87.16 = 241.23, balance 8,474.90.
const std::vector<Shown> kRateFromLine5{{5, "304.22", "259.34", "44.88", "8,716.13"},
                                        {6, "328.39", "241.23", "87.16", "8,474.90"}};

// An accrual rate of 12 % with 5/01: the interest of 6/01 is 8,716.13 x
// 0.01 = 87.16, its principal 304.22 - 87.16 = 217.06, balance 8,499.07.
const std::vector<Shown> kAccrualFromLine5{kLine5Calculated, {6, "304.22", "217.06", "87.16", "8,499.07"}};

INSTANTIATE_TEST_SUITE_P(
    Line5, LineEdit,
    ::testing::Values(
        EditCase{"PeriodDetailsExtraPayment", [](TcalcAmort* w) { ExtraPaymentInPeriodDetails(w, 5, "1000"); },
                 "5/01" + kDagger, kExtraPaymentRecalculated, 33},
        EditCase{"ExtraPaymentPeriodic",
                 [](TcalcAmort* w) { AdjustLine(w, "mnuXtraPmtPeriodicAdjust", 5, "1000"); }, "5/01" + kDagger,
                 kExtraPaymentRecalculated, 33},
        // A yearly extra payment is of its own period only.
        EditCase{"ExtraPaymentAnnual", [](TcalcAmort* w) { AdjustLine(w, "mnuXtraPmtAnnualAdjust", 5, "1000"); },
                 "5/01" + kDagger, kExtraPaymentRecalculated, 33},
        EditCase{"PaymentPeriodic", [](TcalcAmort* w) { AdjustLine(w, "mnuPmtPeriodicAdjust", 5, "0"); }, "5/01",
                 kZeroPaymentResolved, 36},
        // Yearly, the zero payment carries to 5/01 .. 16/01: 6/01 pays
        // nothing either, 9,020.35 x 0.005 = 45.10 is added: 9,065.45.
        EditCase{"PaymentAnnual", [](TcalcAmort* w) { AdjustLine(w, "mnuPmtAnnualAdjust", 5, "0"); }, "5/01",
                 {{5, "0.00", "-44.88", "44.88", "9,020.35"}, {6, "0.00", "-45.10", "45.10", "9,065.45"}}, 36},
        EditCase{"RatePeriodic", [](TcalcAmort* w) { AdjustLine(w, "mnuRatesPeriodicAdjust", 5, "12"); },
                 "5/01" + kDoubleDagger, kRateFromLine5, 36},
        EditCase{"RateAnnual", [](TcalcAmort* w) { AdjustLine(w, "mnuRatesAnnualAdjust", 5, "12"); },
                 "5/01" + kDoubleDagger, kRateFromLine5, 36},
        EditCase{"AccrualRatePeriodic",
                 [](TcalcAmort* w) { AdjustLine(w, "mnuAccruedRatesPeriodicAdjust", 5, "12"); }, "5/01",
                 kAccrualFromLine5, 36},
        EditCase{"AccrualRateAnnual", [](TcalcAmort* w) { AdjustLine(w, "mnuAccruedRatesAnnualAdjust", 5, "12"); },
                 "5/01", kAccrualFromLine5, 36}),
    [](const auto& info) { return std::string(info.param.Name); });

// OK with nothing changed, in Period Details and in an adjust dialog: the
// schedule stays calculated.
TEST_F(RecalcWait, OkWithNothingChangedLeavesTheScheduleCalculated)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ExtraPaymentInPeriodDetails(w, 5, "");
    ExpectCalculated(w, 36);
    AdjustLine(w, "mnuPmtPeriodicAdjust", 5, "304.22");
    ExpectCalculated(w, 36);
    ExpectLine(w, kLine5Calculated);
}

// How the loan is saved and got back.
struct RouteCase {
    const char* Name;
    bool QuickSaveLoad;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.Name; }

class SaveWhileWaiting : public RecalcWait, public ::testing::WithParamInterface<RouteCase> {};

// Save without Recalc after the extra payment: Save runs Recalc first, the
// window shows what is saved, and a second window that loads it shows
// exactly that.
TEST_P(SaveWhileWaiting, SavesTheRecalculatedScheduleThatLoadsAsShown)
{
    const bool quick = GetParam().QuickSaveLoad;
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    if (!quick)
        Tick(w, "mnuQuickSaveLoad", false); // OK to the warning
    DefaultAccount() = {};
    DefaultAccount().FirstName = "John";
    DefaultAccount().LastName = "Smith";
    ExtraPaymentInPeriodDetails(w, 5, "1000");
    ExpectWaitingForRecalc(w);

    const QString path = dir_.filePath("extra.amo");
    bool saved = false;
    if (quick) {
        OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); }, &saved);
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
        Settle();
        EXPECT_TRUE(QFile::exists(path));
    } else {
        AnswerSaveAsNewLoan(&saved);
        w->btnSave->click();
        Settle();
    }
    ASSERT_TRUE(saved);
    ExpectCalculated(w, 33);
    for (const Shown& s : kExtraPaymentRecalculated)
        ExpectLine(w, s);
    // Paid, the extra payment included: principal and interest.
    EXPECT_EQ(w->findChild<QLabel*>("lTotalPmt")->text(), "$10,793.01");
    EXPECT_EQ(w->findChild<QLabel*>("lTotalPrincipal")->text(), "$10,000.00");
    EXPECT_EQ(w->findChild<QLabel*>("lTotalInterest")->text(), "$793.01");

    TcalcAmort* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, w);
    TickBefore(second, "mnuQuickSaveLoad", quick);
    bool got = false;
    if (quick) {
        ScopedFileDialogAnswers answers({path});
        second->btnOpen->click();
        got = true;
    } else {
        AnswerTheLoanOf("smi", &got);
        second->btnOpen->click();
    }
    Settle();
    ASSERT_TRUE(got);
    for (const MessageRequest& m : boxes_.Messages())
        EXPECT_TRUE(m.Text.startsWith("Making a change to this setting")) << m.Text.toStdString();
    ExpectCalculated(second, 33);
    ASSERT_EQ(second->grdTrans->RowLimit(), w->grdTrans->RowLimit());
    for (int row = 1; row < w->grdTrans->RowLimit(); ++row)
        for (int column = 0; column < 6; ++column)
            ASSERT_EQ(second->grdTrans->CellText(row, column), w->grdTrans->CellText(row, column))
                << "row " << row << " column " << column;
    for (const char* total : {"lTotalPmt", "lTotalPrincipal", "lTotalInterest"})
        EXPECT_EQ(second->findChild<QLabel*>(total)->text(), w->findChild<QLabel*>(total)->text()) << total;
}

INSTANTIATE_TEST_SUITE_P(Routes, SaveWhileWaiting,
                         ::testing::Values(RouteCase{"QuickSaveAndLoad", true}, RouteCase{"LoanDatabase", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The commands that take the schedule somewhere, each used while the extra
// payment waits for Recalc: each runs Recalc first and takes the
// recalculated schedule.
struct CommandCase {
    const char* Name;
    // Uses the command, answering its dialog; checks what it was given.
    std::function<void(TcalcAmort*, const ScopedReportRecorder&)> Use;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Name; }

class CommandWhileWaiting : public RecalcWait, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandWhileWaiting, RunsRecalcFirst)
{
    ScopedReportRecorder reports;
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ExtraPaymentInPeriodDetails(w, 5, "1000");
    ExpectWaitingForRecalc(w);
    GetParam().Use(w, reports);
    ExpectCalculated(w, 33);
    for (const Shown& s : kExtraPaymentRecalculated)
        ExpectLine(w, s);
    EXPECT_TRUE(boxes_.Messages().empty());
}

// The line of 5/01 in the copied text.
std::string CopiedLine5()
{
    const std::string lines = ScheduleLinesCopied();
    const std::string label = "5/01" + kDagger.toStdString();
    const size_t at = lines.find("\r\n" + label);
    if (at == std::string::npos)
        return "(no line " + label + ") " + lines;
    return lines.substr(at + 2, lines.find("\r\n", at + 2) - at - 2);
}

bool Holds(const std::string& text, const char* figure) { return text.find(figure) != std::string::npos; }

void ExpectCopiedRecalculated()
{
    const std::string line = CopiedLine5();
    EXPECT_TRUE(Holds(line, "1,259.34") && Holds(line, "7,716.13")) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Each, CommandWhileWaiting,
    ::testing::Values(
        CommandCase{"CopyButton",
                    [](TcalcAmort* w, const ScopedReportRecorder&) {
                        w->btnCopy->click();
                        ExpectCopiedRecalculated();
                    }},
        CommandCase{"EditCopy",
                    [](TcalcAmort* w, const ScopedReportRecorder&) {
                        w->MenuItem("mnuCopy")->trigger();
                        ExpectCopiedRecalculated();
                    }},
        CommandCase{"Print",
                    [](TcalcAmort* w, const ScopedReportRecorder& reports) {
                        OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
                        w->btnPrint->click();
                        Settle();
                        ASSERT_EQ(reports.Runs().size(), 1u);
                        bool found = false;
                        for (int page = 0; page < 3 && !found; ++page)
                            for (const std::string& l : reports.Last().TextLines(page))
                                found = found || (Holds(l, "1,259.34") && Holds(l, "7,716.13"));
                        EXPECT_TRUE(found) << "no line of 1,259.34 leaving 7,716.13";
                    }},
        CommandCase{"Chart",
                    [](TcalcAmort* w, const ScopedReportRecorder&) {
                        size_t lines = 0;
                        OnModal<TfrmCharts>([&lines](TfrmCharts* d) {
                            lines = d->Lines ? d->Lines->size() : 0;
                            d->btnClose->click();
                        });
                        w->btnChart->click();
                        Settle();
                        EXPECT_EQ(lines, 34u); // the origination and 33 payments
                    }},
        // The balance after period 5.
        CommandCase{"Summary",
                    [](TcalcAmort* w, const ScopedReportRecorder&) {
                        double balance = -1;
                        OnModal<TfrmAmortSum>([&balance](TfrmAmortSum* d) {
                            d->Field("oedPeriod")->SetValue(5);
                            d->btnCalcClick();
                            balance = d->Buffer().Rec.RemainingBalance;
                            d->btnClose->click();
                        });
                        w->MenuItem("mnuSummary")->trigger();
                        Settle();
                        EXPECT_NEAR(balance, 7716.13, 0.005);
                    }},
        // The finance charge is the interest: 793.01.
        CommandCase{"AprDetail",
                    [](TcalcAmort* w, const ScopedReportRecorder&) {
                        double charge = -1;
                        OnModal<TfrmAPRDetail>([&charge](TfrmAPRDetail* d) {
                            charge = static_cast<double>(d->Field("oedTotalFinanceCharge")->Value());
                            d->btnClose->click();
                        });
                        w->MenuItem("mnuAPRDetail")->trigger();
                        Settle();
                        EXPECT_NEAR(charge, 793.01, 0.005);
                    }},
        CommandCase{"AprDisclosure",
                    [](TcalcAmort* w, const ScopedReportRecorder& reports) {
                        OnModal<TfrmAprInfo>([](TfrmAprInfo* d) {
                            wintest::Type(d, "oedFName", "Ann");
                            d->btnOKClick();
                            if (d->isVisible()) {
                                ADD_FAILURE() << "OK refused";
                                d->reject();
                            }
                        });
                        w->MenuItem("mnuAPRDisclosure")->trigger();
                        Settle();
                        ASSERT_EQ(reports.Runs().size(), 1u);
                        bool found = false;
                        for (const std::string& l : reports.Last().TextLines())
                            found = found || Holds(l, "793.01");
                        EXPECT_TRUE(found) << "no finance charge of 793.01";
                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Undo while an edit waits: the last calculation comes back without it. A
// typed change while it waits sets the waiting lines aside: Undo brings
// them back still waiting, and Undo again the calculation.
TEST_F(RecalcWait, UndoBringsBackTheLastCalculation)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ExtraPaymentInPeriodDetails(w, 5, "1000");
    ExpectWaitingForRecalc(w);
    w->btnUndo->click();
    Settle();
    ExpectCalculated(w, 36);
    EXPECT_EQ(LabelOf(w, 5), "5/01");
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 0);
    ExpectLine(w, kLine5Calculated);

    ExtraPaymentInPeriodDetails(w, 5, "1000");
    wintest::Type(w, "oedRate", "7");
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(w->WaitingForRecalc());
    EXPECT_TRUE(w->grdTrans->isHidden());
    EXPECT_TRUE(w->btnCalc->isEnabled());
    w->btnUndo->click();
    Settle();
    ExpectWaitingForRecalc(w);
    EXPECT_EQ(LabelOf(w, 5), "5/01" + kDagger);
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
    w->btnUndo->click();
    Settle();
    ExpectCalculated(w, 36);
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 0);
}

// The zero payment of 5/01 with Recalc Pmt After 0 Pmt unticked, Recalc:
// 5/01 pays nothing, 8,975.47 + 44.88 = 9,020.35; 6/01 pays 304.22 of which
// 9,020.35 x 0.005 = 45.10 is interest, 259.12 principal, 8,761.23 left.
// Ticked, it waits for Recalc with the zero payment kept, and Recalc solves
// 6/01's payment again (314.84, as above). Undo after the tick brings back
// the schedule before it. Unticked again, the schedule waits for Recalc as
// well; the payments solved are the lines' own by then, and stay.
TEST_F(RecalcWait, RecalcPmtAfterZeroPmtWaitsForRecalcWithTheZeroPayment)
{
    TcalcAmort* w = OpenCalculated(false);
    ASSERT_NE(w, nullptr);
    AdjustLine(w, "mnuPmtPeriodicAdjust", 5, "0");
    ExpectWaitingForRecalc(w);
    w->btnReCalc->click();
    Settle();
    const Shown notResolved{6, "304.22", "259.12", "45.10", "8,761.23"};
    ExpectCalculated(w, 36);
    ExpectLine(w, kZeroPaymentResolved[0]);
    ExpectLine(w, notResolved);

    Tick(w, "mnuRecalcPmtAfterZero", true);
    ExpectWaitingForRecalc(w);
    EXPECT_TRUE(w->Buf().RecalcAfterZeroPmt);
    EXPECT_EQ(w->Buf().Lines[5].Pmt, 0);
    ExpectLine(w, notResolved);

    w->btnUndo->click();
    Settle();
    ExpectCalculated(w, 36);
    EXPECT_FALSE(w->MenuItem("mnuRecalcPmtAfterZero")->isChecked());
    EXPECT_FALSE(w->Buf().RecalcAfterZeroPmt);
    ExpectLine(w, kZeroPaymentResolved[0]);
    ExpectLine(w, notResolved);

    Tick(w, "mnuRecalcPmtAfterZero", true);
    ExpectWaitingForRecalc(w);
    PressCtrlF9(w);
    ExpectCalculated(w, 36);
    for (const Shown& s : kZeroPaymentResolved)
        ExpectLine(w, s);
    EXPECT_EQ(w->grdTrans->CellText(8, 2), "314.84"); // 7/01 keeps the new payment

    Tick(w, "mnuRecalcPmtAfterZero", false);
    ExpectWaitingForRecalc(w);
    w->MenuItem("mnuRecalc")->trigger();
    Settle();
    ExpectCalculated(w, 36);
    EXPECT_FALSE(w->Buf().RecalcAfterZeroPmt);
    for (const Shown& s : kZeroPaymentResolved)
        ExpectLine(w, s);
    EXPECT_TRUE(boxes_.Messages().empty());
}

// Without a zero payment the tick changes no figure, but the schedule still
// waits for Recalc, which brings the same 35 payments of 304.22 and a last
// one of 304.18 (the 36 x 0.2194... cents the others were rounded up by,
// row by row).
TEST_F(RecalcWait, RecalcPmtAfterZeroPmtWithoutAZeroPaymentWaitsAndChangesNothing)
{
    TcalcAmort* w = OpenCalculated(false);
    ASSERT_NE(w, nullptr);
    Tick(w, "mnuRecalcPmtAfterZero", true);
    ExpectWaitingForRecalc(w);
    // Unticked again: nothing waits.
    Tick(w, "mnuRecalcPmtAfterZero", false);
    ExpectCalculated(w, 36);
    Tick(w, "mnuRecalcPmtAfterZero", true);
    ExpectWaitingForRecalc(w);
    w->btnReCalc->click();
    Settle();
    ExpectCalculated(w, 36);
    ExpectLine(w, kLine5Calculated);
    EXPECT_EQ(w->grdTrans->CellText(36, 2), "304.22");
    EXPECT_EQ(w->grdTrans->CellText(37, 2), "304.18");
    EXPECT_EQ(w->grdTrans->CellText(37, 5), "0.00");
}

} // namespace
} // namespace kelro::amort_dialogs_test
