#include "business/net_worth_calc.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/account_dialog.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr const char* kToggleCaptions[] = {"&Assets", "Lia&bilities"}; // by toggle state 0, 1
constexpr const char* kPromptFilter = "Net Worth Prompts(*.nwp)";

// The items of a group by their place in the record.
std::vector<size_t> Indexes(size_t first, size_t count)
{
    std::vector<size_t> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = first + i;
    return v;
}

QLabel* NamedLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    return l;
}

} // namespace

TcalcNetWorth::TcalcNetWorth(QWidget* owner) : TCalcFrame(std::make_unique<TbufNetWorth>(), owner)
{
    // The buttons serve every page: they leave the Calculator page for a
    // row under the pages.
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlButtons");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 4, 0, 4);
    btnToggleInputPages = new QPushButton(kToggleCaptions[1], bar);
    btnToggleInputPages->setObjectName("btnToggleInputPages");
    btnToggleInputPages->setAutoDefault(false);
    for (QPushButton* b : {btnCalc, btnToggleInputPages, btnPrint, btnCopy, btnSave, btnLoad, btnReset, btnUndo,
                           btnClose, btnHelp}) {
        b->setParent(bar);
        row->addWidget(b);
    }
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, bar);
    connect(btnToggleInputPages, &QPushButton::clicked, this, [this] { btnToggleInputPagesClick(); });

    // Pages: Assets (the frame's Calculator page), Liabilities, the two
    // pages of names, Options.
    pgAssets = pgCalculator;
    pgAssets->setObjectName("pgAssets");
    PageControl1->setTabText(PageControl1->indexOf(pgAssets), "Assets");
    pgAssets->findChild<QFrame*>("pnlCalculator")->setFrameShape(QFrame::NoFrame);
    pgLiabilities = new QWidget;
    pgLiabilities->setObjectName("pgLiabilities");
    pgAssetPrompts = new QWidget;
    pgAssetPrompts->setObjectName("pgAssetPrompts");
    pgLiabilityPrompts = new QWidget;
    pgLiabilityPrompts->setObjectName("pgLiabilityPrompts");
    PageControl1->insertTab(1, pgLiabilities, "Liabilities");
    PageControl1->insertTab(2, pgAssetPrompts, "Asset Prompts");
    PageControl1->insertTab(3, pgLiabilityPrompts, "Liability Prompts");
    PageControl1->setFocusPolicy(Qt::NoFocus);

    using B = TbufNetWorth;
    // Assets: retirement and investment on the left, liquid and personal on
    // the right, the total under them.
    QGridLayout* assets = InputGrid();
    assets->addWidget(Group(" Retirement Assets ", Indexes(B::R1, 5), false), 0, 0);
    assets->addWidget(Group(" Investment Assets ", Indexes(B::I1, 9), false), 1, 0);
    assets->addWidget(Group(" Liquid Assets ", Indexes(B::Q1, 6), false), 0, 1);
    assets->addWidget(Group(" Personal Assets ", Indexes(B::P1, 6), false), 1, 1);
    {
        auto* total = new QHBoxLayout;
        total->addStretch();
        total->addWidget(NamedLabel("lTotalAssets"));
        total->addWidget(TotalDisplay("strTotalAssets"));
        assets->addLayout(total, 2, 1);
    }
    assets->setColumnStretch(0, 1);
    assets->setColumnStretch(1, 1);

    auto* liabilities = new QGridLayout(pgLiabilities);
    liabilities->addWidget(Group(" Liabilities ", Indexes(B::L1, 9), false), 0, 0, 1, 2);
    liabilities->addWidget(NamedLabel("lTotalLiabilities"), 1, 0);
    liabilities->addWidget(TotalDisplay("strTotalLiabilities"), 1, 1);
    liabilities->addWidget(NamedLabel("lNetWorth"), 2, 0);
    liabilities->addWidget(TotalDisplay("strNetWorth"), 2, 1);
    liabilities->setRowStretch(3, 1);

    auto* assetNames = new QGridLayout(pgAssetPrompts);
    assetNames->addWidget(Group(" Retirement Assets ", Indexes(B::R1, 5), true), 0, 0);
    assetNames->addWidget(Group(" Investment Assets ", Indexes(B::I1, 9), true), 1, 0);
    assetNames->addWidget(Group(" Liquid Assets ", Indexes(B::Q1, 6), true), 0, 1);
    assetNames->addWidget(Group(" Personal Assets ", Indexes(B::P1, 6), true), 1, 1);
    assetNames->setRowStretch(2, 1);
    auto* liabilityNames = new QGridLayout(pgLiabilityPrompts);
    liabilityNames->addWidget(Group(" Liabilities ", Indexes(B::L1, 9), true), 0, 0);
    liabilityNames->setRowStretch(1, 1);

    // Options: the file of names to start with.
    gbxLocalDefaults->setTitle(" &Local Defaults ");
    QGridLayout* o = LocalDefaultsGrid();
    AddSimple(o, 0, "lpromptFile", "oedPromptFile", 255);
    btnFileBrowse = new QPushButton("...", o->parentWidget());
    btnFileBrowse->setObjectName("btnFileBrowse");
    btnFileBrowse->setAutoDefault(false);
    o->addWidget(btnFileBrowse, 0, 2);
    connect(btnFileBrowse, &QPushButton::clicked, this, [this] { btnFileBrowseClick(); });

    MainMenu = new QMenuBar(this);
    QMenu* file = MainMenu->addMenu("&File");
    file->setObjectName("mnuFile");
    mnuSave = file->addAction("&Save");
    mnuSave->setObjectName("mnuSave");
    mnuLoad = file->addAction("L&oad");
    mnuLoad->setObjectName("mnuLoad");
    mnuExit = file->addAction("E&xit");
    mnuExit->setObjectName("mnuExit");
    QMenu* edit = MainMenu->addMenu("&Edit");
    edit->setObjectName("mnuEdit");
    mnuAssetsPrompts = edit->addAction("&Asset Prompts");
    mnuAssetsPrompts->setObjectName("mnuAssetsPrompts");
    mnuLiabilitiesPrompts = edit->addAction("&Liability Prompts");
    mnuLiabilitiesPrompts->setObjectName("mnuLiabilitiesPrompts");
    layout()->setMenuBar(MainMenu);
    connect(mnuSave, &QAction::triggered, this, [this] {
        if (btnSave->isEnabled())
            btnSaveClick();
    });
    connect(mnuLoad, &QAction::triggered, this, [this] {
        if (btnLoad->isEnabled())
            btnLoadClick();
    });
    connect(mnuExit, &QAction::triggered, this, [this] { btnCloseClick(); });
    connect(mnuAssetsPrompts, &QAction::triggered, this, [this] { PageControl1->setCurrentWidget(pgAssetPrompts); });
    connect(mnuLiabilitiesPrompts, &QAction::triggered, this,
            [this] { PageControl1->setCurrentWidget(pgLiabilityPrompts); });

    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnToggleInputPages, 382);
    SetHelpContext(btnSave, 388);
    SetHelpContext(btnLoad, 358);

    // The names to start with come from the prompt file the options name.
    Guarded([this] {
        Buf().ReadOptions();
        Buf().InitPrompts();
    });
}

