// The budget window offscreen, opened from the main window's button: entry
// and totals, months and types, pages and prompts, Dupe, files, reports,
// clipboard, the two dialogs, and the last calculation.
#include <gtest/gtest.h>

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "budget_test_support.h"
#include "business/budget_calc.h"
#include "business/budget_info_form.h"
#include "business/budget_init_cash_form.h"
#include "engine/amortization/amort_account_rec.h"
#include "engine/business/business_equations.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/kelro55_main.h"
#include "support/refusal_place.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using namespace budget_test;
using R = TBudgetMonthRec;

// Types into an entry field as the user would: the text, then modified.
void Type(QWidget* root, const char* name, const QString& text)
{
    auto* f = root->findChild<TEntryField*>(name);
    ASSERT_NE(f, nullptr) << name;
    f->setText(text);
    f->setModified(true);
}

using wintest::Settle;

class BudgetWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellDialogHooks() = TShellDialogHooks{};
        DefaultAccount() = TAmortAccountRec{};
        budget_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        UnregisterCalculatorModule(TCalculatorId::Budget);
        DefaultAccount() = TAmortAccountRec{};
    }

    // Clicks the Budget button; the window it opened.
    TcalcBudget* Open()
    {
        QPushButton* button = main_->Button(TCalculatorId::Budget);
        EXPECT_TRUE(button && button->isEnabled());
        button->click();
        Settle();
        const int first = 2 * static_cast<int>(TCalculatorId::Budget) - 1;
        for (int cell : {first + 1, first}) {
            auto* w = qobject_cast<TcalcBudget*>(main_->Launcher().Cell(cell).data());
            if (w && w->isVisible() && !opened_.contains(w)) {
                opened_ << w;
                return w;
            }
        }
        return nullptr;
    }
    static TNumericField* Amount(TcalcBudget* w, const char* stem)
    {
        return w->findChild<TNumericField*>(QString("oed") + stem);
    }
    // Types an amount and leaves the field, as Tab would.
    static void Enter(TcalcBudget* w, const char* stem, const QString& text)
    {
        TNumericField* f = Amount(w, stem);
        ASSERT_NE(f, nullptr) << stem;
        f->setText(text);
        f->setModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f, &out);
    }
    static QString Text(TcalcBudget* w, const char* label) { return w->findChild<QLabel*>(label)->text(); }
    static QAction* Menu(TcalcBudget* w, const char* name) { return w->findChild<QAction*>(name); }
    // Enters every account of the known month on the page it lives on.
    static void EnterKnownMonth(TcalcBudget* w)
    {
        for (const auto& [code, amount] : kKnownMonth) {
            const bool income = code >= 41;
            w->PageControl1->setCurrentWidget(income ? w->pgIncome : w->pgExpenses);
            Enter(w, BudgetAccounts()[static_cast<size_t>(BudgetAmountIndex(code))].Stem, QString::number(amount));
        }
        w->PageControl1->setCurrentWidget(w->pgExpenses);
    }
    // Runs action while the modal dialog that it opens is answered by
    // answer (called with the dialog once it is up).
    template <class Dialog>
    static void Answering(const std::function<void(Dialog*)>& answer, const std::function<void()>& action)
    {
        QTimer::singleShot(0, testsupport::TestScope(), [answer] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            answer(d);
        });
        action();
    }

    BudgetEnvironment env_;
    std::unique_ptr<TfrmKelroMain> main_;
    // Guarded: a closed window's address may be reused by the next one opened.
    QList<QPointer<QWidget>> opened_;
    ScopedMessageRecorder boxes_;
    ScopedReportRecorder reports_;
};

TEST_F(BudgetWindow, OpensFromTheMainWindowOnTheCurrentMonthActualExpenses)
{
    TcalcBudget* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Budget Calculator 1");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgExpenses);
    EXPECT_EQ(w->StatusText(), "Actual budget for March");
    EXPECT_EQ(w->btnActualProjectedToggle->text(), "Projected");
    EXPECT_EQ(w->btnToggleInputPg->text(), "Income");
    EXPECT_FALSE(Menu(w, "mnuActual")->isEnabled());
    EXPECT_TRUE(Menu(w, "mnuProjected")->isEnabled());
    EXPECT_EQ(w->findChild<QLabel*>("lMeds")->text(), "Medicines, Glasses etc?:");
    EXPECT_EQ(w->findChild<QLabel*>("lHealthInsPrmpt")->text(), "He&alth Insurance?:");
    EXPECT_EQ(w->findChild<TSimpleField*>("oedHealthInsPrmpt")->text(), "He&alth Insurance?:");
    EXPECT_TRUE(boxes_.Messages().empty());
    ASSERT_EQ(main_->WindowsMenu()->actions().size(), 1);
    EXPECT_EQ(main_->WindowsMenu()->actions()[0]->text(), "Budget Calculator 1");
}

