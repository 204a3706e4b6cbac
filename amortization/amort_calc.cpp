/*
 * The amortization calculator's window: the constructor builds the input fields, the schedule
 * grid, the year tabs, the totals, a single button bar, four status panels and the menus, then
 * wires them to handlers. Most commands go to actions_, which is built over the buffer and this
 * window, while the Show… methods redraw the window from the buffer that Buf() returns. The buffer
 * holds the inputs, the schedule lines and the year totals. transferring_ keeps the window's own
 * writes into fields from counting as edits, and shownFirstPeriod_ and tabs_ tie the grid's rows
 * to the chosen year tab. The pages must be built first, because the connections and help contexts
 * later look widgets up by object name.
 */
#include "amortization/amort_calc.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include "amortization/amort_charts_form.h"
#include "amortization/amort_form_support.h"
#include "amortization/loan_db/amort_data_form.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/amortization/amort_line_notes.h"
#include "engine/core/text_format.h"
#include "platform/dbf/dbf_error.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"
#include "shell/folder_browser.h"
#include "shell/progress_window.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Help context numbers: the window's serves the Help button, the Help menu off the options page
// and the Help of the quick save warning; the options page has its own.
constexpr int kWindowHelp = 110;
constexpr int kOptionsHelp = 301;
// Shown in the first status panel while a numeric field has focus, and measured when that panel's
// width is set.
constexpr const char* kZeroHint = "Enter '0' (Zero) if this is an unknown value.";
// Lines break on CR; the doubled ampersand is turned into one before the box shows the text.
constexpr const char* kQuickSaveWarning =
    "Making a change to this setting impacts\r\rhow an amortization schedule is saved.\r\rThe 'Quick Save && Load' "
    "is good for 90%\r\rplus of this program's users. See 'Help'\r\rfor more details.\r\rNote: If a loan is saved to "
    "the database\r\rit can't be retrieved using the 'Quick'\r\rmethod and visa versa.\r\rClick 'OK' to change. "
    "'Cancel' to leave unchanged";
// The last panel's text while edited lines wait; also one of the texts that fix that panel's
// minimum width.
constexpr const char* kWaitingForRecalc = "Waiting for Recalc [Ctrl+F9].";
// The last panel's text when no line edits are set aside.
constexpr const char* kEnterAZero = "Enter a Zero for the unknown value.";
// Asked before packing; only Yes goes on.
constexpr const char* kPackQuestion =
    "This step packs and re-indexes the database.\r\rIt should only be run if you are having database "
    "problems.\r\rAre you experiencing problems?";
// Captions of the Year Ending items, indexed by month minus one; the ampersand marks each item's
// accelerator letter.
constexpr const char* kMonths[] = {"&January", "&February", "&March",     "&April",   "Ma&y",     "J&une",
                                   "Ju&ly",    "Augu&st",   "S&eptember", "&October", "&November", "&December"};

// Message texts use CR for a line break, as the message service expects.
QString Text(const char* text) { return QString::fromUtf8(text); }

// Makes a button of fixed width that is not auto-default, so it does not become the default button
// when it gets focus; the object name lets it be found by name.
QPushButton* BarButton(QWidget* parent, const char* name, const QString& caption, int width)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFixedWidth(width);
    return b;
}

} // namespace

// actions_ is initialised after the base frame, so Buf() already returns the buffer the frame was
// given. Widgets must exist before ConnectInputs and the help table look them up by name.
TcalcAmort::TcalcAmort(QWidget* owner) : TLoanFrame(std::make_unique<TbufFlexAmort>(), owner), actions_(Buf(), *this)
{
    BuildCalculatorPage();
    BuildOptionsPage();
    BuildMenus();
    ConnectInputs();
    ConnectDialogCommands();
    SetMainHelpContext(kWindowHelp);
    SetHelpContext(btnHelp, kWindowHelp);
    SetHelpContext(pgOptions, kOptionsHelp);
    // One help context per input, reached through the object name each field was given when the
    // pages were built.
    const std::pair<const char*, int> contexts[] = {
        {"oedPV", 1},        {"oedNumPmts", 411},      {"oedRate", 9},    {"oedPmt", 4},
        {"cbxPYR", 16},      {"cbxCmpPYR", 13},        {"oedOrgDate", 112}, {"oedFirstPmtDate", 113},
        {"oedPoints", 70},   {"cbxAmortMthd", 14},
    };
    for (const auto& [name, context] : contexts)
        SetHelpContext(findChild<QWidget*>(name), context);
    // Puts the unknown's marker in step with the buffer from the start; no marker shows while the
    // buffer has no schedule.
    UpdateSolvedMarker();
}

// ---------------------------------------------------------------------------
// Building

