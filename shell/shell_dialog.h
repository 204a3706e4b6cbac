#pragma once
// Base of the shell's small modal dialogs: a dialog border (title and close
// box, not resizable, no minimise or maximise box), help contexts per
// control and the F1 key, which shows the topic of the focused control (or
// of the dialog). It opens with the focus in its first field.
#include <QDialog>

namespace kelro {

class TShellDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShellDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The help context of a control (or of the dialog itself); 0 = none.
    static void SetHelpContext(QWidget* control, int context);
    // The context of the control, else of its nearest parent that has one.
    static int HelpContextOf(QWidget* control);

    // The field the focus starts in: the first in Tab order that takes typing
    // or a choice from a list (no button or page tab); nullptr when none does.
    QWidget* FirstField() const;

    // Takes over what is typed in the fields that keep refused text (see
    // TEntryField::SetKeepRefusedText). A field that refuses it keeps the
    // dialog open: it gets the focus with its text selected and says why
    // again; false then.
    bool TakeTypedEntries();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // OK refused while such a field holds a refused entry; any other close
    // (Cancel, Esc, the close box) puts its value back in place of it.
    void done(int result) override;
    // The dialog closes with result, its fields as they are kept: what a
    // dialog reads from them whatever way it closes.
    virtual void Closing(int /*result*/) {}
    // Every field showing a refused entry shows its value again.
    void RevertRefusedEntries();
};

} // namespace kelro
