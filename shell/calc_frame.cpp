#include "shell/calc_frame.h"

#include <QCoreApplication>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <stdexcept>

#include "engine/core/masks.h"
#include "platform/clipboard.h"
#include "platform/date_spinner.h"
#include "platform/file_dialogs.h"
#include "platform/form_position.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/refusal_note.h"
#include "platform/table_grid.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr const char* kHelpContextProperty = "kelroHelpContext";
// The Help button's own context.
constexpr int kHelpButtonContext = 18;

std::map<std::string, TCalcBuffer*>& LastCalculated()
{
    static std::map<std::string, TCalcBuffer*> records;
    return records;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QRadioButton* Radio(QWidget* parent, const char* name)
{
    auto* r = new QRadioButton(parent);
    r->setObjectName(name);
    return r;
}

} // namespace

// ---- small services ------------------------------------------------------------

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

// ---- creation ----------------------------------------------------------------------

TCalcFrame::TCalcFrame(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      buffer_(std::move(buffer))
{
    if (!buffer_)
        throw std::logic_error("a calculator window needs its buffer");
    setAttribute(Qt::WA_DeleteOnClose);
    BuildPages();
    // Window 1 until the launcher says otherwise; its position is restored
    // whatever the preferences say.
    setWindowTitle(Caption());
    Guarded([this] {
        TStRegIniEx& store = SettingsStore();
        store.SetCurSubKey(WindowKey());
        RestoreFormPosition(this, store);
    });
    buffer_->SetTitle(Caption().toStdString());
}

TCalcFrame::~TCalcFrame()
{
    // A window freed without closing (its owner went first) must not stay
    // published as the last calculation.
    auto& last = LastCalculated();
    auto it = last.find(buffer_->BaseTitle());
    if (it != last.end() && it->second == buffer_.get())
        last.erase(it);
}

QString TCalcFrame::BaseTitle() const { return QString::fromStdString(buffer_->BaseTitle()); }

QString TCalcFrame::Caption() const { return BaseTitle() + " " + QString::number(number_); }

QString TCalcFrame::WindowKey() const { return ProductKey + "\\" + Caption(); }

void TCalcFrame::BuildPages()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    main->addWidget(PageControl1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    main->addWidget(StatusBar1);

    // Calculator page: the panel with the fields and Calc/Close/Help, the
    // other buttons below it.
    pgCalculator = new QWidget;
    pgCalculator->setObjectName("pgCalculator");
    PageControl1->addTab(pgCalculator, "Calculator");
    auto* page = new QVBoxLayout(pgCalculator);
    auto* panel = new QFrame(pgCalculator);
    panel->setObjectName("pnlCalculator");
    panel->setFrameShape(QFrame::StyledPanel);
    page->addWidget(panel);
    auto* panelLayout = new QHBoxLayout(panel);
    inputGrid_ = new QGridLayout;
    inputGrid_->setColumnStretch(1, 1);
    panelLayout->addLayout(inputGrid_, 1);
    auto* side = new QVBoxLayout;
    btnCalc = Button(panel, "btnCalc", "&Calc");
    btnClose = Button(panel, "btnClose", "Close");
    btnHelp = Button(panel, "btnHelp", "&Help");
    side->addWidget(btnCalc);
    side->addWidget(btnClose);
    side->addWidget(btnHelp);
    side->addStretch();
    panelLayout->addLayout(side);
    auto* below = new QHBoxLayout;
    btnPrint = Button(pgCalculator, "btnPrint", "&Print");
    btnCopy = Button(pgCalculator, "btnCopy", "Cop&y");
    below->addWidget(btnPrint);
    below->addWidget(btnCopy);
    if (buffer_->FileRec()) {
        btnSave = Button(pgCalculator, "btnSave", "&Save");
        btnLoad = Button(pgCalculator, "btnLoad", "&Load");
        below->addWidget(btnSave);
        below->addWidget(btnLoad);
    }
    btnReset = Button(pgCalculator, "btnReset", "R&eset");
    btnUndo = Button(pgCalculator, "btnUndo", "&Undo");
    below->addWidget(btnReset);
    below->addWidget(btnUndo);
    page->addLayout(below);

    // Options page.
    pgOptions = new QWidget;
    pgOptions->setObjectName("pgOptions");
    PageControl1->addTab(pgOptions, "Options");
    auto* options = new QVBoxLayout(pgOptions);
    auto* top = new QHBoxLayout;
    gbxOpenUses = new QGroupBox(" &When calculator opens use : ", pgOptions);
    gbxOpenUses->setObjectName("gbxOpenUses");
    auto* openLayout = new QVBoxLayout(gbxOpenUses);
    rbLastCalc = Radio(gbxOpenUses, "rbLastCalc");
    rbDefaults = Radio(gbxOpenUses, "rbDefaults");
    openLayout->addWidget(rbLastCalc);
    openLayout->addWidget(rbDefaults);
    gbxDefaults = new QGroupBox(" &Defaults are : ", pgOptions);
    gbxDefaults->setObjectName("gbxDefaults");
    auto* defaultsLayout = new QVBoxLayout(gbxDefaults);
    rbLocal = Radio(gbxDefaults, "rbLocal");
    rbGlobal = Radio(gbxDefaults, "rbGlobal");
    rbPublisher = Radio(gbxDefaults, "rbPublisher");
    defaultsLayout->addWidget(rbLocal);
    defaultsLayout->addWidget(rbGlobal);
    defaultsLayout->addWidget(rbPublisher);
    top->addWidget(gbxOpenUses);
    top->addWidget(gbxDefaults);
    options->addLayout(top);
    gbxLocalDefaults = new QGroupBox("Local Defaults", pgOptions);
    gbxLocalDefaults->setObjectName("gbxLocalDefaults");
    localGrid_ = new QGridLayout(gbxLocalDefaults);
    localGrid_->setColumnStretch(1, 1);
    options->addWidget(gbxLocalDefaults);
    options->addStretch();

    connect(btnCalc, &QPushButton::clicked, this, [this] { btnCalcClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
    if (btnSave) {
        connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
        connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    }
    for (QRadioButton* r : {rbLastCalc, rbDefaults, rbLocal, rbGlobal, rbPublisher})
        connect(r, &QRadioButton::clicked, this, [this] { OptionPageClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
    SetHelpContext(btnHelp, kHelpButtonContext);
}

// ---- building helpers ----------------------------------------------------------

QLabel* TCalcFrame::AddLabel(QGridLayout* grid, int row, int column, const char* name)
{
    auto* label = new QLabel(grid->parentWidget());
    label->setObjectName(name);
    grid->addWidget(label, row, column);
    return label;
}

TNumericField* TCalcFrame::AddNumeric(QGridLayout* grid, int row, const char* label, const char* field,
                                      FieldType type, const std::string& mask)
{
    auto* f = new TNumericField(field, type, mask, grid->parentWidget());
    if (label)
        AddLabel(grid, row, 0, label)->setBuddy(f);
    grid->addWidget(f, row, 1);
    return f;
}

TNumericField* TCalcFrame::AddResult(QGridLayout* grid, int row, const char* label, const char* field,
                                     FieldType type, const std::string& mask)
{
    TNumericField* f = AddNumeric(grid, row, label, field, type, mask);
    f->SetReadOnlyField(true);
    return f;
}

TDateField* TCalcFrame::AddDate(QGridLayout* grid, int row, const char* label, const char* field,
                                const char* spinner)
{
    auto* f = new TDateField(field, grid->parentWidget());
    if (label)
        AddLabel(grid, row, 0, label)->setBuddy(f);
    if (spinner) {
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(f, 1);
        box->addWidget(new TDateSpinner(spinner, f, grid->parentWidget()));
        grid->addLayout(box, row, 1);
    } else {
        grid->addWidget(f, row, 1);
    }
    return f;
}

QComboBox* TCalcFrame::AddCombo(QGridLayout* grid, int row, const char* label, const char* field)
{
    auto* c = new QComboBox(grid->parentWidget());
    c->setObjectName(field);
    if (label)
        AddLabel(grid, row, 0, label)->setBuddy(c);
    grid->addWidget(c, row, 1);
    return c;
}

TSimpleField* TCalcFrame::AddSimple(QGridLayout* grid, int row, const char* label, const char* field,
                                    int maxLength)
{
    auto* f = new TSimpleField(field, maxLength, grid->parentWidget());
    if (label)
        AddLabel(grid, row, 0, label)->setBuddy(f);
    grid->addWidget(f, row, 1);
    return f;
}

std::string TCalcFrame::MoneyMask(const std::string& design)
{
    return GlobalMasks().CountryCode == 1 ? design : GlobalMasks().GetCurrencyMask();
}

std::string TCalcFrame::CountMask(const std::string& design)
{
    return GlobalMasks().CountryCode == 1 ? design : GlobalMasks().GetCountMask();
}

std::string TCalcFrame::RateMask(const std::string& design)
{
    return GlobalMasks().CountryCode == 1 ? design : GlobalMasks().GetRateMask();
}

std::string TCalcFrame::DateMask()
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return mask.empty() ? "mm/dd/yyyy" : mask;
}

void TCalcFrame::SetHelpContext(QWidget* control, int context)
{
    if (control)
        control->setProperty(kHelpContextProperty, context);
}

int TCalcFrame::HelpContextOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHelpContextProperty);
        if (v.isValid())
            return v.toInt();
        if (w->isWindow())
            break;
    }
    return 0;
}

// ---- entry functions ---------------------------------------------------------------

void TCalcFrame::ShowCalculatorWindow(int number, TCalcWindowCell* cell, const TCalculatorFlags& flags)
{
    number_ = number;
    cell_ = cell;
    flags_ = flags;
    setWindowTitle(Caption());
    buffer_->SetTitle(Caption().toStdString());
    if (flags_.RestorePositions)
        Guarded([this] {
            TStRegIniEx& store = SettingsStore();
            store.SetCurSubKey(WindowKey());
            RestoreFormPosition(this, store);
        });
    show();
}

void TCalcFrame::AddCalculatorMenuItem(QMenu* windowsMenu)
{
    menuItem_ = AddWindowMenuItem(this, windowsMenu, &FrameActivateCalculatorWindow);
}

void TCalcFrame::ActivateCalculatorWindow() { ActivateWindow(this); }

TCalcBuffer* TCalcFrame::LastCalculatedRecord(const std::string& baseTitle)
{
    auto& last = LastCalculated();
    auto it = last.find(baseTitle);
    return it == last.end() ? nullptr : it->second;
}

void FrameShowCalculatorWindow(QWidget* window, int number, TCalcWindowCell* cell, const TCalculatorFlags& flags)
{
    if (auto* frame = qobject_cast<TCalcFrame*>(window))
        frame->ShowCalculatorWindow(number, cell, flags);
}

void FrameAddCalculatorMenuItem(QWidget* window, QMenu* windowsMenu)
{
    if (auto* frame = qobject_cast<TCalcFrame*>(window))
        frame->AddCalculatorMenuItem(windowsMenu);
}

void FrameActivateCalculatorWindow(QWidget* window)
{
    if (auto* frame = qobject_cast<TCalcFrame*>(window))
        frame->ActivateCalculatorWindow();
}

void CreateCalculatorKeys(const std::string& baseTitle)
{
    TStRegIniEx& store = SettingsStore();
    const QString base = ProductKey + "\\" + QString::fromStdString(baseTitle);
    store.SetCurSubKey(ProductKey);
    store.CreateKey(base + " 1");
    store.CreateKey(base + " 2");
    store.CreateKey(base);
}

// ---- records and options -------------------------------------------------------

bool TCalcFrame::Guarded(const std::function<void()>& action) { return Guarded(action, [] {}); }

bool TCalcFrame::Guarded(const std::function<void()>& action, const std::function<void()>& beforeError)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        beforeError();
        ShowApplicationError(e, this);
    } catch (...) {
        beforeError();
        ShowApplicationError(QString("An unexpected error occurred"), this);
    }
    return false;
}