void TcalcAmort::BuildCalculatorPage()
{
    // The five amounts stand one per row; the four that can be solved for get a marker in the
    // column beside them, and points has none.
    QGridLayout* g = InputGrid();
    AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, LoanMoneyMask());
    AddNumeric(g, 1, "lNumPmts", "oedNumPmts", FieldType::Word, LoanCountMask());
    AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, LoanRateMask());
    AddNumeric(g, 3, "lPmt", "oedPmt", FieldType::Double, LoanMoneyMask());
    AddNumeric(g, 4, "lPoints", "oedPoints", FieldType::Single, LoanRateMask());
    // AddMarker's row matches the row of the amount it marks: 0 present value, 1 payments, 2 rate,
    // 3 payment.
    lAsteriskPV = AddMarker(0, "lAsteriskPV");
    lAsteriskNumPmts = AddMarker(1, "lAsteriskNumPmts");
    lAsteriskRate = AddMarker(2, "lAsteriskRate");
    lAsteriskPmt = AddMarker(3, "lAsteriskPmt");

    // The dates and lists stand in a second column beside the amounts.
    QWidget* panel = g->parentWidget();
    // Each label is the field's buddy, so its accelerator moves focus to the field; labels go in
    // column 3 and fields in column 4.
    auto date = [&](int row, const char* label, const char* field) {
        auto* f = new TDateField(field, panel);
        f->SetEpoch(1980);
        AddLabel(g, row, 3, label)->setBuddy(f);
        g->addWidget(f, row, 4);
    };
    auto combo = [&](int row, const char* label, const char* field) {
        auto* c = new QComboBox(panel);
        c->setObjectName(field);
        AddLabel(g, row, 3, label)->setBuddy(c);
        g->addWidget(c, row, 4);
    };
    date(0, "lOrigDate", "oedOrgDate");
    date(1, "lFirstPmtDate", "oedFirstPmtDate");
    combo(2, "lPYR", "cbxPYR");
    combo(3, "lCmpPYR", "cbxCmpPYR");
    combo(4, "lAmortMthd", "cbxAmortMthd");
    // The field columns 1 and 4 take the spare width; column 2 holds the markers and keeps at
    // least 14 pixels.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    g->setColumnMinimumWidth(2, 14);

    // The schedule. Its money columns, and the totals under them, hold the
    // totals of the largest loan the fields take (tens of billions).
    grdTrans = new TTableGrid("grdTrans", pgCalculator);
    // Group separators and two decimals for every money column.
    const std::string money = "###,###,###.##";
    // At least 115 pixels, or the widest money text in the window's font plus 12 pixels of cell
    // padding; if that text measures 120, every money column is 132 wide, and the totals below
    // reuse the same width.
    const int moneyWidth = std::max(115, QFontMetrics(font()).horizontalAdvance("$99,999,999,999.99") + 12);
    auto moneyColumn = [&](const char* heading, const char* name) {
        return TGridColumn::Number(heading, FieldType::Double, money).WithName(name).WithWidth(moneyWidth).AsReadOnly();
    };
    // The column order here is the order SetCellData's switch reads: 0 label, 1 date, 2 to 5 the
    // money figures.
    grdTrans->SetColumns({
        TGridColumn::Text("#/YR", 10).WithName("colPeriodStr").WithWidth(63).AsReadOnly().WithAlignment(
            Qt::AlignCenter),
        TGridColumn::Date("Date", DateMask()).WithName("colDate").WithWidth(83).WithEpoch(1980).AsReadOnly(),
        moneyColumn("Payment", "colPmt"),
        moneyColumn("Principal", "colPrincipal"),
        moneyColumn("Interest", "colInterest"),
        moneyColumn("Balance", "colBalance"),
    });
    // Clicks select whole rows.
    grdTrans->SetRowSelect(true);
    grdTrans->setFixedHeight(280);
    grdTrans->SetCellData([this](int row, int column) -> TCellValue {
        const TbufFlexAmort& b = Buf();
        const int index = row + shownFirstPeriod_ - 1;
        if (index < 0 || index > b.YearLastPeriod || static_cast<size_t>(index) >= b.Lines.size())
            return {};
        const TFlexAmortRow& line = b.Lines[static_cast<size_t>(index)];
        switch (column) {
        // The label is cut to 10 characters, the width the #/YR column was given.
        case 0: {
            const QString label = QString::fromStdString(TbufFlexAmort::MarkedLabel(line));
            return TextCell(label.left(10).toStdString());
        }
        // Columns 1 to 5 read the line's date, payment, principal, interest and remaining balance.
        case 1: return DateCell(line.TransDate);
        case 2: return NumberCell(line.Pmt);
        case 3: return NumberCell(line.Principal);
        case 4: return NumberCell(line.Interest);
        default: return NumberCell(line.PrinBal);
        }
    });

    // The year tabs sit under the grid with their tabs facing down; scroll buttons let a long
    // loan's many years fit.
    Years = new QTabBar(pgCalculator);
    Years->setObjectName("Years");
    Years->setShape(QTabBar::RoundedSouth);
    Years->setExpanding(false);
    Years->setUsesScrollButtons(true);
    Years->setDrawBase(false);
    // As tall as it is with its tabs, which come with the first Calc.
    Years->addTab("All");
    Years->setMinimumHeight(Years->sizeHint().height());
    Years->removeTab(0);
    // Every tab change reloads the grid and totals through YearsChange; BuildYearTabs blocks this
    // signal while it rebuilds.
    connect(Years, &QTabBar::currentChanged, this, [this](int index) { YearsChange(index); });

    // Two rows of totals: the year's own and the running ones up to that year's end.
    TotalPanel = new QFrame(pgCalculator);
    TotalPanel->setObjectName("TotalPanel");
    TotalPanel->setFrameShape(QFrame::StyledPanel);
    auto* totals = new QGridLayout(TotalPanel);
    totals->setContentsMargins(0, 2, 0, 2);
    totals->setHorizontalSpacing(0);
    totals->setVerticalSpacing(1);
    // Column 0 of each row is its heading; columns 1 to 3 hold the payment, principal and interest
    // figures.
    const char* names[2][4] = {{"lAnnualTotals", "lTotalPmt", "lTotalPrincipal", "lTotalInterest"},
                               {"lRunningTotals", "lRunningTotalPmt", "lRunningTotalPrincipal", "lRunningTotalInterest"}};
    // Under the grid's #/YR and Date columns, then under its Payment,
    // Principal and Interest columns.
    const int widths[4] = {146, moneyWidth, moneyWidth, moneyWidth};
    // Figures go into totalLabels_ at r*3+c-1, so row 0 fills 0 to 2 and row 1 fills 3 to 5 (row
    // 1, column 2 is index 4, the running principal), the order SetTotalLabels writes.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* l = AddLabel(totals, r, c, names[r][c]);
            if (c > 0)
                totalLabels_[r * 3 + c - 1] = l;
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The cells' own padding, so the figures end where the grid's do.
            l->setContentsMargins(0, 0, 5, 0);
            // The heading column loses the frame's width, so the figures after it line up with the
            // grid's columns inside the frame.
            l->setFixedWidth(widths[c] - (c == 0 ? TotalPanel->frameWidth() : 0));
        }
    // Column 4 is empty and takes any spare width, so the fixed-width labels keep their place.
    totals->setColumnStretch(4, 1);
    // The schedule shows from the first Calc on; its room is kept from the
    // start, so the window has its size when it opens and keeps it.
    for (QWidget* w : std::initializer_list<QWidget*>{grdTrans, Years, TotalPanel}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }

    // One bar of buttons below the totals; the frame's buttons move there.
    ButtonBar = new QFrame(pgCalculator);
    ButtonBar->setObjectName("ButtonBar");
    auto* bar = new QHBoxLayout(ButtonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    btnFirst = BarButton(ButtonBar, "btnFirst", "|<", 30);
    btnPrev = BarButton(ButtonBar, "btnPrev", "<", 30);
    btnNext = BarButton(ButtonBar, "btnNext", ">", 30);
    btnLast = BarButton(ButtonBar, "btnLast", ">|", 30);
    btnChart = BarButton(ButtonBar, "btnChart", "Chart", 46);
    btnReCalc = BarButton(ButtonBar, "btnReCalc", "R", 26);
    // btnOpen and btnLoad name the same button from here on.
    btnOpen = btnLoad;
    btnOpen->setObjectName("btnOpen");
    const std::pair<QPushButton*, QString> moved[] = {
        {btnCalc, "Calc"},   {btnSave, "Save"},   {btnOpen, "Open"}, {btnPrint, "Print"}, {btnCopy, "Copy"},
        {btnReset, "Reset"}, {btnUndo, "Undo"},   {btnHelp, "Help"}, {btnClose, "Close"},
    };
    // Each frame button is taken out of every layout on the page before it gets its new parent, so
    // no old layout keeps an item for it.
    for (const auto& [button, caption] : moved) {
        for (QLayout* l : pgCalculator->findChildren<QLayout*>())
            l->removeWidget(button);
        button->setParent(ButtonBar);
        button->setText(caption);
        button->setFixedWidth(46);
    }
    // The order here is the order on the bar, left to right; the stretch after them keeps them
    // packed to the left.
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast, btnCalc, btnSave, btnOpen, btnPrint, btnCopy,
                           btnReset, btnUndo, btnChart, btnHelp, btnClose, btnReCalc})
        bar->addWidget(b);
    bar->addStretch(1);
    // A widget given a new parent is hidden by Qt, so every button is shown again.
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast, btnCalc, btnSave, btnOpen, btnPrint, btnCopy,
                           btnReset, btnUndo, btnChart, btnHelp, btnClose, btnReCalc})
        b->show();

    // The inputs keep their height; with the schedule hidden its place stays
    // empty and the buttons stay at the bottom.
    if (auto* inputs = pgCalculator->findChild<QFrame*>("pnlCalculator"))
        inputs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Page order, top to bottom: grid, tabs, totals, stretch, buttons; the stretch keeps the bar
    // at the bottom whether or not the schedule shows.
    auto* page = qobject_cast<QVBoxLayout*>(pgCalculator->layout());
    page->addWidget(grdTrans);
    page->addWidget(Years);
    page->addWidget(TotalPanel);
    page->addStretch(1);
    page->addWidget(ButtonBar);

    // The new buttons each call their own handler; the moved ones keep the connections the frame
    // gave them.
    connect(btnFirst, &QPushButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QPushButton::clicked, this, [this] { btnLastClick(); });
    connect(btnChart, &QPushButton::clicked, this, [this] { btnChartClick(); });
    connect(btnReCalc, &QPushButton::clicked, this, [this] { btnReCalcClick(); });

    // The four panels of the status bar.
    // At least as wide as the longest text each panel shows: the design
    // widths were made for a smaller font than the system's.
    auto widest = [](NameList names, const QString& tail) {
        QStringList texts;
        for (const auto& n : names)
            texts << QString::fromUtf8(n.data(), static_cast<int>(n.size())) + tail;
        return texts;
    };
    // Panel 0 shows a rate basis name or the zero hint, panel 1 an acceleration name followed by "
    // method.", and panel 2 the last payment number, measured for five digits; panel 3 has no
    // texts here.
    const QStringList panelTexts[] = {widest(RateBasisNames, "") << kZeroHint,
                                      widest(LoanAccelerationNames, " method."), {"Last: 99999"}, {}};
    // Design widths; each is raised to its widest text plus 8 pixels, and 0 marks the panel that
    // stretches.
    int panelWidths[] = {245, 150, 70, 0};
    for (int i = 0; i < 3; ++i) {
        const QFontMetrics fm(StatusBar1->font());
        for (const QString& t : panelTexts[i])
            panelWidths[i] = std::max(panelWidths[i], fm.horizontalAdvance(t) + 8);
    }
    // Panels with a width are fixed and take no stretch; the one with 0 gets stretch factor 1.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(StatusBar1);
        panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        if (panelWidths[i] > 0)
            panels_[i]->setFixedWidth(panelWidths[i]);
        StatusBar1->addWidget(panels_[i], panelWidths[i] > 0 ? 0 : 1);
    }
    // The last panel's opening text, before any Calc.
    panels_[3]->setText(kEnterAZero);
    // The last panel takes the room the others leave, at least as wide as
    // its own texts; what it says of lines set aside is fitted to that room
    // and never widens the window.
    {
        const QFontMetrics fm(panels_[3]->font());
        int widest = 0;
        for (const QString& t : {QString(kEnterAZero), QString(kWaitingForRecalc),
                                 QString::fromUtf8("Extra Pmt: \u2020 Rate Change: \u2021")})
            widest = std::max(widest, fm.horizontalAdvance(t));
        panels_[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panels_[3]->setMinimumWidth(widest + 8 + 2 * panels_[3]->frameWidth());
    }

    // Ctrl+Page Up / Page Down step through the year tabs, round the ends.
    auto* prior = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(prior, &QShortcut::activated, this, [this] {
        if (Years->isVisible() && Years->count() > 0)
            MoveYearTab(Years->currentIndex() > 0 ? Years->currentIndex() - 1 : Years->count() - 1);
    });
    connect(next, &QShortcut::activated, this, [this] {
        if (Years->isVisible() && Years->count() > 0)
            MoveYearTab(Years->currentIndex() + 1 < Years->count() ? Years->currentIndex() + 1 : 0);
    });
}

