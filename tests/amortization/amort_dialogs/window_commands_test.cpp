// The amortization window's dialogs driven end to end, offscreen, from the
// main window's amortization button: loan settings, fees, interest-only
// periods, balloon, the adjustments, period details from the grid, the
// summary, the APR detail, the disclosure information before the statement
// and the loan details before the printed schedule.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <cstdlib>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "amortization/amort_adjust_form.h"
#include "amortization/amort_calc.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_settings_form.h"
#include "amortization/amort_summary_form.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/apr_detail_form.h"
#include "amortization/apr_disclosure_form.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/refusal_note.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "shell/copy_dialogs.h"
#include "shell/kelro55_main.h"
#include "shell/shell_dialog.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

using wintest::Type;

class AmortWindowDialogs : public AmortWithMainWindow {
protected:
    // The window from the main window's button, with 10,000.00 at 6 % over
    // 36 months from 1 February 2024 calculated: 37 lines, payments of
    // 304.22 (Calc PMT(0.005;36;-10000) = 304.2193745).
    TcalcAmort* OpenCalculated()
    {
        TcalcAmort* w = OpenAmortizationWindow(*main_);
        if (!w)
            return nullptr;
        Type(w, "oedPV", "10000");
        Type(w, "oedNumPmts", "36");
        Type(w, "oedRate", "6");
        Type(w, "oedPmt", "0");
        Type(w, "oedOrgDate", "01/01/2024");
        Type(w, "oedFirstPmtDate", "02/01/2024");
        w->btnCalc->click();
        Settle();
        EXPECT_TRUE(w->Calculated());
        EXPECT_EQ(w->Buf().Lines.size(), 37u);
        return w;
    }
};

