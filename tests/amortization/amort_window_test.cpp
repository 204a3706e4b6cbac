// The amortization schedule window, offscreen, opened from the main window:
// Calc with the solved-field marker, the grid and year tabs, invalidation,
// the status panels, the menus' states, Save and Open of a case file,
// printing, the clipboard, the charts and the disclosure statement.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QPointer>
#include <QTest>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "amortization/amort_calc.h"
#include "amortization/amort_charts_form.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_settings_form.h"
#include "amortization/apr_disclosure_form.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/report_qt.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/boxes/unexpected_boxes.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using wintest::Settle;

using wintest::Type;

double ValueOf(QWidget* w, const char* name)
{
    return static_cast<double>(w->findChild<TEntryField*>(name)->Value());
}

bool Shown(QWidget* w) { return !w->isHidden(); }

class AmortWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetTodayProvider([] { return DMYtoStDate(15, 1, 2024); });
        savedAccount_ = DefaultAccount();
        amort_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        SetTodayProvider({});
        DefaultAccount() = savedAccount_;
        settings_.reset();
    }

    TcalcAmort* Open()
    {
        auto* b = main_->findChild<QPushButton*>("btnAmortization");
        EXPECT_NE(b, nullptr);
        if (!b)
            return nullptr;
        EXPECT_TRUE(b->isEnabled());
        b->click();
        Settle();
        const int first = 2 * static_cast<int>(TCalculatorId::Amort) - 1;
        for (int cell : {first + 1, first}) {
            QWidget* w = main_->Launcher().Cell(cell).data();
            if (w && w->isVisible() && !opened_.contains(w)) {
                opened_ << w;
                return dynamic_cast<TcalcAmort*>(w);
            }
        }
        return nullptr;
    }

    // 200,000.00 at 6.5 % over 360 months from 1 February 2024, the
    // payment left at 0.
    static void TypeMortgage(TcalcAmort* w)
    {
        Type(w, "oedPV", "200000");
        Type(w, "oedNumPmts", "360");
        Type(w, "oedRate", "6.5");
        Type(w, "oedPmt", "0");
        Type(w, "oedOrgDate", "01/01/2024");
        Type(w, "oedFirstPmtDate", "02/01/2024");
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    // Guarded: a closed window's address may be reused by the next one opened.
    QList<QPointer<QWidget>> opened_;
    ScopedMessageRecorder boxes_;
    TAmortAccountRec savedAccount_;
};

TEST_F(AmortWindow, CalcSolvesThePaymentAndShowsTheSchedule)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Amortization Schedule 1");
    EXPECT_FALSE(Shown(w->grdTrans));
    TypeMortgage(w);
    w->btnCalc->click();
    Settle();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    // Calc PMT(0.065/12;360;-200000) = 1264.13604698593.
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 1264.14, 0.005);
    EXPECT_TRUE(Shown(w->lAsteriskPmt));
    EXPECT_FALSE(Shown(w->lAsteriskPV));
    EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(Shown(w->grdTrans));
    EXPECT_EQ(w->grdTrans->RowLimit(), 362); // the heading and 361 lines
    EXPECT_EQ(w->grdTrans->CellText(1, 0), "Init/1");
    EXPECT_EQ(w->grdTrans->CellText(2, 0), "1/01");
    EXPECT_EQ(w->grdTrans->CellText(2, 2), "1,264.14");
    EXPECT_EQ(w->grdTrans->CellText(2, 4), "1,083.33"); // IPMT(0.065/12;1;360;-200000)
    EXPECT_FALSE(w->btnCalc->isEnabled());
    EXPECT_TRUE(w->btnReCalc->isEnabled());
    EXPECT_TRUE(w->MenuItem("mnuRecalc")->isEnabled());
    // "All" and the calendar years 2024 .. 2054.
    ASSERT_EQ(w->Years->count(), 32);
    EXPECT_EQ(w->Years->tabText(0), "All");
    EXPECT_EQ(w->Years->tabText(1), "24");
    EXPECT_EQ(w->StatusPanel(0), "Ordinary");
    EXPECT_EQ(w->StatusPanel(1), "No Acceleration method.");
    EXPECT_EQ(w->StatusPanel(2), "Last: 360");
    EXPECT_EQ(w->StatusPanel(3), QString::fromUtf8("Extra Pmt: \u2020 Rate Change: \u2021"));
}

