#include "advisors/advisor_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "platform/file_dialogs.h"
#include "platform/help.h"
#include "platform/transfer_qt.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

QPushButton* BarButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TAdvisorFrame::TAdvisorFrame(std::unique_ptr<TAdvisorBuffer> buffer, QWidget* owner)
    : TCalcFrame(std::move(buffer), owner)
{
    // The calculator window's Calculator page gives way to the advisor's
    // pages; its buttons move to the button bar below the pages.
    switching_ = true;
    BuildButtonBar();
    PageControl1->removeTab(PageControl1->indexOf(pgCalculator));
    delete pgCalculator;
    pgCalculator = nullptr;
    switching_ = false;
    SetHelpContext(pgOptions, OptionsHelpContext);
    gbxLocalDefaults->setTitle(" &Local Defaults ");
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
}

void TAdvisorFrame::BuildButtonBar()
{
    ButtonBar = new QWidget(this);
    ButtonBar->setObjectName("pnlButtons");
    bar_ = new QHBoxLayout(ButtonBar);
    bar_->setContentsMargins(0, 4, 0, 4);
    bar_->setSpacing(4);
    btnPrior = BarButton(ButtonBar, "btnPrior", "Pr&ior");
    btnNext = BarButton(ButtonBar, "btnNext", "Ne&xt");
    btnPrior->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    btnNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    btnNext->setLayoutDirection(Qt::RightToLeft);   // the arrow after the caption
    btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    for (QPushButton* b : {btnPrint, btnCopy, btnReset, btnUndo})
        bar_->addWidget(b);
    bar_->addStretch();
    bar_->addWidget(btnPrior);
    bar_->addWidget(btnNext);
    bar_->addSpacing(8);
    bar_->addWidget(btnHelp);
    bar_->addWidget(btnClose);
    // No Calc button and no Save or Load buttons: Next calculates, the File
    // menu saves and loads.
    for (QPushButton* b : {btnCalc, btnSave, btnLoad})
        if (b) {
            b->setParent(ButtonBar);
            b->hide();
        }
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, ButtonBar);
    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
}

QPushButton* TAdvisorFrame::AddBarButton(const char* name, const QString& caption)
{
    auto* b = BarButton(ButtonBar, name, caption);
    bar_->insertWidget(bar_->indexOf(btnHelp) - 1, b);
    return b;
}

// ---- pages -----------------------------------------------------------------------

QGroupBox* TAdvisorFrame::AddPage(const char* page, const QString& caption, const char* group,
                                  const QString& groupTitle, const QString& counter, const char* counterName,
                                  int index)
{
    auto* p = new QWidget;
    p->setObjectName(page);
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(0);
    auto* box = new QGroupBox(groupTitle, p);
    box->setObjectName(group);
    layout->addWidget(box, 1);
    auto* count = new QLabel(counter, p);
    count->setObjectName(counterName ? counterName : (std::string("lCounter") + page).c_str());
    count->setAlignment(Qt::AlignRight);
    layout->addWidget(count);
    if (counter.isEmpty() && !counterName)
        count->hide();
    const bool was = switching_;
    switching_ = true;
    PageControl1->insertTab(index, p, caption);
    switching_ = was;
    return box;
}

QGroupBox* TAdvisorFrame::AddInputPage(const char* page, const QString& caption, const char* group,
                                       const QString& groupTitle, const QString& counter, const char* counterName)
{
    return AddPage(page, caption, group, groupTitle, counter, counterName, inputPages_++);
}

QGroupBox* TAdvisorFrame::AddResultPage(const char* page, const QString& caption, const char* group,
                                        const QString& groupTitle, const QString& counter)
{
    QGroupBox* box = AddPage(page, caption, group, groupTitle, counter, nullptr, PageControl1->indexOf(pgOptions));
    resultPages_.push_back(box->parentWidget());
    return box;
}

bool TAdvisorFrame::IsResultPage(QWidget* page) const
{
    return std::find(resultPages_.begin(), resultPages_.end(), page) != resultPages_.end();
}

QWidget* TAdvisorFrame::Page(const char* name) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == name)
            return PageControl1->widget(i);
    return nullptr;
}

QWidget* TAdvisorFrame::CurrentPage() const { return PageControl1->currentWidget(); }

QLabel* TAdvisorFrame::AddText(QGridLayout* grid, int row, const char* name, int columns)
{
    auto* text = new QLabel(grid->parentWidget());
    text->setObjectName(name);
    text->setWordWrap(true);
    grid->addWidget(text, row, 0, 1, columns);
    return text;
}