TEST_F(BudgetWindow, LeavingAnAmountFieldTotalsTheMonth)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "1250");
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$1,250.00");
    Enter(w, "Groceries", "420.50");
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$1,670.50");
    EXPECT_DOUBLE_EQ(w->Buf().Months[BudgetActual][2].Results[R::TotalExpenses], 1670.50);
    w->PageControl1->setCurrentWidget(w->pgIncome);
    EXPECT_EQ(w->PageFlag(), 1);
    EXPECT_EQ(w->btnToggleInputPg->text(), "Expenses");
    Enter(w, "Saleries", "2000");
    EXPECT_EQ(Text(w, "strTotalMonInc"), "$2,000.00");
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$329.50");
}

TEST_F(BudgetWindow, KnownMonthTotalsOnScreenAndInTheClipboard)
{
    TcalcBudget* w = Open();
    EnterKnownMonth(w);
    // Hand calculation of budget_test_support.h.
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$4,554.84");
    EXPECT_EQ(Text(w, "strTotalMonInc"), "$6,462.34");
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$1,907.50");
    w->btnCopy->click();
    w->pumnuBudget->hide();
    w->findChild<QAction*>("pumnuCurrentMonthCopy")->trigger();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.rfind("\r\n\r\nProjected Budget For March\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Surplus or Deficit This Period:            $1,907.50\r\n"), std::string::npos) << text;
    w->findChild<QAction*>("pumnuAllMonthsCopy")->trigger();
    EXPECT_NE(ClipboardText().find("Actual Budget For December"), std::string::npos);
}

// Every expense at its largest and no income: a deficit of 31 x
// 999,999,999.99 = 30,999,999,999.69 (by hand) is shown whole, closing
// parenthesis and all, in a label wide enough for it, though a month keeps
// only 18 characters of it.
TEST_F(BudgetWindow, TheLargestDeficitIsShownWhole)
{
    TcalcBudget* w = Open();
    for (int code = 1; code <= static_cast<int>(BudgetExpenseCount); ++code)
        Enter(w, BudgetAccounts()[static_cast<size_t>(BudgetAmountIndex(code))].Stem, "999999999.99");
    EXPECT_EQ(w->Buf().Months[BudgetActual][2].SurplusText, "($30,999,999,999.6");
    w->PageControl1->setCurrentWidget(w->pgIncome);
    Settle();
    auto* surplus = w->findChild<QLabel*>("strSurplusDeficit");
    EXPECT_EQ(surplus->text().toStdString(), "($30,999,999,999.69)");
    EXPECT_GE(surplus->contentsRect().width(), surplus->fontMetrics().horizontalAdvance(surplus->text()));
    // Another month and back: the month's stored text is shown whole again.
    w->btnNext->click();
    w->btnPrior->click();
    EXPECT_EQ(surplus->text().toStdString(), "($30,999,999,999.69)");
    w->PageControl1->setCurrentWidget(w->pgExpenses);
    Settle();
    auto* expenses = w->findChild<QLabel*>("strTotalMonExp");
    EXPECT_EQ(expenses->text().toStdString(), "$30,999,999,999.69");
    EXPECT_GE(expenses->contentsRect().width(), expenses->fontMetrics().horizontalAdvance(expenses->text()));
}

TEST_F(BudgetWindow, MonthsWrapAndSixMonthJumpsMeet)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "900");
    w->btnNext->click();
    EXPECT_EQ(w->StatusText(), "Actual budget for April");
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 0);
    w->btnPrior->click();
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 900);
    // Prior 6 and Next 6 land on the same month: March + 6 = September.
    w->btnPrior6->click();
    EXPECT_EQ(w->CurrentMonth(), 8);
    w->btnPrior6->click();
    EXPECT_EQ(w->CurrentMonth(), 2);
    w->btnNext6->click();
    EXPECT_EQ(w->CurrentMonth(), 8);
    Menu(w, "mnuDec")->trigger();
    EXPECT_EQ(w->StatusText(), "Actual budget for December");
    w->btnNext->click();
    EXPECT_EQ(w->StatusText(), "Actual budget for January");
    w->btnPrior->click();
    EXPECT_EQ(w->CurrentMonth(), 11);
    // Ctrl+Page Up in an amount field is Prior.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    QApplication::sendEvent(Amount(w, "Gas"), &up);
    EXPECT_EQ(w->CurrentMonth(), 10);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    QApplication::sendEvent(Amount(w, "Gas"), &down);
    EXPECT_EQ(w->CurrentMonth(), 11);
    // A month item with another tag, or no menu item at all, does nothing.
    QAction stray("stray");
    stray.setData(82);
    w->mnuJanClick(&stray);
    w->mnuJanClick(w);
    EXPECT_EQ(w->CurrentMonth(), 11);
}