// The local defaults take rows 0 to 13 of the group's grid, with two bold headings splitting the
// long and short period settings.
void TcalcAmort::BuildOptionsPage()
{
    gbxLocalDefaults->setTitle(" &Local Defaults ");
    QGridLayout* g = LocalDefaultsGrid();
    AddNumeric(g, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, LoanRateMask());
    AddCombo(g, 1, "lDefaultPYR", "cbxDefaultPYR");
    AddCombo(g, 2, "lDefaultCmpPYR", "cbxDefaultCmpPYR");
    AddCombo(g, 3, "lDefaultAmortMthd", "cbxDefaultAmortMthd");
    AddNumeric(g, 4, "lDefaultPoints", "oedDefaultPoints", FieldType::Single, LoanRateMask());
    AddCombo(g, 5, "lDefaultRateBasis", "cbxDefaultRateBasis");
    AddCombo(g, 6, "lDefaultAccelMthd", "cbxDefaultAccelMthd");
    AddCombo(g, 7, "lDefaultPointsPaidMthd", "cbxDefaultPointsPaidMthd");
    QLabel* longHead = AddLabel(g, 8, 0, "lLongPeriodSettings");
    AddCombo(g, 9, "lDefaultLongInterestPmtMthd", "cbxDefaultLongInterestPmtMthd");
    AddCombo(g, 10, "lDefaultLongInterestCalcMthd", "cbxDefaultLongInterestCalcMthd");
    QLabel* shortHead = AddLabel(g, 11, 0, "lShortPeriodSettings");
    AddCombo(g, 12, "lDefaultShortInterestPmtMthd", "cbxDefaultShortInterestPmtMthd");
    AddCombo(g, 13, "lDefaultShortInterestCalcMthd", "cbxDefaultShortInterestCalcMthd");
    // The headings are plain labels; only their font sets them apart.
    for (QLabel* head : {longHead, shortHead}) {
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
    }

    // The notice stands beside the local defaults.
    auto* memo = new QPlainTextEdit(pgOptions);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setFixedWidth(160);
    memo->setFocusPolicy(Qt::NoFocus);
    auto* options = qobject_cast<QVBoxLayout*>(pgOptions->layout());
    // The group box is swapped for a row holding it and the notice, inserted at the box's old
    // index so the page's order stays.
    const int at = options->indexOf(gbxLocalDefaults);
    options->removeWidget(gbxLocalDefaults);
    auto* row = new QHBoxLayout;
    row->addWidget(gbxLocalDefaults, 1);
    row->addWidget(memo);
    options->insertLayout(at, row);
}

