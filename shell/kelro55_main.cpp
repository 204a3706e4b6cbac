/*
 * Builds the program's fixed-size main window and connects its controls to the calculator launcher
 * and the settings store. Six group boxes of calculator buttons come from a static layout table.
 * The menus repeat the same calculators and add File, Preferences, Windows and Help items, and a
 * three-panel status bar sits below. The button and menu item for each calculator are stored at
 * that id's slot, and both call Launch, which passes the current Preferences check states to the
 * launcher. The constructor builds everything and then runs FormCreate; the first show runs
 * FormShow, each activation runs FormActivate, and closing first asks the launcher to close every
 * calculator window. Optional dialogs come through ShellDialogHooks, and their menu items are
 * enabled only while the matching hook is set.
 */
#include "shell/kelro55_main.h"

#include "platform/form_position.h"
#include "platform/help.h"
#include "platform/links.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/report_qt.h"
#include "shell/application_error.h"
#include "shell/font_ex.h"
#include "shell/settings_store.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>

namespace kelro {

// Returns one function-local static that every caller shares and that is created on the first
// call. Its members are read again at each use, so a hook set after the window is built still
// takes effect.
TShellDialogHooks& ShellDialogHooks()
{
    static TShellDialogHooks hooks;
    return hooks;
}

// Rows are grouped by c = 256*(h-y)/h, which runs from 255 at the top down to 0. A band closes
// each time c changes, and once more at y == h. With h = 502, y = 0 closes an empty band at blue
// 0, because previousC starts at 0. Then y = 2 closes rows 0 to 1 at blue 1, and the last band,
// row 501, reaches blue 256, which is clamped to 255. A height of zero or less gives no bands.
std::vector<TGradientBand> BackgroundBands(int clientHeight)
{
    // A true-colour display: 256 bands one blue step apart.
    constexpr int bandCount = 256;
    constexpr int step = 256 / bandCount;
    std::vector<TGradientBand> bands;
    const int h = clientHeight;
    if (h <= 0) return bands;
    // The start value makes the increments of step end at 255. With 256 bands and step 1 it is 0,
    // and it is spent on the empty first band.
    int blue = 255 - (bandCount - 1) * step;
    int previousC = 0;
    int boundary = 0;
    for (int y = 0; y <= h; ++y) {
        int c = bandCount * (h - y) / h;
        // c equals bandCount only at y = 0, where h - y equals h; the clamp keeps the top index at
        // 255.
        if (c == bandCount) c = bandCount - 1;
        // The y == h test forces out the band still open at the bottom row, even when c has not
        // changed there.
        if (c != previousC || y == h) {
            // Past full blue (only the last row can get there) the band stays
            // at full blue.
            bands.push_back({boundary, y, std::min(blue, 255)});
            blue += step;
            previousC = c;
            boundary = y;
        }
    }
    return bands;
}

namespace {

// The client area below the menu: paints the gradient when "Color
// Background" is on, the window colour otherwise.
class TMainClient : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The bands are computed for the full ClientHeight rather than this widget's own height, and
    // empty bands (Top equal to Bottom) are skipped. The settings store is read only after
    // HasSettingsStore confirms one exists.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!HasSettingsStore() || !SettingsStore().ColorBackground()) {
            p.fillRect(rect(), palette().window());
            return;
        }
        for (const auto& band : BackgroundBands(TfrmKelroMain::ClientHeight))
            if (band.Bottom > band.Top)
                p.fillRect(0, band.Top, width(), band.Bottom - band.Top, QColor(0, 0, band.Blue));
    }
};

// Describes one group box: its object name, caption, geometry inside the client, and its
// calculators from top to bottom. Tops[i] is the y of Buttons[i] inside the box, so both lists
// need the same length.
struct GroupLayout {
    const char* Name;
    const char* Caption;
    QRect Geometry;
    std::vector<TCalculatorId> Buttons;
    std::vector<int> Tops;
};

