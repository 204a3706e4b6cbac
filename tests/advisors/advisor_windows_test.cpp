// The break-even, loan comparison and refinance windows, offscreen: opened
// from the main window's buttons, driven page by page, calculated, printed,
// copied, saved, loaded and reopened; the wizard's steps on buttons, menu
// items and tab clicks.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "advisors/break_even_calc.h"
#include "advisors/lease_buy_calc.h"
#include "advisors/ls_buy_charts_form.h"
#include "advisors/loan_compare_calc.h"
#include "advisors/refinance_calc.h"
#include "platform/charts.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/table_grid.h"
#include "tests/advisors/advisor_windows.h"
#include "support/test_scope.h"

namespace kelro::advisortest {
namespace {

using break_even_calc::TadvBreakEven;
using lease_buy_calc::TadvLeaseBuy;
using loan_compare_calc::TadvLoanComp;
using refinance_calc::TadvRefinance;

QString TabCaptions(const TAdvisorFrame* w)
{
    QStringList captions;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        captions << w->PageControl1->tabText(i);
    return captions.join("|");
}

QString Counter(const TAdvisorFrame* w, int page)
{
    const QString name = w->PageControl1->widget(page)->objectName();
    for (QLabel* l : w->PageControl1->widget(page)->findChildren<QLabel*>())
        if (l->objectName() == "lCounter" + name || l->objectName() == "Label5")
            return l->isHidden() ? QString() : l->text();
    return {};
}

// Types text into a grid cell through its editor and leaves the cell.
void EditCell(TTableGrid* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->SetActiveCell(row, column);
    ASSERT_TRUE(grid->StartEdit());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    editor->setModified(true);
    ASSERT_TRUE(grid->CommitEdit());
}

std::string Narrative(const QPlainTextEdit* memo) { return memo->toPlainText().toStdString(); }

// Text padded to a column's width, as the clipboard lays it out.
std::string Left(const std::string& s, size_t width) { return s + std::string(width - std::min(width, s.size()), ' '); }
std::string Right(const std::string& s, size_t width) { return std::string(width - std::min(width, s.size()), ' ') + s; }

// ---------------------------------------------------------------- the frame

struct FrameCase {
    const char* name;
    const char* button;
    TCalculatorId id;
    const char* caption;
    const char* tabs;
    std::vector<const char*> counters; // of the pages in order; "" for none
    std::vector<const char*> menus;    // captions on the menu bar
};

class AdvisorFrame : public AdvisorWindows, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(AdvisorFrame, OpensAsAWizardOfFixedSize)
{
    const FrameCase& c = GetParam();
    auto* w = Open<TAdvisorFrame>(c.button, c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(w->width(), TAdvisorFrame::ClientWidth);
    EXPECT_EQ(w->height() - w->MainMenu->height() - w->StatusBar1->height(), TAdvisorFrame::ClientHeight);
    EXPECT_EQ(TabCaptions(w).toStdString(), c.tabs);
    for (size_t i = 0; i < c.counters.size(); ++i)
        EXPECT_EQ(Counter(w, static_cast<int>(i)).toStdString(), c.counters[i]) << i;
    QStringList menus;
    for (QAction* a : w->MainMenu->actions())
        menus << a->text();
    QStringList want;
    for (const char* m : c.menus)
        want << m;
    EXPECT_EQ(menus, want);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(w->btnPrior->isEnabled());
    EXPECT_TRUE(w->btnNext->isEnabled());
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Advisors, AdvisorFrame,
    ::testing::Values(
        FrameCase{"BreakEven", "btnBreakEven", TCalculatorId::BreakEven, "Break Even Point Calculator 1",
                  "Selling Price|Fixed Costs|Variable Costs|Component Costs|Results|Options",
                  {"1/5", "2/5", "3/5", "4/5", "5/5"},
                  {"&File", "&Reports", "&Navigate", "&Help"}},
        FrameCase{"LoanComparison", "btnLoanComp", TCalculatorId::LoanComp, "Loan Comparison Advisor 1",
                  "Inputs|Results|Options", {"1/1", ""}, {"&File", "&Help"}},
        FrameCase{"Refinance", "btnRefinance", TCalculatorId::Refinance, "Refinance Advisor 1",
                  "General Information|Current Financing|Possible Financing|Results|Options",
                  {"1/3", "2/3", "3/3", ""},
                  {"&File", "&Reports", "&Navigate", "&Help"}},
        FrameCase{"LeaseVersusBuy", "btnLeaseBuy", TCalculatorId::LeaseBuy, "Lease v. Buy Advisor 1",
                  "General Info|Purchase|Lease|Business Rules|Results|Cash Flows|Options",
                  {"1/4", "2/4", "3/4", "4/4", "", ""},
                  {"&File", "&Reports", "&Navigate", "Charts...", "&Help"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry a field refuses when the user leaves it: the field keeps its last
// good value, and the reason stays in the window's status bar after the
// focus has moved on (the tip beside the field goes with the focus change).
struct RefusedEntry {
    const char* name;
    const char* button;
    TCalculatorId id;
    const char* field;
    const char* good;
    const char* typed;
    const char* why;
};
void PrintTo(const RefusedEntry& c, std::ostream* os) { *os << c.name; }

class AdvisorRefusedEntry : public AdvisorWindows, public ::testing::WithParamInterface<RefusedEntry> {};

TEST_P(AdvisorRefusedEntry, KeepsTheLastGoodValueAndSaysWhyInTheStatusBar)
{
    const RefusedEntry& c = GetParam();
    auto* w = Open<TAdvisorFrame>(c.button, c.id);
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    TEntryField* field = Field(w, c.field);
    ASSERT_NE(field, nullptr);
    for (QWidget* p = field; p; p = p->parentWidget())
        if (w->PageControl1->indexOf(p) >= 0)
            w->ShowPage(p);
    Settle();
    field->setFocus();
    Type(w, c.field, c.good);
    QTest::keyClick(field, Qt::Key_Tab);
    field->setFocus();
    Type(w, c.field, c.typed);
    QTest::keyClick(field, Qt::Key_Tab); // leaves the field
    Settle();
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_EQ(ValueOf(w, c.field), QString(c.good).toDouble());
    EXPECT_TRUE(w->StatusBar1->isVisible());
    EXPECT_EQ(w->StatusBar1->currentMessage().toStdString(), c.why);
}

INSTANTIATE_TEST_SUITE_P(
    Advisors, AdvisorRefusedEntry,
    ::testing::Values(
        RefusedEntry{"LeaseBuyBusinessUse", "btnLeaseBuy", TCalculatorId::LeaseBuy, "oedBusinessUsePercent", "100",
                     "150", "The value must be between 0 and 100."},
        RefusedEntry{"LoanComparisonTerm", "btnLoanComp", TCalculatorId::LoanComp, "oedNumPmts1", "360", "40000",
                     "The value must be between -32768 and 32767."},
        RefusedEntry{"RefinancePaymentsLeft", "btnRefinance", TCalculatorId::Refinance, "oedPmtsRemaining", "300",
                     "99999", "The value must be between -32768 and 32767."}),
    [](const auto& info) { return std::string(info.param.name); });

// A cost cell of the break-even grids that cannot hold what was typed says
// so in the status bar too.
TEST_F(AdvisorWindows, BreakEvenRefusedCostSaysWhyInTheStatusBar)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgFixedCosts);
    w->tblFixedCosts->setFocus();
    w->tblFixedCosts->SetActiveCell(1, 2);
    ASSERT_TRUE(w->tblFixedCosts->StartEdit());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("1234567890");
    editor->setModified(true);
    EXPECT_FALSE(w->tblFixedCosts->CommitEdit());
    EXPECT_FALSE(w->StatusBar1->currentMessage().isEmpty());
    EXPECT_TRUE(w->StatusBar1->isVisible());
}

// Prior and Next wrap at the ends (through the Navigate menu, whose items are
// never disabled); a tab click runs the leaving and entering steps as well.
TEST_F(AdvisorWindows, PriorAndNextWrapAndTabClicksRunTheSteps)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    w->MenuItem("mnuPrior")->trigger();
    EXPECT_EQ(w->CurrentPage(), w->pgOptions);
    // Entering Options locks every button but Help and Close.
    for (QPushButton* b : {w->btnPrint, w->btnCopy, w->btnReset, w->btnUndo, w->btnPrior, w->btnNext})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->btnHelp->isEnabled());
    w->MenuItem("mnuNext")->trigger();
    EXPECT_EQ(w->CurrentPage(), w->pgSellingPrice);
    EXPECT_TRUE(w->btnReset->isEnabled());

    // A tab click: the price typed on the first page reaches the record by
    // the leaving step.
    Type(w, "oedPrice", "12.5");
    w->PageControl1->setCurrentWidget(w->pgUnitCosts);
    EXPECT_EQ(w->Buf().Rec.oedPrice, 12.5);
    EXPECT_EQ(w->btnNext->text(), "&Calc");
    EXPECT_TRUE(w->btnPrior->isEnabled());
    w->PageControl1->setCurrentWidget(w->pgOptions);
    EXPECT_FALSE(w->btnPrint->isEnabled());
    // An option changed on the page reaches the registry when the page is left.
    w->rbDefaults->click();
    w->PageControl1->setCurrentWidget(w->pgResults);
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Break Even Advisor");
    EXPECT_TRUE(store.ReadBoolean("DefaultDefaults", false));
    EXPECT_TRUE(w->btnPrint->isEnabled());
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// ---------------------------------------------------------------- break-even

// Price 10, component 6, fixed 1,000, variable 200: by hand 300 units and
// 3,000 of sales; 33.3 %, 6.7 % and 60 % of sales.
TEST_F(AdvisorWindows, BreakEvenEndToEnd)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    Type(w, "oedPrice", "10");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgFixedCosts);
    EditCell(w->tblFixedCosts, 1, 1, "Rent");
    EditCell(w->tblFixedCosts, 1, 2, "1000");
    w->tblFixedCosts->Move(GridCommand::Down); // the amount taken over totals the list
    auto* fixedTotal = w->findChild<QLabel*>("strTotalFixedCosts");
    EXPECT_EQ(fixedTotal->text(), "$1,000.00");
    EXPECT_NE(fixedTotal->styleSheet().indexOf("rgb(0, 128, 0)"), -1);
    w->btnNext->click();
    EditCell(w->tblVariableCosts, 1, 2, "200");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgUnitCosts);
    EditCell(w->tblUnitCosts, 1, 2, "6");
    EXPECT_EQ(w->btnNext->text(), "&Calc");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgResults);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_NEAR(ValueOf(w, "oedUnitBrkEven"), 300, 1e-9);
    EXPECT_NEAR(ValueOf(w, "oedSaleBrkEven"), 3000, 1e-9);
    EXPECT_NEAR(ValueOf(w, "oedFixCostSal"), 33.3, 0.05);
    EXPECT_NEAR(ValueOf(w, "oedVarCostSal"), 6.7, 0.05);
    EXPECT_NEAR(ValueOf(w, "oedMatCostSal"), 60, 0.05);
    EXPECT_EQ(w->findChild<QLabel*>("lMatCostSal")->text(), "$1,800.00 in material costs as % of sales:");
    EXPECT_TRUE(w->lNoBreakEven->text().isEmpty());
    EXPECT_EQ(TCalcFrame::LastCalculatedRecord(TbufBreakEven::kTitle), &w->Buffer());

    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    EXPECT_EQ(reports_.Runs()[0].Job.Delivery, ReportDelivery::Direct);
    const auto lines = reports_.Last().TextLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Break Even Point Calculator 1"), lines.end());
    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find("Sales @ Break-Even:"), std::string::npos);

    // Save, then close and reopen: the last calculation comes back from
    // last.brk with its rows.
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/case"});
        w->MenuItem("mnuSave")->trigger();
    }
    EXPECT_EQ(ReadWholeFile(Path("case.brk")).size(), 15271u);
    w->close();
    Settle();
    auto* again = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Buf().FixedCosts[0].Description, "Rent");
    EXPECT_EQ(ValueOf(again, "oedPrice"), 10);
    EXPECT_EQ(again->tblFixedCosts->CellText(1, 2), "$1,000.00");
    EXPECT_EQ(ReadWholeFile(Path("last.brk")), ReadWholeFile(Path("case.brk")));
}