QWidget* TcalcNetWorth::Group(const char* title, const std::vector<size_t>& items, bool prompts)
{
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (size_t i : items) {
        const TNetWorthItem& item = TbufNetWorth::Items[i];
        auto* label = new QLabel(box);
        TEntryField* field = nullptr;
        if (prompts) {
            label->setObjectName(QString::fromStdString(item.PromptLabel()));
            field = new TSimpleField(item.PromptField, TbufNetWorth::NameChars, box);
            field->setMinimumWidth(250); // room for a name of 40 characters
            connect(field, &QLineEdit::textEdited, this, [this] { promptsChanged_ = true; });
        } else {
            label->setObjectName(QString::fromStdString(item.AmountLabel()));
            field = new TNumericField(item.AmountField, FieldType::Double, MoneyMask(), box);
            SetHelpContext(field, item.Group == TNetWorthGroup::ShortTerm || item.Group == TNetWorthGroup::LongTerm
                                      ? 382
                                      : 244);
            connect(field, &TEntryField::committed, this, [this] { CalcOnLeavingAmount(); });
        }
        label->setBuddy(field);
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
        ++r;
    }
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(r, 1); // the items stay together at the top
    return box;
}

QLabel* TcalcNetWorth::TotalDisplay(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(150);
    return l;
}