TEST_F(AmortWindowDialogs, LoanSettingsApplyOnlyWhenAListChanged)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    // OK without a change: the schedule stays.
    bool seen = false;
    OnModal<TfrmAmortSettings>([](TfrmAmortSettings* d) { d->btnClose->click(); }, &seen);
    w->MenuItem("mnuLoanSettings")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w->Calculated());

    // A change, then Cancel: nothing applied.
    ASSERT_EQ(w->Buf().PointsPaidHow, 1); // the window starts "With Origination"
    OnModal<TfrmAmortSettings>([](TfrmAmortSettings* d) {
        d->Combo("cbxPointsAre")->setCurrentIndex(2);
        d->btnCancel->click();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    EXPECT_EQ(w->Buf().PointsPaidHow, 1);
    EXPECT_TRUE(w->Calculated());

    // The close box after a change is a Cancel too: the schedule, with any
    // lines the user edited, stays.
    OnModal<TfrmAmortSettings>([](TfrmAmortSettings* d) {
        d->Combo("cbxWeekendAdjust")->setCurrentIndex(2);
        d->close();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    EXPECT_EQ(w->Buf().WeekendAdjust, 0);
    EXPECT_TRUE(w->Calculated());

    // Points paid "Amortized" is stored as 3 and the short period
    // "Prorated" as 1 (both count from 1); the schedule is gone until the
    // next Calc.
    OnModal<TfrmAmortSettings>([](TfrmAmortSettings* d) {
        EXPECT_EQ(d->windowTitle(), "Amortization Schedule Settings");
        EXPECT_EQ(d->Combo("cbxPointsAre")->currentText(), "With Origination");
        d->Combo("cbxPointsAre")->setCurrentIndex(2);
        d->Combo("cbxShortInterestCalcMthd")->setCurrentIndex(0);
        d->Combo("cbxRateBasis")->setCurrentIndex(3);
        d->btnClose->click();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    EXPECT_EQ(w->Buf().PointsPaidHow, 3);
    EXPECT_EQ(w->Buf().ShortPeriodCalc, 1);
    EXPECT_EQ(w->Buf().RateBasis, 3);
    EXPECT_FALSE(w->Calculated());
}

// Loan Settings..., one list set to an item, OK.
void ChooseInLoanSettings(TcalcAmort* w, const char* combo, int item)
{
    bool seen = false;
    OnModal<TfrmAmortSettings>(
        [combo, item](TfrmAmortSettings* d) {
            d->Combo(combo)->setCurrentIndex(item);
            d->btnClose->click();
        },
        &seen);
    w->MenuItem("mnuLoanSettings")->trigger();
    Settle();
    EXPECT_TRUE(seen);
}

double ValueOf(TcalcAmort* w, const char* field)
{
    return static_cast<double>(w->findChild<TEntryField*>(field)->Value());
}

// The status line names the rate basis and the acceleration in force as
// soon as Loan Settings changes them: the schedule they set aside goes,
// with the mark of its solved payment; Undo brings back the schedule and
// the names of its settings.
struct NamedSetting {
    const char* Name;
    const char* Combo;
    int Item;
    const char* Basis;        // status panel 0 after the change
    const char* Acceleration; // status panel 1
};

void PrintTo(const NamedSetting& c, std::ostream* os) { *os << c.Name; }

class SettingOnTheStatusLine : public AmortWindowDialogs, public ::testing::WithParamInterface<NamedSetting> {};

TEST_P(SettingOnTheStatusLine, IsNamedAsSoonAsItChanges)
{
    const NamedSetting& c = GetParam();
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->StatusPanel(0), "Ordinary");
    ASSERT_EQ(w->StatusPanel(1), "No Acceleration method.");
    ASSERT_FALSE(w->lAsteriskPmt->isHidden());
    ChooseInLoanSettings(w, c.Combo, c.Item);
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(w->StatusPanel(0), c.Basis);
    EXPECT_EQ(w->StatusPanel(1), c.Acceleration);
    EXPECT_TRUE(w->lAsteriskPmt->isHidden());
    w->btnUndo->click();
    Settle();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->StatusPanel(0), "Ordinary");
    EXPECT_EQ(w->StatusPanel(1), "No Acceleration method.");
    EXPECT_FALSE(w->lAsteriskPmt->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Each, SettingOnTheStatusLine,
    ::testing::Values(NamedSetting{"RateBasis", "cbxRateBasis", 4, "Actual/365", "No Acceleration method."},
                      NamedSetting{"HalfMonthly", "cbxAccelMthd", 1, "Ordinary", "Half Monthly method."},
                      NamedSetting{"PrepaidPrincipal", "cbxAccelMthd", 2, "Ordinary", "Prepaid Principal method."}),
    [](const auto& info) { return std::string(info.param.Name); });

// Before any Calc, Undo takes back the last step, a Loan Settings change
// included, and never what was typed: a new window, 10,000 / 0 / 6 % /
// 304.23 typed, Half Monthly chosen (the payment field shows the half,
// 152.115 to the cent), Undo: Half Monthly goes and the typed figures stay,
// the payment as typed. Undo again leaves them.
TEST_F(AmortWindowDialogs, UndoBeforeAnyCalcKeepsWhatWasTyped)
{
    TcalcAmort* w = OpenAmortizationWindow(*main_);
    ASSERT_NE(w, nullptr);
    Type(w, "oedPV", "10000");
    Type(w, "oedNumPmts", "0");
    Type(w, "oedRate", "6");
    Type(w, "oedPmt", "304.23");
    ChooseInLoanSettings(w, "cbxAccelMthd", 1);
    ASSERT_EQ(w->Buf().Acceleration, laHalfMonthly);
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 152.115, 0.0051);
    EXPECT_EQ(w->StatusPanel(1), "Half Monthly method.");
    for (int undo = 1; undo <= 2; ++undo) {
        SCOPED_TRACE(undo);
        w->btnUndo->click();
        Settle();
        EXPECT_EQ(w->Buf().Acceleration, laNone);
        EXPECT_EQ(w->StatusPanel(1), "No Acceleration method.");
        EXPECT_NEAR(ValueOf(w, "oedPV"), 10000, 1e-9);
        EXPECT_NEAR(ValueOf(w, "oedNumPmts"), 0, 1e-9);
        EXPECT_NEAR(ValueOf(w, "oedRate"), 6, 1e-6);
        EXPECT_NEAR(ValueOf(w, "oedPmt"), 304.23, 1e-9);
    }
    EXPECT_FALSE(w->Calculated());
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
}

TEST_F(AmortWindowDialogs, FeesInterestOnlyAndBalloonAreKeptWhateverClosesThem)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    OnModal<TfrmOneTimeFees>([](TfrmOneTimeFees* d) {
        EXPECT_EQ(d->windowTitle(), "One Time Fees");
        d->oedOneTimeFees->SetValue(1250.5);
        d->reject(); // the close box
    });
    w->MenuItem("mnuOneTimeFees")->trigger();
    EXPECT_EQ(w->Buf().OneTimeFees.ToDouble(), 1250.5);
    EXPECT_TRUE(w->Calculated());

    OnModal<TfrmIntOnlyPeriods>([](TfrmIntOnlyPeriods* d) {
        EXPECT_EQ(d->windowTitle(), "Initial Interest Only");
        d->oedIntOnlyPeriods->SetValue(6);
        d->btnOK->click();
    });
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    EXPECT_EQ(w->Buf().InterestOnlyPeriods, 6);

    OnModal<TfrmBalloonInfo>([](TfrmBalloonInfo* d) {
        EXPECT_EQ(d->windowTitle(), "Balloon Information");
        d->oedBalloonPeriod->SetValue(24);
        d->oedBalloonAmount->SetValue(5000);
        d->btnOK->click();
    });
    w->MenuItem("mnuBalloonInfo")->trigger();
    EXPECT_EQ(w->Buf().BalloonPeriod, 24);
    EXPECT_EQ(w->Buf().BalloonAmount.ToDouble(), 5000);

    // 0 clears it again.
    OnModal<TfrmOneTimeFees>([](TfrmOneTimeFees* d) {
        d->oedOneTimeFees->SetValue(0);
        d->btnOK->click();
    });
    w->MenuItem("mnuOneTimeFees")->trigger();
    EXPECT_EQ(w->Buf().OneTimeFees.ToDouble(), 0);
}

// Interest-only periods and a balloon period beyond the term, as the user
// types them into the dialogs and as a loaded loan may hold them: the
// dialogs refuse them, and neither Calc nor ReCalc builds a schedule on
// them, saying which setting, its range and where to change it. Before, 500
// interest-only periods of 36 made every payment interest only and a
// balloon period of 500 added a 37th payment on ReCalc.
TEST_F(AmortWindowDialogs, CountsBeyondTheTermAreRefusedInTheDialogsAndByCalcAndReCalc)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    bool stayedOpen = false;
    TypeAndEnterWhenOpen("500", &stayedOpen);
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(w->Buf().InterestOnlyPeriods, 0);
    TypeAndEnterWhenOpen("500", &stayedOpen);
    w->MenuItem("mnuBalloonInfo")->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(w->Buf().BalloonPeriod, 0);
    EXPECT_TRUE(w->Calculated());
    EXPECT_TRUE(boxes_.Messages().empty());

    // 12 of 36 are taken, and Calc builds them: 50.00 of interest a month
    // on 10,000.00 at 0.5 %, then PMT(0.5 %; 24; -10000) = 443.2061.
    TypeAndEnterWhenOpen("12", &stayedOpen);
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    EXPECT_FALSE(stayedOpen);
    ASSERT_EQ(w->Buf().InterestOnlyPeriods, 12);
    Type(w, "oedPmt", "0.00"); // an input typed again: Calc is open
    w->btnCalc->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    ASSERT_EQ(w->Buf().Lines.size(), 37u);
    EXPECT_EQ(w->Buf().Lines[12].Pmt, 50.00);
    EXPECT_EQ(w->Buf().Lines[13].Pmt, 443.21);

    // A count the dialog would refuse, as a case file or the loan database
    // may bring it: ReCalc refuses it and keeps the schedule on show.
    const TFlexAmortRows shown = w->Buf().Lines;
    w->Buf().InterestOnlyPeriods = 0;
    w->Buf().BalloonPeriod = 500;
    w->btnReCalc->click();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text,
              "Balloon period: 0 to 36 for a 36-payment loan, not 500.\r\rChange it under Adjustments > Balloon "
              "Details...");
    EXPECT_EQ(w->Buf().Lines.size(), shown.size());
    EXPECT_EQ(w->Buf().Lines.back().Pmt, shown.back().Pmt);
    EXPECT_TRUE(w->Calculated());

    w->Buf().BalloonPeriod = 0;
    w->Buf().InterestOnlyPeriods = 500;
    Type(w, "oedPmt", "0.00");
    w->btnCalc->click();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[1].Text,
              "Interest-only periods: 0 to 35 for a 36-payment loan, not 500.\r\rChange them under Adjustments > "
              "Intial Interest Only..., or the term (Initial Periods).");
    EXPECT_FALSE(w->Calculated());
}

