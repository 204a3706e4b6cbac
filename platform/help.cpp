#include "platform/help.h"

#include "platform/message_box.h"

#include <QWidget>

namespace kelro {

namespace {

QString TitleOf(QWidget* window)
{
    QWidget* w = window ? window->window() : nullptr;
    return w ? w->windowTitle() : QString();
}

void Tell(QWidget* window, int context)
{
    ShowMessage(window, ApplicationCaption(), HelpNotInstalledText(TitleOf(window), context),
                MsgIcon::Information);
}

} // namespace

QString HelpNotInstalledText(const QString& windowTitle, int context)
{
    QString text = windowTitle.isEmpty() ? QString("Help") : QString("Help for \"%1\"").arg(windowTitle);
    if (context >= 0) text += QString(" (topic %1)").arg(context);
    text += QString(" is not available: the help file \"%1\" is not installed.").arg(HelpFileName);
    return text;
}

void ShowHelpContext(int context, QWidget* window) { Tell(window, context < 0 ? 0 : context); }
void ShowHelpContents(QWidget* window) { Tell(window, -1); }
void ShowHelpSearch(QWidget* window) { Tell(window, -1); }

} // namespace kelro