// An empty key sequence leaves the item without a shortcut.
QAction* TcalcAmort::AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// Set as the layout's menu bar, so it stands above the pages rather than inside them.
void TcalcAmort::BuildMenus()
{
    mnuAmort = new QMenuBar(this);
    mnuAmort->setObjectName("mnuAmort");
    layout()->setMenuBar(mnuAmort);

    QMenu* file = mnuAmort->addMenu("&File");
    // Load, Save and Print carry the shortcuts that the button hints quote.
    connect(AddItem(file, "mnuLoad", "&Load...", QKeySequence(Qt::CTRL | Qt::Key_L)), &QAction::triggered, this,
            [this] { btnLoadClick(); });
    connect(AddItem(file, "mnuSave", "&Save...", QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this,
            [this] { mnuSaveClick(); });
    connect(AddItem(file, "mnuPrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered, this,
            [this] { btnPrintClick(); });
    file->addSeparator();
    connect(AddItem(file, "mnuDatabasePath", "Set database path..."), &QAction::triggered, this,
            [this] { mnuDatabasePathClick(); });
    connect(AddItem(file, "mnuPack", "Pack && Reindex database..."), &QAction::triggered, this,
            [this] { mnuPackClick(); });
    file->addSeparator();
    connect(AddItem(file, "mnuExit", "E&xit"), &QAction::triggered, this, [this] { btnCloseClick(); });

    QMenu* edit = mnuAmort->addMenu("&Edit");
    connect(AddItem(edit, "mnuCopy", "Copy"), &QAction::triggered, this, [this] { btnCopyClick(); });
    connect(AddItem(edit, "mnuReset", "Reset"), &QAction::triggered, this, [this] { btnResetClick(); });
    connect(AddItem(edit, "mnuUndo", "Undo"), &QAction::triggered, this, [this] { btnUndoClick(); });

    QMenu* calc = mnuAmort->addMenu("&Calc");
    connect(AddItem(calc, "mnuCalc", "&Calc", QKeySequence(Qt::Key_F9)), &QAction::triggered, this,
            [this] { btnCalcClick(); });
    connect(AddItem(calc, "mnuRecalc", "&Recalc", QKeySequence(Qt::CTRL | Qt::Key_F9)), &QAction::triggered, this,
            [this] { btnReCalcClick(); });
    // These items get no connection here; ShowResults only switches them on and off by name.
    AddItem(calc, "mnuAPRDetail", "APR Detail");
    AddItem(calc, "mnuSummary", "Summary");

    QMenu* adjust = mnuAmort->addMenu("Adj&ustments");
    QMenu* payments = adjust->addMenu("Payments...");
    payments->menuAction()->setObjectName("mnuPayments");
    QMenu* regular = payments->addMenu("Regular");
    AddItem(regular, "mnuPmtPeriodicAdjust", "Periodic Adjust");
    AddItem(regular, "mnuPmtAnnualAdjust", "Annual Adjust");
    QMenu* extra = payments->addMenu("Extra");
    AddItem(extra, "mnuXtraPmtPeriodicAdjust", "Periodic Adjust");
    AddItem(extra, "mnuXtraPmtAnnualAdjust", "Annual Adjust");
    QMenu* rates = adjust->addMenu("Rates...");
    rates->menuAction()->setObjectName("mnuRates");
    QMenu* regularRates = rates->addMenu("Regular");
    AddItem(regularRates, "mnuRatesPeriodicAdjust", "Periodic Adjust");
    AddItem(regularRates, "mnuRatesAnnualAdjust", "Annual Adjust");
    QMenu* accrual = rates->addMenu("Accrual Rate");
    AddItem(accrual, "mnuAccruedRatesPeriodicAdjust", "Periodic Adjust");
    AddItem(accrual, "mnuAccruedRatesAnnualAdjust", "Annual Adjust");
    adjust->addSeparator();
    AddItem(adjust, "mnuBalloonInfo", "Balloon Details...");
    AddItem(adjust, "mnuOneTimeFees", "One Time Fees...");
    AddItem(adjust, "mnuIntialInterestOnly", "Intial Interest Only...");

    QMenu* prefs = mnuAmort->addMenu("Preference&s");
    AddItem(prefs, "mnuLoanSettings", "Loan Settings...");
    prefs->addSeparator();
    // Each check item's handler is a member-function pointer, called on this window when the item
    // is triggered.
    struct Check {
        const char* name;
        const char* caption;
        void (TcalcAmort::*handler)();
    };
    const Check checks[] = {
        {"mnuForcePmtCalc", "Force Payment Calculation", &TcalcAmort::mnuForcePmtCalcClick},
        {"mnuOptimizePmts", "Optimize Payments", &TcalcAmort::mnuOptimizePmtsClick},
        {"mnuQuickSaveLoad", "Quick Save && Load", &TcalcAmort::mnuQuickSaveLoadClick},
        {"mnuRecalcPmtAfterZero", "Recalc Pmt After 0 Pmt", &TcalcAmort::mnuRecalcPmtAfterZeroClick},
    };
    for (const Check& c : checks) {
        QAction* a = AddItem(prefs, c.name, c.caption);
        a->setCheckable(true);
        // The handler is captured by value, since c is gone once the loop ends.
        connect(a, &QAction::triggered, this, [this, handler = c.handler] { (this->*handler)(); });
    }
    QMenu* ending = prefs->addMenu("Year Ending");
    ending->menuAction()->setObjectName("mnuYearEnding");
    // The group is exclusive, so one month at most is checked; yearItems_ holds the month m at
    // index m-1, which the transfers rely on.
    yearEnding_ = new QActionGroup(this);
    yearEnding_->setExclusive(true);
    for (int m = 1; m <= 12; ++m) {
        // Added with an empty name, then named mnuYearEnding1 to mnuYearEnding12 by month.
        QAction* a = AddItem(ending, "", kMonths[m - 1]);
        a->setObjectName(QString("mnuYearEnding%1").arg(m));
        a->setCheckable(true);
        yearEnding_->addAction(a);
        yearItems_.push_back(a);
        connect(a, &QAction::triggered, this, [this, m] { mnuYearEndingClick(m); });
    }

    QMenu* reports = mnuAmort->addMenu("R&eports");
    connect(AddItem(reports, "mnuAPRDisclosure", "&APR Disclosure"), &QAction::triggered, this,
            [this] { mnuAPRDisclosureClick(); });
    connect(AddItem(reports, "mnuSchedule", "&Schedule"), &QAction::triggered, this, [this] { btnPrintClick(); });

    QAction* charts = mnuAmort->addAction("Charts");
    charts->setObjectName("mnuCharts");
    connect(charts, &QAction::triggered, this, [this] { btnChartClick(); });
    QAction* help = mnuAmort->addAction("&Help");
    help->setObjectName("mnuHelp");
    // The Help item opens the options' context while the options page is current, and the window's
    // otherwise.
    connect(help, &QAction::triggered, this, [this] {
        ShowHelpContext(PageControl1->currentWidget() == pgOptions ? kOptionsHelp : kWindowHelp, this);
    });
    // The top menus EnableMenus switches together; the Charts and Help actions on the bar are not
    // among them.
    menus_ = {file, edit, calc, adjust, prefs, reports};

}

// Results are cached per name in menuItems_. A QPointer turns null when its action is destroyed,
// and a null entry is searched for again on the next call, so a name that matches nothing is
// searched every time and returns null.
QAction* TcalcAmort::MenuItem(const char* name) const
{
    // Window steps ask for a score of items at a time: the window's tree is
    // searched once per name, not on every step.
    QPointer<QAction>& known = menuItems_[QByteArray(name)];
    if (!known)
        known = findChild<QAction*>(name);
    return known;
}

// Every change of an input's text or a list's choice counts as an edit, except while transferring_
// is set by the window's own writes.
void TcalcAmort::ConnectInputs()
{
    for (const char* name : {"oedPV", "oedNumPmts", "oedRate", "oedPmt", "oedOrgDate", "oedFirstPmtDate",
                             "oedPoints", "oedDefaultPoints"})
        if (auto* f = findChild<TEntryField*>(name))
            connect(f, &QLineEdit::textChanged, this, [this] {
                if (!transferring_)
                    InputEdited();
            });
    for (const char* name : {"cbxPYR", "cbxCmpPYR", "cbxAmortMthd"})
        if (auto* c = findChild<QComboBox*>(name))
            connect(c, &QComboBox::currentIndexChanged, this, [this] {
                if (!transferring_)
                    InputEdited();
            });
    // Only the numeric fields get the focus filter; the dates and lists do not show the zero hint.
    for (const char* name : {"oedPV", "oedNumPmts", "oedRate", "oedPmt", "oedPoints", "oedDefaultPoints"})
        if (auto* f = findChild<TEntryField*>(name))
            f->installEventFilter(this);
}

// Focus into a numeric field shows the zero hint and selects its text, so typing replaces it.
// Focus out clears the hint and puts back the settings' names if they have been named. The event
// always goes on to the base filter.
bool TcalcAmort::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        panels_[0]->setText(kZeroHint);
        if (auto* f = qobject_cast<QLineEdit*>(watched))
            f->selectAll();
    } else if (event->type() == QEvent::FocusOut) {
        // The hint goes; the rate basis in force stands there again.
        panels_[0]->clear();
        ShowSettingsPanels();
    }
    return TLoanFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Showing, records

void TcalcAmort::FormShow()
{
    TLoanFrame::FormShow();
    const TCalculatorFlags& flags = Flags();
    const std::pair<QWidget*, const char*> hints[] = {
        {btnCalc, "Calculate [F9]"},
        {btnReCalc, "ReCalc"},
        {btnSave, "Save data [Ctrl][S]"},
        {btnOpen, "Load data from disk [Ctrl][L]"},
        {btnPrint, "Print schedule [Ctrl][P]"},
        {btnCopy, "Copy to clipboard."},
        {btnReset, "Set to application's defaults."},
        {btnUndo, "Undo changes since last calculation."},
        {btnChart, "Charting module"},
        {btnHelp, "Help [F1]"},
        {btnClose, "Close [Esc]"},
        {btnFirst, "First Year or All"},
        {btnPrev, "Goto Prior Year [Ctrl][PgUp]"},
        {btnNext, "Goto Next Year [Ctrl][PgDn]"},
        {btnLast, "Goto Last Year"},
    };
    for (const auto& [button, hint] : hints)
        button->setToolTip(flags.ShowButtonHints ? hint : QString());
    Years->setToolTip(flags.ShowHints ? "Select fiscal year ending." : QString());
    grdTrans->setToolTip(flags.ShowHints ? "   Double click for details...\nwhen 'All' year tab is selected." : QString());
    ShowCountHints();
    ShowResults(false);
    UpdateTermField();
    // Each list shows all its items without scrolling, and at least one row when it is empty.
    for (QComboBox* c : {findChild<QComboBox*>("cbxPYR"), findChild<QComboBox*>("cbxCmpPYR"),
                         findChild<QComboBox*>("cbxAmortMthd")})
        c->setMaxVisibleItems(std::max(1, c->count()));
}

// Filling the fields fires textChanged and currentIndexChanged; transferring_ makes those no edit.
// It is cleared before an exception is passed on, so later typing still counts.
void TcalcAmort::TransferToForm()
{
    transferring_ = true;
    try {
        TLoanFrame::TransferToForm();
    } catch (...) {
        transferring_ = false;
        throw;
    }
    transferring_ = false;
    // The record keeps the totals as the report formats them, padded to
    // their width; the labels show them trimmed.
    for (QLabel* total : totalLabels_)
        total->setText(total->text().trimmed());
    const TbufFlexAmort& b = Buf();
    // A YearEnding outside 1 to 12 leaves every month unchecked.
    for (int m = 1; m <= 12; ++m)
        yearItems_[static_cast<size_t>(m - 1)]->setChecked(m == b.YearEnding);
    MenuItem("mnuForcePmtCalc")->setChecked(b.ForcePayment);
    MenuItem("mnuRecalcPmtAfterZero")->setChecked(b.RecalcAfterZeroPmt);
    MenuItem("mnuOptimizePmts")->setChecked(b.OptimizePayments);
    MenuItem("mnuQuickSaveLoad")->setChecked(b.QuickSaveLoad);
    // Under quick save there is no database, so pack and the database path are off.
    MenuItem("mnuPack")->setEnabled(!b.QuickSaveLoad);
    MenuItem("mnuDatabasePath")->setEnabled(!b.QuickSaveLoad);
    // A loan loaded or reset brings its own counts: the hints say them.
    ShowCountHints();
    UpdateTermField();
}

// Writing the fields back reformats their text; transferring_ keeps that from counting as an edit
// and is cleared again if the base throws.
void TcalcAmort::TransferFromForm()
{
    // Taking a field over writes back its text as the field shows values
    // (200000 becomes 200,000.00): that is no edit of the inputs, and the
    // schedule on show, if any, stays.
    transferring_ = true;
    try {
        TLoanFrame::TransferFromForm();
    } catch (...) {
        transferring_ = false;
        throw;
    }
    transferring_ = false;
    TbufFlexAmort& b = Buf();
    // If no month is checked, YearEnding keeps its value.
    for (int m = 1; m <= 12; ++m)
        if (yearItems_[static_cast<size_t>(m - 1)]->isChecked())
            b.YearEnding = m;
    b.ForcePayment = MenuItem("mnuForcePmtCalc")->isChecked();
    b.RecalcAfterZeroPmt = MenuItem("mnuRecalcPmtAfterZero")->isChecked();
    b.OptimizePayments = MenuItem("mnuOptimizePmts")->isChecked();
    b.QuickSaveLoad = MenuItem("mnuQuickSaveLoad")->isChecked();
}

// The balloon period and interest-only period items show their current values as both status tip
// and tooltip.
void TcalcAmort::ShowCountHints()
{
    for (const auto& [name, count] : {std::pair{"mnuBalloonInfo", Buf().BalloonPeriod},
                                      std::pair{"mnuIntialInterestOnly", Buf().InterestOnlyPeriods}}) {
        QAction* item = MenuItem(name);
        item->setStatusTip(QString("Current value %1").arg(count));
        item->setToolTip(item->statusTip());
    }
}

// The event is always taken here: a non-empty tip is shown, and an empty one clears the bar only
// if the bar still shows the last hint this window put up.
bool TcalcAmort::event(QEvent* event)
{
    // A menu tells the window it stands in the hint of the item under the
    // mouse, and an empty one when it moves off or closes: only a hint this
    // window put up is taken down, not a refusal's reason shown meanwhile.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty())
            StatusBar1->showMessage(tip);
        else if (!menuHint_.isEmpty() && StatusBar1->currentMessage() == menuHint_)
            StatusBar1->clearMessage();
        menuHint_ = tip;
        return true;
    }
    return TLoanFrame::event(event);
}