// Fixed costs 1,000, components 6 and a price of 10, calculated by Next on
// the last input page: 1,000 / 4 = 250 units (hand).
void CalculateOneThousandAtFourMargin(TadvBreakEven* w)
{
    w->Buf().FixedCosts[0] = {"Rent", 1000};
    w->Buf().ComponentCosts[0] = {"Parts", 6};
    Type(w, "oedPrice", "10");
    w->ShowPage(w->pgUnitCosts);
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgResults);
    EXPECT_NEAR(ValueOf(w, "oedUnitBrkEven"), 250, 1e-9);
}

TEST_F(AdvisorWindows, BreakEvenFailureLeavesNoOldResults)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    CalculateOneThousandAtFourMargin(w);

    w->ShowPage(w->pgUnitCosts);
    EditCell(w->tblUnitCosts, 1, 2, "12");
    boxes_.SetAnswer(MsgResult::Ok);
    w->btnNext->click();
    ASSERT_FALSE(boxes_.Messages().empty());
    EXPECT_EQ(boxes_.Messages().back().Text.toStdString(),
              "'Selling Price' must be greater than total of component costs.");
    EXPECT_EQ(w->CurrentPage(), w->pgUnitCosts);
    EXPECT_EQ(ValueOf(w, "oedUnitBrkEven"), 0);
    EXPECT_EQ(ValueOf(w, "oedSaleBrkEven"), 0);
    EXPECT_EQ(w->findChild<QLabel*>("lFixCostSal")->text(), "Fixed Costs as % of Sales:");
}

// Results shown and copied are those of the inputs on the pages: the
// Results tab and Copy calculate as Next and Print do. Fixed costs 1,000
// and components 6 (hand): at 10 a unit 1,000 / 4 = 250 units and 2,500 of
// sales; at 11 1,000 / 5 = 200 units and 2,200 of sales.
TEST_F(AdvisorWindows, BreakEvenResultsAlwaysBelongToTheInputsOnThePages)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    CalculateOneThousandAtFourMargin(w);

    w->PageControl1->setCurrentWidget(w->pgSellingPrice);
    Type(w, "oedPrice", "11");
    w->PageControl1->setCurrentWidget(w->pgResults); // the tab
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_NEAR(ValueOf(w, "oedUnitBrkEven"), 200, 1e-9);
    EXPECT_NEAR(ValueOf(w, "oedSaleBrkEven"), 2200, 1e-9);
    SetClipboardText("");
    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find("$2,200.00"), std::string::npos) << ClipboardText();
    EXPECT_EQ(ClipboardText().find("$2,500.00"), std::string::npos);

    // Components above the price: the menu item to Results says why and
    // shows no results; Copy gives out none.
    w->ShowPage(w->pgUnitCosts);
    EditCell(w->tblUnitCosts, 1, 2, "12");
    const size_t before = boxes_.Messages().size();
    w->ShowPage(w->pgResults);
    ASSERT_EQ(boxes_.Messages().size(), before + 1);
    EXPECT_EQ(boxes_.Messages().back().Text.toStdString(),
              "'Selling Price' must be greater than total of component costs.");
    EXPECT_EQ(ValueOf(w, "oedUnitBrkEven"), 0);
    EXPECT_EQ(ValueOf(w, "oedSaleBrkEven"), 0);
    SetClipboardText("unchanged");
    w->btnCopy->click();
    EXPECT_EQ(ClipboardText(), "unchanged");
}

