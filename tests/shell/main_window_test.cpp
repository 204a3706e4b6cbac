/*
 * Checks the program's main window and its start-up. The window's group boxes, buttons and menu
 * items are compared with their captions, places and hints, and its buttons and menu items are
 * seen launching calculators and filling the Windows menu. Preference items are seen writing the
 * settings store, and closing is seen storing the position. Dialog items go through
 * ShellDialogHooks, which the fixture clears around each test, and a recorder catches message
 * boxes. Further tests cover the background bands, the error box's full stop, the low-resolution
 * notice, the run counter, start-up on a failing store, application names and locale date masks.
 */
#include "shell/kelro55_main.h"
#include "support/window_test.h"

#include "engine/core/masks.h"
#include "platform/help.h"
#include "platform/links.h"
#include "platform/message_box.h"
#include "shell/font_ex.h"
#include "shell/main_true.h"
#include "shell/settings_store.h"
#include "test_calculator_module.h"
#include "support/test_scope.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFontDialog>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kelro {
namespace {

// Registry path of the product's settings key; tests read values under it, and the link tests
// write under its Links subkey.
const QString kProduct = "Software\\Wendmoor Software\\Kelvaro! v5.5";

using wintest::Settle;

// A settings store in a temporary folder on its second run (no first-run
// maintenance), with every dialog hook cleared.
class MainWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<ScopedSettingsStore> settings;
    // Catches every message box the window shows, so a test reads its text, icon, caption and
    // buttons and no modal box blocks the run.
    ScopedMessageRecorder boxes;

    void SetUp() override
    {
        // Cleared before the window is built, since the dialog items' enabled state and the
        // first-run maintenance depend on which hooks are set.
        ShellDialogHooks() = TShellDialogHooks{};
        settings = std::make_unique<ScopedSettingsStore>(dir.path());
        // A run count of 1 marks a second run, so first-run maintenance is skipped unless a test
        // sets the count back to 0.
        settings->Store().SetRunTimes(1);
    }
    void TearDown() override
    {
        // Cleared again so a hook that captured a test's local variables by reference cannot
        // outlive them.
        ShellDialogHooks() = TShellDialogHooks{};
        Settle();
    }
};

// Group boxes: name, caption, geometry inside the client area.
struct GroupCase {
    const char* name;
    const char* caption;
    // Geometry inside the client area, so the window frame plays no part in the comparison.
    QRect geometry;
};
class MainWindowGroups : public MainWindow, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(MainWindowGroups, HaveTheirCaptionAndGeometry)
{
    // Built but not shown: the captions and geometry are checked as construction leaves them.
    TfrmKelroMain w;
    auto* box = w.findChild<QGroupBox*>(GetParam().name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), GetParam().caption);
    EXPECT_EQ(box->geometry(), GetParam().geometry);
    // Group captions are bold italic, while the buttons inside them are checked not to be bold.
    EXPECT_TRUE(box->font().bold());
    EXPECT_TRUE(box->font().italic());
}

INSTANTIATE_TEST_SUITE_P(
    Groups, MainWindowGroups,
    ::testing::Values(GroupCase{"gbxFinance", " Finance ", QRect(11, 6, 170, 293)},
                      GroupCase{"gbxDepreciation", " Depreciation ", QRect(11, 302, 170, 177)},
                      GroupCase{"gbxLoan", " Loan ", QRect(206, 6, 170, 254)},
                      GroupCase{"gbxSchedules", " Schedules - Cash Flows", QRect(206, 262, 170, 217)},
                      GroupCase{"gbxGeneral", " General ", QRect(403, 6, 170, 294)},
                      GroupCase{"gbxAdvisors", " Advisors ", QRect(403, 302, 170, 176)}),
    [](const auto& info) { return std::string(info.param.name); });

// Every button: its group, caption, top inside the group and two-line hint.
struct ButtonCase {
    const char* name;
    const char* group;
    const char* caption;
    int top;
    const char* hint;
};
class MainWindowButtons : public MainWindow, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainWindowButtons, HaveCaptionGeometryAndHint)
{
    TfrmKelroMain w;
    // Called first so the button's tooltip holds the hint to compare.
    w.SetButtonHints();
    auto* b = w.findChild<QPushButton*>(GetParam().name);
    ASSERT_NE(b, nullptr);
    // Captions are compared exactly, leading and trailing blanks and the & mnemonics included.
    EXPECT_EQ(b->text(), GetParam().caption);
    // The parent's object name tells which group box the button sits in.
    EXPECT_EQ(b->parentWidget()->objectName(), GetParam().group);
    // Each button is 151 by 39 at x 9 within its group; only the top differs from case to case.
    EXPECT_EQ(b->geometry(), QRect(9, GetParam().top, 151, 39));
    // Hints are written with carriage returns as line breaks, and the tooltip is expected with
    // newlines in their place.
    EXPECT_EQ(b->toolTip(), QString(GetParam().hint).replace('\r', '\n'));
    EXPECT_FALSE(b->font().bold());
}