TEST_F(BudgetWindow, TypeToggleKeepsProjectedAndActualApart)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "1000");
    w->btnActualProjectedToggle->click();
    EXPECT_EQ(w->StatusText(), "Projected budget for March");
    EXPECT_EQ(w->btnActualProjectedToggle->text(), "Actual");
    EXPECT_TRUE(Menu(w, "mnuActual")->isEnabled());
    EXPECT_FALSE(Menu(w, "mnuProjected")->isEnabled());
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 0);
    Enter(w, "MortRentPmt", "1100");
    Menu(w, "mnuActual")->trigger();
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 1000);
    EXPECT_DOUBLE_EQ(w->Buf().Months[BudgetProjected][2].Amount(1), 1100);
}

TEST_F(BudgetWindow, ButtonsFollowThePage)
{
    TcalcBudget* w = Open();
    w->PageControl1->setCurrentWidget(w->pgExpensePrompts);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             w->btnCalc, w->btnNext, w->btnPrior6, w->btnActualProjectedToggle, w->btnToggleInputPg, w->btnPrint,
             w->btnCopy, w->btnDupe, w->btnReset, w->btnUndo})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->btnSave->isEnabled());
    w->PageControl1->setCurrentWidget(w->pgOptions);
    EXPECT_FALSE(w->btnSave->isEnabled());
    EXPECT_FALSE(w->btnLoad->isEnabled());
    // No defaults of its own: Local stays disabled, and so does the path.
    EXPECT_FALSE(w->rbLocal->isEnabled());
    EXPECT_FALSE(w->findChild<TSimpleField*>("oedPromptFile")->isEnabled());
    w->btnHelp->click();
    ASSERT_FALSE(boxes_.Messages().empty());
    EXPECT_EQ(boxes_.Messages().back().Text, HelpNotInstalledText(w->windowTitle(), 301));
    w->PageControl1->setCurrentWidget(w->pgIncome);
    EXPECT_TRUE(w->btnCalc->isEnabled());
    w->btnHelp->click();
    EXPECT_EQ(boxes_.Messages().back().Text, HelpNotInstalledText(w->windowTitle(), 309));
}

TEST_F(BudgetWindow, DupeOnTheIncomePageCopiesTheIncomeOfTheMonthBefore)
{
    TcalcBudget* w = Open();
    Menu(w, "mnuJan")->trigger();
    EnterKnownMonth(w);
    w->btnNext->click();
    Enter(w, "MortRentPmt", "10");
    w->PageControl1->setCurrentWidget(w->pgIncome);

    boxes_.SetAnswer(MsgResult::No);
    w->btnDupe->click();
    EXPECT_EQ(Amount(w, "Saleries")->Value(), 0);
    boxes_.SetAnswer(MsgResult::Yes);
    w->btnDupe->click();
    EXPECT_EQ(boxes_.Messages().back().Icon, MsgIcon::Warning);
    EXPECT_EQ(Amount(w, "Saleries")->Value(), 5200);
    // Totals follow: income 6462.34 less the 10 of rent.
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$6,452.34");
    w->PageControl1->setCurrentWidget(w->pgExpenses);
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 10);
    EXPECT_EQ(Amount(w, "Groceries")->Value(), 0);
}

TEST_F(BudgetWindow, CtrlEnterCopiesOneValueOfTheMonthBefore)
{
    TcalcBudget* w = Open();
    Menu(w, "mnuJan")->trigger();
    Enter(w, "Gas", "120.35");
    Enter(w, "Groceries", "420.50");
    w->btnNext->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(Amount(w, "Gas"), &enter);
    EXPECT_EQ(Amount(w, "Gas")->Value(), 120.35L);
    EXPECT_EQ(Amount(w, "Groceries")->Value(), 0);
    // Stored when the field is left.
    EXPECT_EQ(w->Buf().Months[BudgetActual][1].Amount(9), 0);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Amount(w, "Gas"), &out);
    EXPECT_DOUBLE_EQ(w->Buf().Months[BudgetActual][1].Amount(9), 120.35);
}

TEST_F(BudgetWindow, ChangedPromptsAreAppliedOnlyWhenTheUserSaysYes)
{
    TcalcBudget* w = Open();
    w->PageControl1->setCurrentWidget(w->pgExpensePrompts);
    auto* name = w->findChild<TSimpleField*>("oedMedsPrmpt");
    Type(w, "oedMedsPrmpt", "Pharmacy");
    emit name->textEdited("Pharmacy");
    EXPECT_TRUE(w->PromptsChanged());
    boxes_.SetAnswer(MsgResult::No);
    w->PageControl1->setCurrentWidget(w->pgExpenses);
    EXPECT_EQ(boxes_.Messages().back().Text,
              "Do you want the changed prompts to be\r\rused by the current expense and income screens?");
    EXPECT_EQ(w->findChild<QLabel*>("lMeds")->text(), "Medicines, Glasses etc?:");
    // Back on the prompt page: the names of the prompt record again.
    w->PageControl1->setCurrentWidget(w->pgExpensePrompts);
    EXPECT_EQ(name->text(), "Medicines, Glasses etc?:");
    Type(w, "oedMedsPrmpt", "Pharmacy");
    emit name->textEdited("Pharmacy");
    boxes_.SetAnswer(MsgResult::Yes);
    w->PageControl1->setCurrentWidget(w->pgExpenses);
    EXPECT_EQ(w->findChild<QLabel*>("lMeds")->text(), "Pharmacy");
    // Each label stays with its own amount.
    EXPECT_EQ(w->findChild<QLabel*>("lMeds")->buddy(), Amount(w, "Meds"));
}