// ---- pages ----------------------------------------------------------------------

bool TcalcNetWorth::OnPromptPage() const
{
    QWidget* page = PageControl1->currentWidget();
    return page == pgAssetPrompts || page == pgLiabilityPrompts;
}

bool TcalcNetWorth::OnInputPage() const
{
    QWidget* page = PageControl1->currentWidget();
    return page == pgAssets || page == pgLiabilities;
}

void TcalcNetWorth::PromptsToBuffer()
{
    kelro::TransferFromForm(this, Buf().PromptList());
    Buf().ApplyPrompts();
}

void TcalcNetWorth::PromptsToForm()
{
    kelro::TransferToForm(this, Buf().PromptList());
    promptsChanged_ = false;
}

void TcalcNetWorth::Leaving(int index)
{
    QWidget* page = PageControl1->widget(index);
    if (page == pgOptions) {
        WriteOptionsFromForm();
    } else if (page == pgAssets || page == pgLiabilities) {
        TransferFromForm();
        btnToggleInputPages->setText(kToggleCaptions[toggleState_ == 0 ? 0 : 1]);
    } else if ((page == pgAssetPrompts || page == pgLiabilityPrompts) && promptsChanged_) {
        MessageRequest ask;
        ask.Parent = this;
        ask.Caption = ApplicationTitle;
        ask.Text = "Do you want the changed prompts to be\r\rused by the current assets and liability screens?";
        ask.Icon = MsgIcon::Question;
        ask.Buttons = MsgButtons::YesNo;
        if (ShowMessage(ask) == MsgResult::Yes)
            PromptsToBuffer();
    }
}

void TcalcNetWorth::Entering(int index)
{
    QWidget* page = PageControl1->widget(index);
    if (page == pgOptions) {
        ReadOptionsToForm();
        EnableOptionGroups();
    } else if (page == pgAssetPrompts || page == pgLiabilityPrompts) {
        PromptsToForm();
    } else if (page == pgAssets || page == pgLiabilities) {
        toggleState_ = page == pgAssets ? 0 : 1;
        btnToggleInputPages->setText(kToggleCaptions[toggleState_ == 0 ? 1 : 0]);
        TransferToForm();
    }
}

void TcalcNetWorth::PageControl1Change(int index)
{
    const int previous = previous_;
    previous_ = index;
    if (previous != index)
        Guarded([&] { Leaving(previous); });
    Guarded([&] { Entering(index); });
    EnablePageButtons();
}

void TcalcNetWorth::EnablePageButtons()
{
    const bool input = OnInputPage();
    for (QPushButton* b : {btnCalc, btnToggleInputPages, btnPrint, btnCopy, btnReset, btnUndo})
        b->setEnabled(input);
    const bool files = PageControl1->currentWidget() != pgOptions;
    btnSave->setEnabled(files);
    btnLoad->setEnabled(files);
}

void TcalcNetWorth::btnToggleInputPagesClick()
{
    if (PageControl1->currentWidget() == pgAssets)
        PageControl1->setCurrentWidget(pgLiabilities);
    else if (PageControl1->currentWidget() == pgLiabilities)
        PageControl1->setCurrentWidget(pgAssets);
}

void TcalcNetWorth::EnableOptionGroups()
{
    const bool defaults = rbDefaults->isChecked();
    gbxDefaults->setEnabled(defaults);
    // Local and Global have nothing to apply here; Local is chosen only
    // when the last calculation could not be read.
    rbLocal->setEnabled(false);
    rbGlobal->setEnabled(false);
    rbPublisher->setEnabled(defaults);
    gbxLocalDefaults->setEnabled(defaults && rbLocal->isChecked());
    const bool local = rbLocal->isChecked() && rbLocal->isEnabled();
    for (QWidget* w : gbxLocalDefaults->findChildren<QWidget*>())
        w->setEnabled(local);
}

