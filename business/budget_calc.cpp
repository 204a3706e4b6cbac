// The budget window built and opened: its pages, buttons and menus, the
// steps between the form and the buffer, and its registration. Moving
// between months, types and pages, the reports and the files have files of
// their own (budget_calc_months.cpp, _reports.cpp, _files.cpp).
#include "business/budget_calc.h"

#include <QAction>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "business/budget_info_form.h"
#include "engine/dates/clock.h"
#include "platform/help.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr int kOptionsHelp = 301;
constexpr int kBudgetHelp = 309;
constexpr int kIncomeFieldHelp = 417;
constexpr int kExpenseFieldHelp = 410;

const TBudgetAccount& Account(int code) { return BudgetAccounts()[static_cast<size_t>(BudgetAmountIndex(code))]; }

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    // Speed buttons take no focus, so the amount field being edited stays
    // where it is until the month changes.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(32);
    return b;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The codes of a group in the order of its page: names order on the amount
// pages, amount order on the prompt pages.
std::vector<int> NameOrderCodes(BudgetGroup group)
{
    std::vector<int> codes;
    for (int code : BudgetNameOrder())
        if (Account(code).Group == group)
            codes.push_back(code);
    return codes;
}

// The widest total a month can show: every expense at its largest and no
// income.
constexpr const char* kWidestTotal = "($99,999,999,999.99)";

// The rows of a group box close together and near its frame: the six boxes
// of a page and the buttons below them fit a 1024 x 768 screen.
void CompactBox(QGridLayout* grid)
{
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(8, 4, 8, 4);
}

} // namespace

QString TcalcBudget::ControlName(const char* prefix, int code, const char* suffix)
{
    return QString(prefix) + Account(code).Stem + suffix;
}

TcalcBudget::TcalcBudget(QWidget* owner) : TCalcFrame(std::make_unique<TbufBudget>(), owner)
{
    BuildPages();
    BuildButtons();
    BuildMenus();
    SetMainHelpContext(kBudgetHelp);
    const std::pair<QWidget*, int> contexts[] = {
        {btnCalc, 118}, {btnClose, 381}, {btnHelp, 18},  {btnPrint, 20}, {btnCopy, 27},
        {btnReset, 129}, {btnUndo, 29}, {btnDupe, 0}, {btnSave, 388}, {btnLoad, 358},
    };
    for (const auto& [control, context] : contexts)
        SetHelpContext(control, context);

    int day = 0, month = 0, year = 0;
    StDateToDMY(Today(), day, month, year);
    Buf().ShownMonth = month >= 1 && month <= 12 ? month - 1 : 0;
    Buf().ShownType = BudgetActual;
    pageFlag_ = 0;
    btnToggleInputPg->setText(BudgetPageNames[1]);
    btnActualProjectedToggle->setText(BudgetTypeNames[BudgetProjected]);
    mnuActual_->setEnabled(false);
    mnuProjected_->setEnabled(true);
    UpdateStatus();
}

// ---- building ------------------------------------------------------------------

