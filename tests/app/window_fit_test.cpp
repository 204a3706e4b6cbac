// Every calculator window and every dialog of the program, opened offscreen
// the way a user opens them from the main window: each fits a 1024 x 768
// screen with its title bar and borders, a dialog's grid shows each of its
// figures whole, and a dialog that takes values opens with the focus in its
// first field, so typed digits land there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "amortization/loan_db/loan_db_hooks.h"
#include "app/calculator_modules.h"
#include "engine/dates/clock.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "shell/account_dialog.h"
#include "shell/calc_frame.h"
#include "shell/kelro55_main.h"
#include "shell/progress_window.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"
#include "shell/shell_dialog_hooks.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using Id = TCalculatorId;
using wintest::Settle;
using wintest::ShowsEveryFigureWhole;
using wintest::Type;

// The client area a window may take on a 1024 x 768 screen: the screen less
// a title bar and borders as a desktop draws them around it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

std::string SizeText(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }

::testing::AssertionResult Fits(const QWidget* w)
{
    const QSize s = w->size();
    if (s.width() + kFrameWidth <= kScreenWidth && s.height() + kFrameHeight <= kScreenHeight)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << w->metaObject()->className() << " \"" << w->windowTitle().toStdString()
                                         << "\" is " << s.width() << " x " << s.height() << ", more than "
                                         << kScreenWidth - kFrameWidth << " x " << kScreenHeight - kFrameHeight;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        settings_->Store().SetCurSubKey(ProductKey);
        settings_->Store().WriteBoolean("Tips", false);
        settings_->Store().SetDatabaseFolder(dir_.path() + "/db/");
        SetTodayProvider([] { return DMYtoStDate(15, 1, 2024); });
        previousHooks_ = ShellDialogHooks();
        // Questions are answered yes, warnings OK.
        previousBoxes_ = SetMessageHandler([this](const MessageRequest& r) {
            boxes_.push_back(r.Text.toStdString());
            return r.Buttons == MsgButtons::Ok || r.Buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Yes;
        });
        savedAccount_ = DefaultAccount();
        RegisterShellDialogs();
        RegisterLoanDatabaseHooks();
        RegisterBuiltCalculatorModules();
        main_ = std::make_unique<TfrmKelroMain>();
        main_->show();
        Settle();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        for (const TLaunchRow& row : LaunchTable)
            UnregisterCalculatorModule(row.Id);
        ShellDialogHooks() = previousHooks_;
        SetMessageHandler(previousBoxes_);
        DefaultAccount() = savedAccount_;
        SetTodayProvider({});
        settings_.reset();
    }

    TCalcFrame* Open(Id id)
    {
        main_->Button(id)->click();
        Settle();
        return qobject_cast<TCalcFrame*>(main_->Launcher().Cell(2 * static_cast<int>(id) - 1).data());
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    TShellDialogHooks previousHooks_;
    TAmortAccountRec savedAccount_;
    MessageHandler previousBoxes_;
    std::vector<std::string> boxes_;
    ScopedReportRecorder reports_;
    ScopedFileDialogAnswers files_{{}};
};

// ---- calculator windows --------------------------------------------------------------

using Inputs = std::vector<std::pair<const char*, const char*>>;

void TypeAll(QWidget* w, const Inputs& inputs)
{
    for (const auto& [name, text] : inputs)
        Type(w, name, text);
}

// Inputs with which a window calculates and shows all it shows after a
// Calc (its schedule, a solved mark, a line of lots); the others Calc on
// their opening values, which may be refused.
const std::map<Id, Inputs>& CalculatingInputs()
{
    static const std::map<Id, Inputs> inputs = {
        // The largest loan the fields take: totals of billions.
        {Id::Amort, {{"oedPV", "999999999.99"}, {"oedNumPmts", "360"}, {"oedRate", "6.5"}, {"oedPmt", "0"}}},
        // LibreOffice's PRICE help bond, its price solved.
        {Id::FixedIncome,
         {{"oedPV", "0"}, {"oedYieldMaturity", "6.5"}, {"oedSettlementDate", "02/15/2008"},
          {"oedCallDate", "11/15/2013"}, {"oedCallPrice", "102"}, {"oedMaturityDate", "11/15/2017"},
          {"oedRate", "5.75"}}},
        {Id::EOQ, {{"oedCostToWrite", "50"}, {"oedAnnualUnits", "12000"}, {"oedPrice", "4"}, {"oedUnitLotSize", "10"},
                   {"oedRate", "20"}}},
    };
    return inputs;
}