TEST_F(AdvisorWindows, BreakEvenSaysWhenThereIsNoBreakEvenPoint)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    w->Buf().FixedCosts[0] = {"Rent", 1000};
    w->Buf().ComponentCosts[0] = {"Parts", 10};
    Type(w, "oedPrice", "10");
    w->ShowPage(w->pgUnitCosts);
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgResults);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_EQ(ValueOf(w, "oedUnitBrkEven"), 0);
    EXPECT_EQ(w->lNoBreakEven->text().toStdString(),
              "There is no break-even point: the selling price only covers the component costs.");
}

TEST_F(AdvisorWindows, BreakEvenShowsAllFiftyRows)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tblFixedCosts->LastRow(), 50);
    w->Buf().FixedCosts[49] = {"Last row", 7};
    w->tblFixedCosts->Refresh();
    EXPECT_EQ(w->tblFixedCosts->CellText(50, 0), "50)");
    EXPECT_EQ(w->tblFixedCosts->CellText(50, 1), "Last row");
}

// Keys as a user presses them: to the cell editor that typing opened, else
// to the focused grid.
void Press(TTableGrid* grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && grid->isAncestorOf(focus) ? focus : grid, key, modifiers);
}

void Keys(TTableGrid* grid, const QString& typed)
{
    for (const QChar c : typed) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus && grid->isAncestorOf(focus) ? focus : grid, QString(c));
    }
}

QString LabelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }

struct CostPage {
    const char* name;
    QWidget* TadvBreakEven::*page;
    TTableGrid* TadvBreakEven::*grid;
    const char* total;
};
void PrintTo(const CostPage& c, std::ostream* os) { *os << c.name; }

class BreakEvenCostPage : public AdvisorWindows, public ::testing::WithParamInterface<CostPage> {};

// Rent 5,000 and salaries 4,900, then 9,999,999.99 over the rent and
// -9,999,999.99 over the salaries, each amount taken with Enter, which
// leaves the cursor in its cell. The total under the grid is the sum of
// the rows after every Enter (by hand): 5,000; 9,900; 9,999,999.99 + 4,900
// = 10,004,899.99; 9,999,999.99 - 9,999,999.99 = 0.
TEST_P(BreakEvenCostPage, RunningTotalFollowsEveryAmountTakenWithEnter)
{
    const CostPage& c = GetParam();
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    // A price above every component total below: no amount is refused.
    Type(w, "oedPrice", "99999999");
    w->ShowPage(w->*c.page);
    TTableGrid* grid = w->*c.grid;
    w->activateWindow();
    grid->setFocus(Qt::MouseFocusReason);
    Settle();
    grid->SetActiveCell(1, 1);
    const struct {
        const char* description; // typed first, then Tab to the amount
        Qt::Key to;              // the key to the amount's row
        const char* amount;
        const char* total;
    } steps[] = {{"Rent", Qt::Key_unknown, "5000", "$5,000.00"},
                 {"Salaries", Qt::Key_Down, "4900", "$9,900.00"},
                 {nullptr, Qt::Key_Up, "9999999.99", "$10,004,899.99"},
                 {nullptr, Qt::Key_Down, "-9999999.99", "$0.00"}};
    for (const auto& step : steps) {
        if (step.description) {
            if (step.to != Qt::Key_unknown) {
                Press(grid, Qt::Key_Left);
                Press(grid, step.to);
            }
            Keys(grid, step.description);
            Press(grid, Qt::Key_Tab);
        } else {
            Press(grid, step.to);
        }
        ASSERT_EQ(grid->ActiveColumn(), 2);
        Keys(grid, step.amount);
        Press(grid, Qt::Key_Return);
        EXPECT_EQ(grid->ActiveColumn(), 2) << step.amount;
        EXPECT_EQ(LabelText(w, c.total).toStdString(), step.total) << "after " << step.amount;
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

INSTANTIATE_TEST_SUITE_P(
    BreakEven, BreakEvenCostPage,
    ::testing::Values(
        CostPage{"FixedCosts", &TadvBreakEven::pgFixedCosts, &TadvBreakEven::tblFixedCosts, "strTotalFixedCosts"},
        CostPage{"VariableCosts", &TadvBreakEven::pgVariableCosts, &TadvBreakEven::tblVariableCosts,
                 "strTotalVariableCosts"},
        CostPage{"ComponentCosts", &TadvBreakEven::pgUnitCosts, &TadvBreakEven::tblUnitCosts, "strTotalUnitCost"}),
    [](const auto& info) { return std::string(info.param.name); });

// A component amount above the price is reported when it is taken, and the
// total under the rows still shows their sum: 12 against a price of 10.
TEST_F(AdvisorWindows, BreakEvenComponentAboveThePriceIsReportedAndTotalled)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    Type(w, "oedPrice", "10");
    w->ShowPage(w->pgUnitCosts);
    EditCell(w->tblUnitCosts, 1, 2, "12");
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(FirstMessage(), "'Selling Price' must be greater than total of component costs.");
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$12.00");
}

// Materials of 6 against a price of 10, then 6 more in the next row, each
// taken with Enter: the rows sum to 12 (by hand), above the price. The box
// comes with the total under the grid already showing $12.00, the sum it is
// about, not the $6.00 before; it takes the focus as a real box does, and
// after its OK the keys typed go to the same cell again: 1 over the second
// 6 makes the total 7 (by hand), below the price, with no second box.
TEST_F(AdvisorWindows, BreakEvenComponentTotalIsDrawnBeforeItsWarningAndTypingGoesOnInTheCell)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    Type(w, "oedPrice", "10");
    w->ShowPage(w->pgUnitCosts);
    TTableGrid* grid = w->tblUnitCosts;
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    grid->setFocus(Qt::MouseFocusReason);
    Settle();
    grid->SetActiveCell(1, 2);
    Keys(grid, "6");
    Press(grid, Qt::Key_Return);
    ASSERT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    ASSERT_EQ(LabelText(w, "strTotalUnitCost"), "$6.00");

    QStringList said, totalUnderTheBox;
    const MessageHandler recorder = SetMessageHandler([&](const MessageRequest& r) {
        said << r.Text;
        totalUnderTheBox << LabelText(w, "strTotalUnitCost");
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        return MsgResult::Ok;
    });
    Press(grid, Qt::Key_Down);
    Keys(grid, "6");
    Press(grid, Qt::Key_Return);
    SetMessageHandler(recorder);
    // The window manager hands the window its activation back.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Settle();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], "'Selling Price' must be greater than total of component costs.");
    EXPECT_EQ(totalUnderTheBox[0], "$12.00");
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$12.00");
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus)) << (focus ? focus->objectName().toStdString() : "none");
    EXPECT_EQ(grid->ActiveRow(), 2);
    EXPECT_EQ(grid->ActiveColumn(), 2);
    Keys(grid, "1");
    Press(grid, Qt::Key_Return);
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$7.00");
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// Materials 10 and labour 5, a price of 20 and fixed costs of 1,650: by
// hand 1,650 / (20 - 15) = 330 units, whose materials cost 330 x 15 =
// 4,950. "Total component costs:" keeps the sum of the rows, 15, before
// and after Calc, as the report's "Total Component Costs" line does; the
// 4,950 stands in the material share's own caption.
void TypeMaterialsAndLabour(TadvBreakEven* w)
{
    Type(w, "oedPrice", "20");
    w->ShowPage(w->pgFixedCosts);
    EditCell(w->tblFixedCosts, 1, 2, "1650");
    w->ShowPage(w->pgUnitCosts);
    EditCell(w->tblUnitCosts, 1, 1, "Materials");
    EditCell(w->tblUnitCosts, 1, 2, "10");
    EditCell(w->tblUnitCosts, 2, 1, "Labour");
    EditCell(w->tblUnitCosts, 2, 2, "5");
}