void TCalcFrame::TransferToForm() { kelro::TransferToForm(this, buffer_->MainRecord()); }

void TCalcFrame::TransferFromForm() { kelro::TransferFromForm(this, buffer_->MainRecord()); }

void TCalcFrame::ReadOptionsToForm()
{
    buffer_->ReadOptions();
    kelro::TransferToForm(this, buffer_->OptionsRecord());
}

void TCalcFrame::WriteOptionsFromForm()
{
    kelro::TransferFromForm(this, buffer_->OptionsRecord());
    buffer_->WriteOptions();
}

void TCalcFrame::EnableOptionGroups()
{
    gbxDefaults->setEnabled(rbDefaults->isChecked());
    gbxLocalDefaults->setEnabled(gbxDefaults->isEnabled() && rbLocal->isChecked());
    for (QRadioButton* r : {rbLocal, rbGlobal, rbPublisher})
        r->setEnabled(rbDefaults->isChecked());
    const bool local = rbLocal->isChecked() && rbLocal->isEnabled();
    for (QWidget* w : gbxLocalDefaults->findChildren<QWidget*>())
        w->setEnabled(local);
}

void TCalcFrame::FallBackToLocalDefaults()
{
    TOpenChoice& open = buffer_->Open;
    open.rbLastCalc = false;
    open.rbDefaults = true;
    open.rbLocal = true;
    open.rbGlobal = false;
    open.rbPublisher = false;
    kelro::TransferToForm(this, buffer_->OptionsRecord());
}