QGroupBox* TcalcBudget::AmountGroup(QWidget* page, const char* name, const char* title, BudgetGroup group)
{
    auto* box = new QGroupBox(title, page);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    CompactBox(grid);
    grid->setColumnStretch(0, 1);
    const int fieldWidth = QFontMetrics(font()).horizontalAdvance("$999,999,999.99") + 16;
    int row = 0;
    for (int code : NameOrderCodes(group)) {
        auto* label = new QLabel(box);
        label->setObjectName(ControlName("l", code));
        auto* field = new TNumericField(ControlName("oed", code), FieldType::Double, MoneyMask(), box);
        field->setProperty(kTagProperty, code);
        field->setFixedWidth(fieldWidth);
        field->installEventFilter(this);
        label->setBuddy(field);
        SetHelpContext(field, group == BudgetGroup::Income ? kIncomeFieldHelp : kExpenseFieldHelp);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // Rows keep together at the top of a box made taller by its neighbour.
    grid->setRowStretch(row, 1);
    return box;
}

QGroupBox* TcalcBudget::PromptGroup(QWidget* page, const char* name, const char* title, BudgetGroup group)
{
    auto* box = new QGroupBox(title, page);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    CompactBox(grid);
    grid->setColumnStretch(0, 1);
    const int fieldWidth = QFontMetrics(font()).horizontalAdvance(QString(30, 'n')) + 8;
    int row = 0;
    for (int code : BudgetGroupCodes(group)) {
        auto* label = new QLabel(box);
        label->setObjectName(ControlName("l", code, "Prmpt"));
        auto* field = new TSimpleField(ControlName("oed", code, "Prmpt"), static_cast<int>(BudgetNameChars), box);
        field->setFixedWidth(fieldWidth);
        label->setBuddy(field);
        connect(field, &QLineEdit::textEdited, this, [this] { promptsChanged_ = true; });
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // Rows keep together at the top of a box made taller by its neighbour.
    grid->setRowStretch(row, 1);
    return box;
}

void TcalcBudget::BuildPages()
{
    // The frame's single Calculator page gives way to the four budget pages;
    // its buttons move below the pages.
    PageControl1->removeTab(PageControl1->indexOf(pgCalculator));
    pgCalculator->hide();
    PageControl1->setFocusPolicy(Qt::NoFocus);

    using G = BudgetGroup;
    pgExpenses = new QWidget;
    pgExpenses->setObjectName("pgExpenses");
    auto* expenses = new QGridLayout(pgExpenses);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxShelter", " Shelter ", G::Shelter), 0, 0);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxTransportation", " Transportation ", G::Transportation), 1, 0);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxHealth", " Health && Personal Care ", G::HealthPersonalCare), 2, 0);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxFood", " Food && Clothing ", G::FoodClothing), 0, 1);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxRecreation", " Recreation && Education ", G::RecreationEducation), 1, 1);
    expenses->addWidget(AmountGroup(pgExpenses, "gbxOther", " Other Expenses ", G::OtherExpenses), 2, 1);
    auto* total = new QHBoxLayout;
    auto* lTotalMonExp = new QLabel(pgExpenses);
    lTotalMonExp->setObjectName("lTotalMonExp");
    auto* strTotalMonExp = new QLabel(pgExpenses);
    strTotalMonExp->setObjectName("strTotalMonExp");
    QFont bold = strTotalMonExp->font();
    bold.setBold(true);
    strTotalMonExp->setFont(bold);
    lTotalMonExp->setFont(bold);
    total->addStretch(1);
    total->addWidget(lTotalMonExp);
    total->addSpacing(8);
    total->addWidget(strTotalMonExp);
    strTotalMonExp->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(kWidestTotal) + 8);
    strTotalMonExp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    expenses->addLayout(total, 3, 0, 1, 2);
    expenses->setRowStretch(4, 1);

    pgIncome = new QWidget;
    pgIncome->setObjectName("pgIncome");
    auto* income = new QGridLayout(pgIncome);
    income->addWidget(AmountGroup(pgIncome, "gbxIncome", " Income ", G::Income), 0, 0, 1, 2);
    const char* totals[][2] = {{"lTotalMonInc", "strTotalMonInc"}, {"lSurplusDeficit", "strSurplusDeficit"}};
    int row = 1;
    for (const auto& pair : totals) {
        auto* label = new QLabel(pgIncome);
        label->setObjectName(pair[0]);
        label->setFont(bold);
        auto* text = new QLabel(pgIncome);
        text->setObjectName(pair[1]);
        text->setFont(bold);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(kWidestTotal) + 8);
        income->addWidget(label, row, 0, Qt::AlignRight);
        income->addWidget(text, row, 1);
        ++row;
    }
    income->setColumnStretch(0, 1);
    income->setRowStretch(row, 1);

    pgExpensePrompts = new QWidget;
    pgExpensePrompts->setObjectName("pgExpensePrompts");
    auto* prompts = new QGridLayout(pgExpensePrompts);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxShelterPrmpt", " Shelter ", G::Shelter), 0, 0);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxTransportationPrmpt", " Transportation ", G::Transportation), 1, 0);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxHealthPrmpt", " Health && Personal Care ", G::HealthPersonalCare), 2, 0);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxFoodPrmpt", " Food && Clothing ", G::FoodClothing), 0, 1);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxRecreationPrmpt", " Recreation && Education ", G::RecreationEducation), 1, 1);
    prompts->addWidget(PromptGroup(pgExpensePrompts, "gbxOtherPrmpt", " Other Expenses ", G::OtherExpenses), 2, 1);
    prompts->setRowStretch(3, 1);

    pgIncomePrompts = new QWidget;
    pgIncomePrompts->setObjectName("pgIncomePrompts");
    auto* incomePrompts = new QGridLayout(pgIncomePrompts);
    incomePrompts->addWidget(PromptGroup(pgIncomePrompts, "gbxIncomePrmpt", " Income ", G::Income), 0, 0);
    incomePrompts->setRowStretch(1, 1);
    incomePrompts->setColumnStretch(1, 1);

    PageControl1->insertTab(0, pgExpenses, "Expenses");
    PageControl1->insertTab(1, pgIncome, "Income");
    PageControl1->insertTab(2, pgExpensePrompts, "Expense Prompts");
    PageControl1->insertTab(3, pgIncomePrompts, "Income Prompts");
    PageControl1->setCurrentIndex(0);

    // Options: the prompt file path in the (never enabled) local defaults.
    gbxLocalDefaults->setTitle("&Local Defaults");
    AddSimple(LocalDefaultsGrid(), 0, "lpromptFile", "oedPromptFile", 255)->setMinimumWidth(260);
    btnFileBrowse = Button(gbxLocalDefaults, "btnFileBrowse", "...");
    btnFileBrowse->setFixedWidth(32);
    LocalDefaultsGrid()->addWidget(btnFileBrowse, 0, 2);
    connect(btnFileBrowse, &QPushButton::clicked, this, [this] { btnFileBrowseClick(); });
}