class CalculatorWindow : public Program, public ::testing::WithParamInterface<Id> {};

// A window that grows on Calc had its results cut off, or moves its
// buttons under the pointer; it keeps the size it opened with. Labels show
// their whole text.
TEST_P(CalculatorWindow, FitsTheScreenAndKeepsItsSizeOnCalc)
{
    TCalcFrame* w = Open(GetParam());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Fits(w));
    const QSize opened = w->size();
    const auto inputs = CalculatingInputs().find(GetParam());
    if (inputs != CalculatingInputs().end())
        TypeAll(w, inputs->second);
    if (w->btnCalc && w->btnCalc->isEnabled()) {
        w->btnCalc->click();
        Settle();
    }
    if (inputs != CalculatingInputs().end()) {
        EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
    }
    EXPECT_EQ(SizeText(w->size()), SizeText(opened));
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty())
            continue;
        QString text = l->text();
        text.remove('&');
        EXPECT_LE(l->fontMetrics().horizontalAdvance(text), l->contentsRect().width())
            << l->objectName().toStdString() << " cuts \"" << text.toStdString() << "\"";
    }
}

std::vector<Id> AllCalculators()
{
    std::vector<Id> ids;
    for (const TLaunchRow& row : LaunchTable)
        ids.push_back(row.Id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Every, CalculatorWindow, ::testing::ValuesIn(AllCalculators()),
                         [](const auto& info) { return std::string(LaunchRowFor(info.param).Module); });

// ---- dialogs -----------------------------------------------------------------------------

// One dialog on the way: the class it is, the field that should have the
// focus when it opens ("" when it has no field to type in), and what opens
// it from the window (or dialog) before it.
struct Step {
    const char* Dialog;
    const char* FirstField;
    std::function<void(QWidget*)> Open;
};

struct Route {
    const char* Name;
    // The calculator whose window the way starts from; none: the main window.
    std::optional<Id> Calculator;
    std::function<void(QWidget*)> Prepare;
    std::vector<Step> Steps;
};

void PrintTo(const Route& r, std::ostream* os) { *os << r.Name; }

void Trigger(QWidget* w, const char* action)
{
    QAction* a = w->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

std::function<void(QWidget*)> Menu(const char* action)
{
    return [action](QWidget* w) { Trigger(w, action); };
}

std::function<void(QWidget*)> Click(const char* button)
{
    return [button](QWidget* w) {
        auto* b = w->findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
}

// A double click on the first row of the window's schedule grid.
std::function<void(QWidget*)> DoubleClickRow(const char* grid)
{
    return [grid](QWidget* w) {
        auto* g = w->findChild<TTableGrid*>(grid);
        ASSERT_NE(g, nullptr) << grid;
        const QRect cell = g->visualRect(g->model()->index(1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    };
}

void CalculateSchedule(QWidget* w, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    for (const auto& [name, text] : fields)
        Type(w, name, text);
    qobject_cast<TCalcFrame*>(w)->btnCalc->click();
}

// A mortgage from today's dates, its payment solved.
void CalculateLoan(QWidget* w)
{
    CalculateSchedule(w, {{"oedPV", "200000"}, {"oedNumPmts", "360"}, {"oedRate", "6.5"}});
}

struct Seen {
    std::string Dialog;
    std::string Focus;
    bool Fits = false;
    std::string FitText;
    std::vector<std::string> CutGrids;
};

// Once a dialog other than `under` is the active modal window, records it,
// goes on with the next step inside it, and closes it.
void WhenOpen(QWidget* under, const std::vector<Step>& steps, size_t i, std::vector<Seen>& seen, int tries = 300)
{
    QTimer::singleShot(10, under, [under, &steps, i, &seen, tries] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == under || QApplication::activeWindow() != d) {
            if (tries > 0)
                WhenOpen(under, steps, i, seen, tries - 1);
            return;
        }
        Seen s;
        s.Dialog = d->metaObject()->className();
        QWidget* focus = QApplication::focusWidget();
        s.Focus = focus ? focus->objectName().toStdString() : std::string();
        auto fit = Fits(d);
        s.Fits = bool(fit);
        s.FitText = fit.message();
        for (const TTableGrid* g : d->findChildren<TTableGrid*>())
            if (g->isVisible())
                if (auto whole = ShowsEveryFigureWhole(g); !whole)
                    s.CutGrids.push_back(whole.message());
        seen.push_back(s);
        if (i + 1 < steps.size()) {
            WhenOpen(d, steps, i + 1, seen);
            steps[i + 1].Open(d);
        }
        d->reject();
    });
}

class Dialog : public Program, public ::testing::WithParamInterface<Route> {};

TEST_P(Dialog, FitsTheScreenShowsItsFiguresWholeAndOpensWithTheFocusInItsFirstField)
{
    const Route& r = GetParam();
    QWidget* from = main_.get();
    if (r.Calculator) {
        from = Open(*r.Calculator);
        ASSERT_NE(from, nullptr);
    }
    if (r.Prepare) {
        r.Prepare(from);
        Settle();
    }
    std::vector<Seen> seen;
    WhenOpen(from, r.Steps, 0, seen);
    r.Steps[0].Open(from);
    Settle();
    ASSERT_EQ(seen.size(), r.Steps.size()) << "messages: " << ::testing::PrintToString(boxes_);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Dialog, std::string("kelro::") + r.Steps[i].Dialog);
        EXPECT_TRUE(seen[i].Fits) << seen[i].FitText;
        EXPECT_TRUE(seen[i].CutGrids.empty()) << ::testing::PrintToString(seen[i].CutGrids);
        if (*r.Steps[i].FirstField) {
            EXPECT_EQ(seen[i].Focus, r.Steps[i].FirstField) << seen[i].Dialog;
        }
    }
}

void CalculateFV(QWidget* w) { CalculateSchedule(w, {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}); }

void CalculateLeaseBuy(QWidget* w)
{
    auto next = Click("btnNext");
    Type(w, "oedDiscountRate", "8");
    Type(w, "oedBusinessUsePercent", "100");
    Type(w, "oedTaxRate", "30");
    next(w);
    Type(w, "oedPrice", "25000");
    Type(w, "oedPurchaseRate", "8");
    Type(w, "oedPurchaseNumPmts", "36");
    next(w);
    Type(w, "oedLeasePmt", "450");
    Type(w, "oedLeaseNumPmts", "36");
    next(w);
    next(w);
}

// Every dialog class of the program is on at least one way (the test below
// reads the sources for them).
const Route kRoutes[] = {
    // The main window's.
    {"About", {}, {}, {{"TAboutBox", "", Menu("mnuAbout")}}},
    {"TipOfTheDay", {}, {}, {{"TQvTipDialogFm", "", Menu("mnuTips")}}},
    {"PrinterSetup", {}, {}, {{"TfrmSetPrinter", "lstbxPrinters", Menu("mnuPrinterSetup")}}},
    {"GlobalOptions", {}, {}, {{"TfrmGlobalSettings", "oedDefaultRate", Menu("mnuGlobalOptions")}}},
    // The amortization window's.
    {"LoanSettings", Id::Amort, {}, {{"TfrmAmortSettings", "cbxRateBasis", Menu("mnuLoanSettings")}}},
    {"OneTimeFees", Id::Amort, {}, {{"TfrmOneTimeFees", "oedOneTimeFees", Menu("mnuOneTimeFees")}}},
    {"InitialInterestOnly", Id::Amort, {},
     {{"TfrmIntOnlyPeriods", "oedIntOnlyPeriods", Menu("mnuIntialInterestOnly")}}},
    {"Balloon", Id::Amort, {}, {{"TfrmBalloonInfo", "oedBalloonPeriod", Menu("mnuBalloonInfo")}}},
    {"AmortSummary", Id::Amort, CalculateLoan, {{"TfrmAmortSum", "oedPeriod", Menu("mnuSummary")}}},
    {"AprDetail", Id::Amort, CalculateLoan, {{"TfrmAPRDetail", "", Menu("mnuAPRDetail")}}},
    {"AprDisclosure", Id::Amort, CalculateLoan, {{"TfrmAprInfo", "oedFName", Menu("mnuAPRDisclosure")}}},
    {"LoanDetails", Id::Amort, CalculateLoan, {{"TfrmAmortDetails", "oedFName", Click("btnPrint")}}},
    {"AmortCharts", Id::Amort, CalculateLoan, {{"TfrmCharts", "", Click("btnChart")}}},
    {"DatabasePath", Id::Amort, [](QWidget* w) { Trigger(w, "mnuQuickSaveLoad"); },
     {{"TfrmPathBrowser", "oedPath2Database", Menu("mnuDatabasePath")}}},
    {"PaymentAdjustments", Id::Amort, CalculateLoan,
     {{"TfrmAdjustments", "tblAdjustments", Menu("mnuPmtPeriodicAdjust")},
      {"TfrmCopyAmount", "oedExtraAmt", Click("btnCopy")}}},
    {"RateAdjustments", Id::Amort, CalculateLoan,
     {{"TfrmAdjustments", "tblAdjustments", Menu("mnuRatesPeriodicAdjust")},
      {"TfrmCopyRate", "oedRate", Click("btnCopy")}}},
    // The first payment is the calculated one: the extra payment is the
    // first field open to typing.
    {"AmortPeriodDetails", Id::Amort, CalculateLoan,
     {{"TfrmAmortDetail", "oedExtraPmt", DoubleClickRow("grdTrans")},
      {"TfrmCopyRate", "oedRate", Click("btnCopyRate")}}},
    {"LoanDatabase", Id::Amort,
     [](QWidget* w) {
         // The empty database a first run makes.
         ShellDialogHooks().FirstRunDatabaseMaintenance(w);
         CalculateLoan(w);
         Trigger(w, "mnuQuickSaveLoad");
     },
     {{"TfrmAmortDb", "cboSearch", Click("btnSave")}, {"TfrmListAllAccnts", "grdAccounts", Click("btnListAll")}}},
    // The cash-flow schedules'.
    {"AnnuityPeriodDetail", Id::Annuity,
     [](QWidget* w) { CalculateSchedule(w, {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}}); },
     {{"TfrmAnnuityCFDetail", "oedAmt", DoubleClickRow("tblCF")},
      {"TfrmCopyAmount", "oedExtraAmt", Click("btnCopyAmount")}}},
    {"FVPeriodDetail", Id::FVSchd, CalculateFV,
     {{"TfrmFVCFDetail", "oedAmt", DoubleClickRow("tblCF")}, {"TfrmCopyRate", "oedRate", Click("btnCopyRate")}}},
    {"PVSeriesPeriodDetail", Id::PVSeries,
     [](QWidget* w) {
         CalculateSchedule(w, {{"oedCashFlowAmount", "100"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"},
                               {"oedRate", "12"}});
     },
     {{"TfrmPVCFDetail", "oedAmt", DoubleClickRow("tblCF")}}},
    {"ScheduleAmounts", Id::FVSchd, CalculateFV,
     {{"TfrmEditCashFlowRate", "tblAdjust", Menu("mnuAdjustAmountsPeriodically")},
      {"TfrmCopyAmount", "oedExtraAmt", Click("btnCopy")}}},
    {"ScheduleRates", Id::FVSchd, CalculateFV,
     {{"TfrmEditCashFlowRate", "tblAdjust", Menu("mnuAdjustRatesPeriodically")},
      {"TfrmCopyRate", "oedRate", Click("btnCopy")}}},
    {"SchedulePreparedFor", Id::FVSchd,
     [](QWidget* w) {
         CalculateFV(w);
         Click("btnSchedule")(w);
     },
     {{"TfrmAccountInfo", "oedFName", Click("btnPrint")}}},
    // The budget's and the advisors'.
    {"BudgetPrint", Id::Budget, {}, {{"TfrmBudgetAccountInfo", "oedFName", Click("btnPrint")}}},
    {"BudgetInitialCash", Id::Budget, {}, {{"TfrmInitialCash", "oedInitialCash", Menu("mnuInitialCOH")}}},
    {"LeaseBuyCharts", Id::LeaseBuy, CalculateLeaseBuy, {{"TfrmLeaseBuyCharts", "", Click("btnCharts")}}},
};

INSTANTIATE_TEST_SUITE_P(Every, Dialog, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.Name); });