// Tops mostly step by 39, the button height, so buttons in a group touch; a few steps are 40.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MainWindowButtons,
    ::testing::Values(
        ButtonCase{"btnCompSimpInt", "gbxFinance", "Comp/&Simple Int", 15, "Exact day interest &\rcalendar math"},
        ButtonCase{"btnEquRat", "gbxFinance", "&Equivalent Rates", 54,
                   "Calculates equivalent rates at\rvarious compounding frequencies."},
        ButtonCase{"btnIRR", "gbxFinance", "        IRR                 ", 93,
                   "Internal Rate of Return\rwith adjustable cash flows."},
        ButtonCase{"btnNetPV", "gbxFinance", "Net &Present Value", 132, "Net Present Value\rwith adjustable cash flows."},
        ButtonCase{"btnPayReq", "gbxFinance", "Payment Required", 171,
                   "Periodic Payment Required\rto reach some future amount."},
        ButtonCase{"btnPreValAmt", "gbxFinance", "PV of an &Amount", 210,
                   "Present Value\rcalculates today's value of a future amount."},
        ButtonCase{"btnROI", "gbxFinance", "        ROI           ", 249,
                   "Return on Investment\rPercent gain or loss on an investment."},
        ButtonCase{"btnDecliningBalance", "gbxDepreciation", " Declining Balance", 15,
                   "Declining balance depreciation method."},
        ButtonCase{"btnMACRS", "gbxDepreciation", "     MACRS", 54, "MACRS depreciation method."},
        ButtonCase{"btnSLDep", "gbxDepreciation", " Straight Line", 94, "Straight line depreciation method."},
        ButtonCase{"btnSumYrs", "gbxDepreciation", "Sum of Years", 133, "Sum-of-Years depreciation method."},
        ButtonCase{"btnAccPay", "gbxLoan", "Accelerated Pmt", 15,
                   "Calculates the effect of regular\rextra payments on a loan."},
        ButtonCase{"btnAffHse", "gbxLoan", " Affordable House", 54, "Calculate your affordable house."},
        ButtonCase{"btnBallPmt", "gbxLoan", " Balloon Payment", 93,
                   "Calculate for the unknown value which results\rin specified balloon balance."},
        ButtonCase{"btnBridgeLoan", "gbxLoan", "   Bridge Loan", 132, "Cost of a\rsecond mortgage or bridge loan."},
        ButtonCase{"btnLoan", "gbxLoan", "       &Loan", 171,
                   "Solve for any unknown\ramount of loan, rate, term or payment amount."},
        ButtonCase{"btnRemBal", "gbxLoan", " &Remaining Balance", 210, "Calculate the balloon or\rbalance of a loan."},
        ButtonCase{"btnAmortization", "gbxSchedules", "  Amorti&zation", 16,
                   "Create a flexible amortization schedule."},
        ButtonCase{"btnAnnuity", "gbxSchedules", "      Annuit&y", 56,
                   "Calculates how long it\rwill take to deplete an amount."},
        ButtonCase{"btnFVCalc", "gbxSchedules", "   Fu&ture Value", 95,
                   "Calculates what a series of deposits\rwill be worth in the future."},
        ButtonCase{"btnPVSeries", "gbxSchedules", "  P&V of a Series", 135,
                   "Calculates today's value\rfor a series of future payments"},
        ButtonCase{"btnRentalAnalysis", "gbxSchedules", "Rental Inc Analysis", 174,
                   "Projects cash flow for a rental property."},
        ButtonCase{"btnBonds", "gbxGeneral", "Bond Values/Yields", 15,
                   "Calculates values or yields\rfor fixed income securities."},
        ButtonCase{"btnBudget", "gbxGeneral", "       &Budget", 54,
                   "Create a projected or actual budget\rfor up to 12 months"},
        ButtonCase{"btnEOQ", "gbxGeneral", "        EOQ", 93,
                   "What is the most economical\rquantity to order for an item."},
        ButtonCase{"btnGrossProfit", "gbxGeneral", "   Gross Profit", 132,
                   "Calculate gross and net profit on a series of sales."},
        ButtonCase{"btnNetWorth", "gbxGeneral", "     &Net Worth", 171, "Calculate your net worth."},
        ButtonCase{"btnPurPwr", "gbxGeneral", " Purchasin&g Power", 210,
                   "Calculates the past or future\rimpact of inflation."},
        ButtonCase{"btnWtAvg", "gbxGeneral", " Weighted Average", 249,
                   "Calculates the weighted average\ron a series of transactions."},
        ButtonCase{"btnBreakEven", "gbxAdvisors", " Brea&k Even Point", 15, "Calculates the break-even point."},
        ButtonCase{"btnLeaseBuy", "gbxAdvisors", "   Lease vs Buy", 54, "Is it better to\rlease or buy an asset?"},
        ButtonCase{"btnLoanComp", "gbxAdvisors", "Loan Comparison", 94, "Compare two loans side-by-side."},
        ButtonCase{"btnRefinance", "gbxAdvisors", "      Refinance", 133, "Does it pay to refinance a loan?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Menu items by object name and caption, "..." included.
struct MenuCase {
    const char* name;
    const char* caption;
};
class MainWindowMenus : public MainWindow, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainWindowMenus, HaveTheirCaptions)
{
    TfrmKelroMain w;
    auto* a = w.findChild<QAction*>(GetParam().name);
    // Prints the name on failure, so a missing item is named in the output.
    ASSERT_NE(a, nullptr) << GetParam().name;
    EXPECT_EQ(a->text(), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainWindowMenus,
    ::testing::Values(
        MenuCase{"mnuPrinterSetup", "Printer setup..."}, MenuCase{"mnuExit", "Exit"},
        MenuCase{"mnuDecliningBalance", "Declining Balance..."}, MenuCase{"mnuMACRS", "MACRS..."},
        MenuCase{"mnuStraightLine", "Straight Line..."}, MenuCase{"mnuSumOfYears", "Sum-of-Years..."},
        MenuCase{"mnuCmpSimpleInt", "Compound/Simple Interest..."}, MenuCase{"mnuEquivalentRate", "Equivalent Rate..."},
        MenuCase{"mnuInterestRateEarned", "Interest Rate Earned..."},
        MenuCase{"mnuIRR", "Internal Rate of Return (IRR)..."}, MenuCase{"mnuNetPV", "Net Present Value (NPV)..."},
        MenuCase{"mnuPaymentRequired", "Payment Required..."},
        MenuCase{"mnuPVAmount", "Present Value of an Amount (PV)..."},
        MenuCase{"mnuFixedIncome", "Bonds / Fixed Income..."}, MenuCase{"mnuBudget", "Budget..."},
        MenuCase{"mnuEOQ", "EOQ..."}, MenuCase{"mnuGrossProfit", "Gross Profit..."}, MenuCase{"mnuNetWorth", "Net Worth..."},
        MenuCase{"mnuPurchasingPower", "Purchasing Power...."}, MenuCase{"mnuWeightAvg", "Weighted Average..."},
        MenuCase{"mnuAccelPmt", "Accelerated Payment..."}, MenuCase{"mnuAffordableHse", "Affordable House..."},
        MenuCase{"mnuSecondMortgage", "Bridge Loan..."}, MenuCase{"mnuBalloonPmt", "Balloon Payment..."},
        MenuCase{"mnuLoan", "Loan Calculator..."}, MenuCase{"mnuRemainingBal", "Remaining Balance..."},
        MenuCase{"mnuAmortSchedule", "Amortization Schedule..."}, MenuCase{"mnuAnnuity", "Annuity..."},
        MenuCase{"mnuFV", "Future Value (FV)..."}, MenuCase{"mnuPVSeries", "Present Value of a Series..."},
        MenuCase{"mnuRentalIncome", "Rental Income Analysis..."}, MenuCase{"mnuBreakEven", "Break Even..."},
        MenuCase{"mnuLeaseBuy", "Lease v. Buy..."}, MenuCase{"mnuLoanCompare", "Loan Cost Comparison..."},
        MenuCase{"mnuRefinance", "Refinance..."}, MenuCase{"mnuGlobalOptions", "Global Options..."},
        MenuCase{"mnuShowHints", "Show Hints"}, MenuCase{"mnuShowButtonHints", "Show Button Hints"},
        MenuCase{"mnuShowToolbarHints", "Show Toolbar Hints"}, MenuCase{"mnuSavePositions", "Save Positions"},
        MenuCase{"mnuRestorePositions", "Restore Positions"}, MenuCase{"mnuColorBkgrnd", "Color Background"},
        MenuCase{"mnuPrinterFont", "Printer Font..."}, MenuCase{"mnuContents", "Contents..."},
        MenuCase{"mnuTopicSearch", "Topic Search..."}, MenuCase{"mnuHelpOnHelp", "Help on Help..."},
        MenuCase{"mnuWendmoor", "Wendmoor Software's Homepage..."},
        MenuCase{"mnuKelvaroHomepge", "Kelvaro!'s Homepage..."},
        MenuCase{"mnuSupportGroups", "Support Groups Homepage..."},
        MenuCase{"mnuEmailSupport", "Prepare an e-mail to support..."},
        MenuCase{"mnuWhatsNew", "What's new via email..."}, MenuCase{"mnuTips", "Tips..."},
        MenuCase{"mnuAbout", "About..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, MenuBarOrderAndClientSize)
{
    TfrmKelroMain w;
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    // Menu titles in bar order; only File carries a mnemonic.
    EXPECT_EQ(titles, (QStringList{"&File", "Calculators", "Schedules", "Advisors", "Preferences", "Windows", "Help"}));
    // The Windows menu starts empty and gains items only as calculators are launched.
    EXPECT_TRUE(w.WindowsMenu()->actions().isEmpty());
    // Client area below the menu: the painted part and the status bar.
    EXPECT_EQ(w.centralWidget()->width(), 584);
    // The central widget and the status bar together fill the 502-pixel client height, the height
    // the background test bands.
    EXPECT_EQ(w.centralWidget()->height() + w.statusBar()->height(), 502);
    EXPECT_EQ(w.windowTitle(), "Kelvaro!, The Financial Calculator");
    EXPECT_EQ(w.pos(), QPoint(72, 72));
}

TEST_F(MainWindow, StatusBarPanelsAfterShow)
{
    // Restore Positions is off so no stored position comes into play when the window is shown.
    settings->Store().SetRestorePositions(false);
    TfrmKelroMain w;
    w.show();
    // The panels are looked up and measured after show().
    auto* version = w.findChild<QLabel*>("pnlVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), " Kelvaro! v.5.5A  03/05/2004");
    EXPECT_EQ(version->width(), 160);
    EXPECT_EQ(w.findChild<QLabel*>("pnlMiddle")->width(), 170);
    // The size grip is off, so the status bar shows no resize corner.
    EXPECT_FALSE(w.statusBar()->isSizeGripEnabled());
    w.close();
}

TEST_F(MainWindow, CalculatorsWithoutModuleAreDisabledAndKeepTheirHint)
{
    // Only Budget gets a module, so Loan must be disabled both as a button and as a menu item.
    test_calc::ScopedModule module(TCalculatorId::Budget);
    TfrmKelroMain w;
    w.SetButtonHints();
    EXPECT_TRUE(w.Button(TCalculatorId::Budget)->isEnabled());
    EXPECT_TRUE(w.MenuItem(TCalculatorId::Budget)->isEnabled());
    EXPECT_FALSE(w.Button(TCalculatorId::Loan)->isEnabled());
    EXPECT_FALSE(w.MenuItem(TCalculatorId::Loan)->isEnabled());
    // A disabled button still carries its hint, with the carriage return turned into a newline.
    EXPECT_EQ(w.Button(TCalculatorId::Loan)->toolTip(),
              "Solve for any unknown\namount of loan, rate, term or payment amount.");
}

TEST_F(MainWindow, ButtonLaunchesAndWindowsMenuFollows)
{
    test_calc::ScopedModule module(TCalculatorId::Budget);
    TfrmKelroMain w;
    w.Button(TCalculatorId::Budget)->click();
    w.MenuItem(TCalculatorId::Budget)->trigger();
    w.Button(TCalculatorId::Budget)->click();
    // Button, menu item and button again: two windows open and the third launch gives the limit
    // box, so both routes share one count per calculator.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Text, "Maximum number of this calculator displayed.");
    QStringList items;
    for (QAction* a : w.WindowsMenu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Test Calculator 1", "Test Calculator 2"}));
    // Calculators are created with the main window as their owner.
    EXPECT_EQ(test_calc::Log().LastOwner, &w);

    // Budget's first window sits in cell 2 × 24 - 1 = 47; closing it frees number 1 for the next
    // click.
    w.Launcher().Cell(47)->close();  // Budget is row 24: cells 47 and 48
    Settle();
    w.Button(TCalculatorId::Budget)->click();
    items.clear();
    for (QAction* a : w.WindowsMenu()->actions()) items << a->text();
    // The new window 1 is appended after window 2, so the menu follows creation order, not window
    // numbers.
    EXPECT_EQ(items, (QStringList{"Test Calculator 2", "Test Calculator 1"}));
}

TEST_F(MainWindow, PreferencesFollowTheStoreAndAreStoredWhenToggled)
{
    // Save Positions stored off, so the item starts unchecked and the flags the window hands to
    // calculators say so too.
    settings->Store().SetSavePositions(false);
    TfrmKelroMain w;
    auto* save = w.findChild<QAction*>("mnuSavePositions");
    auto* hints = w.findChild<QAction*>("mnuShowButtonHints");
    EXPECT_FALSE(save->isChecked());
    EXPECT_TRUE(hints->isChecked());
    EXPECT_FALSE(w.Flags().SavePositions);

    // Triggering the checkable item flips it and writes the store at once, with no OK step.
    save->trigger();
    EXPECT_TRUE(settings->Store().SavePositions());
    hints->trigger();
    EXPECT_FALSE(settings->Store().ShowButtonHints());
    // Read from the registry itself, so the change reached the backing registry and not only the
    // store.
    EXPECT_EQ(settings->Registry().Read(kProduct, "Show button hints")->DWord, 0u);
    // Turning hints off clears the buttons' tooltips right away, shown here on Loan's.
    EXPECT_TRUE(w.Button(TCalculatorId::Loan)->toolTip().isEmpty());
    w.findChild<QAction*>("mnuColorBkgrnd")->trigger();
    // One trigger stores false, so Color Background was on before it.
    EXPECT_FALSE(settings->Store().ColorBackground());
}

TEST_F(MainWindow, TogglingSavePositionsOffReachesOnlyLaterWindows)
{
    test_calc::ScopedModule module(TCalculatorId::EOQ);
    TfrmKelroMain w;
    w.Launch(TCalculatorId::EOQ);
    // Flags are taken at each launch: the first window got Save Positions on, and the toggle shows
    // only in the second launch's flags.
    EXPECT_TRUE(test_calc::Log().LastFlags.SavePositions);
    w.findChild<QAction*>("mnuSavePositions")->trigger();
    w.Launch(TCalculatorId::EOQ);
    EXPECT_FALSE(test_calc::Log().LastFlags.SavePositions);
}

TEST_F(MainWindow, DialogItemsAreDisabledUntilTheirDialogsExist)
{
    {
        TfrmKelroMain w;
        // With every hook empty, all four dialog items stay disabled.
        for (const char* name : {"mnuPrinterSetup", "mnuGlobalOptions", "mnuTips", "mnuAbout"})
            EXPECT_FALSE(w.findChild<QAction*>(name)->isEnabled()) << name;
    }
    int about = 0;
    // Setting only the About hook before the window is built enables that one item; triggering it
    // calls the hook once.
    ShellDialogHooks().About = [&](QWidget*) { ++about; };
    TfrmKelroMain w;
    auto* item = w.findChild<QAction*>("mnuAbout");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(about, 1);
}

TEST_F(MainWindow, TipOfTheDayOnlyOnTheFirstActivation)
{
    int shown = 0;
    // The hook receives the stored show-tips state and returns the user's new choice; false here
    // turns tips off.
    ShellDialogHooks().TipOfTheDay = [&](QWidget*, bool state) {
        ++shown;
        EXPECT_TRUE(state);
        return false;  // the user unchecks "Show Tips at Startup"
    };
    TfrmKelroMain w;
    EXPECT_TRUE(w.FirstActivation());
    // Two activations but one tip: FirstActivation turns false after the first.
    w.FormActivate();
    w.FormActivate();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(w.FirstActivation());
    settings->Store().SetCurSubKey(kProduct);
    // Read with a default of true, so false here proves false was stored rather than merely
    // absent.
    EXPECT_FALSE(settings->Store().ReadBoolean("Tips", true));

    // Next start: tips are off, nothing shows.
    TfrmKelroMain next;
    // The next window reads Tips as false and shows nothing even on its first activation.
    next.FormActivate();
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindow, TipsMenuAlwaysShowsAndStoresTheChoice)
{
    ShellDialogHooks().TipOfTheDay = [](QWidget*, bool) { return false; };
    TfrmKelroMain w;
    // The Tips item shows the dialog whatever the stored setting, stores the answer and also uses
    // up the first-activation tip.
    w.findChild<QAction*>("mnuTips")->trigger();
    EXPECT_FALSE(w.FirstActivation());
    settings->Store().SetCurSubKey(kProduct);
    EXPECT_FALSE(settings->Store().ReadBoolean("Tips", true));
}

TEST_F(MainWindow, FirstRunMaintenanceRunsOnlyOnTheFirstRun)
{
    int runs = 0;
    ShellDialogHooks().FirstRunDatabaseMaintenance = [&](QWidget*) { ++runs; };
    { TfrmKelroMain w; }
    // The run count of 1 from SetUp means no maintenance.
    EXPECT_EQ(runs, 0);
    // Back to 0, a first run, so the next window built runs the maintenance once.
    settings->Store().SetRunTimes(0);
    { TfrmKelroMain w; }
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindow, FailedFirstRunMaintenanceIsShownAndTheWindowStillComes)
{
    settings->Store().SetRunTimes(0);
    // The hook throws; the window is expected to catch it, show the message in an error box and
    // finish building.
    ShellDialogHooks().FirstRunDatabaseMaintenance = [](QWidget*) { throw std::runtime_error("Table is locked"); };
    TfrmKelroMain w;
    ASSERT_EQ(boxes.Messages().size(), 1u);
    // The message gains a full stop, as the error box adds one after a letter.
    EXPECT_EQ(boxes.Messages()[0].Text, "Table is locked.");
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Error);
    EXPECT_EQ(boxes.Messages()[0].Caption, "Kelvaro!, The Financial Calculator");
    // The buttons exist, so construction went on after the failure.
    EXPECT_NE(w.Button(TCalculatorId::Loan), nullptr);
}

TEST_F(MainWindow, ClosingSavesPositionAndClosesCalculatorsThroughTheirOwnHandling)
{
    test_calc::ScopedModule module(TCalculatorId::Loan);
    TfrmKelroMain w;
    w.Launch(TCalculatorId::Loan);
    w.Launch(TCalculatorId::Loan);
    // Moved so the frame is partly off screen to the left, at x -30, while y 40 is on screen.
    w.move(-30, 40);  // the frame's corner, partly off the screen
    // Offset from the frame's corner to the client area's corner, taken before closing so the
    // stored values can be predicted.
    const QPoint frameToClient = w.geometry().topLeft() - w.frameGeometry().topLeft();
    w.close();
    Settle();
    // Both calculators went through their own close handling while the main window closed.
    EXPECT_EQ(test_calc::Log().Closes, 2);
    EXPECT_TRUE(w.Launcher().OpenWindows().isEmpty());
    // The frame is brought back to 1; the client area's corner is stored.
    EXPECT_EQ(settings->Registry().Read(kProduct, "Left")->DWord, uint32_t(1 + frameToClient.x()));
    EXPECT_EQ(settings->Registry().Read(kProduct, "Top")->DWord, uint32_t(40 + frameToClient.y()));
}

TEST_F(MainWindow, ShowRestoresTheSavedPosition)
{
    settings->Store().SetCurSubKey(kProduct);
    // Written straight to the product key, as an earlier close would have stored them.
    settings->Store().WriteInteger("Left", 200);
    settings->Store().WriteInteger("Top", 150);
    TfrmKelroMain w;
    w.show();
    // The stored values place the client area's corner, not the frame's.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(200, 150));  // the client area's corner
    w.close();
}

// Preferences > Printer Font: the dialog opens on the face the stored font
// prints with (the Windows faces print as their Liberation twins), and OK
// without a change stores the font as it was; a face chosen is stored.
struct PrinterFontCase {
    const char* label;
    const char* stored;
    int size;
    bool bold;
    const char* shown;    // the face the dialog opens on
    const char* chosen;   // the face the user picks; nullptr: no change
    const char* written;  // "Font Name" after OK
};
class PrinterFontMenu : public MainWindow, public ::testing::WithParamInterface<PrinterFontCase> {};

TEST_P(PrinterFontMenu, OpensOnTheStoredFaceAndStoresWhatOkConfirms)
{
    const PrinterFontCase& c = GetParam();
    // The printer font is set before the window is built, so the dialog starts from it.
    QFont start(c.stored, c.size);
    start.setBold(c.bold);
    PrinterFont().Assign(start);
    TfrmKelroMain w;
    QFont seen;
    // The font dialog is modal and runs its own loop, so the check is queued with a zero timer to
    // run once the dialog is up; it reads the face shown, picks another if the case names one, and
    // accepts.
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        // An ASSERT here only leaves the lambda; seen then stays a default font and the family
        // check below fails.
        ASSERT_NE(dialog, nullptr);
        seen = dialog->currentFont();
        if (c.chosen) dialog->setCurrentFont(QFont(c.chosen, c.size));
        dialog->accept();
    });
    // Returns once the dialog is accepted, so the checks below see what OK stored.
    w.findChild<QAction*>("mnuPrinterFont")->trigger();
    EXPECT_EQ(seen.family(), c.shown);
    EXPECT_EQ(seen.pointSize(), c.size);
    // A separate reader on the same registry checks the Printer subkey, so the values are in the
    // registry and not only in PrinterFont().
    TStRegIni ini(settings->Registry());
    ini.SetCurSubKey(ProductKey + "\\Printer");
    // Unchanged cases write the stored face, not the one the dialog showed: Courier New opens on
    // its substitute yet is written back as Courier New.
    EXPECT_EQ(ini.ReadString("Font Name", QString()), c.written);
    EXPECT_EQ(ini.ReadInteger("Font Size", 0), c.size);
    EXPECT_EQ(PrinterFont().Name(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, PrinterFontMenu,
    ::testing::Values(
        PrinterFontCase{"CourierNewUnchanged", "Courier New", 10, false, "Liberation Mono", nullptr, "Courier New"},
        PrinterFontCase{"TimesBoldUnchanged", "Times New Roman", 12, true, "Liberation Serif", nullptr,
                        "Times New Roman"},
        PrinterFontCase{"InstalledFaceUnchanged", "Liberation Sans", 9, false, "Liberation Sans", nullptr,
                        "Liberation Sans"},
        PrinterFontCase{"OtherFaceChosen", "Courier New", 10, false, "Liberation Mono", "Liberation Serif",
                        "Liberation Serif"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindow, HelpOnHelpSaysHelpIsNotInstalled)
{
    TfrmKelroMain w;
    // Help is not installed here, so the item shows a box naming the topic number.
    w.findChild<QAction*>("mnuHelpOnHelp")->trigger();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].Text.contains("(topic 98)"));
    EXPECT_TRUE(boxes.Messages()[0].Text.contains("not installed"));
}

// The three home-page items open the address their setting holds, as it
// stands; one that is no web page or e-mail address is refused, naming the
// setting's text, and nothing is opened.
struct WebLinkCase {
    const char* name;
    // Object name of the menu item under test.
    const char* item;
    // Name of the value under the Links subkey that holds the address.
    const char* setting;
    const char* value;
    // Whether the opener must receive the address, or a refusal box is expected instead.
    bool opened;
};
void PrintTo(const WebLinkCase& c, std::ostream* os) { *os << c.name; }
class MainWindowWebLinks : public MainWindow, public ::testing::WithParamInterface<WebLinkCase> {};

TEST_P(MainWindowWebLinks, OpenTheirSettingOrNameItWhereRefused)
{
    const WebLinkCase& c = GetParam();
    // The address is written under Links before the window is built.
    settings->Registry().Write(kProduct + "\\Links", c.setting, RegValue::FromString(c.value));
    QList<QUrl> opened;
    auto previous = SetLinkOpener([&](const QUrl& u) { opened << u; return true; });
    TfrmKelroMain w;
    w.findChild<QAction*>(c.item)->trigger();
    // Put back before any ASSERT, so a failing case cannot leave a recorder that refers to this
    // test's local list.
    SetLinkOpener(previous);
    if (c.opened) {
        ASSERT_EQ(opened.size(), 1);
        // The opened URL must read back as the stored text, so the address is opened as it stands.
        EXPECT_EQ(opened[0].toString().toStdString(), c.value);
        EXPECT_TRUE(boxes.Messages().empty());
    } else {
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].Text.toStdString(),
                  std::string("The address \"") + c.value + "\" is not a web page or e-mail address and was not opened.");
    }
}

// Three good addresses, one per item, then one refused per item: a blank in the host, no scheme,
// and an unclosed bracket.
INSTANTIATE_TEST_SUITE_P(
    Items, MainWindowWebLinks,
    ::testing::Values(
        WebLinkCase{"MakerPage", "mnuWendmoor", "Maker Homepage", "https://www.wendmoor.example/about/", true},
        WebLinkCase{"ProductPage", "mnuKelvaroHomepge", "Product Homepage", "http://kelvaro.example/", true},
        WebLinkCase{"SupportPage", "mnuSupportGroups", "Support Groups", "https://forum.wendmoor.example/", true},
        WebLinkCase{"MakerPageWithABlankInItsHost", "mnuWendmoor", "Maker Homepage", "https://www.wend moor.example/",
                    false},
        WebLinkCase{"ProductPageWithoutScheme", "mnuKelvaroHomepge", "Product Homepage", "kelvaro.example", false},
        WebLinkCase{"SupportPageBracketOpen", "mnuSupportGroups", "Support Groups", "https://[forum/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, EmailSupportYesOpensMailAndNoGivesTheAddress)
{
    QList<QUrl> opened;
    auto previous = SetLinkOpener([&](const QUrl& u) { opened << u; return true; });
    TfrmKelroMain w;
    // Yes to the confirmation opens a mailto link.
    boxes.SetAnswer(MsgResult::Yes);
    w.findChild<QAction*>("mnuEmailSupport")->trigger();
    ASSERT_EQ(opened.size(), 1);
    // FullyEncoded keeps blanks as %20 and line breaks as %0D%0A, so the prefix compares the exact
    // text handed to the opener.
    const QString link = opened[0].toString(QUrl::FullyEncoded);
    EXPECT_TRUE(link.startsWith("mailto:support@wendmoor.example?Subject=Support%20Question:%20Kelvaro!&body="
                                "Kelvaro!%205.5A%0D%0A%0D%0APlease%20enter%20your%20question%20below."))
        << link.toStdString();
    // Message 0 is the confirmation; its text ends in a question.
    EXPECT_TRUE(boxes.Messages()[0].Text.endsWith("Hotmail.\n\nContinue?"));

    boxes.SetAnswer(MsgResult::No);
    w.findChild<QAction*>("mnuEmailSupport")->trigger();
    EXPECT_EQ(opened.size(), 1);
    // No opens nothing and adds a box giving the support address, so three boxes in all: the first
    // question, the second question and the address.
    ASSERT_EQ(boxes.Messages().size(), 3u);
    EXPECT_TRUE(boxes.Messages()[2].Text.contains("please send it to:\n\nsupport@wendmoor.example\n\n"));

    // What's New asks with OK and Cancel: Cancel opens nothing, and OK opens its own mailto link.
    boxes.SetAnswer(MsgResult::Cancel);
    w.findChild<QAction*>("mnuWhatsNew")->trigger();
    EXPECT_EQ(opened.size(), 1);
    boxes.SetAnswer(MsgResult::Ok);
    w.findChild<QAction*>("mnuWhatsNew")->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].toString(QUrl::FullyEncoded)
                    .startsWith("mailto:whatsnew@wendmoor.example?Subject=Kelvaro!:%20What's%20New?&body="));
    SetLinkOpener(previous);
}

TEST(Background, TrueColourRampOnA502PixelClient)
{
    // Worked through by hand: c = 256 * (502 - y) div 502 starts at 255 (256
    // is cut to 255), so the fill at y = 0 is empty with blue 0; each of the
    // 255 changes of c fills the band above it with the next blue (1 .. 255);
    // a last fill at y = 502 paints the bottom row.
    const auto bands = BackgroundBands(502);
    ASSERT_EQ(bands.size(), 257u);
    EXPECT_EQ(bands[0].Top, 0);
    EXPECT_EQ(bands[0].Bottom, 0);
    EXPECT_EQ(bands[0].Blue, 0);
    EXPECT_EQ(bands[1].Top, 0);
    EXPECT_EQ(bands[1].Blue, 1);
    // c drops to 254 when 256 * (502 - y) < 255 * 502, i.e. y > 1.96: at y = 2.
    EXPECT_EQ(bands[1].Bottom, 2);
    EXPECT_EQ(bands[255].Blue, 255);
    // c reaches 0 when 256 * (502 - y) < 502, i.e. at y = 501.
    EXPECT_EQ(bands[255].Bottom, 501);
    // The last band is one row high, 501 to 502, the bottom row left once c has reached 0.
    EXPECT_EQ(bands[256].Top, 501);
    EXPECT_EQ(bands[256].Bottom, 502);
    // Each band starts where the one before ends, so the bands tile 0 to 502 with no gap or
    // overlap.
    for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].Top, bands[i - 1].Bottom);
}

struct FullStopCase {
    const char* message;
    const char* shown;
};
class DefaultErrorBox : public ::testing::TestWithParam<FullStopCase> {};

TEST_P(DefaultErrorBox, AppendsAFullStopAfterCharactersSortingAfterIt)
{
    ScopedMessageRecorder boxes;
    // Called with no window; the recorder catches the box it shows.
    ShowApplicationError(QString::fromUtf8(GetParam().message));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    // Worked cases: "Error 412" ends in 2 (0x32), after 0x2E, so it gains a full stop; "x-" ends
    // in 0x2D and is left; "ä" is U+00E4, far above 0x2E, so it gains one; the empty message has
    // no last character and stays empty.
    EXPECT_EQ(boxes.Messages()[0].Text, QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Error);
    EXPECT_EQ(boxes.Messages()[0].Buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.Messages()[0].Caption, "Kelvaro!, The Financial Calculator");
}

// "." is 0x2E: "/" (0x2F), digits and letters sort after it; "!" (0x21),
// ")" (0x29), "-" (0x2D) and the blank sort before it.
INSTANTIATE_TEST_SUITE_P(Messages, DefaultErrorBox,
                         ::testing::Values(FullStopCase{"Invalid date", "Invalid date."},
                                           FullStopCase{"Error 412", "Error 412."},
                                           FullStopCase{"Done.", "Done."}, FullStopCase{"Stop!", "Stop!"},
                                           FullStopCase{"(see above)", "(see above)"},
                                           FullStopCase{"a/", "a/."}, FullStopCase{"x-", "x-"},
                                           FullStopCase{"ends ", "ends "}, FullStopCase{"", ""},
                                           FullStopCase{"Zinssatz ä", "Zinssatz ä."}));

struct NoticeCase {
    // Screen width in pixels.
    int width;
    // Runs already counted when the notice is considered.
    int runTimes;
    bool shown;
};
class LowResolution : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(LowResolution, ShownOnNarrowScreensForTheFirstFiveRuns)
{
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    settings.Store().SetRunTimes(GetParam().runTimes);
    ScopedMessageRecorder boxes;
    // Shown only when the width is below 800 and fewer than 5 runs are counted; the function
    // returns whether it showed the box.
    EXPECT_EQ(ShowLowResolutionNotice(settings.Store(), GetParam().width), GetParam().shown);
    ASSERT_EQ(boxes.Messages().size(), GetParam().shown ? 1u : 0u);
    if (GetParam().shown) {
        EXPECT_EQ(boxes.Messages()[0].Text,
                  "Your monitor is not set to a high enough resolution.\n\nPlease increase resolution for best "
                  "results.\n\nThe minimum resolution should be 800 x 600\n\nThis message will not display after 5 "
                  "times.");
        EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Information);
    }
}

// Boundaries: 800 is wide enough, 799 shows at run 4, and run 5 is the first with no notice.
INSTANTIATE_TEST_SUITE_P(Screens, LowResolution,
                         ::testing::Values(NoticeCase{800, 0, false}, NoticeCase{799, 4, true},
                                           NoticeCase{799, 5, false}, NoticeCase{640, 0, true},
                                           NoticeCase{1024, 0, false}));

TEST(RunCounter, CountsOnlyOrderlyEnds)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/registry.reg";
    // Each call builds a fresh environment on the same registry file, so the three blocks below
    // are three starts sharing one store.
    auto environment = [&] {
        TStartupEnvironment env;
        env.Registry = std::make_shared<TRegistry>(file);
        env.Registry->Load();
        env.Store.DocumentsFolder = dir.path() + "/Docs";
        env.Store.AppDataFolder = dir.path() + "/AppData";
        // Supplies the owner's name the store takes as its preparer.
        env.Store.RegisteredOwner = [] { return QString("Pat"); };
        env.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return env;
    };
    ScopedMessageRecorder boxes;
    {
        TGlobalClasses globals(environment());
        // The count read at start is the runs already ended: 0 on the first run, for the whole
        // run.
        EXPECT_EQ(SettingsStore().RunTimes(), 0);  // first run: 0 throughout
        EXPECT_TRUE(HasPrinterFont());
        // Finish marks an orderly end; only then is the run counted.
        globals.Finish();
        // The loop has ended: the count is in the file already.
        EXPECT_FALSE(Registry().SavePending());
    }
    // Leaving the block destroys the globals and the settings store with them.
    EXPECT_FALSE(HasSettingsStore());
    {
        TGlobalClasses globals(environment());
        // The first, finished run was counted.
        EXPECT_EQ(SettingsStore().RunTimes(), 1);
        // No Finish(): the run ended abnormally and is not counted.
    }
    {
        TGlobalClasses globals(environment());
        // Still 1: the second start ended without Finish, so it added nothing.
        EXPECT_EQ(SettingsStore().RunTimes(), 1);
        // The preparer still reads the owner's name.
        EXPECT_EQ(SettingsStore().Preparer(), "Pat");
    }
    // No start shows a box while the store can be written.
    EXPECT_TRUE(boxes.Messages().empty());
}

// First run with a settings folder that cannot be written (its place is
// taken by a file, which stops root as well as anyone): the program starts on
// its defaults, says once why settings cannot be saved, and goes on.
TEST(Startup, SettingsFolderThatCannotBeWrittenStartsOnDefaultsAndSaysSoOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/config";
    {
        // A plain file where the folder should be makes creating the folder fail.
        QFile f(folder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TStartupEnvironment env;
    env.Registry = std::make_shared<TRegistry>(folder + "/registry.reg");
    env.Registry->Load();
    env.Store.DocumentsFolder = dir.path() + "/Docs";
    env.Store.AppDataFolder = dir.path() + "/AppData";
    env.Store.RegisteredOwner = [] { return QString("Pat"); };
    env.Store.RegisteredOrganization = [] { return QString(); };
    env.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    ScopedMessageRecorder boxes;
    {
        std::unique_ptr<TGlobalClasses> globals;
        // Construction must not throw although nothing can be written.
        ASSERT_NO_THROW(globals = std::make_unique<TGlobalClasses>(env));
        EXPECT_EQ(SettingsStore().RunTimes(), 0);
        EXPECT_EQ(SettingsStore().Preparer(), "Pat");
        // The data folder defaults to a subfolder of the documents folder given in the
        // environment.
        EXPECT_EQ(SettingsStore().DataFolder(), dir.path() + "/Docs/Kelvaro");
        // The printer font starts on its default face.
        EXPECT_EQ(PrinterFont().Name(), "Courier New");
        // Later changes stay for this run without another box.
        SettingsStore().SetPreparer("Lee");
        PrinterFont().Assign(QFont("Liberation Serif", 12));
        // The change holds in memory although it cannot be written.
        EXPECT_EQ(SettingsStore().Preparer(), "Lee");
        globals->Finish();
    }
    // One warning for the whole run: the later changes and Finish, which also cannot write, add no
    // box.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Warning);
    EXPECT_TRUE(boxes.Messages()[0].Text.contains("cannot be saved")) << boxes.Messages()[0].Text.toStdString();
    // The text carries the system's own reason for the failure.
    EXPECT_TRUE(boxes.Messages()[0].Text.contains("Not a directory")) << boxes.Messages()[0].Text.toStdString();
}

// A stored setting the program cannot use is said at start, before the main
// window exists: the box is then the program's only window, and closing it
// once ended the program (the last window closed) instead of going on to the
// main window. While it is up, closing the last window does not quit.
TEST(Startup, AStoredSettingPassedOverIsSaidAndTheProgramGoesOn)
{
    QTemporaryDir dir;
    TStartupEnvironment env;
    env.Registry = std::make_shared<TRegistry>(dir.path() + "/registry.reg");
    env.Registry->Write(kProduct, "Version", RegValue::FromString(SettingsVersion));
    env.Registry->Write(kProduct, "Run times", RegValue::FromDWord(3));
    // Only the business use is out of range, on a store with 3 runs, so the one box expected is
    // about it.
    env.Registry->Write(kProduct, "Bus&iness Use? (%):", RegValue::FromDWord(500));
    env.Store.DocumentsFolder = dir.path() + "/Docs";
    env.Store.AppDataFolder = dir.path() + "/AppData";
    env.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    std::vector<QString> said;
    std::vector<bool> quitWhenClosed;
    // Records each box's text and whether closing the last window would quit at that moment, and
    // answers OK.
    const MessageHandler previous = SetMessageHandler([&](const MessageRequest& r) {
        said.push_back(r.Text);
        quitWhenClosed.push_back(QGuiApplication::quitOnLastWindowClosed());
        return MsgResult::Ok;
    });
    {
        TGlobalClasses globals(env);
        // 500 is passed over and the default 0 is used.
        EXPECT_EQ(SettingsStore().BusinessUse(), 0);
    }
    SetMessageHandler(previous);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains("Bus&iness Use? (%):")) << said[0].toStdString();
    // While the box was up, closing the last window would not have quit.
    EXPECT_FALSE(quitWhenClosed[0]);
    // The main window's own rule is back for the rest of the run.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

// The window system appends the application's display name to every title
// it shows ("Loan Calculator 1 — Kelvaro!, The Financial Calculator") unless
// the display name is empty: titles must be exactly the captions.
TEST(Startup, NoDisplayNameIsAddedToTheTitles)
{
    // Kept so the names can be put back for later tests.
    const QString organisation = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();
    SetApplicationNames();
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());
    EXPECT_EQ(QCoreApplication::organizationName(), "Wendmoor Software");
    EXPECT_EQ(QCoreApplication::applicationName(), "kelro55");
    // The program's boxes still carry its title.
    ScopedMessageRecorder boxes;
    // With help not installed this shows a box, used here only to check its caption.
    ShowHelpContext(18);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Caption, ApplicationTitle);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(name);
}

TEST(Startup, MasksComeFromTheLocale)
{
    QTemporaryDir dir;
    TStartupEnvironment env;
    env.Registry = std::make_shared<TRegistry>(dir.path() + "/r.reg");
    env.Store.DocumentsFolder = dir.path();
    env.Store.AppDataFolder = dir.path();
    // A German locale, so the masks differ from the United States ones restored below.
    env.Locale = QLocale(QLocale::German, QLocale::Germany);
    {
        TGlobalClasses globals(env);
        EXPECT_EQ(GlobalMasks().CountryCode, 49);
        // The mask's picture is written in lower case, unlike the pictures DatePictureOf returns.
        EXPECT_EQ(GlobalMasks().GetDateMask(true), "dd.mm.yyyy");
    }
    // Destroying the globals puts the masks back to country code 1.
    EXPECT_EQ(GlobalMasks().CountryCode, 1);
}

struct LocaleCase {
    QLocale::Language language;
    QLocale::Territory territory;
    int code;
    const char* shortPicture;
    const char* longPicture;
};
class LocaleMasks : public ::testing::TestWithParam<LocaleCase> {};

// Codes are the telephone country codes (ITU-T E.164), Canada 2 as the masks
// number it; pictures are the locales' numeric short date formats.
TEST_P(LocaleMasks, CountryCodeAndDatePictures)
{
    const QLocale locale(GetParam().language, GetParam().territory);
    EXPECT_EQ(CountryCodeOf(locale), GetParam().code);
    EXPECT_EQ(DatePictureOf(locale, false), GetParam().shortPicture);
    EXPECT_EQ(DatePictureOf(locale, true), GetParam().longPicture);
}

// French Canada puts the year first, so its short and long pictures differ only in the year's
// width.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleMasks,
    ::testing::Values(LocaleCase{QLocale::English, QLocale::UnitedStates, 1, "MM/dd/yy", "MM/dd/yyyy"},
                      LocaleCase{QLocale::English, QLocale::UnitedKingdom, 44, "dd/MM/yy", "dd/MM/yyyy"},
                      LocaleCase{QLocale::German, QLocale::Germany, 49, "dd.MM.yy", "dd.MM.yyyy"},
                      LocaleCase{QLocale::French, QLocale::Canada, 2, "yy-MM-dd", "yyyy-MM-dd"}));

} // namespace
} // namespace kelro
