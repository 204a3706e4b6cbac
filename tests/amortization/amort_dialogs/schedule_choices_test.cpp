// The choices a loan's schedule is built on that are made outside the
// window's input fields, as a user makes them after a Calc: the balloon and
// the interest-only periods in their dialogs, and the forced and optimised
// payments ticked under Preferences. Each change marks the
// schedule not calculated and opens Calc, as a typed change does; Calc then
// builds the new choice's schedule, and the lines of the old one are never
// shown, copied, printed or saved as its calculation. Undo brings them back
// with the choice they were made with. The two counts' menu hints show on
// the status line.
// (The lines on show stayed marked calculated with Calc greyed, and a save
// stored them under the new choice.)
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "amortization/amort_calc.h"
#include "amortization/amort_settings_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/table_grid.h"
#include "shell/kelro55_main.h"
#include "support/dbf_python.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

using wintest::Type;

double ValueOf(QWidget* w, const char* name)
{
    return static_cast<double>(w->findChild<TEntryField*>(name)->Value());
}

// How a value dialog is left.
enum class Close { Enter, Esc };

// Once the balloon dialog is up (the focus in its period), types the period,
// Tab, the amount, and leaves it by Enter or Esc.
void AnswerBalloon(const QString& period, const QString& amount, Close how)
{
    wintest::WhenDialogOpen([=](QDialog* d) {
        ASSERT_NE(qobject_cast<TfrmBalloonInfo*>(d), nullptr) << d->windowTitle().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), period);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), amount);
        QTest::keyClick(QApplication::focusWidget(), how == Close::Enter ? Qt::Key_Return : Qt::Key_Escape);
    });
}

// Once the interest-only dialog is up, types the count and leaves it.
void AnswerInterestOnly(const QString& periods, Close how)
{
    wintest::WhenDialogOpen([=](QDialog* d) {
        ASSERT_NE(qobject_cast<TfrmIntOnlyPeriods*>(d), nullptr) << d->windowTitle().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), periods);
        QTest::keyClick(QApplication::focusWidget(), how == Close::Enter ? Qt::Key_Return : Qt::Key_Escape);
    });
}

void SetBalloon(TcalcAmort* w, const char* period, const char* amount, Close how = Close::Enter)
{
    AnswerBalloon(period, amount, how);
    w->MenuItem("mnuBalloonInfo")->trigger();
    Settle();
}

void SetInterestOnly(TcalcAmort* w, const char* periods, Close how = Close::Enter)
{
    AnswerInterestOnly(periods, how);
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    Settle();
}

class ScheduleChoices : public AmortFromMainWindow {};

// What is on show while the schedule is marked not calculated: nothing of
// the set-aside lines, every command that would take them for the loan's
// schedule off, Calc (the button, F9's item) open, the marker red.
void ExpectNotCalculated(TcalcAmort* w)
{
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(w->Buf().HasSchedule());
    EXPECT_TRUE(w->grdTrans->isHidden());
    EXPECT_TRUE(w->btnCalc->isEnabled());
    EXPECT_TRUE(w->MenuItem("mnuCalc")->isEnabled());
    for (QPushButton* b : {w->btnReCalc, w->btnSave, w->btnPrint, w->btnCopy, w->btnChart})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (const char* item : {"mnuRecalc", "mnuPrint", "mnuCharts", "mnuSummary", "mnuAPRDetail", "mnuAPRDisclosure",
                             "mnuSchedule"})
        EXPECT_FALSE(w->MenuItem(item)->isEnabled()) << item;
    EXPECT_EQ(w->StatusPanel(2), "");
    if (!w->lAsteriskPmt->isHidden()) {
        EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }
    // Edit > Copy stays: it copies the inputs, with no line under them.
    w->MenuItem("mnuCopy")->trigger();
    EXPECT_EQ(ScheduleLinesCopied(), "");
}

// The schedule a Calc shows: the payment field, the number of lines (the
// origination line and the payments), the last line's payment, each within
// its tolerance of the hand figure.
// The payments between the first and the last are the level payment, or
// with interest-only periods first, their interest.
struct Schedule {
    double Payment;
    double PaymentTolerance;
    size_t Lines;
    double LastPayment;
    double LastTolerance;
    double InterestOnlyPayment = 0;
};

void ExpectSchedule(TcalcAmort* w, const Schedule& s)
{
    EXPECT_NEAR(ValueOf(w, "oedPmt"), s.Payment, s.PaymentTolerance);
    const TFlexAmortRows& lines = w->Buf().Lines;
    ASSERT_EQ(lines.size(), s.Lines);
    for (size_t k = 1; k + 1 < lines.size(); ++k) {
        const bool interestOnly = lines[k].PmtNo <= w->Buf().InterestOnlyPeriods;
        ASSERT_NEAR(lines[k].Pmt, interestOnly ? s.InterestOnlyPayment : ValueOf(w, "oedPmt"), 1e-9)
            << "line " << k;
    }
    EXPECT_NEAR(lines.back().Pmt, s.LastPayment, s.LastTolerance);
    EXPECT_EQ(w->grdTrans->RowLimit(), static_cast<int>(s.Lines) + 1);
}