// An index outside 0 to 3 gives an empty string.
QString TcalcAmort::StatusPanel(int index) const
{
    return index >= 0 && index < 4 ? panels_[index]->text() : QString();
}

// ---------------------------------------------------------------------------
// Window steps

void TcalcAmort::ShowResults(bool on)
{
    grdTrans->setVisible(on);
    TotalPanel->setVisible(on);
    Years->setVisible(on);
    // The last payment's number is the schedule's: it goes with it.
    if (!on && panels_[2])
        panels_[2]->clear();
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast, btnReCalc, btnSave, btnPrint, btnCopy, btnChart})
        b->setEnabled(on);
    btnCalc->setEnabled(!on);
    MenuItem("mnuCharts")->setEnabled(on);
    MenuItem("mnuPrint")->setEnabled(on);
    // Save stays on without a schedule: its handler runs Calc first.
    MenuItem("mnuSave")->setEnabled(true);
    MenuItem("mnuCalc")->setEnabled(!on);
    for (const char* name :
         {"mnuRecalc", "mnuAPRDetail", "mnuSummary", "mnuPayments", "mnuRates", "mnuAPRDisclosure", "mnuSchedule",
          "mnuPmtPeriodicAdjust", "mnuPmtAnnualAdjust", "mnuXtraPmtPeriodicAdjust", "mnuXtraPmtAnnualAdjust",
          "mnuRatesPeriodicAdjust", "mnuRatesAnnualAdjust", "mnuAccruedRatesPeriodicAdjust",
          "mnuAccruedRatesAnnualAdjust"})
        if (QAction* a = MenuItem(name))
            a->setEnabled(on);
    // The Rule of 78's takes no edited lines: R alone is off, the menu's
    // Recalc keeps its state.
    if (Buf().Rec.Method.Selected() == "Rule of 78's")
        btnReCalc->setEnabled(false);
}

