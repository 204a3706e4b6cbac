#include "shell/shell_dialog.h"

#include "platform/help.h"

#include <QKeyEvent>
#include <QVariant>

namespace kelro {

namespace {
// The same property the calculator windows use, so one control can serve both.
constexpr const char* kHelpContextProperty = "kelroHelpContext";
} // namespace

TShellDialog::TShellDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TShellDialog::SetHelpContext(QWidget* control, int context)
{
    if (control)
        control->setProperty(kHelpContextProperty, context);
}

int TShellDialog::HelpContextOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHelpContextProperty);
        if (v.isValid() && v.toInt() != 0)
            return v.toInt();
        if (w->isWindow())
            break;
    }
    return 0;
}

void TShellDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        QWidget* focus = focusWidget();
        ShowHelpContext(HelpContextOf(focus ? focus : this), this);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kelro
