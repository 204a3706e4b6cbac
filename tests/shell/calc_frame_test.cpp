/*
 * Tests the shared calculator frame through a small test deposit calculator, against a scratch
 * registry store, a temporary Last-file folder and a fixed "today". The fixture opens windows into
 * two numbered cells, tracks them with QPointer so teardown deletes only those still alive, and
 * records message boxes. Cases cover the values a window opens with (last calculation, local,
 * global or built-in defaults, or a Last file), Calc, Undo and Reset, what closing stores and how
 * often it saves, the Options page, print and clipboard output, and saving and loading case files,
 * including the refusal of damaged ones.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "platform/transfer_qt.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"
#include "shell/test_calculator.h"

namespace kelro {
namespace {

using testcalc::kTitle;
using testcalc::TcalcTest;

// The calculator's registry key (a function: ProductKey is another file's
// global and may not exist yet while this file's globals are made).
QString CalcKey() { return ProductKey + "\\" + kTitle; }

class FrameTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before anything is opened.
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        // The Last file goes under "data" in the temporary directory; the string is kept as a
        // member for the setter.
        lastFolder_ = dir_.filePath("data").toStdString();
        SetLastFileFolder(lastFolder_);
        // 14 December 2026, a fixed "today" for the built-in start date.
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
    }

    void TearDown() override
    {
        // Windows already closed by Close were deleted and their QPointers are null, so only live
        // ones are deleted here.
        for (auto& w : windows_)
            if (w)
                delete w.data();
        // Lets pending work from the deleted windows run while the store still exists; the store
        // is reset last.
        QApplication::processEvents();
        SetTodayProvider({});
        SetLastFileFolder({});
        store_.reset();
    }

    // number is 1-based: window n uses cells_[n - 1]. The cell's address is handed over so the
    // window can clear it when it closes.
    TcalcTest* Open(int number = 1, bool lastFile = false, TCalculatorFlags flags = {})
    {
        auto* w = new TcalcTest(nullptr, lastFile);
        windows_.push_back(w);
        w->ShowCalculatorWindow(number, &cells_[number - 1], flags);
        cells_[number - 1] = w;
        // Lets the work queued when the window shows run before the test reads its fields.
        QApplication::processEvents();
        return w;
    }

    // Closes like the close box does and lets the deferred delete run.
    static void Close(TcalcTest* w)
    {
        w->close();
        QApplication::processEvents();
        // processEvents does not run deleteLater's deferred deletes; sending them explicitly
        // deletes the window here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static TEntryField* Field(QWidget* w, const char* name) { return w->findChild<TEntryField*>(name); }
    static void Type(QWidget* w, const char* name, const QString& text)
    {
        TEntryField* f = Field(w, name);
        f->setText(text);
        f->setModified(true);
    }
    static QString Text(QWidget* w, const char* name) { return Field(w, name)->text(); }

    TStRegIniEx& Store() { return store_->Store(); }
    const std::vector<MessageRequest>& Messages() const { return messages_.Messages(); }
    void WriteCalcFloat(const QString& name, double v)
    {
        // The store's current subkey is shared state, so each write sets it first.
        Store().SetCurSubKey(CalcKey());
        Store().WriteFloat(name, v);
    }
    void WriteCalcBool(const QString& name, bool v)
    {
        Store().SetCurSubKey(CalcKey());
        Store().WriteBoolean(name, v);
    }
    // Writes the five start options; Defaults is always the opposite of Last entered calculation.
    void WriteChoice(bool lastCalc, bool local, bool global, bool publisher)
    {
        WriteCalcBool("DefaultLast entered calculation", lastCalc);
        WriteCalcBool("DefaultDefaults", !lastCalc);
        WriteCalcBool("DefaultLocal", local);
        WriteCalcBool("DefaultGlobal", global);
        WriteCalcBool("DefaultPublisher's", publisher);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    std::string lastFolder_;
    ScopedMessageRecorder messages_;
    // Two cells, for windows numbered 1 and 2.
    TCalcWindowCell cells_[2];
    // QPointer so windows deleted by Close are skipped at teardown.
    std::vector<QPointer<TcalcTest>> windows_;
};

// ---- the start rule ------------------------------------------------------------

struct StartCase {
    const char* name;
    bool lastFile;
    // Runs before the window opens, to seed the registry or the Last file.
    std::function<void(FrameTest&)> prepare;
    const char* amount; // texts the window opens with
    const char* rate;
    bool rbLastCalc, rbDefaults, rbLocal, rbGlobal, rbPublisher;
};

class StartRuleTest : public FrameTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartRuleTest, WindowOpensWithTheChosenValues)
{
    const StartCase& c = GetParam();
    c.prepare(*this);
    TcalcTest* w = Open(1, c.lastFile);
    EXPECT_EQ(Text(w, "oedPV"), c.amount);
    EXPECT_EQ(Text(w, "oedRate"), c.rate);
    EXPECT_EQ(w->rbLastCalc->isChecked(), c.rbLastCalc);
    EXPECT_EQ(w->rbDefaults->isChecked(), c.rbDefaults);
    EXPECT_EQ(w->rbLocal->isChecked(), c.rbLocal);
    EXPECT_EQ(w->rbGlobal->isChecked(), c.rbGlobal);
    EXPECT_EQ(w->rbPublisher->isChecked(), c.rbPublisher);
    EXPECT_TRUE(Messages().empty());
}

// A second window of the same program would see what the first stored: the
// registry values below are what a closed window leaves behind.
INSTANTIATE_TEST_SUITE_P(
    Frame, StartRuleTest,
    ::testing::Values(
        // Nothing stored: "Last entered calculation" finds nothing, the
        // built-in values stay (amount 1000, rate 5).
        StartCase{"FirstStart", false, [](auto&) {}, "$1,000.00", "5.0000", true, false, false, false, true},
        StartCase{"LastCalculationInTheRegistry", false,
                  [](auto& t) {
                      // Values are stored under the fields' label captions; option values carry
                      // the "Default" prefix.
                      t.WriteCalcFloat("&Amount?:", 2500);
                      t.WriteCalcFloat("Annual &Rate? (%):", 6.5);
                  },
                  "$2,500.00", "6.5000", true, false, false, false, true},
        StartCase{"LocalDefaults", false,
                  [](auto& t) {
                      t.WriteCalcFloat("&Amount?:", 2500); // not used: Defaults chosen
                      t.WriteCalcFloat("DefaultAnnual &Rate? (%):", 7.25);
                      t.WriteChoice(false, true, false, false);
                  },
                  "$1,000.00", "7.2500", false, true, true, false, false},
        StartCase{"GlobalDefaults", false,
                  [](auto& t) {
                      // Global defaults come from the store's shared annual rate: 8.5 here, with
                      // the amount left built-in.
                      t.Store().SetAnnualRate(8.5f);
                      t.WriteChoice(false, false, true, false);
                  },
                  "$1,000.00", "8.5000", false, true, false, true, false},
        StartCase{"PublishersValues", false,
                  [](auto& t) {
                      // Publisher's values ignore both the stored amount and the local default
                      // rate: amount 1000, rate 5.
                      t.WriteCalcFloat("&Amount?:", 2500);
                      t.WriteCalcFloat("DefaultAnnual &Rate? (%):", 7.25);
                      t.WriteChoice(false, false, false, true);
                  },
                  "$1,000.00", "5.0000", false, true, false, false, true},
        // A Last file of another type cannot be read: the window opens on
        // its local defaults and its Options page says so.
        StartCase{"ForeignLastFileFallsBackToLocal", true,
                  [](auto& t) {
                      t.WriteCalcFloat("DefaultAnnual &Rate? (%):", 7.25);
                      // A header for another calculator's record type, written as this
                      // calculator's Last file.
                      const auto header = TCalcFileHeader::For(NPVCalcRec).Encode();
                      WriteFileAtomically(LastFilePath(testcalc::TestCalcRec), header);
                  },
                  "$1,000.00", "7.2500", false, true, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// 70000 years is outside the field, so the stored value is passed over and the field shows the
// built-in 10.
TEST_F(FrameTest, StoredYearsOutsideTheFieldKeepTheBuiltInValue)
{
    Store().SetCurSubKey(CalcKey());
    Store().WriteInteger("&Years? (#):", 70000);
    TcalcTest* w = Open();
    EXPECT_EQ(Text(w, "oedYears"), "10");
}

// After Calc, the first window's buffer is the record other windows start from; window 2 opens on
// its amount and result, and closing window 1 withdraws it.
TEST_F(FrameTest, CalcPublishesItsRecordAndASecondWindowStartsFromIt)
{
    TcalcTest* w1 = Open(1);
    Type(w1, "oedPV", "5000");
    w1->btnCalc->click();
    // 5000 x (1 + 0.05/12)^120 = 8235.05 (compound interest, 10 years monthly).
    EXPECT_EQ(Text(w1, "oedFV"), "$8,235.05");
    EXPECT_EQ(TCalcFrame::LastCalculatedRecord(kTitle), &w1->Buffer());

    TcalcTest* w2 = Open(2);
    EXPECT_EQ(w2->windowTitle(), "Test Deposit Calculator 2");
    EXPECT_EQ(Text(w2, "oedPV"), "$5,000.00");
    EXPECT_EQ(Text(w2, "oedFV"), "$8,235.05");

    Close(w1);
    EXPECT_EQ(TCalcFrame::LastCalculatedRecord(kTitle), nullptr);
}

// Years of 0 fails the calculation: the typed texts stay, the result stays at zero and no record
// is published.
TEST_F(FrameTest, FailedCalcKeepsTheScreenAndThePublishedRecord)
{
    TcalcTest* w = Open();
    Type(w, "oedPV", "750");
    Type(w, "oedYears", "0");
    w->btnCalc->click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Years must be above zero."); // the full stop is added
    EXPECT_EQ(Messages()[0].Icon, MsgIcon::Error);
    EXPECT_EQ(Messages()[0].Caption, "Kelvaro!, The Financial Calculator");
    EXPECT_EQ(Text(w, "oedPV"), "$750.00");
    EXPECT_EQ(Text(w, "oedYears"), "0");
    EXPECT_EQ(Text(w, "oedFV"), "$0.00");
    EXPECT_EQ(TCalcFrame::LastCalculatedRecord(kTitle), nullptr);
}

// "12x" is refused and named in the status bar; the field falls back to its last good 1000, and
// the calculation goes on with it.
TEST_F(FrameTest, UnreadableEntryIsRefusedAndNamedInTheStatusBar)
{
    TcalcTest* w = Open();
    Type(w, "oedPV", "12x");
    w->btnCalc->click();
    EXPECT_TRUE(w->StatusBar1->currentMessage().contains("\"x\" cannot be part of a number"));
    EXPECT_EQ(Text(w, "oedPV"), "$1,000.00"); // the last good value came back and was used
    EXPECT_EQ(Text(w, "oedFV"), "$1,647.01"); // 1000 x (1 + 0.05/12)^120
    EXPECT_TRUE(Messages().empty());
}

// The reason for a refused entry stays in the status bar while the user
// reads it, whatever the time, and goes at the user's next key or click in
// the window, as the note beside the field does (a modifier alone is no key).
struct StatusActCase {
    // What the user does next, and whether the reason should still be showing after it.
    const char* name;
    std::function<void(TcalcTest*)> act;
    bool stillSaid;
};
class StatusBarReason : public FrameTest, public ::testing::WithParamInterface<StatusActCase> {};
TEST_P(StatusBarReason, GoesAtTheUsersNextKeyOrClick)
{
    TcalcTest* w = Open();
    // The window is made active so the key and click below count as the user's.
    w->activateWindow();
    TEntryField* pv = Field(w, "oedPV");
    pv->setFocus();
    pv->setText("12x");
    pv->setModified(true);
    // Leaving the field by Tab refuses the entry; the short wait lets the reason reach the status
    // bar.
    QTest::keyClick(pv, Qt::Key_Tab); // leaves the field: refused
    QTest::qWait(50);
    ASSERT_TRUE(w->StatusBar1->currentMessage().contains("\"x\" cannot be part of a number"))
        << w->StatusBar1->currentMessage().toStdString();
    GetParam().act(w);
    QApplication::processEvents();
    EXPECT_EQ(!w->StatusBar1->currentMessage().isEmpty(), GetParam().stillSaid)
        << w->StatusBar1->currentMessage().toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    Acts, StatusBarReason,
    ::testing::Values(
        StatusActCase{"ShiftAlone",
                      [](TcalcTest* w) { QTest::keyClick(FrameTest::Field(w, "oedRate"), Qt::Key_Shift); }, true},
        StatusActCase{"KeyInTheNextField",
                      [](TcalcTest* w) { QTest::keyClick(FrameTest::Field(w, "oedRate"), Qt::Key_5); }, false},
        StatusActCase{"ClickInTheWindow",
                      [](TcalcTest* w) { QTest::mouseClick(FrameTest::Field(w, "oedYears"), Qt::LeftButton); }, false},
        StatusActCase{"ClickOnCalc", [](TcalcTest* w) { QTest::mouseClick(w->btnCalc, Qt::LeftButton); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Undo goes back to the values of the last Calc, 2000 at the built-in 5, not to what was typed
// after it.
TEST_F(FrameTest, UndoReturnsToTheLastCalculation)
{
    TcalcTest* w = Open();
    Type(w, "oedPV", "2000");
    w->btnCalc->click();
    Type(w, "oedPV", "99");
    Type(w, "oedRate", "1");
    w->btnUndo->click();
    EXPECT_EQ(Text(w, "oedPV"), "$2,000.00");
    EXPECT_EQ(Text(w, "oedRate"), "5.0000");
}

// Closing the first window stores its inputs; Reset in the second brings them back but leaves the
// result at zero.
TEST_F(FrameTest, ResetBringsBackTheStoredLastCalculation)
{
    TcalcTest* first = Open();
    Type(first, "oedPV", "2500");
    Type(first, "oedRate", "6.5");
    first->btnCalc->click();
    Close(first); // saves the last calculation

    TcalcTest* w = Open();
    Type(w, "oedPV", "1");
    w->btnCalc->click();
    w->btnReset->click();
    EXPECT_EQ(Text(w, "oedPV"), "$2,500.00");
    EXPECT_EQ(Text(w, "oedRate"), "6.5000");
    EXPECT_EQ(Text(w, "oedFV"), "$0.00"); // results are not among the stored values
}

// With Publisher's values chosen, Reset brings back the built-in amount, not the typed 1.
TEST_F(FrameTest, ResetWithPublishersValuesRestoresTheBuiltInInputs)
{
    WriteChoice(false, false, false, true);
    TcalcTest* w = Open();
    Type(w, "oedPV", "1");
    w->btnCalc->click();
    w->btnReset->click();
    EXPECT_EQ(Text(w, "oedPV"), "$1,000.00");
}

// Window 2's position goes under the calculator's key with " 2" appended; the calculation goes
// under the shared key.
TEST_F(FrameTest, CloseSavesTheLastCalculationAndThePosition)
{
    TcalcTest* w = Open(2);
    Type(w, "oedPV", "1234.5");
    w->btnCalc->click();
    w->move(-40, 55);  // the frame's corner, partly off the screen
    const QPoint frameToClient = w->geometry().topLeft() - w->frameGeometry().topLeft();
    Close(w);

    Store().SetCurSubKey(CalcKey());
    EXPECT_DOUBLE_EQ(Store().ReadFloat("&Amount?:", 0), 1234.5);
    // The compounding choice is stored as an integer; 2 is what this window left.
    EXPECT_EQ(Store().ReadInteger("Compounding Perio&d?:", -9), 2);
    Store().SetCurSubKey(CalcKey() + " 2");
    // The frame is brought back to 1; the client area's corner is stored.
    EXPECT_EQ(Store().ReadInteger("Left", 0), 1 + frameToClient.x());
    EXPECT_EQ(Store().ReadInteger("Top", 0), 55 + frameToClient.y());
    // Closing cleared cell 2 through the address Open handed over.
    EXPECT_TRUE(cells_[1].isNull());
}

// Closing stores the last calculation, the options and the position: one
// save for all of them, made before the window is gone, so a program that
// ends next loses none of it.
TEST_F(FrameTest, CloseSavesWhatItStoredOnceAndAtOnce)
{
    // SaveCount counts saves of the registry to disk. Opening may save once at most; closing must
    // add exactly one save, leave nothing pending, and add none while later events run, so the
    // data is on disk before the window is gone.
    TRegistry& reg = store_->Registry();
    const int beforeOpen = reg.SaveCount();
    TcalcTest* w = Open(2);
    const int opened = reg.SaveCount();
    EXPECT_LE(opened - beforeOpen, 1);
    Type(w, "oedPV", "4321");
    w->btnCalc->click();
    w->move(120, 80);
    w->close();
    EXPECT_EQ(reg.SaveCount(), opened + 1);
    EXPECT_FALSE(reg.SavePending());
    QApplication::processEvents();
    EXPECT_EQ(reg.SaveCount(), opened + 1);

    // Reopening reads the store back from disk, proving the save held the values.
    store_->Reopen();
    Store().SetCurSubKey(CalcKey());
    EXPECT_DOUBLE_EQ(Store().ReadFloat("&Amount?:", 0), 4321);
    Store().SetCurSubKey(CalcKey() + " 2");
    EXPECT_TRUE(Store().ValueExists("Left"));
}

// With SavePositions off, closing leaves no Left under window 1's key.
TEST_F(FrameTest, WithoutSavePositionsNothingIsStoredOnClose)
{
    TCalculatorFlags flags;
    flags.SavePositions = false;
    TcalcTest* w = Open(1, false, flags);
    w->move(300, 200);
    Close(w);
    Store().SetCurSubKey(CalcKey() + " 1");
    EXPECT_FALSE(Store().ValueExists("Left"));
}

// The Windows-menu action is removed when its window is deleted.
TEST_F(FrameTest, WindowsMenuItemGoesWithTheWindow)
{
    QMenu menu;
    TcalcTest* w = Open(2);
    FrameAddCalculatorMenuItem(w, &menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Test Deposit Calculator 2");
    Close(w);
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_F(FrameTest, ModuleEntryFunctionsOpenNumberAndFreeTheWindow)
{
    // Module entry points for the test calculator; IsComplete must hold before any of them is
    // called.
    const TCalculatorModule module = CalculatorModuleOf<TcalcTest>();
    ASSERT_TRUE(module.IsComplete());
    auto owner = std::make_unique<QWidget>();
    QMenu menu;
    TCalcWindowCell cell = module.CreateCalculatorWindow(owner.get());
    ASSERT_FALSE(cell.isNull());
    EXPECT_TRUE(cell->isWindow());
    EXPECT_EQ(cell->windowTitle(), "Test Deposit Calculator 1");
    // Showing as number 2 renames the window; the cell's address is handed over as Open does.
    module.ShowCalculatorWindow(cell, 2, &cell, TCalculatorFlags{});
    module.AddCalculatorMenuItem(cell, &menu);
    module.ActivateCalculatorWindow(cell);
    QApplication::processEvents();
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(cell->windowTitle(), "Test Deposit Calculator 2");
    ASSERT_EQ(menu.actions().size(), 1);
    // Freed with its owner, like every window when the main window goes.
    owner.reset();
    EXPECT_TRUE(cell.isNull());
    EXPECT_TRUE(menu.actions().isEmpty());
}

// Help is not installed in the test run, so the button shows the not-installed text built from the
// window's title and its help context.
TEST_F(FrameTest, HelpButtonAsksForTheCalculatorsContext)
{
    TcalcTest* w = Open();
    w->btnHelp->click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, HelpNotInstalledText(w->windowTitle(), 7));
}

// A plain file stands where the Last file's folder must be made, so saving the Last file fails on
// close: one message, and the window is still deleted.
TEST_F(FrameTest, FailingSaveLastIsShownOnceAndTheWindowCloses)
{
    TcalcTest* w = Open(1, true);
    // The Last file's folder cannot be made: a plain file holds its name.
    QFile blocker(dir_.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetLastFileFolder(dir_.filePath("blocked").toStdString());
    QPointer<TcalcTest> watch(w);
    Close(w);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(watch.isNull());
}

// Closing writes "Last.tst"; a new window started from the Last file reads it back and leaves no
// override cursor.
TEST_F(FrameTest, LastFileKeepsTheLastCalculation)
{
    TcalcTest* w = Open(1, true);
    Type(w, "oedPV", "4000");
    w->btnCalc->click();
    Close(w);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(LastFilePath(testcalc::TestCalcRec))));
    EXPECT_EQ(QFileInfo(QString::fromStdString(LastFilePath(testcalc::TestCalcRec))).fileName(), "Last.tst");
    TcalcTest* again = Open(1, true);
    EXPECT_EQ(Text(again, "oedPV"), "$4,000.00");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- Options page --------------------------------------------------------------

TEST_F(FrameTest, LeavingTheOptionsPageWritesTheOptions)
{
    // Leaving the Options page writes the options at once, with no close; combo index 1 is stored
    // as the integer 1.
    TcalcTest* w = Open();
    w->PageControl1->setCurrentWidget(w->pgOptions);
    w->rbDefaults->click();
    w->rbLocal->click();
    Type(w, "oedDefaultRate", "3.5");
    w->findChild<QComboBox*>("cbxDefaultCmpPYR")->setCurrentIndex(1);
    w->PageControl1->setCurrentWidget(w->pgCalculator);

    Store().SetCurSubKey(CalcKey());
    EXPECT_TRUE(Store().ReadBoolean("DefaultDefaults", false));
    EXPECT_TRUE(Store().ReadBoolean("DefaultLocal", false));
    EXPECT_FALSE(Store().ReadBoolean("DefaultLast entered calculation", true));
    EXPECT_FLOAT_EQ(static_cast<float>(Store().ReadFloat("DefaultAnnual &Rate? (%):", 0)), 3.5f);
    EXPECT_EQ(Store().ReadInteger("DefaultCompounding Perio&d?:", -1), 1);
}

// Options changed on the page are written at the latest when the window closes.
TEST_F(FrameTest, OptionsEditedOnTheOptionsPageAreStoredOnClose)
{
    TcalcTest* w = Open();
    w->PageControl1->setCurrentWidget(w->pgOptions);
    w->rbDefaults->click();
    w->rbGlobal->click();
    Close(w);
    Store().SetCurSubKey(CalcKey());
    EXPECT_TRUE(Store().ReadBoolean("DefaultGlobal", false));
    EXPECT_TRUE(Store().ReadBoolean("DefaultDefaults", false));
}

struct EnableCase {
    // The buttons clicked and the enabled states expected afterward.
    const char* name;
    bool defaults, local, global;
    bool gbxDefaults, gbxLocal, field;
};

class EnableOptionsTest : public FrameTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableOptionsTest, GroupsFollowTheButtons)
{
    const EnableCase& c = GetParam();
    TcalcTest* w = Open();
    w->PageControl1->setCurrentWidget(w->pgOptions);
    (c.defaults ? w->rbDefaults : w->rbLastCalc)->click();
    if (c.local)
        w->rbLocal->click();
    else if (c.global)
        w->rbGlobal->click();
    else
        w->rbPublisher->click();
    // Re-runs the page's enable rule after the clicks.
    w->OptionPageClick();
    EXPECT_EQ(w->gbxDefaults->isEnabled(), c.gbxDefaults);
    EXPECT_EQ(w->gbxLocalDefaults->isEnabled(), c.gbxLocal);
    EXPECT_EQ(Field(w, "oedDefaultRate")->isEnabled(), c.field);
}

INSTANTIATE_TEST_SUITE_P(Frame, EnableOptionsTest,
                         ::testing::Values(EnableCase{"LastCalculation", false, true, false, false, false, false},
                                           EnableCase{"DefaultsLocal", true, true, false, true, true, true},
                                           EnableCase{"DefaultsGlobal", true, false, true, true, false, false},
                                           EnableCase{"DefaultsPublisher", true, false, false, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- report, clipboard, files ---------------------------------------------------

TEST_F(FrameTest, PrintRendersTheReportLines)
{
    // Takes each report run instead of printing it, with the job and its drawn items.
    ScopedReportRecorder reports;
    TcalcTest* w = Open();
    w->btnCalc->click();
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Runs()[0].Job.PrinterName, "Default Printer");
    EXPECT_EQ(reports.Runs()[0].Job.Delivery, ReportDelivery::Direct);
    // 1000 x (1 + 0.05/12)^120 = 1647.01.
    EXPECT_EQ(reports.Last().TextLines(),
              (std::vector<std::string>{"Test Deposit Calculator 1", "Amount?:\t$1,000.00", "Annual Rate? (%):\t5.0000",
                                        "Years? (#):\t10", "Compounding Period?:\tMonthly",
                                        "Future Value:\t$1,647.01"}));
    // The title is bold and centred on half the paper width (8.5 / 2).
    const auto& title = reports.Last().Items()[0];
    EXPECT_TRUE(title.Font.Bold);
    EXPECT_DOUBLE_EQ(title.Y, 1.5);
}

TEST_F(FrameTest, CopyPutsTheResultsOnTheClipboard)
{
    TcalcTest* w = Open();
    w->btnCalc->click();
    // The label is padded to 24 characters and the value right-aligned in 16, each line ending in
    // CR LF.
    w->btnCopy->click();
    // "%-24s %16.2m\r\n" and friends, written out by hand.
    EXPECT_EQ(ClipboardText(), "Test Deposit Calculator 1\r\n\r\n"
                               "Amount?:                        $1,000.00\r\n"
                               "Annual Rate? (%):                  5.0000\r\n"
                               "Years? (#):                            10\r\n"
                               "Compounding Period?:              Monthly\r\n"
                               "Future Value:                   $1,647.01\r\n");
}

TEST_F(FrameTest, SaveAndLoadGoThroughTheDialogsAndTheDataFolder)
{
    // The path has no extension; the dialog's answer adds ".tst", the default extension the frame
    // asks for.
    const QString path = dir_.filePath("cases/deposit");
    QDir().mkpath(dir_.filePath("cases"));
    TcalcTest* w = Open();
    Type(w, "oedPV", "3210");
    {
        ScopedFileDialogAnswers answers({path + ".tst"});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].DefaultExt, "tst");
    }
    const auto bytes = ReadWholeFile((path + ".tst").toStdString());
    // Header 19 + 6 labels x 256 + double 8 + single 4 + integer 2 + combo 264
    // + date 4 + double 8 = 19 + 1536 + 290 = 1845.
    EXPECT_EQ(bytes.size(), 1845u);
    // The data folder becomes the saved file's folder, with a trailing slash.
    EXPECT_EQ(Store().DataFolder(), dir_.filePath("cases") + "/");

    // The screen is changed and recalculated, so the load must bring back 3210.
    Type(w, "oedPV", "1");
    w->btnCalc->click();
    {
        ScopedFileDialogAnswers answers({path + ".tst"});
        w->btnLoad->click();
    }
    EXPECT_EQ(Text(w, "oedPV"), "$3,210.00");
    EXPECT_TRUE(Messages().empty());
}

// An empty answer is a cancelled dialog: no load, no message, and the data folder stays.
TEST_F(FrameTest, CancelledDialogChangesNothing)
{
    TcalcTest* w = Open();
    const QString before = Store().DataFolder();
    ScopedFileDialogAnswers answers({""});
    w->btnLoad->click();
    EXPECT_EQ(Store().DataFolder(), before);
    EXPECT_TRUE(Messages().empty());
}

struct BadFileCase {
    const char* name;
    // Takes the bytes of a good saved file and returns the damaged version written to disk.
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> spoil;
};

class BadCaseFileTest : public FrameTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadCaseFileTest, IsRefusedWithTheWindowUnchanged)
{
    TcalcTest* w = Open();
    Type(w, "oedPV", "3210");
    const QString good = dir_.filePath("good.tst");
    {
        ScopedFileDialogAnswers answers({good});
        w->btnSave->click();
    }
    const QString bad = dir_.filePath("bad.tst");
    const auto spoiled = GetParam().spoil(ReadWholeFile(good.toStdString()));
    WriteFileAtomically(bad.toStdString(), spoiled);

    // A calculated 77 and a typed but uncalculated rate of 9: the refused load must leave both the
    // texts and the buffer's 77.
    Type(w, "oedPV", "77");
    w->btnCalc->click();
    Type(w, "oedRate", "9"); // typed, not calculated
    {
        ScopedFileDialogAnswers answers({bad});
        w->btnLoad->click();
    }
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Data file was created with an unsupported version.\r\rOr unrecognized file type.");
    EXPECT_EQ(Text(w, "oedPV"), "$77.00");
    EXPECT_EQ(Text(w, "oedRate"), "9");
    EXPECT_EQ(static_cast<testcalc::TbufTest&>(w->Buffer()).Rec.oedPV, 77.0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the hourglass is gone
}

// Each damage is refused with the same message: a file cut to 1000 of its 1845 bytes, the 19-byte
// header alone, no bytes, another calculator's header, byte 1 in another case, byte 18 set to 1,
// or one byte appended.
INSTANTIATE_TEST_SUITE_P(
    Frame, BadCaseFileTest,
    ::testing::Values(
        BadFileCase{"Truncated", [](auto b) { b.resize(1000); return b; }},
        BadFileCase{"HeaderOnly", [](auto b) { b.resize(19); return b; }},
        BadFileCase{"Empty", [](auto) { return std::vector<uint8_t>{}; }},
        BadFileCase{"Foreign",
                    [](auto b) {
                        const auto h = TCalcFileHeader::For(NPVCalcRec).Encode();
                        std::copy(h.begin(), h.end(), b.begin());
                        return b;
                    }},
        BadFileCase{"SignatureInOtherCase", [](auto b) { b[1] = 'T'; return b; }},
        BadFileCase{"NewerVersion", [](auto b) { b[18] = 1; return b; }},
        BadFileCase{"TrailingBytes", [](auto b) { b.push_back(0); return b; }}),
    [](const auto& info) { return std::string(info.param.name); });

// CheckControls lists the record entries that have no control on the window; both records must
// give an empty list.
TEST_F(FrameTest, EveryControlOfTheRecordsIsOnTheWindow)
{
    TcalcTest* w = Open();
    EXPECT_TRUE(CheckControls(w, w->Buffer().MainRecord()).empty());
    EXPECT_TRUE(CheckControls(w, w->Buffer().OptionsRecord()).empty());
    EXPECT_EQ(w->btnCalc->toolTip(), "Calculate [Alt][C]");
    EXPECT_EQ(w->findChild<QLabel*>("lPV")->text(), "&Amount?:");
}

} // namespace
} // namespace kelro
