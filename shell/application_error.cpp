#include "shell/application_error.h"

#include "platform/message_box.h"

namespace kelro {

QString WithFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void ShowApplicationError(const QString& message, QWidget* parent)
{
    ShowMessage(parent, ApplicationTitle, WithFullStop(message), MsgIcon::Error);
}

void ShowApplicationError(const std::exception& error, QWidget* parent)
{
    ShowApplicationError(QString::fromStdString(error.what()), parent);
}

} // namespace kelro