TEST_F(AdvisorWindows, BreakEvenComponentCaptionIsTheSumOfTheRowsBeforeAndAfterCalc)
{
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    TypeMaterialsAndLabour(w);
    EXPECT_EQ(LabelText(w, "lTotalUnitCost"), "Total component costs:");
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$15.00");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgResults);
    EXPECT_NEAR(ValueOf(w, "oedUnitBrkEven"), 330, 1e-9);
    EXPECT_EQ(LabelText(w, "lMatCostSal"), "$4,950.00 in material costs as % of sales:");
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    const auto lines = reports_.Last().TextLines();
    w->ShowPage(w->pgUnitCosts);
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$15.00");
    const std::string printed = Left("Total Component Costs", 45) + " " + Right("$15.00", 16);
    EXPECT_NE(std::find(lines.begin(), lines.end(), printed), lines.end());
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// A last.brk written by an earlier version after a calculation holds the
// material cost at the break-even volume under the component rows, and a
// fixed total one Enter behind its rows. Reopened, every total is the sum
// of the rows shown (1,650 and 10 + 5), and the results page shows the
// results of those inputs (330 units, by hand as above).
TEST_F(AdvisorWindows, BreakEvenReopenedShowsTotalsAndResultsOfTheRowsShown)
{
    {
        TbufBreakEven earlier;
        earlier.Rec.oedPrice = 20;
        earlier.FixedCosts[0] = {"Rent", 1650};
        earlier.ComponentCosts[0] = {"Materials", 10};
        earlier.ComponentCosts[1] = {"Labour", 5};
        earlier.Calculate();
        earlier.Rec.strTotalUnitCost = "$4,950.00";
        earlier.Rec.strTotalFixedCosts = "$1,000.00";
        earlier.Rec.oedUnitBrkEven = 999;
        earlier.SaveLast();
    }
    auto* w = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(LabelText(w, "strTotalFixedCosts"), "$1,650.00");
    EXPECT_EQ(LabelText(w, "strTotalVariableCosts"), "$0.00");
    EXPECT_EQ(LabelText(w, "strTotalUnitCost"), "$15.00");
    w->ShowPage(w->pgResults);
    EXPECT_NEAR(ValueOf(w, "oedUnitBrkEven"), 330, 1e-9);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// A second window takes the first one's price but has rows of its own: its
// totals are the sums of its own (built-in, empty) rows, not the first
// window's 1,650 and 15.
TEST_F(AdvisorWindows, BreakEvenSecondWindowTotalsItsOwnRows)
{
    auto* first = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(first, nullptr);
    TypeMaterialsAndLabour(first);
    first->btnNext->click();
    ASSERT_EQ(first->CurrentPage(), first->pgResults);
    auto* second = Open<TadvBreakEven>("btnBreakEven", TCalculatorId::BreakEven);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ValueOf(second, "oedPrice"), 20);
    EXPECT_EQ(LabelText(second, "strTotalFixedCosts"), "$0.00");
    EXPECT_EQ(LabelText(second, "strTotalUnitCost"), "$0.00");
}

// ----------------------------------------------------------- loan comparison

void TypeTwoLoans(QWidget* w)
{
    Type(w, "oedPV1", "100000");
    Type(w, "oedNumPmts1", "360");
    Type(w, "oedRate1", "6");
    Type(w, "oedPV2", "100000");
    Type(w, "oedNumPmts2", "180");
    Type(w, "oedRate2", "5.5");
    Type(w, "oedSoldAfter", "30");
}

// PMT(0.005;360;-100000) = 599.55 and 360 x 599.55 - 100,000 = 115,838.00
// (LibreOffice Calc).
TEST_F(AdvisorWindows, LoanComparisonEndToEnd)
{
    auto* w = Open<TadvLoanComp>("btnLoanComp", TCalculatorId::LoanComp);
    ASSERT_NE(w, nullptr);
    TypeTwoLoans(w);
    EXPECT_EQ(w->btnNext->text(), "&Calc");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_NE(Narrative(w->Memo1).find("$599.55"), std::string::npos);
    EXPECT_NE(Narrative(w->Memo1).find("$115,838.00"), std::string::npos);
    EXPECT_FALSE(w->btnNext->isEnabled());

    // Print and Copy carry the same loans and figures. Loan 2 by Python
    // decimal: 100,000 x r / (1 - (1 + r)^-180), r = 0.055 / 12, is 817.083.
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    const auto lines = reports_.Last().TextLines();
    ASSERT_GE(lines.size(), 10u);
    // Titled with the window's caption.
    EXPECT_EQ(lines[0], "Loan Comparison Advisor 1");
    EXPECT_EQ(lines[2], "Amount of loan? ($):\t$100,000.00\t$100,000.00");
    EXPECT_EQ(lines[3], "Term, Number of Periods? (#):\t360\t180");
    EXPECT_EQ(lines[4], "Annual Interest rate? (%):\t6.00\t5.50");
    EXPECT_EQ(lines[9], "Property sold after how many years? (#)?\t30");
    const auto printed = [&](const std::string& text) {
        return std::any_of(lines.begin() + 10, lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(printed("$599.55"));
    EXPECT_TRUE(printed("$115,838.00"));
    EXPECT_TRUE(printed("$817.08"));
    w->btnCopy->click();
    const std::string copied = ClipboardText();
    EXPECT_EQ(copied.rfind("Loan Comparison Advisor 1\r\n\r\n", 0), 0u);
    EXPECT_NE(copied.find(Left("Amount of loan? ($):", 32) + " " + Right("$100,000.00", 16) + " " +
                          Right("$100,000.00", 20)),
              std::string::npos);
    EXPECT_NE(copied.find(Left("Term, Number of Periods? (#):", 32) + " " + Right("360", 16) + " " + Right("180", 20)),
              std::string::npos);
    EXPECT_NE(copied.find("$599.55"), std::string::npos);
    EXPECT_NE(copied.find("$115,838.00"), std::string::npos);
    EXPECT_NE(copied.find("$817.08"), std::string::npos);

    // The second window copies the first's inputs but not its narrative.
    auto* second = Open<TadvLoanComp>("btnLoanComp", TCalculatorId::LoanComp);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Loan Comparison Advisor 2");
    EXPECT_EQ(ValueOf(second, "oedNumPmts2"), 180);
    EXPECT_TRUE(second->Memo1->toPlainText().isEmpty());

    // A calculation that fails leaves no old conclusion behind.
    Type(w, "oedPV2", "0");
    w->ShowPage(w->pgInputs);
    w->btnNext->click();
    EXPECT_EQ(FirstMessage(), "Loan amount can't be zero.");
    EXPECT_EQ(w->CurrentPage(), w->pgInputs);
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
}

TEST_F(AdvisorWindows, LoanComparisonSavesLoadsAndRefusesOtherFiles)
{
    auto* w = Open<TadvLoanComp>("btnLoanComp", TCalculatorId::LoanComp);
    ASSERT_NE(w, nullptr);
    TypeTwoLoans(w);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/two"});
        w->MenuItem("mnuSave")->trigger();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].Filters.front(), "Points Calculator (*.lcm)");
    }
    const auto saved = ReadWholeFile(Path("two.lcm"));
    EXPECT_EQ(saved.size(), 5229u);

    auto* r = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(r, nullptr);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/ref"});
        r->MenuItem("mnuSave")->trigger();
    }
    Type(w, "oedPV1", "5000");
    w->Buf().Rec.oedPV1 = 5000;
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/ref.ref"});
        w->MenuItem("mnuLoad")->trigger();
        EXPECT_EQ(answers.Requests()[0].Filters.front(), "Loan Compare Calculator (*.lcm)");
    }
    EXPECT_EQ(FirstMessage(), "Version Mismatch."); // the error box ends the text with a full stop
    EXPECT_EQ(ValueOf(w, "oedPV1"), 5000);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/two.lcm"});
        w->MenuItem("mnuLoad")->trigger();
    }
    EXPECT_EQ(ValueOf(w, "oedPV1"), 100000);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/again"});
        w->MenuItem("mnuSave")->trigger();
    }
    EXPECT_EQ(ReadWholeFile(Path("again.lcm")), saved);
}

