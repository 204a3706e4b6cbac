#pragma once
// Base of the shell's small modal dialogs: a dialog border (title and close
// box, not resizable, no minimise or maximise box), help contexts per
// control and the F1 key, which shows the topic of the focused control (or
// of the dialog).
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace kelro