void TcalcBudget::BuildButtons()
{
    btnPrior6 = SpeedButton(this, "btnPrior6", "<<");
    btnPrior = SpeedButton(this, "btnPrior", "<");
    btnNext = SpeedButton(this, "btnNext", ">");
    btnNext6 = SpeedButton(this, "btnNext6", ">>");
    btnActualProjectedToggle = Button(this, "btnActualProjectedToggle", "Projected");
    btnToggleInputPg = Button(this, "btnToggleInputPg", "Income");
    btnDupe = Button(this, "btnDupe", "&Dupe");

    auto* bar = new QGridLayout;
    auto* nav = new QHBoxLayout;
    nav->setSpacing(2);
    for (QToolButton* b : {btnPrior6, btnPrior, btnNext, btnNext6})
        nav->addWidget(b);
    bar->addLayout(nav, 0, 0);
    bar->setColumnStretch(1, 1);
    QPushButton* first[] = {btnCalc, btnActualProjectedToggle, btnToggleInputPg, btnDupe, btnPrint, btnCopy};
    QPushButton* second[] = {btnSave, btnLoad, btnReset, btnUndo, btnHelp, btnClose};
    for (int i = 0; i < 6; ++i) {
        bar->addWidget(first[i], 0, 2 + i);
        bar->addWidget(second[i], 1, 2 + i);
    }
    auto* main = static_cast<QVBoxLayout*>(layout());
    main->insertLayout(1, bar);
    status_ = new QLabel(StatusBar1);
    status_->setObjectName("lblStatus");
    StatusBar1->addWidget(status_, 1);

    connect(btnPrior6, &QToolButton::clicked, this, [this] { btnPrior6Click(); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnNext6, &QToolButton::clicked, this, [this] { btnNext6Click(); });
    connect(btnActualProjectedToggle, &QPushButton::clicked, this, [this] { btnActualProjectedToggleClick(); });
    connect(btnToggleInputPg, &QPushButton::clicked, this, [this] { btnToggleInputPgClick(); });
    connect(btnDupe, &QPushButton::clicked, this, [this] { btnDupeClick(); });
}

void TcalcBudget::BuildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    layout()->setMenuBar(MainMenu);

    QMenu* file = MainMenu->addMenu("&File");
    connect(MenuItem(file, "mnuSave", "&Save"), &QAction::triggered, this, [this] {
        if (btnSave->isEnabled())
            btnSaveClick();
    });
    connect(MenuItem(file, "mnuLoad", "&Load"), &QAction::triggered, this, [this] {
        if (btnLoad->isEnabled())
            btnLoadClick();
    });
    file->addSeparator();
    connect(MenuItem(file, "mnuExit", "E&xit"), &QAction::triggered, this, [this] { close(); });

    QMenu* edit = MainMenu->addMenu("&Edit");
    connect(MenuItem(edit, "mnuInitialCOH", "Initial Cash on Hand"), &QAction::triggered, this,
            [this] { mnuInitialCOHClick(); });
    edit->addSeparator();
    connect(MenuItem(edit, "mnuExpensePrompts", "&Expense Prompts"), &QAction::triggered, this,
            [this] { PageControl1->setCurrentWidget(pgExpensePrompts); });
    connect(MenuItem(edit, "mnuIncomePrompts", "&Income Prompts"), &QAction::triggered, this,
            [this] { PageControl1->setCurrentWidget(pgIncomePrompts); });

    QMenu* type = MainMenu->addMenu("&Type");
    mnuActual_ = MenuItem(type, "mnuActual", "&Actual");
    mnuProjected_ = MenuItem(type, "mnuProjected", "&Projected");
    connect(mnuActual_, &QAction::triggered, this, [this] { btnActualProjectedToggleClick(); });
    connect(mnuProjected_, &QAction::triggered, this, [this] { btnActualProjectedToggleClick(); });

    QMenu* nav = MainMenu->addMenu("&Navigation");
    connect(MenuItem(nav, "mnuPriorJump", "Prior 6"), &QAction::triggered, this, [this] { btnPrior6Click(); });
    connect(MenuItem(nav, "mnuPrior", "Prior"), &QAction::triggered, this, [this] { btnPriorClick(); });
    connect(MenuItem(nav, "mnuNext", "Next"), &QAction::triggered, this, [this] { btnNextClick(); });
    connect(MenuItem(nav, "mnuNextJump", "Next 6"), &QAction::triggered, this, [this] { btnNext6Click(); });
    nav->addSeparator();
    for (int m = 0; m < BudgetMonthCount; ++m) {
        const QString abbreviation = BudgetMonthAbbreviations[static_cast<size_t>(m)];
        QAction* item = nav->addAction(abbreviation);
        item->setObjectName("mnu" + abbreviation);
        item->setData(kFirstMonthTag + m);
        connect(item, &QAction::triggered, this, [this, item] { mnuJanClick(item); });
    }

    QMenu* reports = MainMenu->addMenu("Reports");
    QMenu* cashFlows = reports->addMenu("&Cash Flows");
    cashFlows->setObjectName("mnuCashFlows");
    connect(MenuItem(cashFlows, "mnuRptProjected", "&0 Projected"), &QAction::triggered, this,
            [this] { mnuRptProjectedClick(); });
    connect(MenuItem(cashFlows, "mnuReportActual", "&1 Actual"), &QAction::triggered, this,
            [this] { mnuReportActualClick(); });
    reports->addSeparator();
    connect(MenuItem(reports, "mnuRptSavingsloanSummary", "Savings && loan Summary"), &QAction::triggered, this,
            [this] { mnuRptSavingsloanSummaryClick(); });

    QAction* help = MainMenu->addAction("Help");
    help->setObjectName("mnuHelp");
    connect(help, &QAction::triggered, this, [this] { ShowHelpContext(kBudgetHelp, this); });

    pumnuBudget = new QMenu(this);
    pumnuBudget->setObjectName("pumnuBudget");
    QAction* current = MenuItem(pumnuBudget, "pumnuCurrentMonthCopy", "Current Month");
    current->setData(1);
    QAction* all = MenuItem(pumnuBudget, "pumnuAllMonthsCopy", "All Months");
    all->setData(2);
    connect(current, &QAction::triggered, this, [this, current] { pumnuCurrentMonthCopyClick(current); });
    connect(all, &QAction::triggered, this, [this, all] { pumnuCurrentMonthCopyClick(all); });
}