// A count typed out of range and the field left by Tab, then OK: the
// dialog keeps what was typed, says the range beside the field, and OK is
// refused with the focus back on it, until the count is corrected; Esc
// leaves the count the loan had. (The field went back to 0 on Tab and OK
// closed the dialog over it: the user believed the loan had 36
// interest-only periods and Calc gave an ordinary loan.)
struct TypedCountCase {
    const char* Name;
    const char* Menu;
    const char* Refusal;
    const char* Typed;      // out of range
    const char* Corrected;  // in range; nullptr: Esc instead
};

void PrintTo(const TypedCountCase& c, std::ostream* os) { *os << c.Name; }

class TypedCounts : public AmortWindowDialogs, public ::testing::WithParamInterface<TypedCountCase> {};

TEST_P(TypedCounts, StayAsTypedAndAreRefusedUntilCorrected)
{
    const TypedCountCase& c = GetParam();
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    const bool balloon = std::string(c.Menu) == "mnuBalloonInfo";
    bool seen = false;
    const auto act = [&](TShellDialog* d, TEntryField* field, QPushButton* ok) {
        QStringList reasons;
        QObject::connect(field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(field, c.Typed);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), field) << "Tab left the field";
        EXPECT_EQ(field->text(), c.Typed) << "what was typed stays";
        ASSERT_EQ(reasons.size(), 1);
        EXPECT_EQ(reasons[0], c.Refusal);
        // Beside the field, after the focus has moved on.
        const auto said = [d] {
            const QLabel* note = ShownRefusal(d);
            return note ? note->text() : QString();
        };
        EXPECT_EQ(said(), c.Refusal);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "OK refused";
        EXPECT_EQ(said(), c.Refusal);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), c.Typed);
        EXPECT_EQ(field->selectedText(), c.Typed);
        ASSERT_GE(reasons.size(), 2);
        EXPECT_EQ(reasons.back(), c.Refusal);
        if (c.Corrected) {
            QTest::keyClicks(field, c.Corrected);
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            QTest::keyClick(d, Qt::Key_Escape);
        }
        EXPECT_FALSE(d->isVisible());
        QToolTip::hideText();
    };
    // Once the dialog is up with the focus in its field, as the user finds it.
    wintest::WhenDialogOpen([&](QDialog* d) {
        seen = true;
        if (auto* b = qobject_cast<TfrmBalloonInfo*>(d))
            act(b, b->oedBalloonPeriod, b->btnOK);
        else if (auto* i = qobject_cast<TfrmIntOnlyPeriods*>(d))
            act(i, i->oedIntOnlyPeriods, i->btnOK);
        else
            ADD_FAILURE() << "another dialog: " << d->windowTitle().toStdString();
    });
    w->MenuItem(c.Menu)->trigger();
    EXPECT_TRUE(seen);
    const int32_t expected = c.Corrected ? std::atoi(c.Corrected) : 0;
    EXPECT_EQ(balloon ? w->Buf().BalloonPeriod : w->Buf().InterestOnlyPeriods, expected);
    EXPECT_EQ(w->MenuItem(c.Menu)->toolTip(), QString("Current value %1").arg(expected));
    EXPECT_TRUE(boxes_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ThirtySixPayments, TypedCounts,
    ::testing::Values(TypedCountCase{"InterestOnly36ThenEsc", "mnuIntialInterestOnly",
                                     "Interest-only periods: 0 to 35 for a 36-payment loan.", "36", nullptr},
                      TypedCountCase{"InterestOnly500Then35", "mnuIntialInterestOnly",
                                     "Interest-only periods: 0 to 35 for a 36-payment loan.", "500", "35"},
                      TypedCountCase{"Balloon37ThenEsc", "mnuBalloonInfo",
                                     "Balloon period: 0 to 36 for a 36-payment loan.", "37", nullptr},
                      TypedCountCase{"Balloon37Then36", "mnuBalloonInfo",
                                     "Balloon period: 0 to 36 for a 36-payment loan.", "37", "36"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Where a refusal is said in the balloon dialog: the period typed past the
// 36-payment term and left by Tab to Final Balloon Amount. The reason
// covers neither that field, where the focus went, nor OK or Help. A click
// on OK meanwhile, through the dialog's window as the pointer sends it,
// refuses the period again with its reason in view; once the period is
// corrected the next click closes the dialog with it.
TEST_F(AmortWindowDialogs, ABalloonPeriodRefusedIsSaidOverNoControlAndOkStillAnswers)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    bool seen = false;
    wintest::WhenDialogOpen([&](QDialog* d) {
        auto* b = qobject_cast<TfrmBalloonInfo*>(d);
        ASSERT_NE(b, nullptr);
        seen = true;
        const auto rectOf = [b](const QWidget* c) { return QRect(c->mapTo(b, QPoint(0, 0)), c->size()); };
        const auto said = [b] {
            const QLabel* note = ShownRefusal(b);
            return note ? note->text() : QString();
        };
        QTest::keyClicks(b->oedBalloonPeriod, "37");
        QTest::keyClick(b->oedBalloonPeriod, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), b->oedBalloonAmount);
        const QLabel* note = ShownRefusal(b);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), "Balloon period: 0 to 36 for a 36-payment loan.");
        for (const QWidget* c : std::initializer_list<const QWidget*>{b->oedBalloonPeriod, b->oedBalloonAmount,
                                                                      b->btnOK, b->btnHelp})
            EXPECT_FALSE(note->geometry().intersects(rectOf(c))) << c->objectName().toStdString();

        QTest::mouseClick(b->windowHandle(), Qt::LeftButton, {}, rectOf(b->btnOK).center());
        EXPECT_TRUE(b->isVisible()) << "OK refused";
        EXPECT_EQ(said(), "Balloon period: 0 to 36 for a 36-payment loan.");
        EXPECT_EQ(QApplication::focusWidget(), b->oedBalloonPeriod);
        EXPECT_EQ(b->oedBalloonPeriod->selectedText(), "37");

        QApplication::processEvents();
        QTest::keyClicks(b->oedBalloonPeriod, "36");
        EXPECT_EQ(said(), "") << "the user acted on it";
        QTest::mouseClick(b->windowHandle(), Qt::LeftButton, {}, rectOf(b->btnOK).center());
        EXPECT_FALSE(b->isVisible());
    });
    w->MenuItem("mnuBalloonInfo")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(w->Buf().BalloonPeriod, 36);
}

