// Every calculator window and every dialog of the program, opened offscreen
// the way a user opens them from the main window: each fits a 1024 x 768
// screen with its title bar and borders, a grid shows all its columns, their
// headings and each of its figures whole (also with figures of the size
// users type), a dialog that takes values opens with the focus in its
// first field, so typed digits land there, and what a field refuses is
// said beside it where it covers no control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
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
#include "platform/refusal_note.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "shell/account_dialog.h"
#include "shell/calc_frame.h"
#include "shell/case_file.h"
#include "shell/kelro55_main.h"
#include "shell/progress_window.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"
#include "shell/shell_dialog_hooks.h"
#include "support/refusal_place.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using Id = TCalculatorId;
using wintest::Settle;
using wintest::ShowsEveryColumn;
using wintest::ShowsEveryFigureWhole;
using wintest::ShowsEveryHeadingWhole;
using wintest::ShowsFigureWhole;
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

// What a user types in, chooses from or clicks (a result's read-only field
// is none: the Tab key passes it by, and a click on it goes through).
bool IsControl(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QStatusBar*>(w) || qobject_cast<const QMenuBar*>(w);
}

QRect RectIn(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Each field of the page shown that takes typing, made to refuse a text
// (a letter in a number, a date past the calendar): the reason must show in
// the window, inside it, over no control shown nor the field's own caption
// (which the user reads to correct it); or, in a window that says
// it in a message box of its own (boxes, when given, grows), there. What
// each field held comes back after, or what the window put there.
std::vector<std::string> RefusalsOverControls(QWidget* window, const std::vector<std::string>* boxes = nullptr)
{
    std::vector<std::string> faults;
    for (TEntryField* f : window->findChildren<TEntryField*>()) {
        if (!f->isVisible() || !f->isEnabled() || f->isReadOnly() || f->window() != window)
            continue;
        const char* refused = f->Type() == FieldType::Date    ? "99/99/2024"
                              : f->Type() == FieldType::YesNo ? "Q"
                              : IsNumericType(f->Type())      ? "x"
                                                              : nullptr;
        if (!refused)
            continue;
        const std::string name = f->objectName().toStdString();
        const QString before = f->text();
        const size_t boxesBefore = boxes ? boxes->size() : 0;
        f->setText(refused);
        f->setModified(true);
        if (f->Commit()) {
            faults.push_back(name + " took \"" + refused + "\"");
            continue;
        }
        const QLabel* note = ShownRefusal(window);
        if (boxes && boxes->size() > boxesBefore) {
            if (f->text() == refused)
                faults.push_back(name + " keeps \"" + refused + "\" after the window's message");
            continue;
        } else if (!note) {
            faults.push_back(name + ": no reason shown");
        } else {
            const QRect place = note->geometry();
            if (!window->rect().contains(place))
                faults.push_back(name + ": the reason stands outside the window");
            for (const QWidget* c : window->findChildren<QWidget*>())
                if (c->isVisible() && c->window() == window && IsControl(c) && RectIn(c, window).intersects(place))
                    faults.push_back(name + ": the reason covers " + c->metaObject()->className() + " " +
                                     c->objectName().toStdString());
            if (const QLabel* caption = wintest::CaptionOf(f);
                caption && place.intersects(wintest::CaptionLettersIn(caption, window)))
                faults.push_back(name + ": the reason covers its caption \"" + caption->text().toStdString() + "\"");
        }
        if (f->HasRefusedText())
            f->Revert();
        if (f->text() != before)
            faults.push_back(name + " holds \"" + f->text().toStdString() + "\" after its refusal");
    }
    return faults;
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
        // Last calculations stay with the test: one test's figures would
        // open the next one's window.
        SetLastFileFolder(dir_.path().toStdString());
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
        // A loan a test left calculated and not saved goes unsaved: the
        // amortization window's question is answered No.
        SetMessageHandler([](const MessageRequest&) { return MsgResult::No; });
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
        SetLastFileFolder({});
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

// The grids a window shows as it opens: every column in view, its heading
// and its figures whole.
void ExpectGridsWhole(QWidget* w)
{
    for (const TTableGrid* g : w->findChildren<TTableGrid*>()) {
        if (!g->isVisible())
            continue;
        EXPECT_TRUE(ShowsEveryColumn(g));
        EXPECT_TRUE(ShowsEveryHeadingWhole(g));
        EXPECT_TRUE(ShowsEveryFigureWhole(g));
    }
}

const std::set<Id>& CalculatorsWithGridTrials();

// A window that grows on Calc had its results cut off, or moves its
// buttons under the pointer; it keeps the size it opened with. Labels show
// their whole text, and so do the grids it opens with.
TEST_P(CalculatorWindow, FitsTheScreenAndKeepsItsSizeOnCalc)
{
    TCalcFrame* w = Open(GetParam());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Fits(w));
    ExpectGridsWhole(w);
    if (!w->findChildren<TTableGrid*>().isEmpty()) {
        EXPECT_TRUE(CalculatorsWithGridTrials().count(GetParam()))
            << "no grid trial below types into " << LaunchRowFor(GetParam()).Module << "'s grid";
    }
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

// On every page a user can turn to, what a field refuses is said beside it
// where it hides no control.
TEST_P(CalculatorWindow, SaysWhatAFieldRefusesWhereItCoversNoControl)
{
    TCalcFrame* w = Open(GetParam());
    ASSERT_NE(w, nullptr);
    auto* pages = w->findChild<QTabWidget*>("PageControl1");
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
        if (pages) {
            if (!pages->isTabEnabled(page) || !pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            Settle();
        }
        const std::vector<std::string> faults = RefusalsOverControls(w, &boxes_);
        EXPECT_TRUE(faults.empty()) << "page " << page << ": " << ::testing::PrintToString(faults);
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
    std::vector<std::string> RefusalFaults;
};

enum class TryRefusals { No, Yes };

// Once a dialog other than `under` is the active modal window, records it
// (with what its fields' refusals cover, when asked), goes on with the next
// step inside it, and closes it.
void WhenOpen(QWidget* under, const std::vector<Step>& steps, size_t i, std::vector<Seen>& seen,
              TryRefusals refusals = TryRefusals::No, int tries = 300)
{
    QTimer::singleShot(10, under, [under, &steps, i, &seen, refusals, tries] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == under || QApplication::activeWindow() != d) {
            if (tries > 0)
                WhenOpen(under, steps, i, seen, refusals, tries - 1);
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
        if (refusals == TryRefusals::Yes)
            s.RefusalFaults = RefusalsOverControls(d);
        seen.push_back(s);
        if (i + 1 < steps.size()) {
            WhenOpen(d, steps, i + 1, seen, refusals);
            steps[i + 1].Open(d);
        }
        d->reject();
    });
}

class Dialog : public Program, public ::testing::WithParamInterface<Route> {
protected:
    // Goes the way, through each of its dialogs, recording them in seen_.
    void Walk(TryRefusals refusals)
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
        WhenOpen(from, r.Steps, 0, seen_, refusals);
        r.Steps[0].Open(from);
        Settle();
    }

    std::vector<Seen> seen_;
};

TEST_P(Dialog, FitsTheScreenShowsItsFiguresWholeAndOpensWithTheFocusInItsFirstField)
{
    const Route& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(Walk(TryRefusals::No));
    const std::vector<Seen>& seen = seen_;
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

// A figure refused in the dialog is said beside its field where it hides no
// control: not the field the focus went on to, not OK.
TEST_P(Dialog, SaysWhatItRefusesWhereItCoversNoControl)
{
    ASSERT_NO_FATAL_FAILURE(Walk(TryRefusals::Yes));
    ASSERT_EQ(seen_.size(), GetParam().Steps.size()) << "messages: " << ::testing::PrintToString(boxes_);
    for (const Seen& s : seen_)
        EXPECT_TRUE(s.RefusalFaults.empty()) << s.Dialog << ": " << ::testing::PrintToString(s.RefusalFaults);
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

// ---- grids with the figures users type ---------------------------------------------------

// A figure typed into a cell (Text) or only looked at (Text null).
struct CellCase {
    int Row;
    int Column;
    const char* Text = nullptr;
};

// A grid tried as a user tries it: fields typed and left (a count of
// periods, a loan), Calc where the grid shows a schedule, the grid's page
// turned to, then figures typed into its cells. Schedules of more columns
// than the screen has room for scroll sideways; every other grid shows all
// its columns at the window's size.
struct GridTrial {
    const char* Name;
    Id Calculator;
    const char* Grid;
    std::vector<std::pair<const char*, const char*>> Fields;
    bool Calculate = false;
    const char* Button = nullptr; // clicked after Calc: the schedule page
    std::vector<CellCase> Cells;
    bool ScrollsAcross = false;
    // Every data row in view: a grid sized to its few rows whose last row a
    // scroll bar covered (period 5 of 5 showed as a sliver).
    bool AllRowsInView = false;
};

void PrintTo(const GridTrial& t, std::ostream* os) { *os << t.Name; }

// Every amount cell of the first periods of a two-periods-a-row grid.
std::vector<CellCase> Amounts(int periods, const char* text)
{
    std::vector<CellCase> cells;
    for (int k = 0; k < periods; ++k)
        cells.push_back({k / 2 + 1, k % 2 == 0 ? 2 : 5, text});
    return cells;
}

// An item row of quantity 99,999,999 at $9,999,999.99 a unit, cost and
// price, its description as long as the column takes.
std::vector<CellCase> LargestItem(int row)
{
    return {{row, 1, "Hydraulic presses, large"}, {row, 2, "99999999"}, {row, 3, "9999999.99"},
            {row, 4, "9999999.99"}};
}

// The largest cost the amount column's picture takes and the longest
// description.
const std::vector<CellCase> kLargestCost = {{1, 1, "Office rent and utilities"}, {1, 2, "9999999.99"},
                                            {2, 2, "-9999999.99"}};

// Every cell of the given rows of a schedule.
std::vector<CellCase> ScheduleRows(std::initializer_list<int> rows, int columns)
{
    std::vector<CellCase> cells;
    for (int row : rows)
        for (int c = 0; c < columns; ++c)
            cells.push_back({row, c});
    return cells;
}

const GridTrial kGridTrials[] = {
    // Twelve monthly flows of $1,000,000.00 (the window opens on monthly
    // periods), each half of the grid beside the other.
    {"IRRTwelveMillions", Id::IRR, "tblCashFlows", {{"oedNumPmts", "12"}}, false, nullptr,
     Amounts(12, "1000000")},
    {"IRRFivePeriods", Id::IRR, "tblCashFlows", {{"oedNumPmts", "5"}}, false, nullptr, Amounts(5, "1000000"), false,
     true},
    {"IRRSixPeriods", Id::IRR, "tblCashFlows", {{"oedNumPmts", "6"}}, false, nullptr, Amounts(6, "-1000000"), false,
     true},
    // The last of the most periods the count takes: 32,767 in the left half.
    {"IRRLastOfMostPeriods", Id::IRR, "tblCashFlows", {{"oedNumPmts", "32767"}}, false, nullptr,
     {{16384, 0}, {16384, 2, "1000000"}}},
    {"NPVTwelveMillions", Id::NetPV, "tblCashFlows", {{"oedNumPmts", "12"}}, false, nullptr,
     Amounts(12, "1000000")},
    {"NPVFivePeriods", Id::NetPV, "tblCashFlows", {{"oedNumPmts", "5"}}, false, nullptr, Amounts(5, "-1000000"),
     false, true},
    {"NPVLastOfMostPeriods", Id::NetPV, "tblCashFlows", {{"oedNumPmts", "32767"}}, false, nullptr,
     {{16384, 0}, {16384, 2, "1000000"}}},
    {"GrossProfit", Id::GrossProfit, "tblGrossProfit", {}, false, nullptr, LargestItem(1)},
    {"GrossProfitLastRow", Id::GrossProfit, "tblGrossProfit", {}, false, nullptr, LargestItem(50)},
    {"WeightedAverage", Id::WtAvg, "tblWeightedAvg", {}, false, nullptr, LargestItem(1)},
    // Rates of the years of most inflation and deflation (1918, 1921), of a
    // hyperinflation, and a year.
    {"PurchasingPower", Id::PurPwr, "tblInflationRates", {}, false, nullptr,
     {{1, 1, "20.4"}, {1, 3, "-10.5"}, {1, 5, "100.0"}, {2, 0}}},
    {"BreakEvenFixedCosts", Id::BreakEven, "tblFixedCosts", {}, false, nullptr, kLargestCost},
    {"BreakEvenVariableCosts", Id::BreakEven, "tblVariableCosts", {}, false, nullptr, kLargestCost},
    {"BreakEvenComponentCosts", Id::BreakEven, "tblUnitCosts", {}, false, nullptr, kLargestCost},
    // The largest loan the fields take: its first and last rows.
    {"Amortization", Id::Amort, "grdTrans",
     {{"oedPV", "999999999.99"}, {"oedNumPmts", "360"}, {"oedRate", "6.5"}, {"oedPmt", "0"}}, true, nullptr,
     ScheduleRows({1, 360}, 6)},
    // The largest amounts the schedules' fields take, in the column that
    // shows them.
    {"AnnuitySchedule", Id::Annuity, "tblCF",
     {{"oedPV", "999999999.99"}, {"oedWithdrawal", "-999999999.99"}, {"oedRate", "6"}}, true, "btnSchedule",
     {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    {"FutureValueSchedule", Id::FVSchd, "tblCF",
     {{"oedDeposit", "999999999.99"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}, true, "btnSchedule",
     {{2, 0}, {2, 1}, {2, 2}, {2, 4}}, true},
    {"PVSeriesSchedule", Id::PVSeries, "tblCF",
     {{"oedCashFlowAmount", "-999999999.99"}, {"oedStartDate", "01/15/2004"}, {"oedNumPmts", "12"}, {"oedRate", "12"}},
     true, "btnSchedule", {{2, 0}, {2, 1}, {2, 2}}},
    {"RentalSchedule", Id::RentalAnalysis, "tblCF",
     {{"oedPrice", "9999999"}, {"oedFV", "12500000"}, {"oedPV1", "7500000"}, {"oedRate1", "7"}, {"oedNumPmts1", "360"},
      {"oedMonthlyRents", "100000"}, {"oedOccupancyRate", "95"}, {"oedClosingDate", "01/15/2004"},
      {"oedSaleDate", "01/15/2014"}},
     true, nullptr, ScheduleRows({1, 10}, 7)},
    // The cash flows of a year across: a report of more years than the
    // window is wide. Its first line: the label and the first years.
    {"LeaseBuyCashFlows", Id::LeaseBuy, "OvcTable1", {}, false, nullptr, ScheduleRows({1}, 4), true},
};

const std::set<Id>& CalculatorsWithGridTrials()
{
    static const std::set<Id> ids = [] {
        std::set<Id> s;
        for (const GridTrial& t : kGridTrials)
            s.insert(t.Calculator);
        return s;
    }();
    return ids;
}

// The tab page of the window that holds the grid turned to.
void TurnToPageOf(QWidget* w, QWidget* grid)
{
    auto* tabs = w->findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    for (QWidget* p = grid; p && p != w; p = p->parentWidget())
        if (tabs->indexOf(p) >= 0) {
            tabs->setCurrentWidget(p);
            return;
        }
    FAIL() << grid->objectName().toStdString() << " is on no page";
}

class GridWithTypedFigures : public Program, public ::testing::WithParamInterface<GridTrial> {};

TEST_P(GridWithTypedFigures, ShowsAllColumnsHeadingsAndFiguresWhole)
{
    const GridTrial& t = GetParam();
    TCalcFrame* w = Open(t.Calculator);
    ASSERT_NE(w, nullptr);
    if (t.Calculator == Id::LeaseBuy)
        CalculateLeaseBuy(w);
    for (const auto& [name, text] : t.Fields) {
        Type(w, name, text);
        ASSERT_TRUE(w->findChild<TEntryField*>(name)->Commit()) << name;
    }
    Settle();
    if (t.Calculate) {
        w->btnCalc->click();
        Settle();
        ASSERT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
    }
    if (t.Button)
        Click(t.Button)(w);
    auto* g = w->findChild<TTableGrid*>(t.Grid);
    ASSERT_NE(g, nullptr) << t.Grid;
    TurnToPageOf(w, g);
    Settle();
    for (const CellCase& c : t.Cells)
        if (c.Text)
            wintest::TypeCell(g, c.Row, c.Column, c.Text);
    g->SetActiveCell(1, g->LockedColumns());
    g->scrollToTop();
    Settle();
    ASSERT_TRUE(g->isVisible());

    if (!t.ScrollsAcross) {
        EXPECT_TRUE(ShowsEveryColumn(g));
    }
    EXPECT_TRUE(ShowsEveryHeadingWhole(g));
    for (const CellCase& c : t.Cells) {
        EXPECT_FALSE(g->CellText(c.Row, c.Column).isEmpty()) << "row " << c.Row << " column " << c.Column;
        EXPECT_TRUE(ShowsFigureWhole(g, c.Row, c.Column));
    }
    if (t.AllRowsInView) {
        const int last = g->LastRow() - 1; // the model counts without the heading row
        EXPECT_LE(g->rowViewportPosition(last) + g->rowHeight(last), g->viewport()->height())
            << "the last of " << g->LastRow() << " rows is covered";
    }
}

INSTANTIATE_TEST_SUITE_P(Every, GridWithTypedFigures, ::testing::ValuesIn(kGridTrials),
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