// The progress window shows modeless over database maintenance: it fits too.
TEST_F(Program, ProgressWindowFits)
{
    TfrmProgress progress(TDatabaseMaintenance{});
    progress.show();
    Settle();
    EXPECT_TRUE(Fits(&progress));
}

// The loan database window takes one size that holds its account page, its
// loan page and the loan list from the start: placed over the amortization
// window for its first page, it must not grow past the screen's edge when the
// user turns to another page.
TEST_F(Program, LoanDatabaseWindowKeepsOneSizeOnEveryPage)
{
    QWidget* amort = Open(Id::Amort);
    ASSERT_NE(amort, nullptr);
    ShellDialogHooks().FirstRunDatabaseMaintenance(amort);
    CalculateLoan(amort);
    Trigger(amort, "mnuQuickSaveLoad");
    Settle();
    std::vector<std::pair<std::string, QSize>> sizes;
    bool seen = false;
    std::function<void(int)> poll = [&](int tries) {
        QTimer::singleShot(10, amort, [&, tries] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || QString(d->metaObject()->className()) != "kelro::TfrmAmortDb") {
                if (tries > 0)
                    poll(tries - 1);
                return;
            }
            seen = true;
            auto* tabs = d->findChild<QTabWidget*>("PageControl1");
            sizes.emplace_back("Account", d->size());
            Click("btnNewAcctLoan")(d);
            QApplication::processEvents();
            sizes.emplace_back("new account", d->size());
            tabs->setCurrentIndex(1);
            QApplication::processEvents();
            sizes.emplace_back("Loan Info", d->size());
            Click("btnAddlLink")(d);
            QApplication::processEvents();
            sizes.emplace_back("loan list", d->size());
            Click("btnDontLink")(d);
            tabs->setCurrentIndex(0);
            QApplication::processEvents();
            sizes.emplace_back("Account again", d->size());
            d->reject();
        });
    };
    poll(300);
    Click("btnSave")(amort);
    Settle();
    ASSERT_TRUE(seen) << "messages: " << ::testing::PrintToString(boxes_);
    for (const auto& [page, size] : sizes) {
        EXPECT_EQ(SizeText(size), SizeText(sizes.front().second)) << page;
        EXPECT_LE(size.width() + kFrameWidth, kScreenWidth) << page;
        EXPECT_LE(size.height() + kFrameHeight, kScreenHeight) << page;
    }
}