using Id = TCalculatorId;

const std::vector<GroupLayout>& Groups()
{
    // The six groups together list 33 ids, each one once. FormCreate and SetButtonHints read
    // buttons_ for every LaunchTable row, so an id missing here would leave that slot null.
    static const std::vector<GroupLayout> groups = {
        {"gbxFinance", " Finance ", QRect(11, 6, 170, 293),
         {Id::Interest, Id::EquivalentRate, Id::IRR, Id::NetPV, Id::PmtReq, Id::PVAmount, Id::IntRate},
         {15, 54, 93, 132, 171, 210, 249}},
        {"gbxDepreciation", " Depreciation ", QRect(11, 302, 170, 177),
         {Id::DecBal, Id::MACRS, Id::SLDep, Id::SumOfYears},
         {15, 54, 94, 133}},
        {"gbxLoan", " Loan ", QRect(206, 6, 170, 254),
         {Id::AccPmt, Id::AffHse, Id::BallPmt, Id::SecMortgage, Id::Loan, Id::RemBal},
         {15, 54, 93, 132, 171, 210}},
        {"gbxSchedules", " Schedules - Cash Flows", QRect(206, 262, 170, 217),
         {Id::Amort, Id::Annuity, Id::FVSchd, Id::PVSeries, Id::RentalAnalysis},
         {16, 56, 95, 135, 174}},
        {"gbxGeneral", " General ", QRect(403, 6, 170, 294),
         {Id::FixedIncome, Id::Budget, Id::EOQ, Id::GrossProfit, Id::NetWorth, Id::PurPwr, Id::WtAvg},
         {15, 54, 93, 132, 171, 210, 249}},
        {"gbxAdvisors", " Advisors ", QRect(403, 302, 170, 176),
         {Id::BreakEven, Id::LeaseBuy, Id::LoanComp, Id::Refinance},
         {15, 54, 94, 133}},
    };
    return groups;
}

// Message and hint texts use '\r' as their line break, and this turns each one into '\n' for Qt.
// For example, "Exact day interest &\rcalendar math" becomes two lines.
QString DisplayText(const QString& text) { return QString(text).replace('\r', '\n'); }

// Ids start at 1, so id 1 maps to index 0 of buttons_ and menuItems_.
int Slot(TCalculatorId id) { return static_cast<int>(id) - 1; }

const char* kStatusVersion = " Kelvaro! v.5.5A  03/05/2004";
const char* kMakerNotice = "\xC2\xA9 Wendmoor Software. All rights reserved.";
// The client is made this much shorter than ClientHeight, so it is 502 - 19 = 483 pixels tall, and
// the status bar is fixed to this height.
constexpr int kStatusHeight = 19;

} // namespace

// launcher_ starts with a null Windows menu because that menu only exists after BuildMenus; it is
// replaced right after. FormCreate runs last because it reads the check items, buttons and menu
// items built before it.
TfrmKelroMain::TfrmKelroMain(QWidget* owner)
    : QMainWindow(owner), launcher_(this, nullptr)
{
    setObjectName("frmKelroMain");
    setWindowTitle(ApplicationTitle);
    // The title bar offers minimise and close but no maximise, in line with the fixed size set
    // below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont formFont = font();
    formFont.setPointSize(8);
    setFont(formFont);

    client_ = new TMainClient(this);
    client_->setObjectName("client");
    client_->setFixedSize(ClientWidth, ClientHeight - kStatusHeight);
    setCentralWidget(client_);
    BuildGroups();
    BuildMenus();
    launcher_ = TCalculatorLauncher(this, mnuWindows_);
    BuildStatusBar();
    // Not resizable: the window is as large as its menu, client and status bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // This is the default position. FormShow may move the window to a saved one when Restore
    // Positions is checked.
    move(72, 72);

    FormCreate();
}

TfrmKelroMain::~TfrmKelroMain() = default;

