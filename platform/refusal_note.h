#pragma once
// Why an entry field refused what was typed, said beside the field until the
// user acts on it: the next key or click in the window, a new text in the
// field, or the window closing. A focus change does not take it away (the
// refusal itself mostly comes with one: Tab, a click on OK), so a dialog
// without a status bar still says why.
//
// The note is a label inside the field's window that the mouse passes
// through, placed where it covers no control (an input, a list, a grid, a
// button, a tab, the status bar) and not the field's own caption: above the
// field where there is room, else at the nearest place that covers none,
// with a place free of other captions preferred. Only a window with no such
// place at all (a dialog of one field and its buttons) has it over the
// caption, rather than over a control. So it hides nothing the next key or click goes to, and a
// click on a button under or beside it always reaches the button.
#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace kelro {

// Shows why beside field in its window, in place of any reason the window
// showed before.
void ShowRefusal(QWidget* field, const QString& why);

// Shows why in a window's status bar until the user acts on it, as the note
// beside the field goes: the next key or click in the window, or the window
// closing. A later refusal takes its place.
void ShowRefusalInStatusBar(QStatusBar* bar, const QString& why);

// Takes away the reason shown for field, when one shows.
void WithdrawRefusal(const QWidget* field);

// The reason the window shows beside one of its fields; nullptr when none
// shows.
const QLabel* ShownRefusal(const QWidget* window);

} // namespace kelro
