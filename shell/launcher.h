#pragma once
// The launch table of the main window and the launcher that opens calculator
// windows: two cells per calculator, window 1 before window 2, and a message
// when both are open.
#include "shell/calculator_module.h"

#include <array>

class QMenu;

namespace kelro {

// One row of the launch table: the calculator, its module and window class,
// its window title, the main window's button and menu item, and how many
// Preferences flags its window takes (3 or 5).
struct TLaunchRow {
    TCalculatorId Id;
    const char* WindowClass;
    const char* Module;
    const char* BaseTitle;
    const char* ButtonName;
    const char* ButtonCaption;
    const char* MenuCaption;
    const char* MenuName;  // object name of the menu item (its click handler without "Click")
    const char* Launcher;
    int FlagCount;
    const char* Hint;      // "\r" separates the lines of a two-line hint
};

extern const std::array<TLaunchRow, CalculatorCount> LaunchTable;
const TLaunchRow& LaunchRowFor(TCalculatorId id);

inline constexpr const char* MaximumWindowsMessage = "Maximum number of this calculator displayed.";

class TCalculatorLauncher {
public:
    // owner: the main window that owns every calculator window; windowsMenu:
    // its "Windows" menu.
    TCalculatorLauncher(QWidget* owner, QMenu* windowsMenu);

    // Opens the next window of the calculator: nullptr when its module is not
    // built, or after the limit message when both windows are open.
    QWidget* Launch(TCalculatorId id, const TCalculatorFlags& flags);

    // Cells 1..66; calculator k has cells 2k-1 and 2k.
    TCalcWindowCell& Cell(int index);
    // The open calculator windows, in cell order.
    QList<QWidget*> OpenWindows() const;
    // Closes every open calculator window through its own close handling, so
    // each saves what it saves on close. True when all of them closed.
    bool CloseAll();

private:
    QWidget* owner_;
    QMenu* windowsMenu_;
    std::array<TCalcWindowCell, CalcWindowCellCount> cells_{};
};

} // namespace kelro