// ---- opening and closing ---------------------------------------------------------

void TcalcBudget::FormShow()
{
    // The frame: the options, the start rule (Last.bdg or the other
    // window's names) and the month onto the amount pages.
    TCalcFrame::FormShow();
    PromptsToForm();
    shownPage_ = PageControl1->currentWidget();
    pageFlag_ = 0;
    started_ = true;
    if (Flags().ShowButtonHints) {
        const std::pair<QAbstractButton*, const char*> hints[] = {
            {btnPrior6, "Go back 6 months"},
            {btnPrior, "Prior month"},
            {btnNext, "Next month"},
            {btnNext6, "Advance 6 months"},
            {btnCalc, "Calculate [Alt][C]"},
            {btnActualProjectedToggle, "Switch between actual and projected"},
            {btnToggleInputPg, "Switch between income and expenses"},
            {btnClose, "Close [Esc]"},
            {btnHelp, "Help [F1]"},
            {btnPrint, nullptr},
            {btnCopy, "Copy to clipboard."},
            {btnDupe, "Duplicate prior months entry"},
            {btnSave, "Save [Alt][S]"},
            {btnLoad, "Load data from disk [Alt][L]"},
            {btnReset, "Set to application's defaults."},
            {btnUndo, "Undo changes since last calculation."},
        };
        for (const auto& [button, hint] : hints)
            button->setToolTip(hint ? QString(hint) : PrintHint());
    }
    EnablePageButtons();
    UpdateStatus();
    FitToLayout();
    if (auto* first = findChild<TNumericField*>(ControlName("oed", 1)))
        first->setFocus(Qt::OtherFocusReason);
}

