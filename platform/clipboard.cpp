#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kelro {

void SetClipboardText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

} // namespace kelro