QCheckBox* TAdvisorFrame::AddCheck(QGridLayout* grid, int row, const char* name)
{
    auto* box = new QCheckBox(grid->parentWidget());
    box->setObjectName(name);
    grid->addWidget(box, row, 2);
    return box;
}

TEntryField* TAdvisorFrame::AddYesNo(QGridLayout* grid, int row, const char* label, const char* field)
{
    auto* f = new TPictureField(field, FieldType::YesNo, {}, grid->parentWidget());
    f->setMaximumWidth(40);
    AddLabel(grid, row, 0, label)->setBuddy(f);
    grid->addWidget(f, row, 1, Qt::AlignLeft);
    return f;
}

// ---- menus -----------------------------------------------------------------------

void TAdvisorFrame::SetMenus(const TAdvisorMenus& menus)
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu1");
    MainMenu->setNativeMenuBar(false);
    QMenu* file = MainMenu->addMenu("&File");
    file->setObjectName("mnuFile");
    AddMenuItems(file, {{"&Load", "mnuLoad"}, {"&Save", "mnuSave"},
                        {"", "", TAdvisorMenuItem::Does::Separator}, {"E&xit", "mnuExit"}});
    connect(MenuItem("mnuLoad"), &QAction::triggered, this, [this] { btnLoadClick(); });
    connect(MenuItem("mnuSave"), &QAction::triggered, this, [this] { btnSaveClick(); });
    connect(MenuItem("mnuExit"), &QAction::triggered, this, [this] { btnCloseClick(); });
    if (!menus.Reports.empty()) {
        QMenu* reports = MainMenu->addMenu("&Reports");
        reports->setObjectName("mnuReports");
        AddMenuItems(reports, menus.Reports);
    }
    if (!menus.Navigate.empty()) {
        QMenu* navigate = MainMenu->addMenu("&Navigate");
        navigate->setObjectName("mnuNavigate");
        AddMenuItems(navigate, menus.Navigate);
    }
    for (const TAdvisorMenuItem& item : menus.Bar)
        MainMenu->addAction(MakeAction(MainMenu, item));
    MainMenu->addAction(MakeAction(MainMenu, {"&Help", "mnuHelp", menus.Help}));
    layout()->setMenuBar(MainMenu);
}

void TAdvisorFrame::AddMenuItems(QMenu* menu, const std::vector<TAdvisorMenuItem>& items)
{
    for (const TAdvisorMenuItem& item : items) {
        if (item.Action == TAdvisorMenuItem::Does::Separator)
            menu->addSeparator();
        else
            menu->addAction(MakeAction(menu, item));
    }
}

QAction* TAdvisorFrame::MakeAction(QWidget* parent, const TAdvisorMenuItem& item)
{
    auto* action = new QAction(item.Caption, parent);
    action->setObjectName(item.Name);
    connect(action, &QAction::triggered, this, [this, item] { RunMenuItem(item); });
    return action;
}

void TAdvisorFrame::RunMenuItem(const TAdvisorMenuItem& item)
{
    using Does = TAdvisorMenuItem::Does;
    switch (item.Action) {
    case Does::ShowPage:
        if (QWidget* page = item.Page ? Page(item.Page) : nullptr)
            ShowPage(page);
        break;
    case Does::Prior: btnPriorClick(); break;
    case Does::Next: btnNextClick(); break;
    case Does::Charts: ChartsClick(); break;
    case Does::Help: btnHelpClick(); break;
    case Does::Nothing:
    case Does::Separator: break;
    }
}

QAction* TAdvisorFrame::MenuItem(const char* name) const { return findChild<QAction*>(name); }

// ---- steps -----------------------------------------------------------------------

void TAdvisorFrame::LockForOptions(bool locked)
{
    btnPrint->setEnabled(!locked);
    for (QPushButton* b : {btnCopy, btnReset, btnUndo, btnPrior, btnNext})
        b->setEnabled(btnPrint->isEnabled());
}

void TAdvisorFrame::LeavingPage(QWidget* page)
{
    if (page == pgOptions) {
        LockForOptions(false);
        WriteOptionsFromForm();
    }
}

void TAdvisorFrame::EnteringPage(QWidget* page)
{
    if (page == pgOptions) {
        LockForOptions(true);
        ReadOptionsToForm();
        EnableOptionGroups();
    }
    // A result page reached by Next, its tab or a menu item shows the
    // results of the inputs on the other pages.
    if (IsResultPage(page))
        UpdateResults();
}

