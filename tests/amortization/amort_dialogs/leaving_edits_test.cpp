// What the user typed into a schedule, and a loan not saved, never go
// without a word. A loan setting that moves no figure of the loan keeps the
// schedule and the edits of its lines; one that does, like a typed input, a
// tick, a balloon or Reset, sets the schedule aside for Undo, and the
// window says which edits the next Calc will not make again; the status
// line and Recalc then agree that nothing waits for Recalc. Close and Reset
// ask before a loan not saved as it shows (or a line edit waiting) goes:
// Yes saves it, No lets it go (Reset's Undo brings it back), Cancel keeps
// it. A loan got from the database with its extra payments keeps them.
// (Loan Settings OK, even for a setting no figure depends on, dropped the
// edited lines for good; the status line kept "Waiting for Recalc" with
// Recalc greyed; Close closed at once and Reset dropped the edits unasked.)
//
// The loan throughout: 10,000.00 at 6 % over 36 months from 1 February
// 2024, i = 0.005 a month, the payment solved: 10,000 i / (1 - 1.005^-36)
// = 304.2194, 304.22; an extra payment of 1,000.00 with 5/01. Row by row in
// Python decimal, each month's interest rounded to the cent: 5/01 repays
// 259.34 + 1,000 = 1,259.34 of 8,975.47 and leaves 7,716.13; the 33rd
// payment, 57.97 (0.29 of interest), ends the loan; the payments add up to
// 32 x 304.22 + 57.97 = 9,793.01.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "amortization/amort_calc.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_settings_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/dbf/dbf_table.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/report_recorder.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

const std::vector<Shown> kExtraPaid{{5, "304.22", "1,259.34", "44.88", "7,716.13"},
                                    {33, "57.97", "57.68", "0.29", "0.00"}};
const char* const kEditsNote = "Undo brings back the edits of 5/01.";
const QString kEditsBox = "Calc builds the schedule again from the loan's inputs and settings, and does not keep the "
                          "edits of its lines: the extra payment of 5/01.\r\rUndo brings the schedule back with them.";
const QString kUnsaved = "There is an active unsaved loan.\r\rDo you want to save it?\r\r";

class LeavingEdits : public AmortFromMainWindow {
protected:
    // The loan calculated and its extra payment given in Period Details,
    // waiting for Recalc or recalculated.
    TcalcAmort* OpenWithExtraPayment(bool recalculated)
    {
        TcalcAmort* w = Open();
        if (!w)
            return nullptr;
        TypeLoan(w, "10000", "36", "6", "0");
        Calc(w);
        ExtraPaymentInPeriodDetails(w, 5, "1000");
        if (recalculated) {
            PressCtrlF9(w);
            ExpectCalculated(w, 33);
        } else {
            ExpectWaitingForRecalc(w);
        }
        return w;
    }

    // What the boxes said, from the box numbered `from` on.
    QStringList Texts(size_t from = 0) const
    {
        QStringList t;
        for (size_t i = from; i < boxes_.Messages().size(); ++i)
            t << boxes_.Messages()[i].Text;
        return t;
    }

    // The window's cell in the launcher still holds it.
    bool StillOpen(TcalcAmort* w)
    {
        const int first = 2 * static_cast<int>(TCalculatorId::Amort) - 1;
        return main_->Launcher().Cell(first).data() == w;
    }
};

// Loan Settings..., one list set to an item, OK.
void ChangeSetting(TcalcAmort* w, const char* combo, int item)
{
    bool seen = false;
    OnModal<TfrmAmortSettings>(
        [combo, item](TfrmAmortSettings* d) {
            QComboBox* c = d->Combo(combo);
            ASSERT_NE(c, nullptr) << combo;
            ASSERT_NE(c->currentIndex(), item) << combo << " shows that item already";
            c->setCurrentIndex(item);
            d->btnClose->click();
        },
        &seen);
    w->MenuItem("mnuLoanSettings")->trigger();
    Settle();
    EXPECT_TRUE(seen);
}