TEST_F(AmortWindow, StatusPanelsShowTheirTextsWhole)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    auto fits = [w](int index) {
        auto* panel = w->findChild<QLabel*>(QString("StatusPanel%1").arg(index));
        if (!panel)
            return ::testing::AssertionFailure() << "no panel " << index;
        const int room = panel->contentsRect().width();
        const int text = panel->fontMetrics().horizontalAdvance(panel->text());
        if (text <= room)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "panel " << index << " \"" << panel->text().toStdString() << "\" needs "
                                             << text << " of " << room;
    };
    w->findChild<TEntryField*>("oedPV")->setFocus();
    w->show();
    Settle();
    ASSERT_EQ(w->StatusPanel(0), "Enter '0' (Zero) if this is an unknown value.");
    EXPECT_TRUE(fits(0));
    TypeMortgage(w);
    w->btnCalc->click();
    Settle();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(fits(i));
}

// The mark of the solved payment belongs to the schedule on show: it goes
// with it (a schedule waiting for Recalc keeps it, red).
TEST_F(AmortWindow, AnInputChangeHidesTheScheduleAndItsSolvedMark)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    ASSERT_EQ(w->StatusPanel(2), "Last: 360");
    Type(w, "oedRate", "7");
    EXPECT_EQ(w->StatusPanel(2), "");
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(Shown(w->grdTrans));
    EXPECT_TRUE(w->btnCalc->isEnabled());
    EXPECT_FALSE(w->btnPrint->isEnabled());
    EXPECT_FALSE(Shown(w->lAsteriskPmt));
    EXPECT_FALSE(w->Buf().HasSchedule());
}

// What the user does between a change of the inputs and Undo, and what Undo
// then shows: the schedule of the last calculation, with the lines the user
// edited, comes back with its inputs when nothing else changed.
struct BeforeUndo {
    const char* Name;
    std::function<void(TcalcAmort*)> Act;
    // The schedule's total interest after Undo; none: no schedule shown.
    const char* Interest;
    // The rate Undo puts back (that of the last calculation) and the extra
    // payment of the third line then.
    double Rate = 6;
    long double Extra = 1000;
};

void PrintTo(const BeforeUndo& b, std::ostream* os) { *os << b.Name; }

class AmortUndo : public AmortWindow, public ::testing::WithParamInterface<BeforeUndo> {};

