#pragma once
// What the amortization schedule's dialogs share: their picture masks (the
// design masks in the United States, the country's own elsewhere), a label
// and its field in a grid row, plain buttons, and a caption without its
// accelerator as reports and clipboard texts print it.
#include <QString>
#include <string>

#include "platform/report.h"

class QGridLayout;
class QHBoxLayout;
class QLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kelro {

std::string AmortMoneyMask(); // "$###,###,###.##"
std::string AmortRateMask();  // "##.####"
std::string AmortCountMask(); // "ii,iii"
std::string AmortDateMask();  // the country's date with a four-digit year

// The caption without its first '&'.
std::string WithoutAccelerator(const std::string& caption);

// A label named label at (row, column) with field beside it, spanning span
// columns; the label is the field's buddy.
QLabel* AddLabelledField(QGridLayout* grid, int row, int column, const char* label, QWidget* field, int span = 1);

// The row of layout (searched through its nested layouts) that holds
// button, or nullptr: where the account-based dialogs add their own buttons
// beside OK.
QHBoxLayout* ButtonRow(QLayout* layout, QWidget* button);

// A push button that is no default button unless made so.
QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption);

// The fixed-pitch face the dialogs' reports print in.
inline constexpr const char* kAmortReportFont = "Courier New";

// A report of a dialog printed straight to the chosen printer: every page,
// one copy, six lines an inch, in kAmortReportFont at 10 points; the caller
// sets the body and any margins.
TReportJob AmortDialogReportJob(const std::string& title);

// The registry keys of the dialogs, made when the window's module
// registers: "Amortization Schedule Settings" with " 1" and " 2",
// "Amortization Summary", "Annual Percentage Rate" and "APR Disclosure
// Information".
void CreateAmortDialogKeys();

} // namespace kelro