void TCalcFrame::ApplyDefaults()
{
    TOpenChoice& open = buffer_->Open;
    if (open.rbLastCalc) {
        try {
            buffer_->LoadLast();
            buffer_->RestoreLastResults();
        } catch (...) {
            // An unreadable last calculation is no reason not to open: the
            // window starts from its local defaults instead.
            FallBackToLocalDefaults();
        }
    }
    if (open.rbDefaults && open.rbLocal)
        buffer_->ApplyLocalDefaults();
    else if (open.rbDefaults && open.rbGlobal)
        buffer_->ApplyGlobalDefaults();
}

// ---- first show: the start rule -----------------------------------------------------

void TCalcFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    Guarded([this] {
        if (buffer_->KeepsLastFile()) {
            TBusyCursor busy;
            FormShow();
        } else {
            FormShow();
        }
    });
    BindPrintKey();
    // A position restored from an earlier session was that of the window at
    // its size then; grown since, it may reach past the screen.
    if (testAttribute(Qt::WA_Moved))
        KeepOnScreen(this);
}

QString TCalcFrame::PrintHint() const { return "Print schedule [Ctrl][P]"; }

void TCalcFrame::BindPrintKey()
{
    const QKeySequence key(Qt::CTRL | Qt::Key_P);
    if (!btnPrint || !PrintHint().contains("[Ctrl][P]"))
        return;
    // A window whose own menu carries the key (File, Print...) keeps it: a
    // second binding would make the key ambiguous, and then it does nothing.
    for (const QAction* action : findChildren<QAction*>())
        if (action->shortcuts().contains(key))
            return;
    for (const QShortcut* shortcut : findChildren<QShortcut*>())
        if (shortcut->key() == key)
            return;
    auto* print = new QShortcut(key, this);
    print->setObjectName("PrintKey");
    // As a click of the button: nothing while the window has Print disabled.
    connect(print, &QShortcut::activated, this, [this] {
        if (btnPrint->isEnabled())
            btnPrint->click();
    });
}

