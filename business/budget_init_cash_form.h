#pragma once
// Initial Cash: edits the cash on hand that the budget's cash-flow report
// starts its balance from.
#include "shell/shell_dialog.h"

class QPushButton;

namespace kelro {

class TNumericField;

class TfrmInitialCash : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmInitialCash(QWidget* parent = nullptr);

    TNumericField* oedInitialCash;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel
};

// Shows the dialog on value; after OK value holds the edited amount and the
// result is true. Cancel (or the close box) returns false and leaves value.
bool EditInitialCash(double& value, QWidget* parent = nullptr);

} // namespace kelro
