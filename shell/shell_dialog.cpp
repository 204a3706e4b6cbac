#include "shell/shell_dialog.h"

#include "platform/entry_fields.h"
#include "platform/help.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QVariant>

namespace kelro {

namespace {
// The same property the calculator windows use, so one control can serve both.
constexpr const char* kHelpContextProperty = "kelroHelpContext";
} // namespace

namespace {
// A dialog border: a title, the system menu and the close box, and never a
// minimise or maximise box.
Qt::WindowFlags DialogBorder(Qt::WindowFlags asked)
{
    return (asked | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
            Qt::CustomizeWindowHint) &
           ~Qt::WindowMinMaxButtonsHint;
}
} // namespace

TShellDialog::TShellDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, DialogBorder(flags)) {}

QWidget* TShellDialog::FirstField() const
{
    // In Tab order, past the buttons: most dialogs make their buttons before
    // the fields they were opened for, so the chain starts on a button.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this) || w->focusProxy() ||
            w->window() != this)
            continue;
        // Buttons (check boxes and radio buttons too: a dialog of choices
        // alone keeps its default button) and page tabs are not typed in.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            continue;
        return w;
    }
    return nullptr;
}

void TShellDialog::showEvent(QShowEvent* event)
{
    // A dialog border cannot be resized (so no window manager offers to
    // maximise it). A dialog that chose its size keeps it (never smaller than
    // its contents need); one that did not is as large as its contents.
    if (minimumSize() != maximumSize()) {
        if (testAttribute(Qt::WA_Resized))
            setFixedSize(size().expandedTo(minimumSizeHint()));
        else if (layout()) {
            layout()->setSizeConstraint(QLayout::SetFixedSize);
            // Take that size now, not on the next layout pass: the dialog is
            // placed over its owner next, and placed at a stale size it can
            // end up partly off the screen.
            layout()->activate();
        }
    }
    // Typing starts in the first field, never on the default button, where
    // digits would go nowhere and Enter would keep the old value. A dialog
    // that chose its focus keeps it.
    if (!focusWidget())
        if (QWidget* field = FirstField())
            field->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

bool TShellDialog::TakeTypedEntries()
{
    for (TEntryField* field : findChildren<TEntryField*>()) {
        if (!field->KeepsRefusedText() || field->window() != this || field->Commit())
            continue;
        // On a page not shown, the page comes forward first.
        for (QWidget* w = field; w && w != this; w = w->parentWidget())
            if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget()))
                pages->setCurrentWidget(w);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return false;
    }
    return true;
}

void TShellDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!TakeTypedEntries())
            return;
    } else {
        RevertRefusedEntries();
    }
    Closing(result);
    QDialog::done(result);
}

void TShellDialog::RevertRefusedEntries()
{
    for (TEntryField* field : findChildren<TEntryField*>())
        if (field->HasRefusedText())
            field->Revert();
}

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