TEST_F(AdvisorWindows, LoanComparisonReopensWithTheLastCalculation)
{
    auto* w = Open<TadvLoanComp>("btnLoanComp", TCalculatorId::LoanComp);
    ASSERT_NE(w, nullptr);
    TypeTwoLoans(w);
    w->btnNext->click();
    w->close();
    Settle();
    auto* again = Open<TadvLoanComp>("btnLoanComp", TCalculatorId::LoanComp);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ValueOf(again, "oedRate2"), 5.5);
    EXPECT_EQ(ValueOf(again, "oedSoldAfter"), 30);
}

// ---------------------------------------------------------------- refinance

void TypeRefinance(TadvRefinance* w)
{
    Type(w, "oedAsset", "Home");
    Type(w, "oedSoldAfter", "7");
    Type(w, "oedProTaxBracket", "28");
    Type(w, "oedDiscountRate", "5");
    w->btnNext->click();
    Type(w, "oedCurrentLender", "First Bank");
    Type(w, "oedCurrentloanbalance", "150000");
    Type(w, "oedPmtsRemaining", "300");
    Type(w, "oedCurrentRate", "8");
    w->btnNext->click();
    Type(w, "oedPossibleLender", "Second Bank");
    Type(w, "oedNewPV", "150000");
    Type(w, "oedNumPmts", "360");
    Type(w, "oedPossibleRate", "6");
}

TEST_F(AdvisorWindows, RefinanceEndToEnd)
{
    auto* w = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(w, nullptr);
    TypeRefinance(w);
    ASSERT_EQ(w->CurrentPage(), w->pgPossible);
    EXPECT_EQ(w->btnNext->text(), "&Calc");
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_FALSE(w->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(w->btnNext->text(), "Ne&xt");
    EXPECT_FALSE(w->btnNext->isEnabled());

    // Reports are titled without the window number.
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    EXPECT_EQ(reports_.Last().TextLines().front(), "Refinance Advisor");
    w->btnCopy->click();
    EXPECT_EQ(ClipboardText().rfind("Refinance Advisor\r\n\r\nGeneral Information: \r\n\r\n", 0), 0u);

    // 492 months left is over 40 years: the error, and no old narrative.
    w->ShowPage(w->pgCurrent);
    Type(w, "oedPmtsRemaining", "492");
    w->ShowPage(w->pgPossible);
    w->btnNext->click();
    EXPECT_EQ(FirstMessage(), "Original mortgage over maximum number of years.");
    EXPECT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
    // 480 months is accepted again.
    w->ShowPage(w->pgCurrent);
    Type(w, "oedPmtsRemaining", "480");
    w->ShowPage(w->pgPossible);
    w->btnNext->click();
    EXPECT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_FALSE(w->Memo1->toPlainText().isEmpty());
}

// The loans TypeRefinance entered.
void ExpectRefinanceInputs(TadvRefinance* w)
{
    EXPECT_EQ(Field(w, "oedAsset")->text(), "Home");
    EXPECT_EQ(ValueOf(w, "oedSoldAfter"), 7);
    EXPECT_EQ(Field(w, "oedCurrentLender")->text(), "First Bank");
    EXPECT_EQ(ValueOf(w, "oedCurrentloanbalance"), 150000);
    EXPECT_EQ(ValueOf(w, "oedPmtsRemaining"), 300);
    EXPECT_EQ(ValueOf(w, "oedCurrentRate"), 8);
    EXPECT_EQ(ValueOf(w, "oedNewPV"), 150000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 360);
    EXPECT_EQ(ValueOf(w, "oedPossibleRate"), 6);
}

// Calculates from the last input page and returns the narrative.
std::string Recalculated(TadvRefinance* w)
{
    w->ShowPage(w->pgPossible);
    w->btnNext->click();
    EXPECT_EQ(w->CurrentPage(), w->pgNarrative);
    return Narrative(w->Memo1);
}

TEST_F(AdvisorWindows, RefinanceReopensWithTheLastCalculationAndLoadsItsFile)
{
    auto* w = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(w, nullptr);
    TypeRefinance(w);
    const std::string narrative = Recalculated(w);
    ASSERT_FALSE(narrative.empty());
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/home"});
        w->MenuItem("mnuSave")->trigger();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].Filters.front(), "Refinance Advisor (*.ref)");
    }
    ASSERT_FALSE(ReadWholeFile(Path("home.ref")).empty());

    // Closed and opened again: the last calculation's loans come back and
    // calculate to the same conclusion. (The new window may take the
    // closed one's address.)
    opened_.removeAll(w);
    w->close();
    Settle();
    auto* again = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(again, nullptr);
    ExpectRefinanceInputs(again);
    EXPECT_EQ(Recalculated(again), narrative);

    // The saved file loaded into a second window whose loan was changed.
    auto* fresh = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(fresh, nullptr);
    Type(fresh, "oedCurrentloanbalance", "1");
    Type(fresh, "oedPossibleRate", "9");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/home.ref"});
        fresh->MenuItem("mnuLoad")->trigger();
        ASSERT_EQ(answers.Requests().size(), 1u);
    }
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    ExpectRefinanceInputs(fresh);
    EXPECT_EQ(Recalculated(fresh), narrative);
}

// "Options" in the Navigate menu does nothing; the tab still works.
TEST_F(AdvisorWindows, RefinanceOptionsItemHasNoAction)
{
    auto* w = Open<TadvRefinance>("btnRefinance", TCalculatorId::Refinance);
    ASSERT_NE(w, nullptr);
    w->MenuItem("mnuOptions")->trigger();
    EXPECT_EQ(w->CurrentPage(), w->pgGeneral);
    w->MenuItem("mnuNarrativeRpt")->trigger();
    EXPECT_EQ(w->CurrentPage(), w->pgNarrative);
    w->PageControl1->setCurrentWidget(w->pgOptions);
    EXPECT_FALSE(w->btnPrint->isEnabled());
}

// ------------------------------------------------------------ lease versus buy

// The van of the buffer tests: 25,000 with 5,000 down, 36 payments at 8 %,
// or 36 lease payments of 450.
void TypeVan(TadvLeaseBuy* w)
{
    Type(w, "oedAsset", "Delivery van");
    Type(w, "oedDiscountRate", "8");
    Type(w, "oedBusinessUsePercent", "100");
    Type(w, "oedTaxRate", "30");
    w->btnNext->click();
    Type(w, "oedPrice", "25000");
    Type(w, "oedPurchaseDeposit", "5000");
    Type(w, "oedPurchaseRate", "8");
    Type(w, "oedPurchaseNumPmts", "36");
    w->btnNext->click();
    Type(w, "oedLeasePmt", "450");
    Type(w, "oedLeaseNumPmts", "36");
    Type(w, "oedLeaseEndOptionPrice", "10000");
    w->btnNext->click();
    Type(w, "oedDepreciate", "Y");
    Type(w, "oedLife", "5");
}