TEST_P(AmortUndo, BringsBackTheEditedScheduleOnlyWhenNothingElseChanged)
{
    const BeforeUndo& p = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w, "oedPV", "10000");
    Type(w, "oedNumPmts", "12");
    Type(w, "oedRate", "6");
    Type(w, "oedPmt", "0");
    Type(w, "oedOrgDate", "12/31/2024");
    Type(w, "oedFirstPmtDate", "01/31/2025");
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    // An extra payment of 1,000.00 with the third payment, as Period Detail
    // gives it. Worked by hand at 0.5 % a month on a payment of 860.66
    // (PMT(0.005;12;-10000)), interest rounded to the cent: 50.00, 45.95,
    // 41.87, 32.78, 28.64, 24.48, 20.30, 16.10, 11.87, 7.63, 3.37, the
    // eleventh payment 676.39 clears the loan: interest 282.99.
    w->Buf().Lines[3].ExtraPmt = 1000;
    w->btnReCalc->click();
    ASSERT_TRUE(w->Calculated());
    ASSERT_EQ(w->findChild<QLabel*>("lTotalInterest")->text(), "$282.99");

    p.Act(w);
    ASSERT_FALSE(w->Calculated());
    ASSERT_FALSE(w->Buf().HasSchedule());
    w->btnUndo->click();
    Settle();

    EXPECT_NEAR(ValueOf(w, "oedRate"), p.Rate, 1e-6);
    EXPECT_EQ(w->findChild<QComboBox*>("cbxAmortMthd")->currentIndex(), 0);
    if (!p.Interest) {
        EXPECT_EQ(w->StatusPanel(2), "");
        EXPECT_FALSE(w->Calculated());
        EXPECT_FALSE(Shown(w->grdTrans));
        EXPECT_FALSE(w->Buf().HasSchedule());
        return;
    }
    EXPECT_TRUE(w->Calculated());
    EXPECT_TRUE(Shown(w->grdTrans));
    ASSERT_TRUE(w->Buf().HasSchedule());
    EXPECT_EQ(w->Buf().Lines[3].ExtraPmt, p.Extra);
    EXPECT_EQ(w->findChild<QLabel*>("lTotalInterest")->text(), p.Interest);
    EXPECT_EQ(w->StatusPanel(2), p.Extra ? "Last: 11" : "Last: 12");
    EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AmortUndo,
    ::testing::Values(BeforeUndo{"TypedRate", [](TcalcAmort* w) { Type(w, "oedRate", "7"); }, "$282.99"},
                      BeforeUndo{"TypedInTwoFields",
                                 [](TcalcAmort* w) {
                                     Type(w, "oedRate", "7");
                                     Type(w, "oedPV", "12000");
                                 },
                                 "$282.99"},
                      BeforeUndo{"ChoseAMethod",
                                 [](TcalcAmort* w) {
                                     w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(1);
                                 },
                                 "$282.99"},
                      // The fee is no input of the page: Undo leaves it, and
                      // the lines were not built with it.
                      BeforeUndo{"TypedThenGaveAFee",
                                 [](TcalcAmort* w) {
                                     Type(w, "oedRate", "7");
                                     w->Buf().OneTimeFees = Currency::FromDouble(500);
                                 },
                                 nullptr},
                      // The last calculation is now the one at 7 %, built
                      // from the inputs alone: PMT(0.07/12;12;-10000) =
                      // 865.27, interest by hand as above, the last payment
                      // 865.25: 383.22.
                      BeforeUndo{"TypedThenCalculated",
                                 [](TcalcAmort* w) {
                                     Type(w, "oedRate", "7");
                                     w->btnCalc->click();
                                     Type(w, "oedRate", "6");
                                 },
                                 "$383.22", 7, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AmortWindow, YearTabsShowOneFiscalYearAndWrapWithCtrlPage)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    w->Years->setCurrentIndex(1); // 2024: the origination and eleven payments
    EXPECT_EQ(w->grdTrans->RowLimit(), 13);
    EXPECT_EQ(w->grdTrans->CellText(1, 0), "Init/1");
    // 11 x 1264.14 (by hand).
    EXPECT_EQ(w->findChild<QLabel*>("lTotalPmt")->text(), "$13,905.54");
    w->Years->setCurrentIndex(2);
    EXPECT_EQ(w->grdTrans->CellText(1, 1), "01/01/2025");
    EXPECT_EQ(w->findChild<QLabel*>("lTotalPmt")->text(), "$15,169.68"); // 12 x 1264.14

    w->Years->setCurrentIndex(0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    QKeyEvent upRelease(QEvent::KeyRelease, Qt::Key_PageUp, Qt::ControlModifier);
    w->activateWindow();
    QApplication::sendEvent(w->grdTrans, &up);
    QApplication::sendEvent(w->grdTrans, &upRelease);
    Settle();
    EXPECT_EQ(w->Years->currentIndex(), w->Years->count() - 1);
    w->btnFirstClick();
    EXPECT_EQ(w->Years->currentIndex(), 1);
    w->btnFirstClick();
    EXPECT_EQ(w->Years->currentIndex(), 0);
    w->btnLastClick();
    w->btnNextClick();
    EXPECT_EQ(w->Years->currentIndex(), w->Years->count() - 1);
}

TEST_F(AmortWindow, YearEndingRebuildsTheTabs)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    w->findChild<QAction*>("mnuYearEnding6")->trigger();
    EXPECT_EQ(w->Buf().YearEnding, 6);
    // Fiscal years ending June 2024 .. June 2054.
    EXPECT_EQ(w->Years->tabText(1), "24");
    w->Years->setCurrentIndex(2); // July 2024 - June 2025
    EXPECT_EQ(w->grdTrans->CellText(1, 1), "07/01/2024");
    EXPECT_EQ(w->grdTrans->RowLimit(), 13);
}