// A date the window's calculator page refuses, left by Tab to the next
// field: the reason covers no control of the window, the field the focus
// went on to least of all.
struct RefusedDateCase {
    const char* Name;
    const char* Field;
    const char* Typed;
    const char* Next;
};

void PrintTo(const RefusedDateCase& c, std::ostream* os) { *os << c.Name; }

class RefusedDates : public AmortWindowDialogs, public ::testing::WithParamInterface<RefusedDateCase> {};

TEST_P(RefusedDates, AreSaidOverNoControl)
{
    const RefusedDateCase& c = GetParam();
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    auto* field = w->findChild<TEntryField*>(c.Field);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, c.Typed);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.Next);
    const QLabel* note = ShownRefusal(w);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString("\"%1\" is not a valid date.").arg(c.Typed));
    for (const QWidget* control : w->findChildren<QWidget*>()) {
        const bool input = (qobject_cast<const QLineEdit*>(control) &&
                            !static_cast<const QLineEdit*>(control)->isReadOnly()) ||
                           qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractButton*>(control);
        if (!control->isVisible() || !input)
            continue;
        EXPECT_FALSE(note->geometry().intersects(QRect(control->mapTo(w, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CalculatorPage, RefusedDates,
    ::testing::Values(RefusedDateCase{"OriginationToFirstPayment", "oedOrgDate", "13/45/2024", "oedFirstPmtDate"},
                      RefusedDateCase{"FirstPaymentToPaymentPeriod", "oedFirstPmtDate", "02/30/2024", "cbxPYR"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A term solved from the payment counts the interest-only periods:
// 100,000.00 at 8 % with payments of 2,000.00 a month and 12 interest-only
// months first. Without them n = -ln(1 - i A / P) / ln(1 + i) with
// i = 0.08 / 12: -ln(1 - 666.67 / 2000) / ln(1.0066667) = 61.02, 61
// payments, the last 2000 + 44.40 (A (1+i)^61 - P ((1+i)^61 - 1) / i
// = 44.40; 44.39 with each month's interest rounded to the cent, row by row
// in Python decimal); with them 12 + 61 = 73, the first 12 paying 666.67 of
// interest.
// (The window showed 61 periods, the 61st paying 25,032.56.)
TEST_F(AmortWindowDialogs, ATermSolvedFromThePaymentCountsTheInterestOnlyPeriods)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    bool stayedOpen = false;
    TypeAndEnterWhenOpen("12", &stayedOpen);
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    ASSERT_FALSE(stayedOpen);
    Type(w, "oedPV", "100000");
    Type(w, "oedNumPmts", "0");
    Type(w, "oedRate", "8");
    Type(w, "oedPmt", "2000");
    w->btnCalc->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w->findChild<TEntryField*>("oedNumPmts")->text(), "73");
    const TFlexAmortRows& lines = w->Buf().Lines;
    ASSERT_EQ(lines.size(), 74u);
    for (int k = 1; k <= 12; ++k)
        EXPECT_DOUBLE_EQ(lines[k].Pmt, 666.67) << k;
    for (int k = 13; k <= 72; ++k)
        EXPECT_DOUBLE_EQ(lines[k].Pmt, 2000.00) << k;
    EXPECT_NEAR(lines[73].Pmt, 2044.39, 0.005);
}

// "Half Monthly" chosen as the acceleration in Loan Settings..., OK.
void ChooseHalfMonthly(TcalcAmort* w)
{
    OnModal<TfrmAmortSettings>([](TfrmAmortSettings* d) {
        d->Combo("cbxAccelMthd")->setCurrentIndex(1);
        ASSERT_EQ(d->Combo("cbxAccelMthd")->currentText(), "Half Monthly");
        d->btnClose->click();
    });
    w->MenuItem("mnuLoanSettings")->trigger();
    ASSERT_EQ(w->Buf().Acceleration, 1);
}

// Half Monthly acceleration, chosen in Loan Settings..., keeps the
// interest-only time: 100,000.00 at 8 % paying 2,000.00 a month after 12
// interest-only months has a term of 73 months (61 level payments after the
// 12, as above), and paid every two weeks it pays interest only for 24
// periods, then 1,000.00. By hand: the two-weekly rate is
// j = (1 + 0.08 / 12)^(12 / 26) - 1 = 0.0030714 and its interest on
// 100,000.00 307.14; 1,000.00 repays the amount in -ln(1 - 100,000 j /
// 1,000) / ln(1 + j) = 119.65 payments, the 120th 649.76 (row by row in
// Python decimal, each interest rounded to the cent; 649.70 by the closed
// form). Originated two weeks before the first payment, no period is odd.
// (The schedule paid interest only for 12 two-week periods, half the time,
// and ended after 132 payments.)
TEST_F(AmortWindowDialogs, HalfMonthlyKeepsTheInterestOnlyTime)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ChooseHalfMonthly(w);
    bool stayedOpen = false;
    TypeAndEnterWhenOpen("12", &stayedOpen);
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    ASSERT_FALSE(stayedOpen);
    Type(w, "oedPV", "100000");
    Type(w, "oedNumPmts", "0");
    Type(w, "oedRate", "8");
    // The payment field holds what each line pays: 1,000.00 every two weeks
    // (half the monthly 2,000.00).
    Type(w, "oedPmt", "1000");
    Type(w, "oedOrgDate", "01/18/2024");
    Type(w, "oedFirstPmtDate", "02/01/2024");
    for (const char* press : {"Calc", "Recalc"}) {
        SCOPED_TRACE(press);
        if (std::string(press) == "Calc")
            w->btnCalc->click();
        else
            w->btnReCalc->click();
        Settle();
        ASSERT_TRUE(w->Calculated());
        EXPECT_TRUE(boxes_.Messages().empty());
        EXPECT_EQ(w->StatusPanel(1), "Half Monthly method.");
        EXPECT_EQ(w->findChild<TEntryField*>("oedNumPmts")->text(), "73");
        const TFlexAmortRows& lines = w->Buf().Lines;
        ASSERT_EQ(lines.size(), 145u);
        for (int k = 1; k <= 24; ++k)
            EXPECT_DOUBLE_EQ(lines[k].Pmt, 307.14) << k;
        for (int k = 25; k <= 143; ++k)
            EXPECT_DOUBLE_EQ(lines[k].Pmt, 1000.00) << k;
        EXPECT_NEAR(lines[144].Pmt, 649.76, 0.005);
        EXPECT_EQ(lines[144].TransDate - lines[1].TransDate, 143 * 14);
    }
}

// A balloon on the last payment stays there under Half Monthly: 100,000.00
// at 8 % over 36 months with 20,000.00 due with the 36th, the monthly
// payment solved ((100,000 - 20,000 v^36) / a(35) = 2,707.024 at v =
// 1 / (1 + 0.08 / 12)); paid every two weeks, half of it 71 times, and the
// 72nd takes the balance: B = (100,000 (1 + j)^71 - h s(71)) (1 + j) at the
// two-weekly rate j above and h the half payment, within what 71 periods'
// interest rounded to the cent move it (0.005 s(71) = 0.40).
TEST_F(AmortWindowDialogs, HalfMonthlyKeepsABalloonOnTheLastPayment)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    ChooseHalfMonthly(w);
    OnModal<TfrmBalloonInfo>([](TfrmBalloonInfo* d) {
        d->oedBalloonPeriod->SetValue(36);
        d->oedBalloonAmount->SetValue(20000);
        d->btnOK->click();
    });
    w->MenuItem("mnuBalloonInfo")->trigger();
    Type(w, "oedPV", "100000");
    Type(w, "oedRate", "8");
    Type(w, "oedPmt", "0");
    Type(w, "oedOrgDate", "01/18/2024");
    Type(w, "oedFirstPmtDate", "02/01/2024");
    w->btnCalc->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    // The payment field shows the half payment the lines pay: a cent next to
    // half the monthly payment solved, 2,707.024 / 2 = 1,353.512.
    const double shown = static_cast<double>(w->findChild<TEntryField*>("oedPmt")->Value());
    EXPECT_NEAR(shown, 2707.024 / 2, 0.0051);
    const TFlexAmortRows& lines = w->Buf().Lines;
    ASSERT_EQ(lines.size(), 73u);
    EXPECT_EQ(lines.back().TransNo, 72);
    const double half = lines[1].Pmt;
    EXPECT_DOUBLE_EQ(half, shown);
    for (int k = 2; k < 72; ++k)
        EXPECT_DOUBLE_EQ(lines[k].Pmt, half) << k;
    const double j = std::pow(1 + 0.08 / 12, 12.0 / 26) - 1;
    const double grown = std::pow(1 + j, 71);
    EXPECT_NEAR(lines.back().Pmt, (100000 * grown - half * (grown - 1) / j) * (1 + j), 0.40);
}

TEST_F(AmortWindowDialogs, AnnualAdjustFromTheTwelfthLineListsEveryTwelfthLine)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    w->grdTrans->SetActiveCell(13, 0); // line 12
    std::vector<int32_t> periods;
    OnModal<TfrmAdjustments>([&](TfrmAdjustments* d) {
        EXPECT_EQ(d->windowTitle(), "Adjust Regular Payments");
        for (const auto& row : d->Buffer().Cells)
            for (const TAmortCashFlowRecEx& c : row)
                periods.push_back(c.PaymentNumber);
        d->Buffer().Cell(0, 1).Value = 350; // line 12's cell
        d->btnClose->click();
    });
    w->MenuItem("mnuPmtAnnualAdjust")->trigger();
    // Lines 0, 12, 24, 36 in two rows, the second with two empty cells.
    EXPECT_EQ(periods, (std::vector<int32_t>{0, 12, 24, 36, -1, -1}));
    EXPECT_EQ(w->Buf().Lines[12].Pmt, 350);
    EXPECT_EQ(w->Buf().Lines[23].Pmt, 350);
    EXPECT_NEAR(w->Buf().Lines[24].Pmt, 304.22, 1e-9);

    // ReCalc takes the payments as the user's.
    w->btnReCalc->click();
    Settle();
    EXPECT_EQ(w->Buf().Lines[12].Pmt, 350);
    EXPECT_EQ(w->Buf().Lines[23].Pmt, 350);
}

// The Copy button of the periodic payment table through the amount copy
// dialog: 100 over periods 1 to 3 at 12 % a year grows 1 % a month
// (factor 1 + 12 / 12 / 100): 100, 101, 101 x 1.01 = 102.01.
TEST_F(AmortWindowDialogs, APeriodicCopyGrowsByTheMonthsShareOfTheYearlyIncrease)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    w->grdTrans->SetActiveCell(2, 0); // line 1
    bool copied = false;
    OnModal<TfrmAdjustments>([&](TfrmAdjustments* d) {
        d->tblAdjustments->SetActiveCell(1, 5); // line 1's payment
        OnModal<TfrmCopyAmount>(
            [](TfrmCopyAmount* c) {
                for (const auto& [name, value] :
                     {std::pair{"oedExtraAmt", 100.0}, {"oedAnnualIncrease", 12.0}, {"oedCopyFrom", 1.0},
                      {"oedCopyTo", 3.0}})
                    c->findChild<TEntryField*>(name)->SetValue(value);
                c->accept();
            },
            &copied);
        d->btnCopy->click();
        d->btnClose->click();
    });
    w->MenuItem("mnuPmtPeriodicAdjust")->trigger();
    EXPECT_TRUE(copied);
    EXPECT_EQ(w->Buf().Lines[1].Pmt, 100);
    EXPECT_EQ(w->Buf().Lines[2].Pmt, 101);
    EXPECT_NEAR(w->Buf().Lines[3].Pmt, 102.01, 1e-9);
    EXPECT_FALSE(w->Buf().Lines[3].CalcPmt);
    EXPECT_NEAR(w->Buf().Lines[4].Pmt, 304.22, 1e-9);
}

TEST_F(AmortWindowDialogs, AdjustmentsAreRefusedWithoutAScheduleAndUnderRuleOf78s)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(5);
    ASSERT_EQ(w->findChild<QComboBox*>("cbxAmortMthd")->currentText(), "Rule of 78's");
    w->btnCalc->click();
    Settle();
    ASSERT_TRUE(w->Calculated());
    const size_t before = boxes_.Messages().size();
    w->mnuAdjustClick(TbufAmortAdjust::KindPayment, false);
    w->mnuAdjustClick(TbufAmortAdjust::KindRate, true);
    ASSERT_EQ(boxes_.Messages().size(), before + 2);
    EXPECT_EQ(boxes_.Messages()[before].Text, "Payments and rates cannot be adjusted\r\rwhen Rule-of-78's is selected");
    EXPECT_EQ(boxes_.Messages()[before + 1].Text, "Payments and rates cannot be adjusted\r\rwhen Rule-of-78s is selected");
    // Reset asks about the loan calculated and not saved first (OK is no
    // Yes: nothing is saved, and the window is reset).
    w->btnReset->click();
    w->mnuAdjustClick(TbufAmortAdjust::KindExtraPayment, true);
    ASSERT_EQ(boxes_.Messages().size(), before + 4);
    EXPECT_EQ(boxes_.Messages()[before + 2].Text, "There is an active unsaved loan.\r\rDo you want to save it?\r\r");
    EXPECT_EQ(boxes_.Messages()[before + 3].Text, "Loan is not calculated.");
}