// Runs check on the modal charts window once it is open, then closes it.
void WhenChartsOpen(const std::function<void(TfrmLeaseBuyCharts*)>& check)
{
    QTimer::singleShot(0, testsupport::TestScope(), [check] {
        auto* charts = qobject_cast<TfrmLeaseBuyCharts*>(QApplication::activeModalWidget());
        ASSERT_NE(charts, nullptr);
        check(charts);
        charts->btnClose->click();
    });
}

TEST_F(AdvisorWindows, LeaseBuyEndToEnd)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->btnCharts->isEnabled());
    TypeVan(w);
    ASSERT_EQ(w->CurrentPage(), w->pgBusiness);
    EXPECT_EQ(w->btnNext->text(), "&Calc");
    EXPECT_EQ(w->MenuItem("mnuNext")->text(), "&Calc");
    // Printing from an input page prints the analysis, calculated first,
    // and stays on the page (LeaseBuyPrint holds it for every page).
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    EXPECT_EQ(w->CurrentPage(), w->pgBusiness);

    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_EQ(w->FNarrative->toPlainText().left(20), "In analyzing whether");
    EXPECT_EQ(w->btnNext->text(), "&More");
    EXPECT_TRUE(w->btnCharts->isEnabled());
    // The resale values the analysis worked out are shown: 7,200 (IRS
    // Table A-1 after three years).
    EXPECT_EQ(ValueOf(w, "oedPurchaseEndValue"), 7200);
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 2u);
    EXPECT_EQ(reports_.Last().TextLines().front(), "Lease v. Buy Advisor");

    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgCashFlows);
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_EQ(w->OvcTable1->model()->headerData(1, Qt::Horizontal).toString(), "Origination");
    EXPECT_EQ(w->OvcTable1->model()->headerData(2, Qt::Horizontal).toString(), "1");
    EXPECT_EQ(w->OvcTable1->CellText(5, 2), "$5,000"); // depreciation, year 1
    EXPECT_EQ(w->OvcTable1->CellText(1, 0), "Adjusted Basis:");
    w->btnPrint->click();
    ASSERT_EQ(reports_.Runs().size(), 3u);
    EXPECT_NE(reports_.Last().TextLines().front().find("Lease v. Buy Advisor Cashflows"), std::string::npos);
    w->btnCopy->click();
    EXPECT_EQ(ClipboardText().rfind("Lease v. Buy Advisor\r\n\r\nGeneral Information: ", 0), 0u);

    // The loan-rate chart at 8 %: twelve points from 4 to 11.41, the bottom
    // axis from 3.6 to 12.3. Print prints the chart of the page shown, with
    // its two line series, on the chosen printer.
    settings_->Store().SetSelectedPrinter("Office Printer");
    std::vector<TChartPoint> points;
    std::pair<double, double> axis;
    const size_t printedBefore = reports_.Runs().size();
    WhenChartsOpen([&](TfrmLeaseBuyCharts* charts) {
        EXPECT_EQ(charts->windowTitle(), "Lease v. Buy Charts");
        const TChartData& shown = charts->chtLoanRateVaries->Data();
        points = shown.Series.at(0).Points;
        axis = {shown.Bottom.Min, shown.Bottom.Max};
        charts->PageControl1->setCurrentIndex(1);
        charts->btnPrint->click();
    });
    w->btnCharts->click();
    ASSERT_EQ(points.size(), 12u);
    EXPECT_NEAR(points.front().X, 4, 1e-9);
    EXPECT_NEAR(points[1].X, 4.4, 1e-9);
    EXPECT_NEAR(points.back().X, 11.41, 0.005);
    EXPECT_NEAR(axis.first, 3.6, 1e-9);
    EXPECT_NEAR(axis.second, 12.3, 1e-9);
    ASSERT_EQ(reports_.Runs().size(), printedBefore + 1);
    const TReportJob& job = reports_.Runs().back().Job;
    EXPECT_EQ(job.Title, "Lease v. Buy Charts");
    EXPECT_EQ(job.PrinterName, "Office Printer");
    const TChartData* paper = nullptr;
    for (const RecordedItem& item : reports_.Last().Items())
        if (item.What == RecordedItem::Kind::Chart)
            paper = item.Chart.get();
    ASSERT_NE(paper, nullptr);
    ASSERT_EQ(paper->Title.size(), 2u);
    EXPECT_EQ(paper->Title[0], "Break Even Point as Loan Interest Rate Varies");
    ASSERT_EQ(paper->Series.size(), 2u);
    EXPECT_EQ(paper->Series[0].Title, "Net Purchase Cost");
    EXPECT_EQ(paper->Series[1].Title, "Net Lease Cost");
    EXPECT_EQ(paper->Series[0].Points.size(), 12u);
    EXPECT_EQ(paper->Series[1].Points.size(), 12u);

    // Save and load: the window returns to "General Info".
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/van"});
        w->MenuItem("mnuSave")->trigger();
    }
    EXPECT_EQ(ReadWholeFile(Path("van.lb")).size(), 238u);
    Type(w, "oedLeasePmt", "1");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/van.lb"});
        w->MenuItem("mnuLoad")->trigger();
    }
    EXPECT_EQ(w->CurrentPage(), w->pgGeneral);
    EXPECT_EQ(ValueOf(w, "oedLeasePmt"), 450);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

TEST_F(AdvisorWindows, LeaseBuyChartsBeforeACalculationSay125)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->MenuItem("mnuCharts")->isEnabled());
    // The results page reached through the menu calculates; the built-in
    // inputs have no price, so there are no results to chart.
    w->MenuItem("mnuNarrativeRpt")->trigger();
    ASSERT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_EQ(FirstMessage(), "Purchase price can't be Zero.");
    ASSERT_TRUE(w->MenuItem("mnuCharts")->isEnabled());
    w->MenuItem("mnuCharts")->trigger();
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[1].Text.toStdString(), "Lease v Buy not calculated.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A zero lease payment still calculates, and its chart is empty rather
// than endless.
TEST_F(AdvisorWindows, LeaseBuyZeroLeasePaymentFinishes)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    TypeVan(w);
    Type(w, "oedLeaseEndExpense", "0");
    w->ShowPage(w->pgLease);
    Type(w, "oedLeasePmt", "0");
    Type(w, "oedLeaseDeposit", "500");
    Type(w, "oedLeaseMiscExpense", "600");
    w->ShowPage(w->pgBusiness);
    w->btnNext->click();
    ASSERT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    size_t leasePoints = 99;
    WhenChartsOpen(
        [&](TfrmLeaseBuyCharts* charts) { leasePoints = charts->chtLeasePmtVaries->Data().Series.at(1).Points.size(); });
    w->btnCharts->click();
    EXPECT_EQ(leasePoints, 0u);
}

TEST_F(AdvisorWindows, LeaseBuyFailedCalculationClearsTheResults)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    TypeVan(w);
    w->btnNext->click();
    ASSERT_FALSE(w->FNarrative->toPlainText().isEmpty());
    w->ShowPage(w->pgLease);
    auto* frequency = w->findChild<QComboBox*>("cbxLeasePmtPYR");
    frequency->setCurrentIndex(7);
    w->ShowPage(w->pgBusiness);
    w->btnNext->click();
    EXPECT_EQ(FirstMessage(), "Purchase and Lease frequency must be equal.");
    EXPECT_EQ(w->CurrentPage(), w->pgNarrative);
    EXPECT_TRUE(w->FNarrative->toPlainText().isEmpty());
    EXPECT_TRUE(w->OvcTable1->CellText(1, 1).isEmpty());
    EXPECT_EQ(w->OvcTable1->model()->headerData(1, Qt::Horizontal).toString(), "");
}