void TAdvisorFrame::SetNextCaption(const QString& caption, bool menuItemToo)
{
    btnNext->setText(caption);
    if (QAction* item = menuItemToo ? MenuItem("mnuNext") : nullptr)
        item->setText(caption);
}

void TAdvisorFrame::EnablePrior(bool on, bool menuItemToo)
{
    btnPrior->setEnabled(on);
    if (QAction* item = menuItemToo ? MenuItem("mnuPrior") : nullptr)
        item->setEnabled(on);
}

void TAdvisorFrame::EnableNext(bool on, bool menuItemToo)
{
    btnNext->setEnabled(on);
    if (QAction* item = menuItemToo ? MenuItem("mnuNext") : nullptr)
        item->setEnabled(on);
}

QWidget* TAdvisorFrame::NeighbourPage(QWidget* page, int step) const
{
    const int count = PageControl1->count();
    int i = PageControl1->indexOf(page);
    for (int tried = 0; tried < count; ++tried) {
        i = (i + step + count) % count;
        if (PageControl1->isTabVisible(i))
            return PageControl1->widget(i);
    }
    return page;
}

void TAdvisorFrame::Switch(QWidget* page)
{
    switching_ = true;
    PageControl1->setCurrentWidget(page);
    switching_ = false;
    current_ = page;
}

void TAdvisorFrame::MoveTo(QWidget* page)
{
    Switch(page);
    Guarded([&] { EnteringPage(page); });
}

void TAdvisorFrame::ShowPage(QWidget* page)
{
    if (!Guarded([&] { LeavingPage(CurrentPage()); }))
        return;
    MoveTo(page);
}

void TAdvisorFrame::btnNextClick() { ShowPage(NeighbourPage(CurrentPage(), +1)); }

void TAdvisorFrame::btnPriorClick() { ShowPage(NeighbourPage(CurrentPage(), -1)); }

void TAdvisorFrame::PageControl1Change(int index)
{
    // A tab clicked by the user: the page has changed already; the two steps
    // follow as they do for Prior and Next.
    if (switching_)
        return;
    QWidget* left = current_;
    QWidget* reached = PageControl1->widget(index);
    current_ = reached;
    if (left && left != reached)
        Guarded([&] { LeavingPage(left); });
    Guarded([&] { EnteringPage(reached); });
}

bool TAdvisorFrame::CalculateStep()
{
    // Next calculates here; the calculator window's hidden Calc button is
    // not used.
    const bool ok = Guarded(
        [this] {
            TransferFromForm();
            Advisor().Calculate();
        },
        [this] { ClearShownResults(); });
    if (ok) {
        Guarded([this] {
            TransferToForm();
            PublishLastCalculated();
        });
        Guarded([this] { ShowResults(); });
    }
    resultsCurrent_ = ok;
    return ok;
}

bool TAdvisorFrame::UpdateResults() { return resultsCurrent_ || CalculateStep(); }

void TAdvisorFrame::InputEdited(QWidget*) { resultsCurrent_ = false; }

void TAdvisorFrame::InputsReplaced()
{
    resultsCurrent_ = false;
    if (IsResultPage(CurrentPage()))
        ClearShownResults();
}

void TAdvisorFrame::ClearShownResults()
{
    Guarded([this] {
        Advisor().ClearResults();
        TransferToForm();
    });
    Guarded([this] { ShowResults(); });
}

// ---- opening ---------------------------------------------------------------------

void TAdvisorFrame::CheckRecords()
{
    std::string all;
    for (const auto& p : CheckControls(this, Buffer().MainRecord()))
        all += p + "\n";
    for (const auto& p : CheckControls(this, Buffer().OptionsRecord()))
        all += p + "\n";
    if (!all.empty())
        throw std::logic_error("The window does not match its records:\n" + all);
}

void TAdvisorFrame::FallBackToLocalDefaults()
{
    TOpenChoice& open = Buffer().Open;
    open = TOpenChoice{};
    open.rbLastCalc = false;
    open.rbDefaults = true;
    open.rbLocal = true;
    open.rbPublisher = false;
    kelro::TransferToForm(this, Buffer().OptionsRecord());
}

