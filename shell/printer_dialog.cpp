#include "shell/printer_dialog.h"

#include "platform/help.h"
#include "shell/settings_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelro {

namespace {

PrinterListProvider& Provider()
{
    static PrinterListProvider provider;
    return provider;
}

TPrinterList SystemPrinters()
{
    TPrinterList list;
    list.Names = QPrinterInfo::availablePrinterNames();
    list.DefaultName = QPrinterInfo::defaultPrinterName();
    return list;
}

} // namespace

PrinterListProvider SetPrinterListProvider(PrinterListProvider provider)
{
    PrinterListProvider previous = std::move(Provider());
    Provider() = std::move(provider);
    return previous;
}

TPrinterList InstalledPrinters()
{
    return Provider() ? Provider()() : SystemPrinters();
}

TfrmSetPrinter::TfrmSetPrinter(QWidget* owner) : TShellDialog(owner)
{
    setObjectName("frmSetPrinter");
    setWindowTitle("Set Kelvaro!'s Default Printer");
    resize(284, 317);
    setSizeGripEnabled(true);

    auto* top = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* column = new QVBoxLayout(panel);
    lstbxPrinters_ = new QListWidget(panel);
    lstbxPrinters_->setObjectName("lstbxPrinters");
    column->addWidget(lstbxPrinters_, 1);
    auto* lWin = new QLabel("Windows's Default Printer:", panel);
    lWin->setObjectName("lWinPrinter");
    column->addWidget(lWin);
    WinPrinter_ = new QLabel(panel);
    WinPrinter_->setObjectName("WinPrinter");
    column->addWidget(WinPrinter_);
    auto* lApp = new QLabel(panel);
    lApp->setObjectName("lAppPrinter");
    lApp->setText("Kelvaro!'s Default Printer:");
    column->addWidget(lApp);
    AppPrinter_ = new QLabel(panel);
    AppPrinter_->setObjectName("AppPrinter");
    column->addWidget(AppPrinter_);
    for (QLabel* value : {WinPrinter_, AppPrinter_}) {
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
    }
    top->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("btnHelp");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    top->addLayout(buttons);

    SetHelpContext(this, HelpTopic);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpTopic, this); });
    connect(lstbxPrinters_, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
}

void TfrmSetPrinter::showEvent(QShowEvent* event)
{
    TShellDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmSetPrinter::FormShow()
{
    const TPrinterList printers = InstalledPrinters();
    lstbxPrinters_->clear();
    lstbxPrinters_->addItems(printers.Names);
    // The report printer starts on the system's default printer ...
    lstbxPrinters_->setCurrentRow(static_cast<int>(printers.Names.indexOf(printers.DefaultName)));
    WinPrinter_->setText(printers.DefaultName);
    // ... and moves to the stored one when it is still installed.
    const QString stored = SettingsStore().SelectedPrinter();
    const int storedRow = static_cast<int>(printers.Names.indexOf(stored));
    if (storedRow >= 0)
        lstbxPrinters_->setCurrentRow(storedRow);
    AppPrinter_->setText(stored);
}

void TfrmSetPrinter::btnOKClick()
{
    // With no printers installed nothing is selected and nothing is stored.
    if (QListWidgetItem* item = lstbxPrinters_->currentItem(); item && lstbxPrinters_->currentRow() >= 0)
        SettingsStore().SetSelectedPrinter(item->text());
    accept();
}

void ShowPrinterSetup(QWidget* owner)
{
    TfrmSetPrinter dialog(owner);
    dialog.exec();
}

} // namespace kelro
