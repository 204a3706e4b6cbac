#pragma once
// The main window: 33 calculator buttons in six groups, the same calculators
// in the menus, the Preferences every calculator window is opened with, the
// "Windows" menu of open calculator windows, help and links, and an optional
// blue gradient background. Closing it ends the program.
#include "shell/calculator_module.h"
#include "shell/launcher.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace kelro {
class TStRegIniEx;
}

namespace kelro {

// The shared dialogs the main window opens, provided by the dialogs' modules.
// Menu items whose dialog is not provided stay disabled.
struct TShellDialogHooks {
    std::function<void(QWidget* owner)> PrinterSetup;
    std::function<void(QWidget* owner)> GlobalOptions;
    std::function<void(QWidget* owner)> About;
    // Shows the tip of the day modally with its "Show Tips at Startup" box set
    // to showAtStartup; returns the box's state when the dialog closes.
    std::function<bool(QWidget* owner, bool showAtStartup)> TipOfTheDay;
    // First-run maintenance of the loan database: pack the tables, then
    // rebuild their indexes, behind the progress window. When the folder holds
    // no tables yet, empty tables of the current version are created first.
    // Until the loan database exists this is not set and nothing is done.
    std::function<void(QWidget* owner)> FirstRunDatabaseMaintenance;
};
TShellDialogHooks& ShellDialogHooks();

// One band of the background gradient: rows [Top, Bottom) in blue Blue.
struct TGradientBand {
    int Top;
    int Bottom;
    int Blue;
};
// The bands for a client area of the given height: 256 bands from near black
// at the top to full blue at the bottom; the first fill is empty.
std::vector<TGradientBand> BackgroundBands(int clientHeight);

class TfrmKelroMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmKelroMain(QWidget* owner = nullptr);
    ~TfrmKelroMain() override;

    static constexpr int ClientWidth = 584;
    static constexpr int ClientHeight = 502;

    TCalculatorLauncher& Launcher() { return launcher_; }
    QMenu* WindowsMenu() const { return mnuWindows_; }
    // The Preferences as currently checked.
    TCalculatorFlags Flags() const;
    // Opens the next window of a calculator (its button and menu item do this).
    QWidget* Launch(TCalculatorId id);

    // Handlers, public so tests drive them as the window system would.
    void FormActivate();
    void SetButtonHints();
    bool FirstActivation() const { return firstActivation_; }
    QPushButton* Button(TCalculatorId id) const;
    QAction* MenuItem(TCalculatorId id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildGroups();
    void BuildMenus();
    void BuildStatusBar();
    void FormCreate();
    void FormShow();
    void UpdateDialogItems();
    void TogglePreference(QAction* item, void (TStRegIniEx::*setter)(bool));
    void EmailSupport();
    void WhatsNew();
    void PrinterFontDialog();
    void ShowTips();

    TCalculatorLauncher launcher_;
    QMenu* mnuWindows_ = nullptr;
    QAction* mnuShowHints_ = nullptr;
    QAction* mnuShowButtonHints_ = nullptr;
    QAction* mnuShowToolbarHints_ = nullptr;
    QAction* mnuSavePositions_ = nullptr;
    QAction* mnuRestorePositions_ = nullptr;
    QAction* mnuColorBkgrnd_ = nullptr;
    QAction* mnuPrinterSetup_ = nullptr;
    QAction* mnuGlobalOptions_ = nullptr;
    QAction* mnuTips_ = nullptr;
    QAction* mnuAbout_ = nullptr;
    std::array<QPushButton*, CalculatorCount> buttons_{};
    std::array<QAction*, CalculatorCount> menuItems_{};
    QWidget* client_ = nullptr;
    bool firstActivation_ = true;
    bool shown_ = false;
};

} // namespace kelro