void TCalcFrame::FinishLayout()
{
    // The calculator's fields first, in the order they were made, then
    // Calc, Close and Help, then the buttons below the panel.
    QList<QWidget*> chain;
    for (QWidget* w : pgCalculator->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QPushButton*>(w) && !qobject_cast<QTabWidget*>(w))
            chain << w;
    for (QPushButton* b : {btnCalc, btnClose, btnHelp, btnPrint, btnCopy, btnSave, btnLoad, btnReset, btnUndo})
        if (b)
            chain << b;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    ShowEntryMessages();
    WatchInputs();
    const auto problems = CheckControls(this, buffer_->MainRecord());
    const auto optionProblems = CheckControls(this, buffer_->OptionsRecord());
    std::string all;
    for (const auto& p : problems)
        all += p + "\n";
    for (const auto& p : optionProblems)
        all += p + "\n";
    if (!all.empty())
        throw std::logic_error("The window does not match its records:\n" + all);
}

void TCalcFrame::ShowEntryMessages()
{
    // A refused entry is said beside the field and in the status bar, both
    // until the user's next key or click in the window.
    const auto show = [this](const QString& m) { ShowRefusalInStatusBar(StatusBar1, m); };
    for (TEntryField* f : findChildren<TEntryField*>())
        connect(f, &TEntryField::invalidEntry, StatusBar1, show);
    for (TTableGrid* g : findChildren<TTableGrid*>())
        connect(g, &TTableGrid::invalidEntry, StatusBar1, show);
}