// A negative rate typed in is refused with the rate check's own message and
// leaves no schedule.
TEST_F(AmortWindow, NegativeRateSaysWhatIsWrong)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    Type(w, "oedRate", "-6.5");
    w->btnCalc->click();
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("Rate less than '0.00'.")) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_FALSE(w->Calculated());
}

TEST_F(AmortWindow, RuleOf78sKeepsRecalcInTheMenuOnly)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(5);
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated()) << (boxes_.Messages().empty() ? "" : boxes_.Messages()[0].Text.toStdString());
    EXPECT_FALSE(w->btnReCalc->isEnabled());
    EXPECT_TRUE(w->MenuItem("mnuRecalc")->isEnabled());
}

TEST_F(AmortWindow, CanadianCorrectionsShowAfterCalc)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(1);
    w->findChild<QComboBox*>("cbxPYR")->setCurrentIndex(2);
    w->btnCalc->click();
    EXPECT_EQ(w->findChild<QComboBox*>("cbxPYR")->currentText(), "Monthly");
    EXPECT_EQ(w->findChild<QComboBox*>("cbxCmpPYR")->currentText(), "Semiannually");
}

TEST_F(AmortWindow, SaveAndOpenACaseFile)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    const QString path = dir_.filePath("mortgage.amo");
    {
        // The loan details come first; skipped, the file is saved all the same.
        amort_dialogs_test::OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    QFile file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 125667);

    w->btnReset->click();
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 0);
    {
        ScopedFileDialogAnswers answers({path});
        w->btnOpen->click();
    }
    Settle();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 1264.14, 0.005);
    EXPECT_EQ(w->grdTrans->RowLimit(), 362);

    // A file of another kind is refused and nothing changes.
    const QString foreign = dir_.filePath("foreign.amo");
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
    f.close();
    {
        ScopedFileDialogAnswers answers({foreign});
        w->btnOpen->click();
    }
    // The loan on show is the one just opened: nothing to save first.
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("Data file was created with an unsupported version."));
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_TRUE(w->Calculated());
}

// The payment the loan's Calc solved is marked as solved again once the
// loan is opened: its lines carry the mark of a calculated payment. A
// payment the user typed (payments not forced) has no mark. Both pay PMT(0.065/12;360;-200000)
// = 1,264.14.
struct MarkCase {
    const char* Name;
    const char* Payment;
    bool Marked;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.Name; }

class AmortMarkAfterOpen : public AmortWindow, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(AmortMarkAfterOpen, ShowsTheSolvedPaymentsStar)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    Type(w, "oedPmt", GetParam().Payment);
    // A payment typed is the user's only while payments are not forced.
    if (!GetParam().Marked && w->MenuItem("mnuForcePmtCalc")->isChecked())
        w->MenuItem("mnuForcePmtCalc")->trigger();
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    ASSERT_EQ(Shown(w->lAsteriskPmt), GetParam().Marked);
    const QString path = dir_.filePath("mortgage.amo");
    {
        amort_dialogs_test::OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    w->btnReset->click();
    EXPECT_FALSE(Shown(w->lAsteriskPmt));
    {
        ScopedFileDialogAnswers answers({path});
        w->btnOpen->click();
    }
    Settle();
    EXPECT_TRUE(boxes_.Messages().empty());
    ASSERT_TRUE(w->Calculated());
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 1264.14, 0.005);
    EXPECT_EQ(Shown(w->lAsteriskPmt), GetParam().Marked);
    EXPECT_FALSE(Shown(w->lAsteriskPV));
    EXPECT_FALSE(Shown(w->lAsteriskRate));
    EXPECT_FALSE(Shown(w->lAsteriskNumPmts));
    if (GetParam().Marked) {
        EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }
    EXPECT_FALSE(w->UnsavedLoan());
}