// Group captions are bold italic. The buttons get an explicit plain font so they do not inherit
// the group's font. Each button launches the id taken from its launch-table row and is stored at
// that id's slot, where later enabling and hint updates find it.
void TfrmKelroMain::BuildGroups()
{
    QFont groupFont("Arial", 8);
    groupFont.setBold(true);
    groupFont.setItalic(true);
    QFont buttonFont("Arial", 8);
    buttonFont.setBold(false);
    buttonFont.setItalic(false);
    for (const auto& g : Groups()) {
        auto* box = new QGroupBox(g.Caption, client_);
        box->setObjectName(g.Name);
        box->setGeometry(g.Geometry);
        box->setFont(groupFont);
        box->setAutoFillBackground(true);
        for (size_t i = 0; i < g.Buttons.size(); ++i) {
            const TLaunchRow& row = LaunchRowFor(g.Buttons[i]);
            auto* b = new QPushButton(row.ButtonCaption, box);
            b->setObjectName(row.ButtonName);
            b->setFont(buttonFont);
            // Every button is 151 by 39 pixels at x 9; only its y comes from the layout table.
            b->setGeometry(9, g.Tops[i], 151, 39);
            const TCalculatorId id = row.Id;
            connect(b, &QPushButton::clicked, this, [this, id] { Launch(id); });
            buttons_[Slot(id)] = b;
        }
    }
}

void TfrmKelroMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // Adds a named action and connects its handler. The action is returned so that callers can
    // keep the ones enabled or checked later.
    auto item = [this](QMenu* menu, const QString& caption, const char* name, auto handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // For each id, adds the menu caption from its launch-table row, wires the item to Launch, and
    // records it in menuItems_ at the same slot as that id's button.
    auto calculatorItems = [this](QMenu* menu, std::initializer_list<TCalculatorId> ids) {
        for (TCalculatorId id : ids) {
            const TLaunchRow& row = LaunchRowFor(id);
            QAction* a = menu->addAction(row.MenuCaption);
            a->setObjectName(row.MenuName);
            connect(a, &QAction::triggered, this, [this, id] { Launch(id); });
            menuItems_[Slot(id)] = a;
        }
    };

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("mnuFile");
    // This action is kept because UpdateDialogItems enables it only while the PrinterSetup hook is
    // set; the hook is checked again on each click.
    mnuPrinterSetup_ = item(file, "Printer setup...", "mnuPrinterSetup", [this] {
        if (ShellDialogHooks().PrinterSetup) ShellDialogHooks().PrinterSetup(this);
    });
    item(file, "Exit", "mnuExit", [this] { close(); });

    QMenu* calculators = bar->addMenu("Calculators");
    calculators->setObjectName("mnuCalculators");
    calculatorItems(calculators->addMenu("Depreciation Calculators"),
                    {Id::DecBal, Id::MACRS, Id::SLDep, Id::SumOfYears});
    calculatorItems(calculators->addMenu("Finance Calculators"),
                    {Id::Interest, Id::EquivalentRate, Id::IntRate, Id::IRR, Id::NetPV, Id::PmtReq, Id::PVAmount});
    calculatorItems(calculators->addMenu("General Purpose Calculators"),
                    {Id::FixedIncome, Id::Budget, Id::EOQ, Id::GrossProfit, Id::NetWorth, Id::PurPwr, Id::WtAvg});
    calculatorItems(calculators->addMenu("Loan Calculators"),
                    {Id::AccPmt, Id::AffHse, Id::SecMortgage, Id::BallPmt, Id::Loan, Id::RemBal});

    QMenu* schedules = bar->addMenu("Schedules");
    schedules->setObjectName("mnuSchedules");
    calculatorItems(schedules, {Id::Amort, Id::Annuity, Id::FVSchd, Id::PVSeries, Id::RentalAnalysis});

    QMenu* advisors = bar->addMenu("Advisors");
    advisors->setObjectName("mnuAdvisors");
    calculatorItems(advisors, {Id::BreakEven, Id::LeaseBuy, Id::LoanComp, Id::Refinance});

    QMenu* prefs = bar->addMenu("Preferences");
    prefs->setObjectName("mnuPreferences");
    mnuGlobalOptions_ = item(prefs, "Global Options...", "mnuGlobalOptions", [this] {
        if (ShellDialogHooks().GlobalOptions) ShellDialogHooks().GlobalOptions(this);
    });
    // Each Preferences check item carries the store setter it writes, and TogglePreference calls
    // that setter with the new check state. The check states themselves are loaded from the store
    // in FormCreate, not here.
    auto check = [&](const QString& caption, const char* name, void (TStRegIniEx::*setter)(bool)) {
        QAction* a = prefs->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a, setter] { TogglePreference(a, setter); });
        return a;
    };
    mnuShowHints_ = check("Show Hints", "mnuShowHints", &TStRegIniEx::SetShowHints);
    mnuShowButtonHints_ = check("Show Button Hints", "mnuShowButtonHints", &TStRegIniEx::SetShowButtonHints);
    mnuShowToolbarHints_ = check("Show Toolbar Hints", "mnuShowToolbarHints", &TStRegIniEx::SetShowToolbarHints);
    mnuSavePositions_ = check("Save Positions", "mnuSavePositions", &TStRegIniEx::SetSavePositions);
    mnuRestorePositions_ = check("Restore Positions", "mnuRestorePositions", &TStRegIniEx::SetRestorePositions);
    mnuColorBkgrnd_ = check("Color Background", "mnuColorBkgrnd", &TStRegIniEx::SetColorBackground);
    item(prefs, "Printer Font...", "mnuPrinterFont", [this] { PrinterFontDialog(); });

    // Kept for the launcher, which adds each opened calculator window to this menu.
    mnuWindows_ = bar->addMenu("Windows");
    mnuWindows_->setObjectName("mnuWindows");

    QMenu* help = bar->addMenu("Help");
    help->setObjectName("mnuHelp");
    item(help, "Contents...", "mnuContents", [this] { ShowHelpContents(this); });
    item(help, "Topic Search...", "mnuTopicSearch", [this] { ShowHelpSearch(this); });
    item(help, "Help on Help...", "mnuHelpOnHelp", [this] { ShowHelpContext(98, this); });
    help->addSeparator();
    item(help, "Wendmoor Software's Homepage...", "mnuWendmoor",
         [this] { OpenLink(TLinkSettings::Load(Registry()).MakerHomepage, this); });
    item(help, "Kelvaro!'s Homepage...", "mnuKelvaroHomepge",
         [this] { OpenLink(TLinkSettings::Load(Registry()).ProductHomepage, this); });
    item(help, "Support Groups Homepage...", "mnuSupportGroups",
         [this] { OpenLink(TLinkSettings::Load(Registry()).SupportGroups, this); });
    item(help, "Prepare an e-mail to support...", "mnuEmailSupport", [this] { EmailSupport(); });
    item(help, "What's new via email...", "mnuWhatsNew", [this] { WhatsNew(); });
    help->addSeparator();
    mnuTips_ = item(help, "Tips...", "mnuTips", [this] { ShowTips(); });
    help->addSeparator();
    mnuAbout_ = item(help, "About...", "mnuAbout", [this] {
        if (ShellDialogHooks().About) ShellDialogHooks().About(this);
    });

    // Hooks can be set or cleared after construction, so the dialog items are re-enabled whenever
    // one of the three menus holding them opens, and once now for the starting state.
    for (QMenu* m : {file, prefs, help})
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateDialogItems(); });
    UpdateDialogItems();
}