void TCalcFrame::FormShow()
{
    FinishLayout();
    PageControl1->setCurrentIndex(0);
    previousPage_ = 0;
    rbLastCalc->setText("Last entered calculation");
    rbDefaults->setText("Defaults");
    rbLocal->setText("Local");
    rbGlobal->setText("Global");
    rbPublisher->setText("Publisher's");
    ReadOptionsToForm();
    StartRule();
    TransferToForm();
    if (flags_.ShowButtonHints) {
        const std::pair<QPushButton*, const char*> hints[] = {
            {btnCalc, "Calculate [Alt][C]"},
            {btnClose, "Close [Esc]"},
            {btnHelp, "Help [F1]"},
            {btnPrint, nullptr},
            {btnCopy, "Copy to clipboard."},
            {btnSave, "Save data [Alt][S]"},
            {btnLoad, "Load data from disk [Alt][L]"},
            {btnReset, "Set to application's defaults."},
            {btnUndo, "Undo changes since last calculation."},
        };
        for (const auto& [button, hint] : hints)
            if (button)
                button->setToolTip(hint ? QString(hint) : PrintHint());
    }
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setMaxVisibleItems(std::max(1, c->count()));
    EnableOptionGroups();
    // The first input takes the focus.
    for (QWidget* w : pgCalculator->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !qobject_cast<QPushButton*>(w)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    FitToLayout();
}

void TCalcFrame::FitToLayout()
{
    // Widths a window sets while it builds its controls reach the enclosing
    // layouts only through posted layout requests and dropped size caches;
    // let them arrive before the window's size is fixed, or long captions
    // are cut off.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    for (QWidget* child : findChildren<QWidget*>())
        child->updateGeometry();
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    setFixedSize(sizeHint());
}

void TCalcFrame::StartRule()
{
    TCalcBuffer* source = LastCalculatedRecord(buffer_->BaseTitle());
    if (source && source != buffer_.get()) {
        buffer_->CopyInputsFrom(*source);
        return;
    }
    ApplyDefaults();
}

// ---- buttons ---------------------------------------------------------------------

void TCalcFrame::btnCalcClick()
{
    // A failed calculation leaves the screen with what the user typed and
    // the published record as it was, and no results of an earlier one.
    const bool ok = Guarded(
        [this] {
            TransferFromForm();
            buffer_->Calculate();
        },
        [this] { ClearResults(); });
    if (!ok)
        return;
    Guarded([this] {
        TransferToForm();
        PublishLastCalculated();
        AfterCalc();
    });
}

void TCalcFrame::ClearResults(QWidget* keep)
{
    ForgetResults([this] { buffer_->ClearResults(); }, keep);
}

void TCalcFrame::ForgetResults(const std::function<void()>& forget, QWidget* keep)
{
    Guarded([&] {
        const TTransferList record = buffer_->MainRecord();
        const std::vector<uint8_t> before = record.Image();
        forget();
        // Only what the clearing changed goes to the screen, so no input
        // is replaced by what the record holds of it.
        TTransferList changed = record.ChangedSince(before);
        if (keep)
            changed = changed.Without(keep->objectName().toStdString());
        kelro::TransferToForm(this, changed);
        AfterResultsCleared();
    });
}

void TCalcFrame::InputEdited(QWidget* control) { ClearResults(control); }

void TCalcFrame::WatchInputs()
{
    if (watchingInputs_)
        return;
    watchingInputs_ = true;
    // Only the user's own changes: the program filling the controls emits
    // none of these signals. A field tells at the first key typed, before
    // anything the window does when the field is left (a Calc ...).
    const TTransferList record = buffer_->MainRecord();
    for (const TTransferSlot& slot : record.Slots()) {
        QWidget* control = findChild<QWidget*>(QString::fromStdString(slot.Control));
        if (auto* field = qobject_cast<TEntryField*>(control))
            connect(field, &QLineEdit::textEdited, this, [this, field] { InputEdited(field); });
        else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::activated, this, [this, list] { InputEdited(list); });
        else if (auto* box = qobject_cast<QAbstractButton*>(control))
            connect(box, &QAbstractButton::clicked, this, [this, box] { InputEdited(box); });
    }
    for (TDateSpinner* spinner : findChildren<TDateSpinner*>())
        connect(spinner, &TDateSpinner::stepped, this, [this, spinner] { InputEdited(spinner->Field()); });
    for (TTableGrid* grid : findChildren<TTableGrid*>())
        connect(grid, &TTableGrid::cellEdited, this, [this, grid] { InputEdited(grid); });
}

void TCalcFrame::PublishLastCalculated() { LastCalculated()[buffer_->BaseTitle()] = buffer_.get(); }

void TCalcFrame::btnUndoClick() { Guarded([this] { TransferToForm(); }); }