INSTANTIATE_TEST_SUITE_P(Payments, AmortMarkAfterOpen,
                         ::testing::Values(MarkCase{"Solved", "0", true}, MarkCase{"Typed", "1264.14", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// After Calc (F9 with the cursor in a field) and a Save without Recalc, the
// status line's first panel still names the rate basis: the field the save
// took the cursor from gives the panel back to the schedule, as leaving a
// field for the grid does. (It stayed blank until the next Recalc.)
TEST_F(AmortWindow, TheRateBasisStaysOnTheStatusLineThroughASave)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->show();
    QApplication::setActiveWindow(w);
    auto* pmt = w->findChild<TEntryField*>("oedPmt");
    pmt->setFocus();
    Settle();
    ASSERT_EQ(w->StatusPanel(0), "Enter '0' (Zero) if this is an unknown value.");
    QTest::keyClick(pmt, Qt::Key_F9);
    Settle();
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(w->StatusPanel(0).toStdString(), "Ordinary");
    const QString path = dir_.filePath("mortgage.amo");
    {
        amort_dialogs_test::OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
        ScopedFileDialogAnswers answers({path});
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        Settle();
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(w->StatusPanel(0).toStdString(), "Ordinary");
    EXPECT_EQ(w->StatusPanel(1), "No Acceleration method.");
    EXPECT_EQ(w->StatusPanel(2), "Last: 360");

    // In a field the hint shows; out of it, to the grid, the rate basis.
    QApplication::setActiveWindow(w);
    w->grdTrans->setFocus();
    Settle();
    pmt->setFocus();
    Settle();
    EXPECT_EQ(w->StatusPanel(0).toStdString(), "Enter '0' (Zero) if this is an unknown value.");
    w->grdTrans->setFocus();
    Settle();
    EXPECT_EQ(w->StatusPanel(0).toStdString(), "Ordinary");
}

// A message box no test answers fails the test at once, naming its text,
// and is answered so that nothing goes: here the question before a loan
// not saved goes, answered Cancel, keeps the window open with its loan.
TEST_F(AmortWindow, AQuestionNoTestAnswersFailsAtOnceAndKeepsTheLoan)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    ASSERT_TRUE(w->UnsavedLoan());
    const MessageHandler recorder = SetMessageHandler(testsupport::FailOnUnexpectedBox);
    EXPECT_NONFATAL_FAILURE(
        {
            w->close();
            Settle();
        },
        "A message box no test expected: \"There is an active unsaved loan.");
    SetMessageHandler(recorder);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Calculated());
}

// A loan that would not open again (its interest-only periods beyond its
// term, put there as a file of an older version brings them) is not saved
// to its case file: the save says why and that the loan was not saved, no
// file is made, and the loan counts as unsaved.
TEST_F(AmortWindow, ALoanThatWouldNotOpenAgainIsNotSavedAndSaysWhy)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    w->Buf().InterestOnlyPeriods = 400;
    const QString path = dir_.filePath("refused.amo");
    const size_t before = boxes_.Messages().size();
    {
        amort_dialogs_test::OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), before + 2);
    EXPECT_EQ(boxes_.Messages()[before].Text,
              "This loan cannot be saved as it stands: opened again, it would not calculate.\r\rInterest-only "
              "periods: 0 to 359 for a 360-payment loan, not 400.\r\rChange them under Adjustments > Intial "
              "Interest Only..., or the term (Initial Periods).");
    EXPECT_EQ(boxes_.Messages()[before + 1].Text, "This loan was not saved.");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(w->UnsavedLoan());
}