TEST_F(AdvisorWindows, LeaseBuyOverrideBoxesAndEntryLimits)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    auto* resale = Field(w, "oedPurchaseEndValue");
    EXPECT_FALSE(resale->isEnabled());
    EXPECT_EQ(w->OverrideEndPurchase->toolTip(), "Check to enter your own\nresale value...");
    w->OverrideEndPurchase->click();
    EXPECT_TRUE(resale->isEnabled());
    EXPECT_EQ(w->OverrideEndPurchase->toolTip(), "Uncheck and program will\ncalculate a resale value...");
    // Business use is a percentage: 150 is refused and the last good value stays.
    Type(w, "oedBusinessUsePercent", "80");
    EXPECT_EQ(ValueOf(w, "oedBusinessUsePercent"), 80);
    Type(w, "oedBusinessUsePercent", "150");
    EXPECT_EQ(ValueOf(w, "oedBusinessUsePercent"), 80);
}

// Reset with "Publisher's" brings back the built-in values.
TEST_F(AdvisorWindows, LeaseBuyResetWithPublishersRestoresTheBuiltInValues)
{
    auto* w = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentWidget(w->pgOptions);
    w->rbDefaults->click();
    w->rbPublisher->click();
    w->PageControl1->setCurrentWidget(w->pgGeneral);
    Type(w, "oedDiscountRate", "8");
    w->OverrideEndPurchase->click();
    w->btnReset->click();
    EXPECT_EQ(ValueOf(w, "oedDiscountRate"), 0);
    EXPECT_FALSE(w->OverrideEndPurchase->isChecked());
    EXPECT_FALSE(Field(w, "oedPurchaseEndValue")->isEnabled());
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// ------------------------------------------------------- lease v. buy prints

// The text of a report's lines joined by blanks, as the narrative reads
// once its wrapping is undone.
std::string PrintedText(const TReportRecorder& report)
{
    std::string all;
    for (const std::string& line : report.TextLines())
        all += line + " ";
    return all;
}

// A page of the lease-versus-buy window and how Print is pressed there.
struct PrintFrom {
    const char* name;
    const char* page;
    bool key; // Ctrl+P, else the button
};
void PrintTo(const PrintFrom& c, std::ostream* os) { *os << c.name; }

class LeaseBuyPrint : public AdvisorWindows, public ::testing::WithParamInterface<PrintFrom> {
protected:
    void SetUp() override
    {
        AdvisorWindows::SetUp();
        w_ = Open<TadvLeaseBuy>("btnLeaseBuy", TCalculatorId::LeaseBuy);
        ASSERT_NE(w_, nullptr);
        TypeVan(w_);
        ASSERT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    }
    QWidget* PageOf() const { return w_->PageControl1->findChild<QWidget*>(GetParam().page); }
    void PressPrint()
    {
        if (!GetParam().key) {
            w_->btnPrint->click();
            return;
        }
        w_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_));
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : w_.data();
        QTest::keyClick(at, Qt::Key_P, Qt::ControlModifier);
        Settle();
    }

    QPointer<TadvLeaseBuy> w_;
};

// The van's loan made 48 months long on the Purchase page, never calculated:
// 20,000 at 8 % is ROUND(PMT(0.08/12; 48; -20000); 2) = 488.26 a month, of
// which the 36 months of the lease see 36 x 488.26 = 17,577.36, 5,859.12 a
// year (the cash flows' "%.0m": 5,859). Print, from any page, prints the
// analysis of those inputs: the cash flows on Cash Flows, else the answers
// and the narrative; the page stays.
TEST_P(LeaseBuyPrint, PrintsTheAnalysisOfTheInputsShownFromEveryPage)
{
    w_->ShowPage(w_->pgPurchase);
    Type(w_, "oedPurchaseNumPmts", "48");
    QWidget* page = PageOf();
    w_->PageControl1->setCurrentWidget(page);
    ASSERT_EQ(w_->CurrentPage(), page);
    const size_t before = reports_.Runs().size();
    PressPrint();
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    ASSERT_EQ(reports_.Runs().size(), before + 1);
    EXPECT_EQ(w_->CurrentPage(), page);
    const std::vector<std::string> lines = reports_.Last().TextLines();
    ASSERT_FALSE(lines.empty());
    const std::string printed = PrintedText(reports_.Last());
    if (page == w_->pgCashFlows) {
        EXPECT_NE(lines.front().find("Lease v. Buy Advisor Cashflows"), std::string::npos) << lines.front();
        EXPECT_NE(printed.find("($5,859)"), std::string::npos) << printed;
    } else {
        EXPECT_EQ(lines.front(), "Lease v. Buy Advisor");
        EXPECT_NE(printed.find("the total of the first 36 of the 48 payments will be ($17,577.36)."),
                  std::string::npos)
            << printed;
        // Every line of the narrative the window shows is printed.
        for (const QString& line : w_->FNarrative->toPlainText().split('\n', Qt::SkipEmptyParts))
            EXPECT_NE(printed.find(line.toStdString()), std::string::npos) << line.toStdString();
    }
}

// A calculation the inputs do not allow says why, on whichever page Print
// is pressed, and prints nothing.
TEST_P(LeaseBuyPrint, RefusedCalculationSaysWhyAndPrintsNothing)
{
    w_->ShowPage(w_->pgPurchase);
    Type(w_, "oedPrice", "0");
    w_->PageControl1->setCurrentWidget(PageOf());
    const size_t told = boxes_.Messages().size(); // a result page has said it on arriving
    PressPrint();
    ASSERT_EQ(boxes_.Messages().size(), told + 1);
    EXPECT_EQ(boxes_.Messages().back().Text.toStdString(), "Purchase price can't be Zero.");
    EXPECT_TRUE(reports_.Runs().empty());
    EXPECT_EQ(w_->CurrentPage(), PageOf());
}