// The first window of a budget never stored: every total of the month shown
// reads $0.00 (the sum of its amounts, all 0), on the Expenses page it opens
// on as on the Income page.
TEST_F(BudgetWindow, ANewBudgetShowsItsTotalsOnEveryPage)
{
    TcalcBudget* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->PageControl1->currentWidget(), w->pgExpenses);
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$0.00");
    EXPECT_EQ(Text(w, "strTotalMonInc"), "$0.00");
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$0.00");
    w->PageControl1->setCurrentWidget(w->pgIncome);
    EXPECT_EQ(Text(w, "strTotalMonInc"), "$0.00");
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$0.00");
}

// After Reset the totals read as a new window's do on a month of zeros it
// stored before (a window opened and closed): "$0.00", never a bare "0".
TEST_F(BudgetWindow, ResetClearsTheScreenAndUndoBringsTheMonthBack)
{
    TcalcBudget* first = Open();
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->btnClose, Qt::LeftButton);
    Settle();
    opened_.clear();
    TcalcBudget* w = Open();
    ASSERT_NE(w, nullptr);
    const char* totals[] = {"strTotalMonExp", "strTotalMonInc", "strSurplusDeficit"};
    QStringList fresh;
    for (const char* total : totals)
        fresh << Text(w, total);
    EXPECT_EQ(fresh, QStringList({"$0.00", "$0.00", "$0.00"}));
    Enter(w, "MortRentPmt", "1250");
    w->PageControl1->setCurrentWidget(w->pgIncome);
    Enter(w, "Saleries", "2000");
    w->PageControl1->setCurrentWidget(w->pgExpenses);
    ASSERT_EQ(Text(w, "strTotalMonExp"), "$1,250.00");
    QTest::mouseClick(w->btnReset, Qt::LeftButton);
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 0);
    QStringList reset;
    for (const char* total : totals)
        reset << Text(w, total);
    EXPECT_EQ(reset, fresh);
    w->btnUndo->click();
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 1250);
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$1,250.00");
}

// Reset after an income of 5,000.00 and a rent of 2,000.00: the surplus of
// 3,000.00 (5,000.00 - 2,000.00, by hand) goes with the amounts it came
// from, and comes back with them on Undo; the month stored keeps it until
// the next store, which totals the zeros.
TEST_F(BudgetWindow, ResetShowsNoSurplusForTheMonthShown)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "2000");
    w->PageControl1->setCurrentWidget(w->pgIncome);
    Enter(w, "Saleries", "5000");
    ASSERT_EQ(Text(w, "strSurplusDeficit"), "$3,000.00");
    w->btnReset->click();
    EXPECT_EQ(Amount(w, "Saleries")->Value(), 0);
    EXPECT_EQ(Text(w, "strTotalMonInc"), "$0.00");
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$0.00");
    EXPECT_DOUBLE_EQ(w->Buf().Months[BudgetActual][2].Results[R::IncomeLessExpenses], 3000.00);
    w->btnUndo->click();
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$3,000.00");
    w->btnReset->click();
    w->btnCalc->click();
    EXPECT_EQ(Text(w, "strSurplusDeficit"), "$0.00");
    EXPECT_DOUBLE_EQ(w->Buf().Months[BudgetActual][2].Results[R::IncomeLessExpenses], 0.00);
}

// A letter typed into an amount is refused as it is typed, and the reason
// stands over neither that amount nor its caption, nor any other control;
// also where the user named the amount at length on the prompt page, so its
// caption reaches close to the field.
struct NoteCase {
    const char* Name;
    bool Income;
    const char* Stem;
    const char* Prompt;  // the name the user gives the amount first, if any
    int FontGrowth;      // points added to the desktop's font (a user who reads large)
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.Name; }

