#pragma once
// Context help by number. The help file the context numbers refer to is not
// installed with this system, so every request says so plainly, naming the
// window it came from, instead of failing silently.
#include <QString>

class QWidget;

namespace kelro {

inline constexpr const char* HelpFileName = "kelro55.hlp";

// The topic with the given context number, asked from window.
void ShowHelpContext(int context, QWidget* window = nullptr);
// The help file's contents and its keyword search.
void ShowHelpContents(QWidget* window = nullptr);
void ShowHelpSearch(QWidget* window = nullptr);

// The message shown for a request from the window titled windowTitle;
// context < 0 for contents and search.
QString HelpNotInstalledText(const QString& windowTitle, int context);

} // namespace kelro