// The schedule with the extra payment on show, as Recalc makes it. The
// totals row's payments are what was paid, the extra payment included:
// 10,000.00 of principal and 793.01 of interest (row by row in Python
// decimal, each month's interest rounded to the cent), 10,793.01.
void ExpectExtraPaid(TcalcAmort* w)
{
    ExpectCalculated(w, 33);
    for (const Shown& s : kExtraPaid)
        ExpectLine(w, s);
    EXPECT_EQ(w->findChild<QLabel*>("lTotalPmt")->text().toStdString(), "$10,793.01");
}

// Nothing on show waits for Recalc: the schedule is gone, Calc is open,
// Recalc (the button and Ctrl+F9's item) is not, and the status line says
// that the edit of 5/01 is set aside.
void ExpectSetAside(TcalcAmort* w)
{
    EXPECT_FALSE(w->WaitingForRecalc());
    EXPECT_FALSE(w->Calculated());
    EXPECT_FALSE(w->Buf().HasSchedule());
    EXPECT_TRUE(w->grdTrans->isHidden());
    EXPECT_TRUE(w->btnCalc->isEnabled());
    EXPECT_TRUE(w->MenuItem("mnuCalc")->isEnabled());
    EXPECT_FALSE(w->btnReCalc->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuRecalc")->isEnabled());
    EXPECT_EQ(w->StatusPanel(2), "");
    EXPECT_EQ(w->StatusPanel(3), kEditsNote);
    // Shown whole, and said in full in its hint.
    auto* panel = w->findChild<QLabel*>("StatusPanel3");
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_EQ(panel->toolTip(), "Calc will not keep the edits of 5/01; Undo brings them back.");
}

// ---- Loan Settings with an edit waiting, and after Recalc

// A list of the Loan Settings dialog set to another item, and whether that
// moves any figure of the loan above. By the loan's terms: no points, a
// first period of exactly one month (1 January to 1 February), monthly
// payments on the 1st; so how points are paid, odd days, a short first
// period and twice-monthly days do not enter any figure, while the rate
// basis (Actual/365 counts each month's days: 31 / 365 x 6 % on
// 10,000.00 is 50.96 for January, not 50.00) and Half Monthly (26 payments
// a year) do.
struct SettingCase {
    const char* Name;
    const char* Combo;
    int Item;
    bool MovesFigures;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.Name; }

const SettingCase kSettings[] = {
    {"PointsPaidHowWithoutPoints", "cbxPointsAre", 2, false},
    {"OddDaysPaidWhenWithoutOddDays", "cbxLongInterestPmtMthd", 3, false},
    {"OddDaysCalculationWithoutOddDays", "cbxLongInterestCalcMthd", 0, false},
    {"ShortPeriodCalculationWithoutAShortPeriod", "cbxShortInterestCalcMthd", 0, false},
    {"TwiceMonthlyDaysOfAMonthlyLoan", "cbxTwiceMonthly", 3, false},
    {"RateBasisActual365", "cbxRateBasis", 4, true},
    {"HalfMonthly", "cbxAccelMthd", 1, true},
};

class SettingWithAnEdit : public LeavingEdits,
                          public ::testing::WithParamInterface<std::tuple<SettingCase, bool>> {};

TEST_P(SettingWithAnEdit, KeepsTheScheduleOrSetsItAsideAndSaysSo)
{
    const auto& [c, recalculated] = GetParam();
    TcalcAmort* w = OpenWithExtraPayment(recalculated);
    ASSERT_NE(w, nullptr);
    const TLoanSettings before = TLoanSettings::Of(w->Buf());
    ChangeSetting(w, c.Combo, c.Item);
    EXPECT_NE(TLoanSettings::Of(w->Buf()), before) << "the setting was not taken";

    if (!c.MovesFigures) {
        // The schedule and its edit stay as they were.
        EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
        EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
        if (!recalculated) {
            ExpectWaitingForRecalc(w);
            PressCtrlF9(w);
        }
        ExpectExtraPaid(w);
        return;
    }
    EXPECT_EQ(Texts(), QStringList{kEditsBox});
    ExpectSetAside(w);
    // Undo: the settings the lines were made with, and the lines.
    w->btnUndo->click();
    Settle();
    EXPECT_EQ(TLoanSettings::Of(w->Buf()), before);
    ASSERT_TRUE(w->Buf().HasSchedule());
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
    if (recalculated) {
        ExpectExtraPaid(w);
    } else {
        ExpectWaitingForRecalc(w);
        PressCtrlF9(w);
        ExpectExtraPaid(w);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, SettingWithAnEdit, ::testing::Combine(::testing::ValuesIn(kSettings), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_AfterRecalc" : "_WaitingForRecalc");
                         });

// ---- Undo after a change of each of the twelve settings
//
// Each list of Loan Settings set to its next item, OK, then Undo: the
// settings are as they were before, and the extra payment of 5/01 given
// before the change stays, waiting for Recalc as it was (or recalculated),
// whether the setting moved a figure of the loan (its schedule was set
// aside and comes back) or not (it stayed). Recalc then pays it as before.
// (After a setting that moved no figure, Undo dropped the extra payment
// and kept the setting.)
const char* const kTwelveLists[] = {"cbxRateBasis",           "cbxAccelMthd",           "cbxPointsAre",
                                    "cbxAdjustLastMthd",      "cbxUSRule",              "cbxTwiceMonthly",
                                    "cbxWeekendAdjust",       "cbxLastDayMonthMthd",    "cbxLongInterestPmtMthd",
                                    "cbxLongInterestCalcMthd", "cbxShortInterestPmtMthd", "cbxShortInterestCalcMthd"};

// Loan Settings..., the list set to the item after the one it shows, OK.
void ChangeToNextItem(TcalcAmort* w, const char* combo)
{
    bool seen = false;
    OnModal<TfrmAmortSettings>(
        [combo](TfrmAmortSettings* d) {
            QComboBox* c = d->Combo(combo);
            ASSERT_NE(c, nullptr) << combo;
            c->setCurrentIndex((c->currentIndex() + 1) % c->count());
            d->btnClose->click();
        },
        &seen);
    w->MenuItem("mnuLoanSettings")->trigger();
    Settle();
    EXPECT_TRUE(seen);
}

class UndoOfASetting : public LeavingEdits, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(UndoOfASetting, BringsBackTheSettingsAndKeepsTheEditsBeforeIt)
{
    const auto& [combo, recalculated] = GetParam();
    TcalcAmort* w = OpenWithExtraPayment(recalculated);
    ASSERT_NE(w, nullptr);
    const TLoanSettings before = TLoanSettings::Of(w->Buf());
    const double payment = static_cast<double>(w->findChild<TEntryField*>("oedPmt")->Value());
    ChangeToNextItem(w, combo);
    ASSERT_NE(TLoanSettings::Of(w->Buf()), before) << "the setting was not taken";

    w->btnUndo->click();
    Settle();
    EXPECT_EQ(TLoanSettings::Of(w->Buf()), before);
    EXPECT_EQ(static_cast<double>(w->findChild<TEntryField*>("oedPmt")->Value()), payment);
    ASSERT_TRUE(w->Buf().HasSchedule());
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
    EXPECT_EQ(LabelOf(w, 5), "5/01" + kDagger);
    EXPECT_TRUE(w->UnsavedLoan());
    if (!recalculated) {
        ExpectWaitingForRecalc(w);
        PressCtrlF9(w);
    }
    ExpectExtraPaid(w);
}

INSTANTIATE_TEST_SUITE_P(Each, UndoOfASetting, ::testing::Combine(::testing::ValuesIn(kTwelveLists), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)).substr(3) +
                                    (std::get<1>(info.param) ? "_AfterRecalc" : "_WaitingForRecalc");
                         });