TEST_F(AmortWindowDialogs, PeriodDetailsFromTheGridSurviveARecalculation)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    // Only from the "All" tab.
    w->Years->setCurrentIndex(1);
    emit w->grdTrans->cellDoubleClicked(2, 0);
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "The 'All' year tab must be selected.\r");
    w->Years->setCurrentIndex(0);

    w->grdTrans->SetActiveCell(6, 0); // line 5
    OnModal<TfrmAmortDetail>([](TfrmAmortDetail* d) {
        EXPECT_EQ(d->Buffer().Current, 5);
        d->ApplyCopy(TfrmAmortDetail::CopyKind::ExtraPayment, 5, 7, 12, 100);
        d->btnOK->click();
    });
    emit w->grdTrans->cellDoubleClicked(6, 0);
    // 12 % a year is 1 % a month: 100, 101, 102.01 (factor 1 + 12/12/100).
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 100);
    EXPECT_EQ(w->Buf().Lines[6].ExtraPmt, 101);
    EXPECT_NEAR(w->Buf().Lines[7].ExtraPmt, 102.01, 1e-9);
    w->btnReCalc->click();
    Settle();
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 100);
    EXPECT_EQ(w->Buf().Lines[6].ExtraPmt, 101);
    EXPECT_NEAR(w->Buf().Lines[7].ExtraPmt, 102.01, 1e-9);
    // The extra 303.01 repaid ends the loan before its 36th payment.
    EXPECT_LT(w->Buf().LastPaymentNumber, 36);
}