// Creates three sunken, centred panels: two of fixed width and a third that stretches over the
// rest. Their text is filled in later by FormShow, which finds them by object name.
void TfrmKelroMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusHeight);
    auto panel = [bar](const QString& text, int width, int stretch, const char* name) {
        auto* l = new QLabel(text, bar);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width > 0) l->setFixedWidth(width);
        bar->addWidget(l, stretch);
        return l;
    };
    panel(QString(), 160, 0, "pnlVersion");
    panel(QString(), 170, 0, "pnlMiddle");
    panel(QString(), 0, 1, "pnlNotice");
}

// Each optional dialog item is enabled exactly when its hook holds a callable.
void TfrmKelroMain::UpdateDialogItems()
{
    const auto& h = ShellDialogHooks();
    mnuPrinterSetup_->setEnabled(bool(h.PrinterSetup));
    mnuGlobalOptions_->setEnabled(bool(h.GlobalOptions));
    mnuAbout_->setEnabled(bool(h.About));
    mnuTips_->setEnabled(bool(h.TipOfTheDay));
}

// Copies each preference from the settings store into its check item. It then enables a
// calculator's button and menu item only when that calculator's module is found.
void TfrmKelroMain::FormCreate()
{
    TStRegIniEx& store = SettingsStore();
    mnuShowHints_->setChecked(store.ShowHints());
    mnuShowButtonHints_->setChecked(store.ShowButtonHints());
    mnuShowToolbarHints_->setChecked(store.ShowToolbarHints());
    mnuSavePositions_->setChecked(store.SavePositions());
    mnuRestorePositions_->setChecked(store.RestorePositions());
    mnuColorBkgrnd_->setChecked(store.ColorBackground());

    for (const auto& row : LaunchTable) {
        // A calculator that is not built opens nothing; its hint stays.
        const bool built = FindCalculatorModule(row.Id) != nullptr;
        buttons_[Slot(row.Id)]->setEnabled(built);
        menuItems_[Slot(row.Id)]->setEnabled(built);
    }

    // This runs only when the store reports zero runs and the hook is set. If the hook throws, the
    // wait cursor is popped so the error box shows the normal cursor. It is then pushed again, so
    // the final restore still matches the first set.
    if (store.RunTimes() == 0 && ShellDialogHooks().FirstRunDatabaseMaintenance) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ShellDialogHooks().FirstRunDatabaseMaintenance(this);
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            ShowApplicationError(e, this);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        QApplication::restoreOverrideCursor();
    }
    // Lets the first activation after creation show the tip of the day.
    firstActivation_ = true;
}

// Runs once, on the first show. The store's current sub key is set to ProductKey before restoring,
// because that sub key is shared state the store keeps between calls.
void TfrmKelroMain::FormShow()
{
    setWindowTitle(ApplicationTitle);
    TStRegIniEx& store = SettingsStore();
    if (mnuRestorePositions_->isChecked()) {
        store.SetCurSubKey(ProductKey);
        RestoreFormPosition(this, store);
    }
    if (auto* l = findChild<QLabel*>("pnlVersion")) l->setText(kStatusVersion);
    if (auto* l = findChild<QLabel*>("pnlNotice")) l->setText(QString::fromUtf8(kMakerNotice));
    // Applies button tooltips for the Show Button Hints state loaded in FormCreate.
    SetButtonHints();
}

void TfrmKelroMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shown_ limits FormShow to the first show event; later show events only reach the base class.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmKelroMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This fires each time the window gains activation; FormActivate decides whether anything
    // happens.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// firstActivation_ is cleared on every call, even with no tip hook, so the tip can appear only on
// the first activation, and only if the stored "Tips" value (default true) is on. The box state
// the dialog returns is written back only when it differs. For example, if the stored value is
// true and the user unticks the box, false is written and later starts show no tip.
void TfrmKelroMain::FormActivate()
{
    const auto& tip = ShellDialogHooks().TipOfTheDay;
    const bool first = firstActivation_;
    firstActivation_ = false;
    if (!tip) return;
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey);
    const bool state = store.ReadBoolean("Tips", true);
    bool newState = state;
    if (first && state) newState = tip(this, state);
    if (newState != state) {
        // The sub key is set again before writing because the modal dialog ran in between, on a
        // store whose current sub key is shared.
        store.SetCurSubKey(ProductKey);
        store.WriteBoolean("Tips", newState);
    }
}

