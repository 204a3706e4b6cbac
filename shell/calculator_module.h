#pragma once
// The contract between the main window's launchers and the calculator modules.
//
// The main window keeps two cells per calculator. A launch finds the first
// free cell (window 1 before window 2), asks the module to create its window
// owned by the main window, puts it in the cell, then calls the module's
// ShowCalculatorWindow and AddCalculatorMenuItem. The window keeps its cell and
// clears it when it closes, and removes and frees its "Windows" menu item.
//
// A calculator module provides the four functions of TCalculatorModule and
// registers them under its calculator's id with RegisterCalculatorModule
// (the program does this at start for every module that is built).
#include <QPointer>
#include <QWidget>

#include <array>

class QAction;
class QMenu;

namespace kelro {

// One calculator of the main window, in the order of its launch table; the
// window cells of calculator k are 2k-1 and 2k.
enum class TCalculatorId {
    Interest = 1, EquivalentRate, IntRate, IRR, NetPV, PmtReq, PVAmount,
    DecBal, MACRS, SLDep, SumOfYears,
    AccPmt, AffHse, BallPmt, Loan, RemBal, SecMortgage,
    Amort, Annuity, FVSchd, PVSeries, RentalAnalysis,
    FixedIncome, Budget, EOQ, GrossProfit, NetWorth, PurPwr, WtAvg,
    BreakEven, Refinance, LeaseBuy, LoanComp,
};
constexpr int CalculatorCount = 33;
constexpr int CalcWindowCellCount = 2 * CalculatorCount;  // 66

// A cell of the main window's window table. It empties itself if the window
// is destroyed by any other path, so a stale window is never reused.
using TCalcWindowCell = QPointer<QWidget>;

// The Preferences a window is opened with, as checked at launch. Calculators
// that take three flags read only the first three; the launcher passes false
// for the last two to them.
struct TCalculatorFlags {
    bool SavePositions = true;
    bool RestorePositions = true;
    bool ShowButtonHints = true;
    bool ShowHints = true;         // five-flag calculators only
    bool ShowToolbarHints = true;  // five-flag calculators only
};

struct TCalculatorModule {
    // Creates the window with the main window as owner; the window is created
    // hidden and, unlike a child widget, is a window of its own
    // (Qt::Window). Its creation runs the frame's creation steps.
    QWidget* (*CreateCalculatorWindow)(QWidget* owner) = nullptr;
    // Keeps number (1 or 2), cell and flags; caption := base title + " " +
    // number; store's current key := ProductKey + "\" + caption; restores Left
    // and Top from that key when RestorePositions; shows the window modeless.
    void (*ShowCalculatorWindow)(QWidget* window, int number, TCalcWindowCell* cell,
                                 const TCalculatorFlags& flags) = nullptr;
    // Keeps the menu, creates an item owned by the window with the window's
    // caption whose click calls ActivateCalculatorWindow, and appends it.
    void (*AddCalculatorMenuItem)(QWidget* window, QMenu* windowsMenu) = nullptr;
    // Focuses the window, restores it when minimised, brings it to the front.
    void (*ActivateCalculatorWindow)(QWidget* window) = nullptr;

    bool IsComplete() const
    {
        return CreateCalculatorWindow && ShowCalculatorWindow && AddCalculatorMenuItem && ActivateCalculatorWindow;
    }
};

// The registry of modules by calculator. A calculator without a registered
// module opens nothing (its button and menu item are disabled).
void RegisterCalculatorModule(TCalculatorId id, const TCalculatorModule& module);
void UnregisterCalculatorModule(TCalculatorId id);
// nullptr when no complete module is registered for id.
const TCalculatorModule* FindCalculatorModule(TCalculatorId id);

// Standard pieces modules may use for their entry functions.
// Appends an item captioned with the window's title to the menu; the item is
// owned by the window (so it goes when the window goes) and its click calls
// activate(window).
QAction* AddWindowMenuItem(QWidget* window, QMenu* windowsMenu, void (*activate)(QWidget*));
// Shows a minimised window normally, raises it and gives it the focus.
void ActivateWindow(QWidget* window);

} // namespace kelro
