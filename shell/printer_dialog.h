#pragma once
// Choice of the printer every report of the program uses; the choice is
// stored by name ("Selected Printer" under the "Printer" sub-key).
#include "shell/shell_dialog.h"

#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace kelro {

// The installed printers as the report printer sees them.
struct TPrinterList {
    QStringList Names;
    QString DefaultName;  // the system's default printer; empty when none
};
using PrinterListProvider = std::function<TPrinterList()>;
// Replaces where the list comes from (tests); an empty function restores
// the system's list (QPrinterInfo). Returns the previous provider.
PrinterListProvider SetPrinterListProvider(PrinterListProvider provider);
TPrinterList InstalledPrinters();

class TfrmSetPrinter : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmSetPrinter(QWidget* owner = nullptr);

    static constexpr int HelpTopic = 344;

    QListWidget* Printers() const { return lstbxPrinters_; }
    QLabel* WinPrinter() const { return WinPrinter_; }
    QLabel* AppPrinter() const { return AppPrinter_; }

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* lstbxPrinters_;
    QLabel* WinPrinter_;
    QLabel* AppPrinter_;
    bool shown_ = false;
};

// The main window's "Printer setup...".
void ShowPrinterSetup(QWidget* owner);

} // namespace kelro