class BudgetRefusalNote : public BudgetWindow, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(BudgetRefusalNote, HidesNeitherTheAmountNorItsCaption)
{
    const NoteCase& c = GetParam();
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSize(desktop.pointSize() + c.FontGrowth);
    QApplication::setFont(large);
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{desktop};
    TcalcBudget* w = Open();
    ASSERT_NE(w, nullptr);
    if (c.Prompt) {
        w->PageControl1->setCurrentWidget(c.Income ? w->pgIncomePrompts : w->pgExpensePrompts);
        auto* prompt = w->findChild<TSimpleField*>(QString("oed%1Prmpt").arg(c.Stem));
        ASSERT_NE(prompt, nullptr);
        prompt->setFocus();
        prompt->selectAll();
        QTest::keyClicks(prompt, c.Prompt);
        boxes_.SetAnswer(MsgResult::Yes);  // the new names go onto the amount pages
    }
    w->PageControl1->setCurrentWidget(c.Income ? w->pgIncome : w->pgExpenses);
    Settle();
    TNumericField* field = Amount(w, c.Stem);
    ASSERT_NE(field, nullptr);
    const QLabel* caption = wintest::CaptionOf(field);
    ASSERT_NE(caption, nullptr);
    if (c.Prompt) {
        ASSERT_EQ(caption->text(), c.Prompt);
    }
    for (const char* refused : {"x", "1234567890"}) {
        SCOPED_TRACE(refused);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, refused);
        EXPECT_EQ(wintest::WhatTheReasonHides(field), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, BudgetRefusalNote,
    ::testing::Values(NoteCase{"Savings", false, "Investments", nullptr, 0},
                      NoteCase{"SavingsNamedAtLength", false, "Investments", "Savings, IRAs, 401(k), Bonds?:", 0},
                      NoteCase{"SavingsInALargeFont", false, "Investments", nullptr, 4},
                      NoteCase{"MortgageOrRent", false, "MortRentPmt", nullptr, 0},
                      NoteCase{"Salaries", true, "Saleries", nullptr, 0},
                      NoteCase{"LoanAdvancesNamedAtLength", true, "LoanAdvances", "Advances on loans and credit?:", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BudgetWindow, SavesAndLoadsACaseFileAndRefusesAnotherKind)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "1250");
    const QString path = env_.Folder() + "/home.bdg";
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].DefaultExt, "bdg");
        EXPECT_TRUE(answers.Requests()[0].Filters.contains("Budget Calculator (*.bdg)"));
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 12110);
    Enter(w, "MortRentPmt", "99");
    {
        ScopedFileDialogAnswers answers({path});
        w->btnLoad->click();
    }
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 1250);
    EXPECT_EQ(Text(w, "strTotalMonExp"), "$1,250.00");

    // A file that is not a budget file: the error box, nothing changes.
    const QString other = env_.Folder() + "/other.bdg";
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(12110, 'x'));
    }
    boxes_.SetAnswer(MsgResult::Ok);
    {
        ScopedFileDialogAnswers answers({other});
        w->btnLoad->click();
    }
    ASSERT_FALSE(boxes_.Messages().empty());
    EXPECT_TRUE(boxes_.Messages().back().Text.startsWith("Data file was created with an unsupported version."));
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 1250);
}

TEST_F(BudgetWindow, PromptFilesAreSavedAndLoadedFromThePromptPages)
{
    TcalcBudget* w = Open();
    w->PageControl1->setCurrentWidget(w->pgIncomePrompts);
    auto* name = w->findChild<TSimpleField*>("oedSaleriesPrmpt");
    Type(w, "oedSaleriesPrmpt", "Wages");
    const QString path = env_.Folder() + "/names.bdp";
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
        EXPECT_EQ(answers.Requests()[0].DefaultExt, "bdp");
    }
    EXPECT_EQ(QFile(path).size(), 1166);
    // Saving took the names from the page and applied them.
    EXPECT_EQ(w->Buf().Display.Labels[static_cast<size_t>(BudgetAmountIndex(41))], "Wages");

    Type(w, "oedSaleriesPrmpt", "Something else");
    {
        ScopedFileDialogAnswers answers({path});
        w->btnLoad->click();
    }
    EXPECT_EQ(name->text(), "Wages");
    EXPECT_TRUE(w->PromptsChanged());
}

TEST_F(BudgetWindow, PrintSkipOkAndTheCloseBox)
{
    TcalcBudget* w = Open();
    EnterKnownMonth(w);
    // The close box prints nothing.
    Answering<TfrmBudgetAccountInfo>([](TfrmBudgetAccountInfo* d) { d->close(); }, [&] { w->btnPrint->click(); });
    EXPECT_TRUE(reports_.Runs().empty());

    // Skip: both types of the current month, without Prepared-For.
    Answering<TfrmBudgetAccountInfo>([](TfrmBudgetAccountInfo* d) { d->btnCancelClick(); },
                                     [&] { w->btnPrint->click(); });
    ASSERT_EQ(reports_.Runs().size(), 1u);
    EXPECT_EQ(reports_.Last().Pages().size(), 2u);
    EXPECT_FALSE(w->Buf().Report.PreparedFor);
    EXPECT_EQ(w->Buf().Report.CurrentMonth, 2);

    // OK with a name: the contact, the cover page and the footers.
    Answering<TfrmBudgetAccountInfo>(
        [](TfrmBudgetAccountInfo* d) {
            Type(d, "oedFName", "Pat");
            d->findChild<QRadioButton*>("rbProjected")->setChecked(true);
            d->btnCloseClick();
        },
        [&] { w->btnPrint->click(); });
    ASSERT_EQ(reports_.Runs().size(), 2u);
    EXPECT_TRUE(w->Buf().Report.PreparedFor);
    EXPECT_EQ(w->Buf().Report.PrintWhat, 1);
    EXPECT_EQ(reports_.Last().Pages().size(), 2u); // cover and March projected
    EXPECT_EQ(DefaultAccount().FirstName, "Pat");
    // The contact stays out of the store.
    EXPECT_EQ(env_.Settings().Store().AccountFirstName(), "");
}