// From the Help menu the tip shows whatever the stored value is. This also clears
// firstActivation_, so a later first activation does not show it a second time.
void TfrmKelroMain::ShowTips()
{
    const auto& tip = ShellDialogHooks().TipOfTheDay;
    if (!tip) return;
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey);
    const bool state = store.ReadBoolean("Tips", true);
    const bool newState = tip(this, state);
    firstActivation_ = false;
    if (newState != state) {
        store.SetCurSubKey(ProductKey);
        store.WriteBoolean("Tips", newState);
    }
}

void TfrmKelroMain::closeEvent(QCloseEvent* event)
{
    // Every calculator window goes through its own close handling first, so
    // last calculations and positions are saved as the user expects; one
    // that stays open (its user cancelled a question about unsaved work)
    // keeps the program running.
    if (!launcher_.CloseAll()) {
        event->ignore();
        return;
    }
    // Positions are saved only once every calculator window has closed, under the same sub key
    // FormShow restores from.
    if (mnuSavePositions_->isChecked()) {
        TStRegIniEx& store = SettingsStore();
        store.SetCurSubKey(ProductKey);
        SaveFormPosition(this, store);
    }
    // Flushes the backend whether or not positions were saved, so every setting written through
    // the store during the session reaches it before the program ends.
    SettingsStore().Backend().Flush();
    event->accept();
}

// An empty tooltip removes the hint, so switching the option off clears the hint on every button.
void TfrmKelroMain::SetButtonHints()
{
    const bool on = mnuShowButtonHints_->isChecked();
    for (const auto& row : LaunchTable) {
        QPushButton* b = buttons_[Slot(row.Id)];
        b->setToolTip(on ? DisplayText(row.Hint) : QString());
    }
}

// The store is updated at once. Only Show Button Hints and Color Background change the main window
// itself; the other preferences reach calculator windows through Flags() at their next launch.
void TfrmKelroMain::TogglePreference(QAction* item, void (TStRegIniEx::*setter)(bool))
{
    (SettingsStore().*setter)(item->isChecked());
    if (item == mnuShowButtonHints_) SetButtonHints();
    if (item == mnuColorBkgrnd_) client_->update();
}

// Color Background is not passed on; it affects only this window's client area.
TCalculatorFlags TfrmKelroMain::Flags() const
{
    TCalculatorFlags f;
    f.SavePositions = mnuSavePositions_->isChecked();
    f.RestorePositions = mnuRestorePositions_->isChecked();
    f.ShowButtonHints = mnuShowButtonHints_->isChecked();
    f.ShowHints = mnuShowHints_->isChecked();
    f.ShowToolbarHints = mnuShowToolbarHints_->isChecked();
    return f;
}

// An exception from the launcher is shown as an application error and null is returned, the same
// result as a calculator that is not built or a window limit.
QWidget* TfrmKelroMain::Launch(TCalculatorId id)
{
    try {
        return launcher_.Launch(id, Flags());
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
        return nullptr;
    }
}

QPushButton* TfrmKelroMain::Button(TCalculatorId id) const { return buttons_[Slot(id)]; }
QAction* TfrmKelroMain::MenuItem(TCalculatorId id) const { return menuItems_[Slot(id)]; }