// Maps the buffer's solved unknown to its marker; any other value, or no schedule, shows none.
// Calculated() decides the colour ShowMarker gives it.
void TcalcAmort::UpdateSolvedMarker()
{
    QLabel* shown = nullptr;
    switch (Buf().SolvedUnknown) {
    case TbufFlexAmort::suAmount: shown = lAsteriskPV; break;
    case TbufFlexAmort::suPeriods: shown = lAsteriskNumPmts; break;
    case TbufFlexAmort::suRate: shown = lAsteriskRate; break;
    case TbufFlexAmort::suPayment: shown = lAsteriskPmt; break;
    default: break;
    }
    // The mark belongs to a schedule on show: green beside the calculation,
    // red while its lines wait for Recalc; none without a schedule.
    if (!Buf().HasSchedule())
        shown = nullptr;
    ShowMarker({lAsteriskPV, lAsteriskNumPmts, lAsteriskRate, lAsteriskPmt}, shown, Calculated());
}

// The term is open only with no balloon amount and a balloon period of 0; its label is dimmed with
// it.
void TcalcAmort::UpdateTermField()
{
    // A balloon fixes the term.
    const bool open = !Buf().HasBalloonAmount() && Buf().BalloonPeriod == 0;
    if (auto* f = findChild<QWidget*>("oedNumPmts"))
        f->setEnabled(open);
    if (auto* l = findChild<QWidget*>("lNumPmts"))
        l->setEnabled(open);
}

// Reading a value may reshow the field's text. The flag is restored to its earlier value rather
// than cleared, so a read made during a transfer leaves the transfer marked. A missing field gives
// nullopt.
std::optional<long double> TcalcAmort::FieldValue(const char* name)
{
    auto* f = findChild<TEntryField*>(name);
    if (!f)
        return std::nullopt;
    // Taking the field's value over reshows it: no edit of the inputs.
    const bool was = transferring_;
    transferring_ = true;
    const long double value = f->Value();
    transferring_ = was;
    return value;
}

// Falls back to the record's period count when the field is missing; the value is truncated to a
// whole count.
int32_t TcalcAmort::TermEntered()
{
    return static_cast<int32_t>(FieldValue("oedNumPmts").value_or(Buf().Rec.Periods));
}

// Hides the schedule, drops the marker and says what the last panel should say without one.
void TcalcAmort::ShowNoSchedule()
{
    ShowResults(false);
    UpdateSolvedMarker();
    ShowNotCalculatedStatus();
}

// The set-aside edits are reduced to their lines, each listed once in first-seen order. The panel
// shows as many as fit its current width: with lines A, B and C it tries all three, then two, then
// one, and falls back to the general text if none fits. The tooltip always names every line.
void TcalcAmort::ShowNotCalculatedStatus()
{
    QLabel* panel = panels_[3];
    const std::vector<TLineEdit>& edits = actions_.Session().EditsSetAside();
    if (edits.empty()) {
        panel->setText(kEnterAZero);
        panel->setToolTip({});
        return;
    }
    std::vector<std::string> lines;
    for (const TLineEdit& e : edits)
        if (std::find(lines.begin(), lines.end(), e.Line) == lines.end())
            lines.push_back(e.Line);
    // As many of the lines as the panel shows whole; all of them in its hint.
    const int room = panel->contentsRect().width();
    QString text = "Undo brings back the line edits.";
    for (size_t shown = lines.size(); shown > 0; --shown) {
        const QString t = QString::fromStdString("Undo brings back the edits of " + JoinAtMost(lines, shown) + ".");
        if (panel->fontMetrics().horizontalAdvance(t) <= room) {
            text = t;
            break;
        }
    }
    panel->setText(text);
    panel->setToolTip(QString::fromStdString("Calc will not keep the edits of " + JoinAtMost(lines, lines.size()) +
                                             "; Undo brings them back."));
}

// Typing hands over to actions_, which decides what an edit does to a schedule on show.
void TcalcAmort::InputEdited() { actions_.InputTyped(); }

// The change is passed as a function, so actions_ decides when the buffer takes it.
void TcalcAmort::ScheduleChoiceChanged(const std::function<void()>& apply) { actions_.ChoiceChanged(apply); }

void TcalcAmort::btnUndoClick() { actions_.Undo(); }

// Each value is formatted into its record field with "%16.2m", then shown trimmed; the six pairs
// follow totalLabels_'s order, year totals first, running totals after.
void TcalcAmort::SetTotalLabels(Currency pmt, Currency principal, Currency interest, Currency runPmt,
                                Currency runPrincipal, Currency runInterest)
{
    TbufFlexAmort::TAmortInputRec& rec = Buf().Rec;
    const std::pair<std::string*, Currency> values[] = {
        {&rec.lTotalPmt, pmt},           {&rec.lTotalPrincipal, principal},       {&rec.lTotalInterest, interest},
        {&rec.lRunningTotalPmt, runPmt}, {&rec.lRunningTotalPrincipal, runPrincipal}, {&rec.lRunningTotalInterest, runInterest},
    };
    for (size_t i = 0; i < 6; ++i) {
        *values[i].first = Format("%16.2m", {values[i].second.ToDouble()});
        totalLabels_[i]->setText(QString::fromStdString(*values[i].first).trimmed());
    }
}

// With all years, the year and running totals are the same figures. The row limit is one more than
// the lines, and the selection starts at row 1.
void TcalcAmort::SelectAllYears()
{
    TbufFlexAmort& b = Buf();
    b.SelectAllYears();
    shownFirstPeriod_ = b.YearFirstPeriod;
    SetTotalLabels(b.TotalPaid(), b.TotalPrincipal, b.TotalInterest, b.TotalPaid(), b.TotalPrincipal,
                   b.TotalInterest);
    grdTrans->BeginUpdate();
    grdTrans->SetRowLimit(static_cast<int>(b.Lines.size()) + 1);
    grdTrans->Refresh();
    grdTrans->EndUpdate();
    grdTrans->SetActiveCell(1, 0);
}

// Tab 0 is All, so tab i reads tabs_[i-1]: tab 3 is the third year. Index 0, -1 (no tab) or past
// the end show all years.
void TcalcAmort::YearsChange(int index)
{
    if (index <= 0 || static_cast<size_t>(index) > tabs_.size()) {
        SelectAllYears();
        return;
    }
    TbufFlexAmort& b = Buf();
    b.CalcYearTotals(b.FirstFiscalMonth(), tabs_[static_cast<size_t>(index - 1)].StartYear);
    shownFirstPeriod_ = b.YearFirstPeriod;
    SetTotalLabels(b.YearPayments, b.YearPrincipal, b.YearInterest, b.YearRunningPayments, b.YearRunningPrincipal,
                   b.YearRunningInterest);
    grdTrans->BeginUpdate();
    // One more row than the year has periods: periods 13 to 24 make 13 rows.
    grdTrans->SetRowLimit(b.YearLastPeriod - b.YearFirstPeriod + 2);
    grdTrans->Refresh();
    grdTrans->EndUpdate();
    grdTrans->SetActiveCell(1, 0);
}