TEST_F(BudgetWindow, CashFlowAndAnalysisReportsFromTheMenu)
{
    TcalcBudget* w = Open();
    EnterKnownMonth(w);
    Answering<TfrmInitialCash>(
        [](TfrmInitialCash* d) {
            Type(d, "oedInitialCash", "1000");
            d->BitBtn1->click();
        },
        [&] { Menu(w, "mnuInitialCOH")->trigger(); });
    EXPECT_EQ(w->Buf().InitialCash, 1000);
    Menu(w, "mnuReportActual")->trigger();
    ASSERT_EQ(reports_.Runs().size(), 1u);
    const auto lines = reports_.Last().TextLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Mar\t$6,462.34\t$4,554.84\t$1,907.50\t$2,907.50"), lines.end());
    Menu(w, "mnuRptSavingsloanSummary")->trigger();
    ASSERT_EQ(reports_.Runs().size(), 2u);
    const auto analysis = reports_.Last().TextLines();
    EXPECT_NE(std::find(analysis.begin(), analysis.end(), "Salaries\t$0.00\t$5,200.00\t0%"), analysis.end());

    // Cancel keeps the cash on hand.
    Answering<TfrmInitialCash>(
        [](TfrmInitialCash* d) {
            Type(d, "oedInitialCash", "5");
            d->BitBtn2->click();
        },
        [&] { Menu(w, "mnuInitialCOH")->trigger(); });
    EXPECT_EQ(w->Buf().InitialCash, 1000);
}

TEST_F(BudgetWindow, ClosingKeepsTheLastCalculationForTheNextWindow)
{
    TcalcBudget* w = Open();
    Enter(w, "MortRentPmt", "1250");
    // Typed but not yet left: closing still keeps it.
    TNumericField* gas = Amount(w, "Gas");
    gas->setText("80");
    gas->setModified(true);
    w->close();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(env_.Path("Last.bdg")));
    opened_.clear();
    TcalcBudget* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Amount(again, "MortRentPmt")->Value(), 1250);
    EXPECT_EQ(Amount(again, "Gas")->Value(), 80);
    EXPECT_EQ(Text(again, "strTotalMonExp"), "$1,330.00");
}

TEST_F(BudgetWindow, AnUnreadableLastFileOpensTheBuiltInBudget)
{
    std::ofstream(env_.Path("Last.bdg"), std::ios::binary) << "not a budget";
    TcalcBudget* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Amount(w, "MortRentPmt")->Value(), 0);
    EXPECT_TRUE(w->Buf().Open.rbDefaults);
    EXPECT_FALSE(w->Buf().Open.rbLastCalc);
}

TEST_F(BudgetWindow, ASecondWindowStartsWithTheFirstWindowsNames)
{
    TcalcBudget* first = Open();
    first->findChild<QLabel*>("lMortRentPmt")->setText("Rent");
    Enter(first, "MortRentPmt", "700");
    TcalcBudget* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Budget Calculator 2");
    EXPECT_EQ(second->findChild<QLabel*>("lMortRentPmt")->text(), "Rent");
    EXPECT_EQ(Amount(second, "MortRentPmt")->Value(), 0) << "its own months";
}

// ---- the Budget Information dialog ---------------------------------------------------

class BudgetInfoDialog : public ::testing::Test {
protected:
    void SetUp() override { DefaultAccount() = TAmortAccountRec{}; }
    void TearDown() override { DefaultAccount() = TAmortAccountRec{}; }
    BudgetEnvironment env_;
    ScopedMessageRecorder boxes_;
};

TEST_F(BudgetInfoDialog, FirstUseShowsCurrentMonthBothAndTheWholeYear)
{
    TfrmBudgetAccountInfo d;
    d.FormShow();
    EXPECT_EQ(d.windowTitle(), "Budget Account Information");
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbCurrent")->isChecked());
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbBoth")->isChecked());
    EXPECT_EQ(d.findChild<TEntryField*>("oedFrom")->Value(), 1);
    EXPECT_EQ(d.findChild<TEntryField*>("oedTo")->Value(), 12);
    EXPECT_FALSE(d.findChild<TEntryField*>("oedFrom")->isEnabled());
    d.findChild<QRadioButton*>("rbRange")->setChecked(true);
    EXPECT_TRUE(d.findChild<TEntryField*>("oedFrom")->isEnabled());
    EXPECT_EQ(d.RangeChoice, 0);
    EXPECT_EQ(d.From, 0);
}