// Answering Yes opens the mail program with a prepared subject and body. Any other answer shows
// the support address so the user can write manually.
void TfrmKelroMain::EmailSupport()
{
    const TLinkSettings links = TLinkSettings::Load(Registry());
    MessageRequest ask;
    ask.Parent = this;
    ask.Caption = ApplicationTitle;
    ask.Icon = MsgIcon::Information;
    ask.Buttons = MsgButtons::YesNo;
    ask.Text = DisplayText(
        "This will open your default email program and start\ran email to our support group. You'll enter your\r"
        "question or comment, review the email and send.\r\rThis will probably not work for \"AOL\" users and\r"
        "other Web based email programs such as Hotmail.\r\rContinue?");
    if (ShowMessage(ask) == MsgResult::Yes) {
        OpenLink(MailtoUrl(links.SupportAddress, "Support Question: Kelvaro!",
                           "Kelvaro! 5.5A\n\nPlease enter your question below.\n\n"
                           "Please provide a specific example when possible.\n\n"
                           "Use a calculator's copy feature so you can paste your results from a calculation "
                           "into this email."),
                 this);
        return;
    }
    ShowMessage(this, ApplicationTitle,
                DisplayText("If you are using \"AOL\" or a Web based\remail program and you want to send an e-mail "
                            "to us,\rplease send it to:\r\r" +
                            links.SupportAddress +
                            "\r\rPlease don't forget to tell us the name of the program\rand the version you are "
                            "running. Note: we publish 3 programs\rthat have an amortization schedule! We have to "
                            "know which\rprogram you are asking about :-)\r\rPlease also state your question "
                            "clearly.\r\rFYI: if you are writing about this program, it is called:\r\rKelvaro!  "
                            "version: 5A\r"),
                MsgIcon::Information);
}

// Only Ok opens the mail program; Cancel, or closing the box, does nothing further.
void TfrmKelroMain::WhatsNew()
{
    const TLinkSettings links = TLinkSettings::Load(Registry());
    MessageRequest ask;
    ask.Parent = this;
    ask.Caption = ApplicationTitle;
    ask.Icon = MsgIcon::Information;
    ask.Buttons = MsgButtons::OkCancel;
    ask.Text = DisplayText(
        "Your e-mail program will be opened\rwith an address to an autoresponder.\rIf you send the message, "
        "you'll soon\rhave a reply back which will provide\rthe latest information about Kelvaro!.\r\rJust click "
        "on your [Send] button.\rTry it. It's a great way to stay up-to-date.\r\rPlease do not include a "
        "message!\rWe can't read them when they are\rsent to this address. Use this\rsupport email address "
        "instead:\r\r" +
        links.SupportAddress +
        "\r\rIf you use AOL or a Web based e-mail program,\rthen your email program will not automatically "
        "start.\rPlease simply send an e-mail to this address:\r\r" +
        links.AutoresponderAddress + "\r\r");
    if (ShowMessage(ask) != MsgResult::Ok) return;
    OpenLink(MailtoUrl(links.AutoresponderAddress, "Kelvaro!: What's New?",
                       "Don't add a message!\n\nJust send this one and you'll receive an up to date \"What's New\" "
                       "sheet back in your e-mail in a few minutes."),
             this);
}

// stored is a reference, so Assign changes the shared printer font in place; cancelling leaves it
// untouched.
void TfrmKelroMain::PrinterFontDialog()
{
    TFontEx& stored = PrinterFont();
    // The dialog lists the faces installed here: it opens on the face the
    // stored one prints with ("Courier New" prints as Liberation Mono), not
    // on whatever it falls back to for a name it does not list.
    QFont shown(stored);
    shown.setFamily(InstalledFaceOf(stored.Name()));
    QFontDialog dialog(shown, this);
    dialog.setObjectName("dlgPrinterFont");
    dialog.setWindowTitle("Printer Font");
    if (dialog.exec() != QDialog::Accepted) return;
    QFont chosen = dialog.selectedFont();
    // The face left as it was keeps the name it is stored under.
    if (chosen.family() == shown.family()) chosen.setFamily(stored.Name());
    stored.Assign(chosen);
}

} // namespace kelro