struct ChoiceCase {
    const char* Name;
    // The loan typed, and its choices made, before the first Calc.
    std::function<void(TcalcAmort*)> Before;
    Schedule First;
    // What the user changes after that Calc.
    std::function<void(TcalcAmort*)> Change;
    Schedule Second;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

class ChoiceChangedAfterCalc : public ScheduleChoices, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceChangedAfterCalc, MarksTheScheduleNotCalculatedAndCalcBuildsTheNewOne)
{
    const ChoiceCase& c = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    c.Before(w);
    Calc(w);
    ExpectSchedule(w, c.First);

    c.Change(w);
    ExpectNotCalculated(w);
    EXPECT_TRUE(boxes_.Messages().empty());

    // F9.
    w->MenuItem("mnuCalc")->trigger();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_FALSE(w->btnCalc->isEnabled());
    ExpectSchedule(w, c.Second);
    EXPECT_TRUE(boxes_.Messages().empty());
}

// The figures, by hand at i = 0.08 / 12, v = 1 / (1 + i), a(n) = (1 - v^n) / i:
// the balloon is the whole 36th payment, after 35 level ones:
// P = (100,000 - B v^36) / a(35): 2,707.024 for B = 20,000, 2,454.087 for
// B = 30,000. The level payment is that rounded to the cent (or a cent
// more), and the last payment is the balloon less what that cent repays over
// 35 payments (0.01 x s(35) = 0.39). Row by row in Python decimal, each
// month's interest rounded to the cent: with 2,707.02 the 36th pays
// 20,000.14, with 2,454.09 it pays 29,999.91.
const Schedule kBalloon20000{2707.024, 0.01, 37, 20000.0, 0.40};
const Schedule kBalloon30000{2454.087, 0.01, 37, 30000.0, 0.40};

void Balloon20000(TcalcAmort* w)
{
    TypeLoan(w, "100000", "36", "8", "0");
    SetBalloon(w, "36", "20000");
}