TEST_F(BudgetInfoDialog, OkWritesTheChoicesAndSkipWritesNothing)
{
    {
        TfrmBudgetAccountInfo d;
        d.FormShow();
        Type(&d, "oedFName", "Pat");
        d.findChild<QRadioButton*>("rbRange")->setChecked(true);
        d.findChild<QRadioButton*>("rbActual")->setChecked(true);
        Type(&d, "oedFrom", "3");
        Type(&d, "oedTo", "5");
        d.btnCloseClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.RangeChoice, 1);
        EXPECT_EQ(d.PrintWhat, 0);
        EXPECT_EQ(d.From, 3);
        EXPECT_EQ(d.To, 5);
    }
    {
        TfrmBudgetAccountInfo d;
        d.FormShow();
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbRange")->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbActual")->isChecked());
        EXPECT_EQ(d.findChild<TEntryField*>("oedFrom")->Value(), 3);
        EXPECT_EQ(d.findChild<TEntryField*>("oedFName")->text(), "Pat");
        d.findChild<QRadioButton*>("rbAll")->setChecked(true);
        d.btnCancelClick();
        EXPECT_TRUE(d.Skipped);
        EXPECT_EQ(d.RangeChoice, 2);
    }
    TfrmBudgetAccountInfo d;
    d.FormShow();
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbRange")->isChecked()) << "Skip wrote nothing";
}

TEST_F(BudgetInfoDialog, OkWithoutAFirstNameTakesNothing)
{
    DefaultAccount().LastName = "Jones";
    TfrmBudgetAccountInfo d;
    d.FormShow();
    d.findChild<QRadioButton*>("rbAll")->setChecked(true);
    d.btnCloseClick();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "First Name is Required");
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.RangeChoice, 0);
    TfrmBudgetAccountInfo next;
    next.FormShow();
    EXPECT_TRUE(next.findChild<QRadioButton*>("rbCurrent")->isChecked()) << "no options written";
}

struct MonthEntryCase {
    const char* name;
    const char* from;
    const char* to;
    bool taken;
};

class BudgetInfoMonths : public BudgetInfoDialog, public ::testing::WithParamInterface<MonthEntryCase> {};

TEST_P(BudgetInfoMonths, RangeMonthsOutsideTheYearAreRefused)
{
    const MonthEntryCase& c = GetParam();
    TfrmBudgetAccountInfo d;
    d.FormShow();
    Type(&d, "oedFName", "Pat");
    d.findChild<QRadioButton*>("rbRange")->setChecked(true);
    Type(&d, "oedFrom", c.from);
    Type(&d, "oedTo", c.to);
    d.btnCloseClick();
    if (c.taken) {
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes_.Messages().empty());
    } else {
        EXPECT_NE(d.result(), QDialog::Accepted);
        ASSERT_EQ(boxes_.Messages().size(), 1u);
        EXPECT_EQ(boxes_.Messages()[0].Text, "Invalid month range");
        d.btnCancelClick();
        EXPECT_FALSE(d.Skipped) << "Skip is refused the same way";
    }
}