// A case file whose interest-only periods are more than its term allows (a
// file of an older version, which took any count; this one refuses to save
// it, below): it opens, its inputs on show, and says which setting to
// change and where; changed there, Calc builds the loan.
TEST_F(AmortWindow, ACaseFileWithCountsBeyondItsTermOpensAndSaysWhatToChange)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    w->Buf().InterestOnlyPeriods = 400;
    const QString path = dir_.filePath("old.amo");
    {
        // The bytes as the older version wrote them.
        const std::vector<uint8_t> bytes = w->Buf().FileBytes();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ASSERT_TRUE(QFile::exists(path));
    w->btnReset->click();
    ASSERT_EQ(w->Buf().InterestOnlyPeriods, 0);
    const size_t before = boxes_.Messages().size();
    {
        ScopedFileDialogAnswers answers({path});
        w->btnOpen->click();
    }
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), before + 1);
    EXPECT_EQ(boxes_.Messages()[before].Text,
              "Interest-only periods: 0 to 359 for a 360-payment loan, not 400.\r\rChange them under Adjustments > "
              "Intial Interest Only..., or the term (Initial Periods).");
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 360);
    EXPECT_EQ(w->Buf().InterestOnlyPeriods, 400);
    EXPECT_EQ(w->MenuItem("mnuIntialInterestOnly")->toolTip(), "Current value 400");

    amort_dialogs_test::OnModal<TfrmIntOnlyPeriods>([](TfrmIntOnlyPeriods* d) {
        d->oedIntOnlyPeriods->SetValue(12);
        d->btnOK->click();
    });
    w->MenuItem("mnuIntialInterestOnly")->trigger();
    w->btnCalc->click();
    Settle();
    EXPECT_EQ(boxes_.Messages().size(), before + 1);
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->Buf().Lines.size(), 361u);
}

TEST_F(AmortWindow, PrintCopyAndTheDisclosureStatement)
{
    ScopedReportRecorder reports;
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    amort_dialogs_test::OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Runs()[0].Job.Delivery, ReportDelivery::Preview);
    const QString pdf = dir_.filePath("schedule.pdf");
    PrintReportToPdf(reports.Runs()[0].Job, pdf.toStdString());
    QFile schedule(pdf);
    ASSERT_TRUE(schedule.open(QIODevice::ReadOnly));
    EXPECT_TRUE(schedule.read(5).startsWith("%PDF-"));

    w->btnCopy->click();
    EXPECT_EQ(ClipboardText().rfind("Amortization Schedule 1\r\n\r\n", 0), 0u);

    amort_dialogs_test::OnModal<TfrmAprInfo>([](TfrmAprInfo* d) {
        d->Field("oedFName")->setText("Ann");
        d->Field("oedFName")->setModified(true);
        d->btnOKClick();
    });
    w->MenuItem("mnuAPRDisclosure")->trigger();
    ASSERT_EQ(reports.Runs().size(), 2u);
    EXPECT_EQ(reports.Runs()[1].Job.Title, TrptAPRDisclosure::kTitle);
    const auto lines = reports.Last().TextLines();
    // No points or fees: the note rate.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("6.50\t%\t", 0) == 0; }),
              lines.end());
}