INSTANTIATE_TEST_SUITE_P(
    Each, ChoiceChangedAfterCalc,
    ::testing::Values(
        ChoiceCase{"BalloonAmountByEnter", Balloon20000, kBalloon20000,
                   [](TcalcAmort* w) { SetBalloon(w, "36", "30000", Close::Enter); }, kBalloon30000},
        // Esc keeps what was typed too (only a refused value is not taken).
        ChoiceCase{"BalloonAmountByEsc", Balloon20000, kBalloon20000,
                   [](TcalcAmort* w) { SetBalloon(w, "36", "30000", Close::Esc); }, kBalloon30000},
        // PMT(i; 36; -100,000) = 3,133.637; the last takes what 35 payments
        // of 3,133.64 leave. Then 12 interest-only months of 666.67
        // (100,000 x i) and 100,000 x i / (1 - v^24) = 4,522.73 over the 24
        // left (row by row the last is 4,522.73 as well).
        ChoiceCase{"InterestOnlyPeriods",
                   [](TcalcAmort* w) { TypeLoan(w, "100000", "36", "8", "0"); }, {3133.637, 0.005, 37, 3133.64, 0.40},
                   [](TcalcAmort* w) { SetInterestOnly(w, "12"); }, {4522.73, 0.005, 37, 4522.73, 0.05, 666.67}},
        // A payment of 500 typed, not forced: 10,000 at 0.5 % a month is
        // paid in -ln(1 - 0.005 x 10,000 / 500) / ln(1.005) = 21.1
        // payments, 22 (the last 62.52 row by row). Forced, the payment is
        // solved over the term: 10,000 x 0.005 / (1 - 1.005^-36) = 304.219.
        ChoiceCase{"ForcePaymentTicked",
                   [](TcalcAmort* w) {
                       TickBefore(w, "mnuForcePmtCalc", false);
                       TypeLoan(w, "10000", "36", "6", "500");
                   },
                   {500.00, 0.005, 23, 62.52, 0.005},
                   [](TcalcAmort* w) { Tick(w, "mnuForcePmtCalc", true); }, {304.219, 0.005, 37, 304.22, 0.40}},
        // PMT(0.065 / 12; 360; -250,000) = 1,580.170: 1,580.17 leaves 0.38
        // for the last payment (1,580.55, row by row in Python decimal).
        // Optimised with the last period's adjustment, a cent more:
        // 1,580.18 overpays by 0.01 x s(360) = 10.99 less the 0.38, the
        // last payment 1,569.24 (row by row).
        ChoiceCase{"OptimizePaymentsTicked",
                   [](TcalcAmort* w) {
                       TickBefore(w, "mnuOptimizePmts", false);
                       TypeLoan(w, "250000", "360", "6.5", "0");
                   },
                   {1580.17, 0.005, 361, 1580.55, 0.005},
                   [](TcalcAmort* w) { Tick(w, "mnuOptimizePmts", true); }, {1580.18, 0.005, 361, 1569.24, 0.005}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A dialog left with its value as it was, by OK or by Esc, changes nothing:
// the schedule stays calculated, with its lines.
struct UnchangedCase {
    const char* Name;
    std::function<void(TcalcAmort*)> Open;
};

void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.Name; }

class DialogLeftUnchanged : public ScheduleChoices, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(DialogLeftUnchanged, KeepsTheScheduleCalculated)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    Balloon20000(w);
    Calc(w);
    const TFlexAmortRows shown = w->Buf().Lines;
    GetParam().Open(w);
    EXPECT_TRUE(w->Calculated());
    EXPECT_FALSE(w->btnCalc->isEnabled());
    EXPECT_TRUE(w->btnSave->isEnabled());
    ASSERT_EQ(w->Buf().Lines.size(), shown.size());
    EXPECT_EQ(w->Buf().Lines.back().Pmt, shown.back().Pmt);
    EXPECT_EQ(w->Buf().BalloonPeriod, 36);
    EXPECT_EQ(w->Buf().BalloonAmount.ToDouble(), 20000);
}

INSTANTIATE_TEST_SUITE_P(
    Each, DialogLeftUnchanged,
    ::testing::Values(
        // The same figures typed again.
        UnchangedCase{"BalloonRetypedOk", [](TcalcAmort* w) { SetBalloon(w, "36", "20000", Close::Enter); }},
        UnchangedCase{"BalloonRetypedEsc", [](TcalcAmort* w) { SetBalloon(w, "36", "20000", Close::Esc); }},
        UnchangedCase{"InterestOnlyOk", [](TcalcAmort* w) { SetInterestOnly(w, "", Close::Enter); }},
        UnchangedCase{"InterestOnlyEsc", [](TcalcAmort* w) { SetInterestOnly(w, "", Close::Esc); }},
        // The fees shape no line: the APR and the statement take them as
        // they are when asked.
        UnchangedCase{"FeesChanged", [](TcalcAmort* w) {
                          wintest::WhenDialogOpen([](QDialog* d) {
                              QTest::keyClicks(QApplication::focusWidget(), "750");
                              QTest::keyClick(d, Qt::Key_Return);
                          });
                          w->MenuItem("mnuOneTimeFees")->trigger();
                          Settle();
                          EXPECT_EQ(w->Buf().OneTimeFees.ToDouble(), 750);
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Undo after such a change brings back the schedule of the last Calc with
// the choice it was made with: the balloon of 20,000.00 and its 36th line,
// the payments unforced.
TEST_F(ScheduleChoices, UndoBringsBackTheScheduleWithTheChoiceItWasMadeWith)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    Balloon20000(w);
    Calc(w);
    const TFlexAmortRows shown = w->Buf().Lines;
    SetBalloon(w, "36", "30000");
    Tick(w, "mnuForcePmtCalc", false);
    ASSERT_FALSE(w->Calculated());
    w->btnUndo->click();
    Settle();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().BalloonAmount.ToDouble(), 20000);
    EXPECT_TRUE(w->Buf().ForcePayment);
    EXPECT_TRUE(w->MenuItem("mnuForcePmtCalc")->isChecked());
    ASSERT_EQ(w->Buf().Lines.size(), shown.size());
    EXPECT_EQ(w->Buf().Lines.back().Pmt, shown.back().Pmt);
    ExpectSchedule(w, kBalloon20000);

    // The schedule built on a changed choice is the last calculation: Undo
    // keeps it.
    SetBalloon(w, "36", "30000");
    Calc(w);
    w->btnUndo->click();
    Settle();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().BalloonAmount.ToDouble(), 30000);
    ExpectSchedule(w, kBalloon30000);
}

// The hints "Current value N" of Balloon Details... and Intial Interest
// Only... show on the window's status line while the item is highlighted
// in its menu, and go when the menu closes.
TEST_F(ScheduleChoices, TheCountsHintsShowOnTheStatusLine)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    Settle();
    TypeLoan(w, "100000", "36", "8", "0");
    SetInterestOnly(w, "12");
    QMenu* adjustments = nullptr;
    for (QAction* a : w->mnuAmort->actions())
        if (a->text() == "Adj&ustments")
            adjustments = a->menu();
    ASSERT_NE(adjustments, nullptr);
    auto* status = w->findChild<QStatusBar*>("StatusBar1");
    ASSERT_NE(status, nullptr);
    // Opened from the menu bar, as a click on it opens it.
    w->mnuAmort->setActiveAction(adjustments->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return adjustments->isVisible(); }, 1000));
    adjustments->setActiveAction(w->MenuItem("mnuIntialInterestOnly"));
    EXPECT_EQ(status->currentMessage(), "Current value 12");
    adjustments->setActiveAction(w->MenuItem("mnuBalloonInfo"));
    EXPECT_EQ(status->currentMessage(), "Current value 0");
    adjustments->setActiveAction(w->MenuItem("mnuOneTimeFees"));
    EXPECT_EQ(status->currentMessage(), "");
    adjustments->setActiveAction(w->MenuItem("mnuBalloonInfo"));
    adjustments->close();
    w->mnuAmort->setActiveAction(nullptr);
    Settle();
    EXPECT_EQ(status->currentMessage(), "");
    // The panels are back.
    EXPECT_FALSE(w->findChild<QLabel*>("StatusPanel3")->isHidden());
}