void TcalcBudget::FormClose()
{
    closing_ = true;
    TBusyCursor busy;
    // The page on show is stored before Last.bdg is written, so what was
    // typed last is not lost with the window.
    if (started_)
        Guarded([this] { FormToBuffer(); });
    TCalcFrame::FormClose();
}

// ---- window steps ------------------------------------------------------------------

void TcalcBudget::TransferFromForm() { kelro::TransferFromForm(this, Buf().MainRecord()); }

void TcalcBudget::TransferToForm() { BufferToForm(); }

void TcalcBudget::FormToBuffer()
{
    TransferFromForm();
    Buf().Calculate(Buf().ShownType, Buf().ShownMonth);
}

void TcalcBudget::BufferToForm()
{
    Buf().LoadMonth(Buf().ShownType, Buf().ShownMonth);
    kelro::TransferToForm(this, Buf().MainRecord());
}

void TcalcBudget::PromptsToBuffer()
{
    kelro::TransferFromForm(this, Buf().PromptRecordList());
    Buf().ApplyPrompts();
}

void TcalcBudget::PromptsToForm()
{
    kelro::TransferToForm(this, Buf().PromptRecordList());
    promptsChanged_ = false;
}

void TcalcBudget::OptionsToBuffer() { WriteOptionsFromForm(); }

void TcalcBudget::OptionsToForm()
{
    ReadOptionsToForm();
    EnableOptionGroups();
}

void TcalcBudget::EnableOptionGroups()
{
    // No defaults of its own: Local can never be chosen, so the local
    // defaults group (the prompt file path) stays disabled.
    const bool defaults = rbDefaults->isChecked();
    gbxDefaults->setEnabled(defaults);
    rbLocal->setEnabled(false);
    rbGlobal->setEnabled(defaults);
    rbPublisher->setEnabled(defaults);
    const bool local = rbLocal->isEnabled() && rbLocal->isChecked();
    gbxLocalDefaults->setEnabled(local);
    for (QWidget* w : gbxLocalDefaults->findChildren<QWidget*>())
        w->setEnabled(local);
}

bool TcalcBudget::OnAmountPage() const
{
    QWidget* page = PageControl1->currentWidget();
    return page == pgExpenses || page == pgIncome;
}

void TcalcBudget::EnablePageButtons()
{
    const bool amounts = OnAmountPage();
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             btnCalc, btnPrior6, btnPrior, btnNext, btnNext6, btnActualProjectedToggle, btnToggleInputPg, btnPrint,
             btnCopy, btnDupe, btnReset, btnUndo})
        b->setEnabled(amounts);
    const bool files = PageControl1->currentWidget() != pgOptions;
    btnSave->setEnabled(files);
    btnLoad->setEnabled(files);
}

QString TcalcBudget::StatusText() const { return status_->text(); }

void TcalcBudget::UpdateStatus()
{
    status_->setText(QString(BudgetTypeNames[static_cast<size_t>(Buf().ShownType)]) + " budget for " +
                     BudgetMonthNames[static_cast<size_t>(Buf().ShownMonth)]);
}

// ---- help ---------------------------------------------------------------------------

void TcalcBudget::btnHelpClick()
{
    ShowHelpContext(PageControl1->currentWidget() == pgOptions ? kOptionsHelp : kBudgetHelp, this);
}

namespace budget_calc {

void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::Budget, CalculatorModuleOf<TcalcBudget>());
    CreateCalculatorKeys(BudgetTitle);
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey);
    store.CreateKey(ProductKey + "\\" + BudgetInfoKeyName);
}

} // namespace budget_calc

} // namespace kelro