void TAdvisorFrame::StartInputs()
{
    TCalcBuffer* source = LastCalculatedRecord(Buffer().BaseTitle());
    if (source && source != &Buffer()) {
        Buffer().CopyInputsFrom(*source);
        return;
    }
    TOpenChoice& open = Buffer().Open;
    if (open.rbLastCalc) {
        try {
            Buffer().LoadLast();
        } catch (...) {
            // An unreadable last calculation is no reason not to open.
            FallBackToLocalDefaults();
        }
    }
    if (!HasDefaults())
        return;
    if (open.rbDefaults && open.rbLocal)
        Buffer().ApplyLocalDefaults();
    else if (open.rbDefaults && open.rbGlobal)
        Buffer().ApplyGlobalDefaults();
}

void TAdvisorFrame::FormShow()
{
    CheckRecords();
    QWidget* first = PageControl1->widget(0);
    Switch(first);
    rbLastCalc->setText("Last entered calculation");
    rbDefaults->setText("Defaults");
    rbLocal->setText("Local");
    rbGlobal->setText("Global");
    rbPublisher->setText("Publisher's");
    SetReportTitle();
    ReadOptionsToForm();
    StartInputs();
    TransferToForm();
    EnteringPage(first);
    if (Flags().ShowButtonHints) {
        btnPrint->setToolTip(PrintHint());
        btnCopy->setToolTip("Copy to clipboard.");
        btnReset->setToolTip("Set to application's defaults.");
        btnUndo->setToolTip("Undo changes since last calculation.");
        btnPrior->setToolTip("Prior step");
        btnNext->setToolTip("Next step");
        btnHelp->setToolTip("Help [F1]");
        btnClose->setToolTip("Close [Esc]");
    }
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setMaxVisibleItems(std::max(1, c->count()));
    ShowEntryMessages();
    WatchInputs();
    // Fields page by page, then the buttons of the bar.
    QList<QWidget*> chain;
    for (int i = 0; i < PageControl1->count(); ++i)
        for (QWidget* w : PageControl1->widget(i)->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
    for (QWidget* w : ButtonBar->findChildren<QPushButton*>())
        if (w->isVisibleTo(ButtonBar))
            chain << w;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // The status bar below the client area says why an entry was refused.
    const int menuHeight = MainMenu ? MainMenu->sizeHint().height() : 0;
    setFixedSize(ClientWidth, ClientHeight + menuHeight + StatusBar1->sizeHint().height());
    layout()->activate();
    AfterFormShow();
}

// ---- buttons and files --------------------------------------------------------------

void TAdvisorFrame::btnPrintClick()
{
    if (UpdateResults())
        TCalcFrame::btnPrintClick();
}

void TAdvisorFrame::btnCopyClick()
{
    if (UpdateResults())
        TCalcFrame::btnCopyClick();
}

void TAdvisorFrame::btnUndoClick()
{
    TCalcFrame::btnUndoClick();
    InputsReplaced();
}

void TAdvisorFrame::btnResetClick()
{
    TCalcFrame::btnResetClick();
    InputsReplaced();
}

void TAdvisorFrame::btnHelpClick()
{
    ShowHelpContext(CurrentPage() == pgOptions ? OptionsHelpContext : MainHelpContext(), this);
}

void TAdvisorFrame::btnSaveClick()
{
    const TCalculatorRec* rec = Buffer().FileRec();
    if (!rec)
        return;
    Guarded([this, rec] {
        TransferFromForm();
        TStRegIniEx& store = SettingsStore();
        const QString ext = QString::fromStdString(std::string(rec->Ext));
        const QString filter = SaveFilter() + "|*." + ext + "|All files (*.*)|*.*";
        const QString name = SaveDataFileDialog(ext, filter, store.DataFolder(), this);
        if (name.isEmpty())
            return;
        store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
        TBusyCursor busy;
        Buffer().SaveToFile(name.toStdString());
    });
}

void TAdvisorFrame::btnLoadClick()
{
    const TCalculatorRec* rec = Buffer().FileRec();
    if (!rec)
        return;
    Guarded([this, rec] {
        TStRegIniEx& store = SettingsStore();
        const QString ext = QString::fromStdString(std::string(rec->Ext));
        QString description = LoadFilter();
        const int pattern = description.indexOf(" (");
        if (pattern > 0)
            description = description.left(pattern);
        const QString name = OpenDataFileDialog(ext, description, store.DataFolder(), this);
        if (name.isEmpty())
            return;
        if (LoadKeepsFolder())
            store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
        TBusyCursor busy;
        Buffer().LoadFromFile(name.toStdString());
        TransferToForm();
        AfterLoad();
        InputsReplaced();
    });
}

} // namespace kelro