// ---- opening ---------------------------------------------------------------------

void TcalcNetWorth::FormShow()
{
    TCalcFrame::FormShow();
    previous_ = PageControl1->indexOf(pgAssets);
    toggleState_ = 0;
    btnToggleInputPages->setText(kToggleCaptions[1]);
    PromptsToForm();
    if (Flags().ShowButtonHints)
        btnToggleInputPages->setToolTip("Switch between liabilities and assets");
    EnablePageButtons();
    // The pages not shown yet count for the window's size too.
    for (QWidget* page : {pgLiabilities, pgAssetPrompts, pgLiabilityPrompts, pgOptions})
        if (page->layout())
            page->layout()->activate();
    FitToLayout();
    if (auto* first = findChild<TEntryField*>(TbufNetWorth::Items[TbufNetWorth::R1].AmountField))
        first->setFocus(Qt::OtherFocusReason);
}

// ---- buttons ---------------------------------------------------------------------

void TcalcNetWorth::CalcOnLeavingAmount()
{
    if (isVisible())
        btnCalcClick();
}

void TcalcNetWorth::btnCalcClick()
{
    if (transferring_)
        return;
    TCalcFrame::btnCalcClick();
}

void TcalcNetWorth::TransferFromForm()
{
    // Taking over the amount fields signals each one left; that must not
    // start a Calc inside this transfer.
    const bool outer = !transferring_;
    transferring_ = true;
    TCalcFrame::TransferFromForm();
    if (outer)
        transferring_ = false;
}

void TcalcNetWorth::btnPrintClick()
{
    const bool ok = Guarded([this] {
        TransferFromForm();
        Buf().Calculate();
        TransferToForm();
    });
    if (!ok)
        return;
    Buf().PreparedFor = EditAccountInfo(this);
    Guarded([this] { Buf().Print(); });
}

void TcalcNetWorth::btnCopyClick()
{
    Guarded([this] {
        TransferFromForm();
        Buf().Calculate();
        SetClipboardText(Buf().ClipboardText());
    });
}

void TcalcNetWorth::btnSaveClick()
{
    if (!OnPromptPage()) {
        TCalcFrame::btnSaveClick();
        return;
    }
    Guarded([this] {
        const QString filter = QString(kPromptFilter) + "|*.nwp|All files (*.*)|*.*";
        // Not the program's folder, which users cannot write to here.
        const QString name = SaveDataFileDialog("nwp", filter, SettingsStore().DataFolder(), this);
        if (name.isEmpty())
            return;
        TBusyCursor busy;
        PromptsToBuffer();
        Buf().SavePrompts(name.toStdString());
    });
}

void TcalcNetWorth::btnLoadClick()
{
    if (!OnPromptPage()) {
        TCalcFrame::btnLoadClick();
        return;
    }
    Guarded([this] {
        const QString current = QString::fromStdString(Buf().PromptFile.oedPromptFile);
        const QString folder = current.isEmpty() ? SettingsStore().DataFolder() : QFileInfo(current).absolutePath();
        const QString name = OpenDataFileDialog("nwp", "Net Worth Prompts ", folder, this);
        if (name.isEmpty() || !QFileInfo::exists(name))
            return;
        TBusyCursor busy;
        if (!Buf().LoadPrompts(name.toStdString()))
            RaiseBusinessError(601);
        PromptsToForm();
        TransferToForm();
        promptsChanged_ = true;
    });
}

void TcalcNetWorth::btnFileBrowseClick()
{
    auto* field = findChild<TEntryField*>("oedPromptFile");
    const QString name = OpenDataFileDialog("nwp", "Net Worth Prompts", QFileInfo(field->text()).absolutePath(), this);
    if (!name.isEmpty())
        field->SetStringValue(name.toStdString());
}

void TcalcNetWorth::btnHelpClick()
{
    SetMainHelpContext(PageControl1->currentWidget() == pgOptions ? 301 : 305);
    TCalcFrame::btnHelpClick();
}

namespace net_worth_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::NetWorth, CalculatorModuleOf<TcalcNetWorth>());
    CreateCalculatorKeys(NetWorthTitle);
}
} // namespace net_worth_calc

} // namespace kelro