TEST_F(AmortWindow, ChartsOfAThirtyYearLoanHaveThirtyBars)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    TypeMortgage(w);
    w->btnCalc->click();
    settings_->Store().SetSelectedPrinter("Office Printer");
    ScopedReportRecorder reports;
    size_t bars[2] = {0, 0};
    size_t percentPoints = 0;
    double firstPercentX = -1;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* charts = qobject_cast<TfrmCharts*>(QApplication::activeModalWidget());
        ASSERT_NE(charts, nullptr);
        EXPECT_EQ(charts->windowTitle(), "Loan Amortization Charts");
        bars[0] = charts->chtPIAllocation->Data().BarCount(0);
        bars[1] = charts->chtRunningTotals->Data().BarCount(1);
        const TChartSeries& interest = charts->chtPIAllocationPct->Data().Series[0];
        percentPoints = interest.Points.size();
        firstPercentX = interest.Points.empty() ? -1 : interest.Points[0].X;
        charts->btnPrint->click();
        charts->btnClose->click();
    });
    w->btnChart->click();
    EXPECT_EQ(bars[0], 30u);
    EXPECT_EQ(bars[1], 30u);
    // Lines 12, 24, ..., 360: the origination line has no payment.
    EXPECT_EQ(percentPoints, 30u);
    EXPECT_EQ(firstPercentX, 1);

    // The page shown, the amount chart, goes to the chosen printer with
    // its 2 x 30 bars and the payment line.
    ASSERT_EQ(reports.Runs().size(), 1u);
    const TReportJob& job = reports.Runs()[0].Job;
    EXPECT_EQ(job.Title, "Loan Amortization Charts");
    EXPECT_EQ(job.PrinterName, "Office Printer");
    EXPECT_EQ(job.Delivery, ReportDelivery::Direct);
    std::vector<const RecordedItem*> printed;
    for (const RecordedItem& item : reports.Last().Items())
        if (item.What == RecordedItem::Kind::Chart)
            printed.push_back(&item);
    ASSERT_EQ(printed.size(), 1u);
    const TChartData& paper = *printed[0]->Chart;
    EXPECT_EQ(paper.Title, std::vector<std::string>{"Amount of Payment Allocated to Principal & Interest Per Year"});
    EXPECT_EQ(paper.BarCount(0), 30u);
    EXPECT_EQ(paper.BarCount(1), 30u);
    EXPECT_EQ(paper.Categories().size(), 30u);
    ASSERT_EQ(paper.Series.size(), 3u);
    EXPECT_EQ(paper.Series[2].Points.size(), 30u);
    const QString pdf = dir_.filePath("chart.pdf");
    PrintReportToPdf(job, pdf.toStdString());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

TEST_F(AmortWindow, TheOptionsPageSuspendsTheMenus)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->pgOptions);
    for (QAction* a : w->mnuAmort->actions())
        EXPECT_EQ(a->isEnabled(), a->objectName() == "mnuHelp") << a->text().toStdString();
    w->PageControl1->setCurrentWidget(w->pgCalculator);
    EXPECT_TRUE(w->MenuItem("mnuLoad")->isEnabled());
}

TEST_F(AmortWindow, QuickSaveAndLoadChangesOnlyAfterOk)
{
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    QAction* quick = w->MenuItem("mnuQuickSaveLoad");
    ASSERT_TRUE(quick->isChecked());
    boxes_.SetAnswer(MsgResult::Cancel);
    quick->trigger();
    EXPECT_TRUE(quick->isChecked());
    EXPECT_TRUE(w->Buf().QuickSaveLoad);
    EXPECT_FALSE(w->MenuItem("mnuPack")->isEnabled());
    boxes_.SetAnswer(MsgResult::Ok);
    quick->trigger();
    EXPECT_FALSE(quick->isChecked());
    EXPECT_FALSE(w->Buf().QuickSaveLoad);
    EXPECT_TRUE(w->MenuItem("mnuPack")->isEnabled());
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("Making a change to this setting impacts"));
    // The item's name as the menu shows it, one ampersand.
    EXPECT_TRUE(boxes_.Messages()[0].Text.contains("The 'Quick Save & Load' is good for 90%"))
        << boxes_.Messages()[0].Text.toStdString();
    // OK, Cancel and Help, which shows the window's topic.
    EXPECT_EQ(boxes_.Messages()[0].Buttons, MsgButtons::OkCancel);
    const std::function<void()> help = boxes_.Messages()[0].Help;
    ASSERT_TRUE(help);
    help();
    ASSERT_EQ(boxes_.Messages().size(), 3u);
    EXPECT_EQ(boxes_.Messages()[2].Text, HelpNotInstalledText("Amortization Schedule 1", 110));
}

TEST_F(AmortWindow, SecondWindowStartsFromTheFirstWindowsCalculation)
{
    TcalcAmort* first = Open();
    ASSERT_NE(first, nullptr);
    TypeMortgage(first);
    first->btnCalc->click();
    TcalcAmort* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Amortization Schedule 2");
    EXPECT_EQ(ValueOf(second, "oedPV"), 200000);
    EXPECT_NEAR(ValueOf(second, "oedPmt"), 1264.14, 0.005);
    EXPECT_FALSE(second->Calculated());
}

} // namespace
} // namespace kelro