INSTANTIATE_TEST_SUITE_P(
    EveryPage, LeaseBuyPrint,
    ::testing::Values(PrintFrom{"GeneralButton", "pgGeneral", false}, PrintFrom{"GeneralKey", "pgGeneral", true},
                      PrintFrom{"PurchaseButton", "pgPurchase", false}, PrintFrom{"PurchaseKey", "pgPurchase", true},
                      PrintFrom{"LeaseButton", "pgLease", false}, PrintFrom{"LeaseKey", "pgLease", true},
                      PrintFrom{"BusinessButton", "pgBusiness", false}, PrintFrom{"BusinessKey", "pgBusiness", true},
                      PrintFrom{"ResultsButton", "pgNarrative", false}, PrintFrom{"ResultsKey", "pgNarrative", true},
                      PrintFrom{"CashFlowsButton", "pgCashFlows", false},
                      PrintFrom{"CashFlowsKey", "pgCashFlows", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- result pages follow the inputs

// A result page of an advisor and how to bring its window to results.
struct ResultPage {
    const char* name;
    const char* button;
    TCalculatorId id;
    // Types inputs that calculate and calculates them with "&Calc".
    std::function<void(TAdvisorFrame*)> calculate;
    const char* page;
    // What the page shows of the results.
    std::function<QString(TAdvisorFrame*)> shown;
    const char* menuItem; // the Navigate item of the page, if any
    // An input changed on its page: a value that calculates, then one that
    // is refused with message.
    const char* inputPage;
    const char* field;
    const char* changed;
    const char* refused;
    const char* message;
    // A figure the results give out before the change, and one (if known
    // from outside) they give out after it.
    const char* before;
    const char* after;
};
void PrintTo(const ResultPage& c, std::ostream* os) { *os << c.name; }

QString Memo(TAdvisorFrame* w)
{
    for (QPlainTextEdit* m : w->findChildren<QPlainTextEdit*>())
        return m->toPlainText();
    return {};
}

// Every cell of the lease's cash-flow table.
QString CashFlowTable(TAdvisorFrame* w)
{
    auto* lease = static_cast<TadvLeaseBuy*>(w);
    QString all;
    for (int row = 1; row < lease->OvcTable1->RowLimit(); ++row)
        for (int column = 1; column < lease->OvcTable1->ColumnCount(); ++column)
            all += lease->OvcTable1->CellText(row, column);
    return all;
}

class AdvisorResultPage : public AdvisorWindows, public ::testing::WithParamInterface<ResultPage> {
protected:
    void SetUp() override
    {
        AdvisorWindows::SetUp();
        const ResultPage& c = GetParam();
        if (c.id == TCalculatorId::LeaseBuy)
            w_ = Open<TadvLeaseBuy>(c.button, c.id);
        else if (c.id == TCalculatorId::Refinance)
            w_ = Open<TadvRefinance>(c.button, c.id);
        else
            w_ = Open<TadvLoanComp>(c.button, c.id);
        ASSERT_NE(w_, nullptr);
        c.calculate(w_);
        ASSERT_TRUE(boxes_.Messages().empty()) << FirstMessage();
        ShowPage(c.page);
        old_ = c.shown(w_);
        ASSERT_FALSE(old_.isEmpty());
    }
    QWidget* Page(const char* name) const { return w_->PageControl1->findChild<QWidget*>(name); }
    void ShowPage(const char* name) { w_->PageControl1->setCurrentWidget(Page(name)); }
    void Change(const char* value)
    {
        ShowPage(GetParam().inputPage);
        Type(w_, GetParam().field, value);
    }

    QPointer<TAdvisorFrame> w_;
    QString old_;
};

TEST_P(AdvisorResultPage, ReachedByItsTabItShowsTheResultsOfTheInputsShown)
{
    Change(GetParam().changed);
    ShowPage(GetParam().page);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    const QString now = GetParam().shown(w_);
    EXPECT_FALSE(now.isEmpty());
    EXPECT_NE(now, old_);
}

TEST_P(AdvisorResultPage, ReachedByItsMenuItemItShowsTheResultsOfTheInputsShown)
{
    if (!GetParam().menuItem)
        GTEST_SKIP() << "the window has no menu item for the page";
    Change(GetParam().changed);
    w_->MenuItem(GetParam().menuItem)->trigger();
    ASSERT_EQ(w_->CurrentPage(), Page(GetParam().page));
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_NE(GetParam().shown(w_), old_);
}

// The reason stands over a page already cleared of the results before.
TEST_P(AdvisorResultPage, RefusedCalculationSaysWhyAndShowsNoResults)
{
    Change(GetParam().refused);
    std::vector<std::pair<QString, QString>> boxes; // the text, what the page showed behind it
    const MessageHandler recorder = SetMessageHandler([&](const MessageRequest& r) {
        boxes.emplace_back(r.Text, GetParam().shown(w_));
        return MsgResult::Ok;
    });
    ShowPage(GetParam().page);
    SetMessageHandler(recorder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.toStdString(), GetParam().message);
    EXPECT_EQ(boxes[0].second, QString());
    EXPECT_EQ(GetParam().shown(w_), QString());
}

// Copy and Print from the page of the changed input give out the results of
// the inputs shown.
TEST_P(AdvisorResultPage, CopyAndPrintAfterAChangeGiveTheResultsOfTheInputsShown)
{
    const ResultPage& c = GetParam();
    ShowPage(c.page);
    SetClipboardText("");
    w_->btnCopy->click();
    w_->btnPrint->click();
    ASSERT_NE(ClipboardText().find(c.before), std::string::npos) << ClipboardText();
    ASSERT_FALSE(reports_.Runs().empty());
    const auto printed = [&](const char* figure) {
        for (const std::string& line : reports_.Last().TextLines())
            if (line.find(figure) != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(printed(c.before));

    Change(c.changed);
    SetClipboardText("");
    w_->btnCopy->click();
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
    EXPECT_EQ(ClipboardText().find(c.before), std::string::npos) << ClipboardText();
    if (c.after) {
        EXPECT_NE(ClipboardText().find(c.after), std::string::npos) << ClipboardText();
    }
    ShowPage(c.page);
    w_->btnPrint->click();
    EXPECT_FALSE(printed(c.before));
    if (c.after) {
        EXPECT_TRUE(printed(c.after));
    }
}

// Nothing changed since the calculation: the page is shown as it was, so
// what the user wrote into the narrative stays.
TEST_P(AdvisorResultPage, UnchangedInputsKeepTheResultsShown)
{
    for (QPlainTextEdit* memo : w_->findChildren<QPlainTextEdit*>())
        memo->appendPlainText("A note of mine.");
    const QString noted = GetParam().shown(w_);
    ShowPage(GetParam().inputPage);
    ShowPage(GetParam().page);
    EXPECT_EQ(GetParam().shown(w_), noted);
    EXPECT_TRUE(boxes_.Messages().empty()) << FirstMessage();
}

// Monthly payments by the annuity formula P r / (1 - (1 + r)^-n) (hand,
// checked with Python): 120,000 at 6 % over 360 months 719.46 (100,000:
// 599.55); 20,000 at 8 % over 36 months 626.73, the 36 payments as the
// schedule pays them (the last one clearing the balance) 20,000 + 2,562.15
// of interest, each month's rounded to cents = 22,562.15; over 48 months
// 488.26, of which the 36 months of the lease compared see 17,577.36. The refinance's paid-down amount before the change is the
// window's own figure.
INSTANTIATE_TEST_SUITE_P(
    EveryAdvisor, AdvisorResultPage,
    ::testing::Values(
        ResultPage{"LoanComparison", "btnLoanComp", TCalculatorId::LoanComp,
                   [](TAdvisorFrame* w) {
                       TypeTwoLoans(w);
                       w->btnNext->click();
                   },
                   "pgNarrative", &Memo, nullptr, "pgInputs", "oedPV1", "120000", "0", "Loan amount can't be zero.",
                   "$599.55", "$719.46"},
        ResultPage{"Refinance", "btnRefinance", TCalculatorId::Refinance,
                   [](TAdvisorFrame* w) {
                       TypeRefinance(static_cast<TadvRefinance*>(w));
                       w->btnNext->click();
                   },
                   "pgNarrative", &Memo, "mnuNarrative", "pgCurrent", "oedPmtsRemaining", "240", "492",
                   "Original mortgage over maximum number of years.", "$17,682.61", nullptr},
        ResultPage{"LeaseBuyNarrative", "btnLeaseBuy", TCalculatorId::LeaseBuy,
                   [](TAdvisorFrame* w) {
                       TypeVan(static_cast<TadvLeaseBuy*>(w));
                       w->btnNext->click();
                   },
                   "pgNarrative", &Memo, "mnuNarrative", "pgPurchase", "oedPurchaseNumPmts", "48", "0",
                   "Number of purchase payment periods can't be Zero.", "($22,562.15)", "($17,577.36)"},
        ResultPage{"LeaseBuyCashFlows", "btnLeaseBuy", TCalculatorId::LeaseBuy,
                   [](TAdvisorFrame* w) {
                       TypeVan(static_cast<TadvLeaseBuy*>(w));
                       w->btnNext->click();
                   },
                   "pgCashFlows", &CashFlowTable, "mnuCashFlow", "pgPurchase", "oedPrice", "27000", "0",
                   "Purchase price can't be Zero.", "25,000", "27,000"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro::advisortest