// The dialog classes the sources declare: every class that derives from
// QDialog, directly or through another of ours.
std::set<std::string> DialogClassesInSources()
{
    const QRegularExpression declaration(R"(class\s+(\w+)\s*:\s*public\s+(\w+))");
    std::multimap<std::string, std::string> derived; // base -> class
    for (const char* folder : {"platform", "shell", "finance", "loans", "amortization", "business", "advisors"}) {
        QDirIterator it(QString(KELRO_SOURCE_DIR) + "/" + folder, {"*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            auto m = declaration.globalMatch(QString::fromUtf8(f.readAll()));
            while (m.hasNext()) {
                const auto match = m.next();
                derived.emplace(match.captured(2).toStdString(), match.captured(1).toStdString());
            }
        }
    }
    std::set<std::string> dialogs;
    std::vector<std::string> open{"QDialog"};
    while (!open.empty()) {
        const std::string base = open.back();
        open.pop_back();
        auto [from, to] = derived.equal_range(base);
        for (auto i = from; i != to; ++i)
            if (dialogs.insert(i->second).second)
                open.push_back(i->second);
    }
    return dialogs;
}

TEST(DialogRoutes, CoverEveryDialogClass)
{
    // Bases no window makes on their own.
    const std::set<std::string> bases = {"TShellDialog", "TfrmAmortValueDialog", "TPeriodDetailForm"};
    std::set<std::string> routed = {"TfrmProgress"}; // checked on its own above
    for (const Route& r : kRoutes)
        for (const Step& s : r.Steps)
            routed.insert(s.Dialog);
    const std::set<std::string> dialogs = DialogClassesInSources();
    EXPECT_TRUE(dialogs.count("TfrmCopyAmount")) << "the sources were not read";
    for (const std::string& d : dialogs)
        if (!bases.count(d)) {
            EXPECT_TRUE(routed.count(d)) << d << " is opened on no way of this test";
        }
}

} // namespace
} // namespace kelro