// Tab texts are "All" and then one per year, or none without a schedule. Signals stay blocked
// while the bar changes, and YearsChange runs once at the end instead. With no texts every tab
// goes and nothing is loaded.
void TcalcAmort::BuildYearTabs(int select)
{
    tabs_ = Buf().YearTabs();
    {
        const QSignalBlocker quiet(Years);
        QStringList texts;
        if (Buf().HasSchedule()) {
            texts << "All";
            for (const TYearTab& t : tabs_)
                texts << QString::fromStdString(t.Text);
        }
        // The tabs there are renamed and only the difference is added or
        // removed, at the end: the bar lays itself out again on every tab
        // added or removed, and a thirty-year loan has thirty-one.
        while (Years->count() > texts.size())
            Years->removeTab(Years->count() - 1);
        for (int i = 0; i < Years->count(); ++i)
            if (Years->tabText(i) != texts[i])
                Years->setTabText(i, texts[i]);
        for (qsizetype i = Years->count(); i < texts.size(); ++i)
            Years->addTab(texts[i]);
        if (texts.isEmpty())
            return;
        // select is kept within the tabs there are.
        Years->setCurrentIndex(std::clamp(select, 0, Years->count() - 1));
    }
    YearsChange(Years->currentIndex());
}

// Clamped, so a step past either end stays on the end tab; setting the current tab fires
// YearsChange only when the index really changes.
void TcalcAmort::MoveYearTab(int to)
{
    if (Years->count() == 0)
        return;
    Years->setCurrentIndex(std::clamp(to, 0, Years->count() - 1));
}

// A code outside its list shows an empty name; panel 1 then shows " method." alone.
void TcalcAmort::ShowSettingsPanels()
{
    // Before the first Calc or change of them the first panel is the
    // fields' hint's.
    if (!settingsNamed_)
        return;
    const TbufFlexAmort& b = Buf();
    auto name = [](NameList names, int code) {
        return code >= 0 && static_cast<size_t>(code) < names.size() ? QString::fromUtf8(names[static_cast<size_t>(code)].data(),
                                                                                          static_cast<int>(names[static_cast<size_t>(code)].size()))
                                                                     : QString();
    };
    panels_[0]->setText(name(RateBasisNames, b.RateBasis));
    panels_[1]->setText(name(LoanAccelerationNames, b.Acceleration) + " method.");
}

// From here on, leaving a field restores these names rather than a blank panel.
void TcalcAmort::SetStatusPanels()
{
    settingsNamed_ = true;
    ShowSettingsPanels();
    panels_[2]->setText(QString("Last: %1").arg(Buf().LastPaymentNumber));
    panels_[3]->setText(QString::fromUtf8("Extra Pmt: \u2020 Rate Change: \u2021"));
}

// The tabs come first, on All, so the grid and totals are loaded before the results show.
void TcalcAmort::ShowSchedule()
{
    BuildYearTabs(0);
    ShowResults(true);
    UpdateSolvedMarker();
    SetStatusPanels();
}

// With nothing waiting the panels return to the calculation's, including the last payment number
// and the symbol key; the grid is redrawn either way.
void TcalcAmort::ShowLinesEdited(bool waiting)
{
    UpdateSolvedMarker();
    if (!waiting) {
        // Back to what was calculated: nothing waits.
        SetStatusPanels();
    } else {
        // The last payment's number is the calculation's, not yet the
        // edited lines'.
        panels_[2]->clear();
        panels_[3]->setText(kWaitingForRecalc);
    }
    // The marks of the edited lines show at once.
    grdTrans->Refresh();
}

// Shows the results again without rebuilding the tabs, so the year on show stays.
void TcalcAmort::ShowScheduleKept()
{
    ShowResults(true);
    UpdateSolvedMarker();
}

// Only the check items tied to the schedule are set; Quick Save and the year ending keep their
// state.
void TcalcAmort::ShowSettings()
{
    settingsNamed_ = true;
    ShowSettingsPanels();
    const TbufFlexAmort& b = Buf();
    MenuItem("mnuForcePmtCalc")->setChecked(b.ForcePayment);
    MenuItem("mnuRecalcPmtAfterZero")->setChecked(b.RecalcAfterZeroPmt);
    MenuItem("mnuOptimizePmts")->setChecked(b.OptimizePayments);
    ShowCountHints();
    UpdateTermField();
}

// The frame's own Reset, reached past this window's override, which goes to actions_.
void TcalcAmort::ResetInputs() { TLoanFrame::btnResetClick(); }

// The field's value, or the record's payment when the field is missing.
double TcalcAmort::PaymentShown()
{
    return static_cast<double>(FieldValue("oedPmt").value_or(Buf().Rec.Payment));
}

// Writing the payment is the window's own change, so no edit is reported; the flag is restored as
// it was.
void TcalcAmort::ShowPayment(double payment)
{
    auto* field = findChild<TEntryField*>("oedPmt");
    if (!field)
        return;
    const bool was = transferring_;
    transferring_ = true;
    field->SetValue(payment);
    transferring_ = was;
}

// Both use the window's title as caption; Tell returns nothing.
MsgResult TcalcAmort::Ask(const QString& text, MsgIcon icon, MsgButtons buttons)
{
    return ShowMessage(MessageRequest(this, windowTitle(), text, icon, buttons));
}

void TcalcAmort::Tell(const QString& text, MsgIcon icon) { ShowMessage(this, windowTitle(), text, icon); }

// The filter pairs each description with its pattern, separated by |. A chosen name moves the data
// folder to its folder, with a trailing slash; a cancel leaves it unchanged.
QString TcalcAmort::SaveFileName()
{
    TStRegIniEx& store = SettingsStore();
    const QString ext = QString::fromStdString(std::string(AmortCalcRec.Ext));
    const QString filter = QString::fromStdString(Buf().FileFilter()) + "|*." + ext + "|All files (*.*)|*.*";
    const QString name = SaveDataFileDialog(ext, filter, store.DataFolder(), this);
    if (!name.isEmpty())
        store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
    return name;
}

std::unique_ptr<TLoanDatabaseWindow> TcalcAmort::DatabaseWindow() { return MakeLoanDatabaseWindow(this); }

void TcalcAmort::EditLines(const std::function<bool()>& edit) { actions_.EditLines(edit); }

// ---------------------------------------------------------------------------
// Handlers

void TcalcAmort::btnCalcClick()
{
    if (!actions_.MayCalc())
        return;
    TBusyCursor busy;
    TLoanFrame::btnCalcClick();
}

void TcalcAmort::AfterCalc() { actions_.CalcMade(); }

void TcalcAmort::btnReCalcClick() { actions_.Recalc(); }

void TcalcAmort::btnResetClick() { actions_.Reset(); }

// Nothing prints while waiting lines are not recalculated; the fields are written back first so
// the printout uses what they show.
void TcalcAmort::btnPrintClick()
{
    if (!RecalcIfWaiting())
        return;
    Guarded([this] {
        TransferFromForm();
        Buf().PrintDetails = EditLoanDetails();
        Buf().Print();
    });
}