// "&Save..." after the balloon changed: the loan is calculated with the new
// balloon before it is stored, and the database holds that schedule, as an
// independent dBASE reader (python3-dbf) reads it; Get brings it back.
TEST_F(ScheduleChoices, SaveAfterAChangedBalloonStoresTheNewBalloonsSchedule)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    Tick(w, "mnuQuickSaveLoad", false); // OK to the warning: the database
    ASSERT_FALSE(w->Buf().QuickSaveLoad);
    Balloon20000(w);
    Calc(w);
    SetBalloon(w, "36", "30000");
    ASSERT_FALSE(w->Calculated());
    EXPECT_FALSE(w->btnSave->isEnabled());

    DefaultAccount() = {};
    DefaultAccount().FirstName = "John";
    DefaultAccount().LastName = "Smith";
    bool saved = false;
    AnswerSaveAsNewLoan(&saved);
    w->MenuItem("mnuSave")->trigger();
    Settle();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(w->Calculated());
    ExpectSchedule(w, kBalloon30000);
    const double payment = ValueOf(w, "oedPmt");

    std::string error;
    const QJsonObject loans =
        dbftest::RunPythonDbf("dump", (Folder() + "/" + LoansTable).toStdString(), error);
    ASSERT_TRUE(error.empty()) << error;
    const QJsonObject trans = dbftest::RunPythonDbf("dump", (Folder() + "/" + TransTable).toStdString(), error);
    ASSERT_TRUE(error.empty()) << error;
    auto columns = [](const QJsonObject& table) {
        std::map<QString, int> at;
        const QJsonArray fields = table["fields"].toArray();
        for (int i = 0; i < fields.size(); ++i)
            at[fields[i].toArray()[0].toString()] = i;
        return at;
    };
    const auto loanColumn = columns(loans);
    const QJsonArray loanRows = loans["records"].toArray();
    ASSERT_EQ(loanRows.size(), 1);
    const QJsonArray loan = loanRows[0].toObject()["values"].toArray();
    const QString number = loan[loanColumn.at("LOANNO")].toString();
    EXPECT_EQ(loan[loanColumn.at("BALLOONPER")].toDouble(), 36);
    // The tables keep money in cents; the solved payment has four decimals.
    EXPECT_NEAR(loan[loanColumn.at("PMT")].toDouble(), payment, 0.005);
    const auto lineColumn = columns(trans);
    std::map<int, double> paid; // by line number
    for (const QJsonValue& r : trans["records"].toArray()) {
        const QJsonArray line = r.toObject()["values"].toArray();
        if (!r.toObject()["deleted"].toBool() && line[lineColumn.at("LOANNO")].toString() == number)
            paid[static_cast<int>(line[lineColumn.at("TRANSNO")].toDouble())] = line[lineColumn.at("PMT")].toDouble();
    }
    ASSERT_EQ(paid.size(), 37u);
    EXPECT_EQ(paid.rbegin()->first, 36);
    EXPECT_NEAR(paid[35], payment, 0.005);
    EXPECT_NEAR(paid[36], kBalloon30000.LastPayment, kBalloon30000.LastTolerance);

    // Got back into a reset window: the same schedule, calculated.
    w->btnReset->click();
    Tick(w, "mnuQuickSaveLoad", false);
    bool got = false;
    AnswerTheLoanOf("smi", &got);
    w->btnOpen->click();
    Settle();
    ASSERT_TRUE(got);
    for (const MessageRequest& m : boxes_.Messages())
        EXPECT_TRUE(m.Text.startsWith("Making a change to this setting")) << m.Text.toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().BalloonPeriod, 36);
    ExpectSchedule(w, kBalloon30000);
}

} // namespace
} // namespace kelro::amort_dialogs_test