void TCalcFrame::btnResetClick()
{
    Guarded([this] {
        buffer_->InitInputs();
        buffer_->InitOptions();
        // What was worked out from the inputs before goes with them.
        buffer_->ClearResults();
        ReadOptionsToForm();
        // The same rule as on opening, with the same guard on the last
        // calculation.
        ApplyDefaults();
        TransferToForm();
        EnableOptionGroups();
    });
    Guarded([this] { AfterResultsCleared(); });
}

void TCalcFrame::btnPrintClick()
{
    Guarded([this] {
        TransferFromForm();
        buffer_->Print();
    });
}

void TCalcFrame::btnCopyClick()
{
    Guarded([this] {
        TransferFromForm();
        SetClipboardText(buffer_->ClipboardText());
    });
}

void TCalcFrame::btnSaveClick()
{
    const TCalculatorRec* rec = buffer_->FileRec();
    if (!rec)
        return;
    Guarded([this, rec] {
        TStRegIniEx& store = SettingsStore();
        const QString ext = QString::fromStdString(std::string(rec->Ext));
        const QString filter = QString::fromStdString(buffer_->FileFilter()) + "|*." + ext + "|All files (*.*)|*.*";
        const QString name = SaveDataFileDialog(ext, filter, store.DataFolder(), this);
        if (name.isEmpty())
            return;
        store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
        TBusyCursor busy;
        BeforeSave();
        TransferFromForm();
        buffer_->SaveToFile(name.toStdString());
    });
}

void TCalcFrame::btnLoadClick()
{
    const TCalculatorRec* rec = buffer_->FileRec();
    if (!rec)
        return;
    Guarded([this, rec] {
        TStRegIniEx& store = SettingsStore();
        const QString ext = QString::fromStdString(std::string(rec->Ext));
        QString description = QString::fromStdString(buffer_->OpenFileFilter());
        const int pattern = description.indexOf(" (");
        if (pattern > 0)
            description = description.left(pattern);
        const QString name = OpenDataFileDialog(ext, description, store.DataFolder(), this);
        if (name.isEmpty())
            return;
        store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
        TBusyCursor busy;
        buffer_->LoadFromFile(name.toStdString());
        TransferToForm();
        AfterLoad();
    });
}

void TCalcFrame::btnHelpClick() { ShowHelpContext(mainHelpContext_, this); }

void TCalcFrame::btnCloseClick() { close(); }

void TCalcFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        int context = HelpContextOf(focusWidget());
        if (context == 0 || context == kHelpButtonContext)
            context = mainHelpContext_;
        ShowHelpContext(context, this);
        return;
    }
    // Close is the window's cancel button. Esc reaches the window only when
    // the control that had it left it alone: an open drop-down list or a
    // cell being edited takes its own Esc, and what was typed stays.
    if (event->matches(QKeySequence::Cancel)) {
        btnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Options page --------------------------------------------------------------

void TCalcFrame::PageControl1Change(int index)
{
    const int optionsIndex = PageControl1->indexOf(pgOptions);
    const int previous = previousPage_;
    previousPage_ = index;
    Guarded([&] {
        if (previous == optionsIndex && index != optionsIndex)
            WriteOptionsFromForm();
        if (index == optionsIndex) {
            ReadOptionsToForm();
            EnableOptionGroups();
        }
    });
}

void TCalcFrame::OptionPageClick() { EnableOptionGroups(); }

// ---- closing -------------------------------------------------------------------

void TCalcFrame::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QWidget::closeEvent(event);
}

void TCalcFrame::FormClose()
{
    // Options edited on the Options page count even when the window is
    // closed from that page.
    if (shownOnce_ && PageControl1->currentWidget() == pgOptions)
        Guarded([this] { WriteOptionsFromForm(); });
    // A last calculation that cannot be saved is reported once; the window
    // still closes.
    if (buffer_->Open.rbLastCalc)
        Guarded([this] { buffer_->SaveLast(); });
    if (flags_.SavePositions)
        Guarded([this] {
            TStRegIniEx& store = SettingsStore();
            store.SetCurSubKey(WindowKey());
            SaveFormPosition(this, store);
        });
    auto& last = LastCalculated();
    auto it = last.find(buffer_->BaseTitle());
    if (it != last.end() && it->second == buffer_.get())
        last.erase(it);
    if (cell_ && cell_->data() == this)
        *cell_ = nullptr;
    if (menuItem_)
        delete menuItem_.data();
    // What the window stored on its way out reaches the file now, whatever
    // happens to the program next.
    SettingsStore().Backend().Flush();
}

} // namespace kelro