INSTANTIATE_TEST_SUITE_P(Months, BudgetInfoMonths,
                         ::testing::Values(MonthEntryCase{"OneToTwelve", "1", "12", true},
                                           MonthEntryCase{"NovemberToFebruary", "11", "2", true},
                                           MonthEntryCase{"FromZero", "0", "5", false},
                                           MonthEntryCase{"ToThirteen", "2", "13", false},
                                           MonthEntryCase{"ToNinetyNine", "1", "99", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving To before From (5 to 3) warns a user who may have typed the months
// the wrong way round: "Invalid month range" with OK, the focus back on
// From. Nothing is refused: OK then takes the range, which the reports
// print over the year's end. OK or Skip pressed straight from To leave it
// too, and warn before anything is taken.
enum class LeaveTo { Tab, BackTab, ClickFirstName, ClickOk, EnterKey, ClickSkip };

struct LeaveToCase {
    const char* name;
    LeaveTo how;
};
void PrintTo(const LeaveToCase& c, std::ostream* os) { *os << c.name; }

class BudgetInfoToBeforeFrom : public BudgetInfoDialog, public ::testing::WithParamInterface<LeaveToCase> {};

TEST_P(BudgetInfoToBeforeFrom, WarnsOnLeavingToAndOkStillTakesTheRange)
{
    TfrmBudgetAccountInfo d;
    d.FormShow();
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    Type(&d, "oedFName", "Pat");
    d.findChild<QRadioButton*>("rbRange")->setChecked(true);
    auto* from = d.findChild<TEntryField*>("oedFrom");
    auto* to = d.findChild<TEntryField*>("oedTo");
    auto* ok = d.findChild<QPushButton*>("btnOK");
    from->setFocus();
    from->selectAll();
    QTest::keyClicks(from, "5");
    QTest::keyClick(from, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), to);
    QTest::keyClicks(to, "3");
    ASSERT_EQ(from->text(), "5");
    ASSERT_EQ(to->text(), "3") << "Tab into To selects what it held";
    switch (GetParam().how) {
    case LeaveTo::Tab: QTest::keyClick(to, Qt::Key_Tab); break;
    case LeaveTo::BackTab: QTest::keyClick(to, Qt::Key_Backtab, Qt::ShiftModifier); break;
    case LeaveTo::ClickFirstName: QTest::mouseClick(d.findChild<TEntryField*>("oedFName"), Qt::LeftButton); break;
    case LeaveTo::ClickOk: QTest::mouseClick(ok, Qt::LeftButton); break;
    case LeaveTo::EnterKey: QTest::keyClick(to, Qt::Key_Return); break;
    case LeaveTo::ClickSkip: QTest::mouseClick(d.findChild<QPushButton*>("btnCancel"), Qt::LeftButton); break;
    }
    Settle();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Invalid month range");
    EXPECT_EQ(boxes_.Messages()[0].Icon, MsgIcon::Error);
    EXPECT_EQ(boxes_.Messages()[0].Buttons, MsgButtons::Ok);
    EXPECT_EQ(QApplication::focusWidget(), from);
    EXPECT_TRUE(d.isVisible()) << "the box refuses nothing, and takes nothing either";
    EXPECT_EQ(d.From, 0);
    EXPECT_FALSE(ok->isDown()) << "no click is left half done";

    QTest::mouseClick(ok, Qt::LeftButton);
    Settle();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.RangeChoice, 1);
    EXPECT_EQ(d.From, 5);
    EXPECT_EQ(d.To, 3);
    EXPECT_EQ(boxes_.Messages().size(), 1u) << "one warning";
}

INSTANTIATE_TEST_SUITE_P(Leaving, BudgetInfoToBeforeFrom,
                         ::testing::Values(LeaveToCase{"Tab", LeaveTo::Tab}, LeaveToCase{"BackTab", LeaveTo::BackTab},
                                           LeaveToCase{"ClickFirstName", LeaveTo::ClickFirstName},
                                           LeaveToCase{"ClickOk", LeaveTo::ClickOk},
                                           LeaveToCase{"Enter", LeaveTo::EnterKey},
                                           LeaveToCase{"ClickSkip", LeaveTo::ClickSkip}),
                         [](const auto& info) { return std::string(info.param.name); });

// To at or after From, or a range not chosen: leaving To says nothing.
TEST_F(BudgetInfoDialog, LeavingToAtOrAfterFromSaysNothing)
{
    TfrmBudgetAccountInfo d;
    d.FormShow();
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    Type(&d, "oedFName", "Pat");
    d.findChild<QRadioButton*>("rbRange")->setChecked(true);
    auto* from = d.findChild<TEntryField*>("oedFrom");
    auto* to = d.findChild<TEntryField*>("oedTo");
    for (const char* month : {"3", "4"}) {
        from->setFocus();
        from->selectAll();
        QTest::keyClicks(from, "3");
        QTest::keyClick(from, Qt::Key_Tab);
        QTest::keyClicks(to, month);
        ASSERT_EQ(to->text(), month);
        QTest::keyClick(to, Qt::Key_Tab);
        Settle();
    }
    EXPECT_TRUE(boxes_.Messages().empty());
    d.btnCloseClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.From, 3);
    EXPECT_EQ(d.To, 4);
}

TEST_F(BudgetInfoDialog, ContactOfOneBlankIsNotShownAndTheExtensionIsCut)
{
    DefaultAccount().FirstName = "Pat";
    DefaultAccount().Extension = "123456";
    {
        TfrmBudgetAccountInfo d;
        d.FormShow();
        EXPECT_EQ(d.findChild<TEntryField*>("oedExtn")->text(), "1234");
        d.btnCloseClick();
        EXPECT_EQ(DefaultAccount().Extension, "1234");
    }
    DefaultAccount().FirstName = " ";
    DefaultAccount().LastName = "Jones";
    TfrmBudgetAccountInfo d;
    d.FormShow();
    EXPECT_EQ(d.findChild<TEntryField*>("oedLName")->text(), "");
}

TEST_F(BudgetInfoDialog, HostileStoredChoicesKeepTheFirstUseValues)
{
    TStRegIniEx& s = env_.Settings().Store();
    s.SetCurSubKey(ProductKey + "\\Budget Account Information");
    s.WriteBoolean("Current Month", true);
    s.WriteBoolean("Range", true);
    s.WriteBoolean("Both", false);
    s.WriteInteger("From", 40);
    s.WriteInteger("To", -3);
    TfrmBudgetAccountInfo d;
    d.FormShow();
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbCurrent")->isChecked());
    EXPECT_FALSE(d.findChild<QRadioButton*>("rbRange")->isChecked());
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbBoth")->isChecked());
    EXPECT_EQ(d.findChild<TEntryField*>("oedFrom")->Value(), 1);
    EXPECT_EQ(d.findChild<TEntryField*>("oedTo")->Value(), 12);
}

} // namespace
} // namespace kelro