// With a schedule, waiting lines must be recalculated first, as for Print.
void TcalcAmort::btnCopyClick()
{
    // Without a schedule the inputs are copied alone.
    if (Buf().HasSchedule() && !RecalcIfWaiting())
        return;
    TLoanFrame::btnCopyClick();
}

void TcalcAmort::btnSaveClick() { actions_.Save(); }

// A save always follows a fresh Calc or Recalc, and takes place only if that left the window
// calculated.
void TcalcAmort::mnuSaveClick()
{
    if (!Buf().HasSchedule())
        btnCalcClick();
    else
        btnReCalcClick();
    if (Calculated())
        btnSaveClick();
}

void TcalcAmort::btnLoadClick() { actions_.Open(); }

void TcalcAmort::OpenCaseFile() { TLoanFrame::btnLoadClick(); }

// A case file read and shown by the frame's Load: no loan of the database.
void TcalcAmort::AfterLoad() { actions_.Loaded(std::nullopt); }

// Once a close is allowed, closed_ lets later close events pass without asking again.
void TcalcAmort::closeEvent(QCloseEvent* event)
{
    if (!closed_ && !actions_.MayLeave()) {
        event->ignore();
        return;
    }
    closed_ = true;
    TLoanFrame::closeEvent(event);
}

void TcalcAmort::btnHelpClick() { ShowHelpContext(kWindowHelp, this); }

void TcalcAmort::btnChartClick()
{
    if (!RecalcIfWaiting())
        return;
    TfrmCharts charts(this);
    const TbufFlexAmort& b = Buf();
    const uint8_t frequency = b.Lines.size() > 1 ? b.Lines[1].PmtFreq : b.PaymentFrequency;
    charts.Lines = &b.Lines;
    charts.PerYear = IsPaymentFrequency(frequency) ? PaymentsPerYear[frequency] : 12;
    charts.ShowButtonHints = Flags().ShowButtonHints;
    charts.exec();
}

// First toggles: on tab 1 it goes to All, from anywhere else to tab 1.
void TcalcAmort::btnFirstClick() { MoveYearTab(Years->currentIndex() == 1 ? 0 : 1); }
// Prior stops at All; Next past the end is held at the last tab by MoveYearTab.
void TcalcAmort::btnPrevClick() { MoveYearTab(std::max(Years->currentIndex() - 1, 0)); }
void TcalcAmort::btnNextClick() { MoveYearTab(Years->currentIndex() + 1); }
void TcalcAmort::btnLastClick() { MoveYearTab(Years->count() - 1); }

// Choosing the month already set does nothing. With tabs on show they are rebuilt for the new
// month, keeping the same tab index, or the last year if the new set is shorter.
void TcalcAmort::mnuYearEndingClick(int month)
{
    TbufFlexAmort& b = Buf();
    if (month == b.YearEnding)
        return;
    b.YearEnding = month;
    if (Years->isVisible()) {
        const int previous = Years->currentIndex();
        BuildYearTabs(std::min(previous, static_cast<int>(Buf().YearTabs().size())));
    }
}

namespace {

// A check item the schedule is built on: its tick goes into the buffer as a
// change of the schedule's choices.
void TakeTick(TcalcAmort& w, const char* item, bool TbufFlexAmort::*option)
{
    // The item has already toggled itself; a tick equal to the buffer's option is no change.
    const bool ticked = w.MenuItem(item)->isChecked();
    if (w.Buf().*option == ticked)
        return;
    w.ScheduleChoiceChanged([&] { w.Buf().*option = ticked; });
}

} // namespace

void TcalcAmort::mnuForcePmtCalcClick() { TakeTick(*this, "mnuForcePmtCalc", &TbufFlexAmort::ForcePayment); }
void TcalcAmort::mnuOptimizePmtsClick() { TakeTick(*this, "mnuOptimizePmts", &TbufFlexAmort::OptimizePayments); }
// This option goes through actions_ with its new tick rather than as a plain schedule choice.
void TcalcAmort::mnuRecalcPmtAfterZeroClick()
{
    actions_.RecalcAfterZeroTicked(MenuItem("mnuRecalcPmtAfterZero")->isChecked());
}

// The buffer takes the new tick only on OK; Cancel puts the item back. Pack and the database path
// follow the item's final state.
void TcalcAmort::mnuQuickSaveLoadClick()
{
    QAction* item = MenuItem("mnuQuickSaveLoad");
    MessageRequest r;
    r.Parent = this;
    r.Caption = windowTitle();
    // The item's name is quoted as its caption is written, the ampersand
    // doubled so that it is no accelerator; the box shows it once.
    r.Text = Text(kQuickSaveWarning).replace("&&", "&");
    r.Icon = MsgIcon::Warning;
    r.Buttons = MsgButtons::OkCancel;
    // The text sends the user to Help for the details.
    r.Help = [this] { ShowHelpContext(kWindowHelp, this); };
    // The item has toggled itself already: keep the change on OK only.
    if (ShowMessage(r) == MsgResult::Ok)
        Buf().QuickSaveLoad = item->isChecked();
    else
        item->setChecked(Buf().QuickSaveLoad);
    MenuItem("mnuPack")->setEnabled(!item->isChecked());
    MenuItem("mnuDatabasePath")->setEnabled(!item->isChecked());
}

// The chosen folder is stored only when the browser is accepted.
void TcalcAmort::mnuDatabasePathClick()
{
    TStRegIniEx& store = SettingsStore();
    TfrmPathBrowser browser(this);
    browser.SetPath(store.DatabaseFolder());
    if (browser.exec() == QDialog::Accepted)
        store.SetDatabaseFolder(browser.GetPath());
}

// Only Yes packs. Deleting a null pointer does nothing, so the first run needs no check; the new
// progress window has this window as parent. Pack runs before the indexes are rebuilt.
void TcalcAmort::mnuPackClick()
{
    MessageRequest r;
    r.Parent = this;
    r.Caption = windowTitle();
    r.Text = Text(kPackQuestion);
    r.Icon = MsgIcon::Information;
    r.Buttons = MsgButtons::YesNo;
    if (ShowMessage(r) != MsgResult::Yes)
        return;
    // The window of an earlier run is freed by this window, which made it.
    delete findChild<TfrmProgress*>();
    auto* progress = new TfrmProgress(LoanDatabaseMaintenance(SettingsStore().DatabaseFolder()), this);
    progress->show();
    Guarded([progress] {
        progress->PackTables();
        progress->CreateIndexes();
    });
}

// Charts needs a schedule and the grid on show as well as enabled menus.
void TcalcAmort::EnableMenus(bool on)
{
    for (QMenu* m : menus_)
        m->menuAction()->setEnabled(on);
    MenuItem("mnuCharts")->setEnabled(on && Buf().HasSchedule() && grdTrans->isVisible());
}

// The options page turns the menus off; every other page turns them on.
void TcalcAmort::PageControl1Change(int index)
{
    TLoanFrame::PageControl1Change(index);
    EnableMenus(PageControl1->widget(index) != pgOptions);
}

namespace amort_calc {
// Registers the window as the Amort calculator and creates its settings keys and those of its
// dialogs.
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::Amort, CalculatorModuleOf<TcalcAmort>());
    CreateCalculatorKeys(AmortTitle);
    CreateAmortDialogKeys();
}
} // namespace amort_calc

} // namespace kelro