TEST_F(AmortWindowDialogs, SummaryAndAprDetailOpenFromTheCalcMenu)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    double taxSavings = -1;
    OnModal<TfrmAmortSum>([&](TfrmAmortSum* d) {
        EXPECT_EQ(d->windowTitle(), "Amortization Schedule Summary");
        d->Field("oedPeriod")->SetValue(1);
        d->Field("oedTaxRate")->SetValue(28);
        d->btnCalcClick();
        taxSavings = d->Buffer().Rec.TaxSavings;
        d->btnClose->click();
    });
    w->MenuItem("mnuSummary")->trigger();
    // Hand: the first month's interest is 10,000 x 0.5 % = 50.00; 28 % of it 14.00.
    EXPECT_NEAR(taxSavings, 14.00, 1e-9);
    EXPECT_TRUE(w->Buf().BaseLines.empty());

    QString apr;
    OnModal<TfrmAPRDetail>([&](TfrmAPRDetail* d) {
        apr = d->Field("oedDisclosedRate")->text();
        d->btnClose->click();
    });
    w->MenuItem("mnuAPRDetail")->trigger();
    // No fees or points, but the last payment is 304.18 (the cents the
    // others were rounded up by): the yield of -10,000, 35 x 304.22 and
    // 304.18 a month is 5.99991 % a year (bisection on the NPV in Python).
    EXPECT_EQ(apr.trimmed(), "5.9999");
}