// ---- every way the schedule goes while an edit waits

struct GoneCase {
    const char* Name;
    std::function<void(TcalcAmort*)> Act;
    // What the boxes said, besides.
    QStringList Said;
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.Name; }

class ScheduleGoneWithAnEdit : public LeavingEdits, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ScheduleGoneWithAnEdit, NothingWaitsForRecalcAndUndoBringsTheEditBack)
{
    TcalcAmort* w = OpenWithExtraPayment(false);
    ASSERT_NE(w, nullptr);
    boxes_.SetAnswer(MsgResult::No);
    GetParam().Act(w);
    Settle();
    ExpectSetAside(w);
    EXPECT_EQ(Texts(), GetParam().Said);

    w->btnUndo->click();
    Settle();
    ExpectWaitingForRecalc(w);
    EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
    EXPECT_EQ(LabelOf(w, 5), "5/01" + kDagger);
    PressCtrlF9(w);
    ExpectExtraPaid(w);
}

INSTANTIATE_TEST_SUITE_P(
    Each, ScheduleGoneWithAnEdit,
    ::testing::Values(
        GoneCase{"LoanSettings", [](TcalcAmort* w) { ChangeSetting(w, "cbxRateBasis", 4); }, {kEditsBox}},
        GoneCase{"TypedRate", [](TcalcAmort* w) { wintest::Type(w, "oedRate", "7"); }, {}},
        GoneCase{"ForcePaymentUnticked", [](TcalcAmort* w) { Tick(w, "mnuForcePmtCalc", false); }, {kEditsBox}},
        GoneCase{"OptimizePaymentsTicked",
                 [](TcalcAmort* w) {
                     Tick(w, "mnuOptimizePmts", !w->MenuItem("mnuOptimizePmts")->isChecked());
                 },
                 {kEditsBox}},
        // Reset asks first (No: reset all the same).
        GoneCase{"Reset", [](TcalcAmort* w) { w->btnReset->click(); }, {kUnsaved}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Close

// The state the loan is in when the window is closed, and what the user
// answers if asked.
struct CloseCase {
    const char* Name;
    // Brings the window to the state; folder: where files may go.
    std::function<void(TcalcAmort*, const QString& folder)> Before;
    bool Asked;
    MsgResult Answer;
    bool Closes;
    // The save dialog is cancelled.
    bool NoFile = false;
    // Kept, the schedule is the one Recalc made (not waiting for it).
    bool KeptRecalculated = false;
    // Saved, the loan's collateral in the file.
    const char* Collateral = "";
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Name; }

class CloseWindow : public LeavingEdits, public ::testing::WithParamInterface<CloseCase> {
protected:
    QString Path() const { return dir_.filePath("loan.amo"); }
};

// Quick Save of the loan into the file, the loan details skipped.
void QuickSaveTo(TcalcAmort* w, const QString& path)
{
    OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
    ScopedFileDialogAnswers answers({path});
    w->btnSave->click();
    Settle();
}

void EditWaiting(TcalcAmort* w, const QString& = {})
{
    TypeLoan(w, "10000", "36", "6", "0");
    w->btnCalc->click();
    Settle();
    ExtraPaymentInPeriodDetails(w, 5, "1000");
}

// The extra payment recalculated, then a rate typed: the schedule is set
// aside with the edit, which only Undo brings back.
void EditSetAside(TcalcAmort* w, const QString& = {})
{
    EditWaiting(w);
    PressCtrlF9(w);
    wintest::Type(w, "oedRate", "7");
    Settle();
    EXPECT_FALSE(w->Buf().HasSchedule());
}

void SavedThenSetAside(TcalcAmort* w, const QString& folder)
{
    EditWaiting(w);
    QuickSaveTo(w, folder + "/saved.amo");
    wintest::Type(w, "oedRate", "7");
    Settle();
}

void SavedThenOpened(TcalcAmort* w, const QString& folder)
{
    EditWaiting(w);
    QuickSaveTo(w, folder + "/saved.amo");
    ScopedFileDialogAnswers answers({folder + "/saved.amo"});
    w->btnOpen->click();
    Settle();
    EXPECT_TRUE(w->Calculated());
}

// Saved as it shows, then printed with its collateral typed into the loan
// details: the details go into the loan record a save keeps.
void DetailsTypedAtPrint(TcalcAmort* w, const QString& folder)
{
    EditWaiting(w);
    QuickSaveTo(w, folder + "/saved.amo");
    ScopedReportRecorder reports;
    bool seen = false;
    OnModal<TfrmAmortDetails>(
        [](TfrmAmortDetails* d) {
            wintest::Type(d, "oedFName", "John");
            wintest::Type(d, "oedCollateral", "1998 sedan");
            d->OkButton()->click();
        },
        &seen);
    w->btnPrint->click();
    Settle();
    EXPECT_TRUE(seen);
    EXPECT_EQ(reports.Runs().size(), 1u);
}

// Reset with the edit waiting, answered No (as every question before the
// one the test looks at): the user let the loan go (Undo would still bring
// it back).
void LetGoAtReset(TcalcAmort* w, const QString& = {})
{
    EditWaiting(w);
    w->btnReset->click();
    Settle();
    EXPECT_FALSE(w->Buf().HasSchedule());
}

TEST_P(CloseWindow, AsksBeforeALoanNotSavedGoes)
{
    const CloseCase& c = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    boxes_.SetAnswer(MsgResult::No);
    c.Before(w, dir_.path());
    const size_t mark = boxes_.Messages().size();
    boxes_.SetAnswer(c.Answer);
    const bool saves = c.Asked && c.Answer == MsgResult::Yes;
    // Yes saves to this file; the loan details come first.
    if (saves)
        OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
    {
        ScopedFileDialogAnswers answers({c.NoFile ? QString() : Path()});
        w->btnClose->click();
        Settle();
    }
    EXPECT_EQ(Texts(mark), c.Asked ? QStringList{kUnsaved} : QStringList{});
    if (c.Asked && boxes_.Messages().size() > mark) {
        EXPECT_EQ(boxes_.Messages()[mark].Buttons, MsgButtons::YesNoCancel);
    }
    EXPECT_EQ(StillOpen(w), !c.Closes);
    if (!c.Closes) {
        // A window closed after all is gone: nothing more to look at.
        ASSERT_TRUE(StillOpen(w));
        // Kept: the edit still waits, or as Recalc made it (Save runs Recalc
        // before it asks for the file); no file, and no word of one.
        EXPECT_EQ(w->Buf().Lines[5].ExtraPmt, 1000);
        if (c.KeptRecalculated)
            ExpectExtraPaid(w);
        else
            ExpectWaitingForRecalc(w);
        EXPECT_FALSE(QFile::exists(Path()));
        return;
    }
    if (saves) {
        // Saved as Recalc makes it: 34 lines, the last paying 57.97.
        TbufFlexAmort saved;
        saved.LoadFromFile(Path().toStdString());
        ASSERT_EQ(saved.Lines.size(), 34u);
        EXPECT_EQ(saved.Lines[5].ExtraPmt, 1000);
        EXPECT_NEAR(saved.Lines[33].Pmt, 57.97, 1e-9);
        EXPECT_EQ(saved.LoanRecord().Collateral, c.Collateral);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, CloseWindow,
    ::testing::Values(
        CloseCase{"EditWaitingCancel", EditWaiting, true, MsgResult::Cancel, false},
        CloseCase{"EditWaitingNo", EditWaiting, true, MsgResult::No, true},
        CloseCase{"EditWaitingYesSaves", EditWaiting, true, MsgResult::Yes, true},
        // Yes, and the file dialog cancelled: nothing saved, the window stays.
        CloseCase{"EditWaitingYesThenNoFile", EditWaiting, true, MsgResult::Yes, false, true, true},
        // The edit recalculated and not saved: asked all the same.
        CloseCase{"EditRecalculatedCancel",
                  [](TcalcAmort* w, const QString&) {
                      EditWaiting(w);
                      PressCtrlF9(w);
                  },
                  true, MsgResult::Cancel, false, false, true},
        CloseCase{"CalculatedNotSaved",
                  [](TcalcAmort* w, const QString&) {
                      TypeLoan(w, "10000", "36", "6", "0");
                      w->btnCalc->click();
                  },
                  true, MsgResult::No, true},
        CloseCase{"SavedAsShown",
                  [](TcalcAmort* w, const QString& folder) {
                      EditWaiting(w);
                      QuickSaveTo(w, folder + "/saved.amo");
                  },
                  false, MsgResult::Yes, true},
        // Opened from a file and unchanged.
        CloseCase{"OpenedAndUnchanged", SavedThenOpened, false, MsgResult::Yes, true},
        CloseCase{"NothingCalculated", [](TcalcAmort* w, const QString&) { TypeLoan(w, "10000", "36", "6", "0"); },
                  false, MsgResult::Yes, true},
        // A typed change set the edited schedule aside: closing drops it.
        CloseCase{"EditSetAsideNo", EditSetAside, true, MsgResult::No, true},
        // Yes saves the loan the schedule was made for, with its edit.
        CloseCase{"EditSetAsideYesSaves", EditSetAside, true, MsgResult::Yes, true},
        // Set aside as it was saved: nothing of it is lost.
        CloseCase{"SavedThenSetAside", SavedThenSetAside, false, MsgResult::Yes, true},
        // Reset asked already, and was answered No.
        CloseCase{"LetGoAtReset", LetGoAtReset, false, MsgResult::Yes, true},
        // Details typed at Print are the loan's: asked, Cancel keeps them;
        // Yes saves them.
        CloseCase{"DetailsTypedAtPrintCancel", DetailsTypedAtPrint, true, MsgResult::Cancel, false, false, true},
        CloseCase{"DetailsTypedAtPrintYesSaves", DetailsTypedAtPrint, true, MsgResult::Yes, true, false, false,
                  "1998 sedan"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Open

// Open asks as Close does, with Yes and No: before a loan not saved as it
// shows, a line edit waiting, or edits a change set aside; not after a save
// or an open of the loan as it shows. (It asked whenever a schedule was on
// show, a loan saved or opened a moment before too.) The file dialog is
// cancelled: the window keeps its loan.
struct OpenCase {
    const char* Name;
    std::function<void(TcalcAmort*, const QString& folder)> Before;
    bool Asked;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.Name; }

class OpenLoan : public LeavingEdits, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenLoan, AsksAsCloseDoes)
{
    const OpenCase& c = GetParam();
    TcalcAmort* w = Open();
    ASSERT_NE(w, nullptr);
    boxes_.SetAnswer(MsgResult::No);
    c.Before(w, dir_.path());
    const size_t mark = boxes_.Messages().size();
    {
        ScopedFileDialogAnswers none({QString()});
        w->btnOpen->click();
        Settle();
    }
    EXPECT_EQ(Texts(mark), c.Asked ? QStringList{kUnsaved} : QStringList{});
    if (c.Asked && boxes_.Messages().size() > mark) {
        EXPECT_EQ(boxes_.Messages()[mark].Buttons, MsgButtons::YesNo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, OpenLoan,
    ::testing::Values(OpenCase{"EditWaiting", EditWaiting, true},
                      OpenCase{"CalculatedNotSaved",
                               [](TcalcAmort* w, const QString&) {
                                   TypeLoan(w, "10000", "36", "6", "0");
                                   w->btnCalc->click();
                               },
                               true},
                      OpenCase{"EditSetAside", EditSetAside, true},
                      OpenCase{"SavedAsShown",
                               [](TcalcAmort* w, const QString& folder) {
                                   EditWaiting(w);
                                   QuickSaveTo(w, folder + "/saved.amo");
                               },
                               false},
                      OpenCase{"SavedThenOpened", SavedThenOpened, false},
                      OpenCase{"SavedThenSetAside", SavedThenSetAside, false},
                      OpenCase{"LetGoAtReset", LetGoAtReset, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Reset, and the end of the program

double ValueOf(TcalcAmort* w, const char* name)
{
    return static_cast<double>(w->findChild<TEntryField*>(name)->Value());
}

// Reset while the extra payment waits for Recalc. Cancel: nothing changes.
// Yes with the save dialog cancelled: nothing is reset (Save ran Recalc
// first), and nothing is said of the file. No: the window is reset, and
// Undo brings back the loan with its lines and the edit. A loan saved as it
// shows is reset without a question, and Undo brings it back as well.
TEST_F(LeavingEdits, ResetAsksAndUndoBringsBackWhatItDropped)
{
    TcalcAmort* w = OpenWithExtraPayment(false);
    ASSERT_NE(w, nullptr);
    boxes_.SetAnswer(MsgResult::Cancel);
    w->btnReset->click();
    Settle();
    EXPECT_EQ(Texts(), QStringList{kUnsaved});
    ExpectWaitingForRecalc(w);

    boxes_.SetAnswer(MsgResult::Yes);
    OnModal<TfrmAmortDetails>([](TfrmAmortDetails* d) { d->SkipButton()->click(); });
    {
        ScopedFileDialogAnswers none({QString()});
        w->btnReset->click();
        Settle();
    }
    EXPECT_EQ(Texts(), (QStringList{kUnsaved, kUnsaved}));
    ExpectExtraPaid(w);
    EXPECT_EQ(ValueOf(w, "oedPV"), 10000);

    boxes_.SetAnswer(MsgResult::No);
    w->btnReset->click();
    Settle();
    EXPECT_EQ(Texts().size(), 3);
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 0);
    EXPECT_EQ(w->StatusPanel(3), kEditsNote);
    w->btnUndo->click();
    Settle();
    EXPECT_EQ(ValueOf(w, "oedPV"), 10000);
    EXPECT_NEAR(ValueOf(w, "oedRate"), 6, 1e-6);
    ExpectExtraPaid(w);

    QuickSaveTo(w, dir_.filePath("reset.amo"));
    const size_t mark = boxes_.Messages().size();
    w->btnReset->click();
    Settle();
    EXPECT_EQ(Texts(mark), QStringList{});
    EXPECT_EQ(ValueOf(w, "oedPV"), 0);
    w->btnUndo->click();
    Settle();
    ExpectExtraPaid(w);
}

// Ending the program with an edit waiting: the window asks; Cancel keeps
// the program (its main window) open, No lets it end.
TEST_F(LeavingEdits, TheProgramEndsOnlyWhenTheWindowLetsItsLoanGo)
{
    TcalcAmort* w = OpenWithExtraPayment(false);
    ASSERT_NE(w, nullptr);
    boxes_.SetAnswer(MsgResult::Cancel);
    EXPECT_FALSE(main_->close());
    EXPECT_TRUE(StillOpen(w));
    EXPECT_EQ(Texts(), QStringList{kUnsaved});
    boxes_.SetAnswer(MsgResult::No);
    EXPECT_TRUE(main_->close());
    EXPECT_FALSE(StillOpen(w));
}

// A loan got from the database with its extra payment: a setting no figure
// depends on keeps it, and the next Save writes it (Trans.dbf holds
// 1,000.00 with line 5, and 34 lines); a setting that moves figures sets it
// aside, says so, and Undo brings it back.
TEST_F(LeavingEdits, ALoanGotFromTheDatabaseKeepsItsExtraPayment)
{
    TcalcAmort* w = OpenWithExtraPayment(true);
    ASSERT_NE(w, nullptr);
    TickBefore(w, "mnuQuickSaveLoad", false);
    ASSERT_TRUE(SaveForJohnSmith(w));
    ASSERT_TRUE(ResetAndGetSmithsLoan(w));
    ExpectExtraPaid(w);

    const size_t mark = boxes_.Messages().size();
    ChangeSetting(w, "cbxPointsAre", 2);
    EXPECT_EQ(Texts(mark), QStringList{});
    ExpectExtraPaid(w);
    bool done = false;
    AnswerTheLoanOf("smi", &done);
    w->btnSave->click();
    Settle();
    ASSERT_TRUE(done);
    // No question: the loan is as this window got it.
    EXPECT_EQ(Texts(mark), QStringList{});
    const std::map<int, double> extra = ExtraPaymentsSaved(Folder(), "1");
    EXPECT_EQ(extra.size(), 34u);
    EXPECT_EQ(extra.at(5), 1000);
    EXPECT_EQ(extra.at(6), 0);
    {
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = Folder().toStdString();
        loans.Open();
        loans.First();
        EXPECT_EQ(loans.GetNumber("PNTSPDMETH"), 3);  // Amortized, counting from 1
    }

    ChangeSetting(w, "cbxRateBasis", 4);
    EXPECT_EQ(Texts(mark), QStringList{kEditsBox});
    ExpectSetAside(w);
    w->btnUndo->click();
    Settle();
    ExpectExtraPaid(w);
}

} // namespace
} // namespace kelro::amort_dialogs_test
