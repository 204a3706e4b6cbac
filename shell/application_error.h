#pragma once
// The application's title and its error box, shared by start-up, the main
// window, the calculator frame and the dialogs.
#include <QString>
#include <exception>

class QWidget;

namespace kelro {

inline constexpr const char* ApplicationTitle = "Kelvaro!, The Financial Calculator";

// The message with a full stop appended when it is not empty and its last
// character sorts after "." ("Bad date" -> "Bad date.", "Done!" unchanged).
QString WithFullStop(const QString& message);
// The application's error box: stop icon, OK, the application title as
// caption, the message per WithFullStop.
void ShowApplicationError(const QString& message, QWidget* parent = nullptr);
void ShowApplicationError(const std::exception& error, QWidget* parent = nullptr);

} // namespace kelro