TEST_F(AmortWindowDialogs, TheStatementPrintsOnlyAfterTheDisclosureDialogsOk)
{
    ScopedReportRecorder reports;
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    OnModal<TfrmAprInfo>([](TfrmAprInfo* d) { d->reject(); });
    w->MenuItem("mnuAPRDisclosure")->trigger();
    EXPECT_TRUE(reports.Runs().empty());

    OnModal<TfrmAprInfo>([](TfrmAprInfo* d) {
        Type(d, "oedFName", "Ann");
        d->rbPercent->click();
        d->btnOKClick();
    });
    w->MenuItem("mnuAPRDisclosure")->trigger();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(w->Buf().LateChargeKind, 1);
}

TEST_F(AmortWindowDialogs, PrintAsksForTheLoanDetailsFirst)
{
    ScopedReportRecorder reports;
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    DefaultAccount().FirstName = "Ann";
    OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) {
        Type(d, "oedCollateral", "House");
        d->btnOKClick();
    });
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_TRUE(w->Buf().PrintDetails);
    EXPECT_EQ(w->Buf().LoanRecord().Collateral, "House");

    OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 2u);
    EXPECT_FALSE(w->Buf().PrintDetails);
}

TEST_F(AmortWindowDialogs, QuickSaveAsksForTheLoanDetailsBeforeTheFileName)
{
    TcalcAmort* w = OpenCalculated();
    ASSERT_NE(w, nullptr);
    DefaultAccount().FirstName = "Ann";
    bool seen = false;
    OnModal<TfrmAmortDetails>(
        [](TfrmAmortDetails* d) {
            Type(d, "oedLotNo", "17");
            d->btnOKClick();
        },
        &seen);
    const QString path = dir_.filePath("loan.amo");
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(w->Buf().LoanRecord().LotNumber, "17");
}

} // namespace
} // namespace kelro::amort_dialogs_test
