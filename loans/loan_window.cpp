#include "loans/loan_window.h"

#include <QFont>
#include <QGridLayout>

namespace kelro {

void TLoanWindow::AddLoanDefaults(int rateContext, bool localRateMask)
{
    QGridLayout* g = LocalDefaultsGrid();
    const std::string rateMask = localRateMask ? LoanRateMask() : DesignRateMask;
    SetHelpContext(AddNumeric(g, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, rateMask), rateContext);
    SetHelpContext(AddCombo(g, 1, "lDefaultPYR", "cbxDefaultPYR"), 127);
    SetHelpContext(AddCombo(g, 2, "lDefaultCmpPYR", "cbxDefaultCmpPYR"), 13);
    SetHelpContext(AddCombo(g, 3, "lDefaultPmtMthd", "cbxDefaultPmtMthd"), 17);
    SetHelpContext(AddCombo(g, 4, "lDefaultAmortMthd", "cbxDefaultAmortMthd"), 12);
}

QLabel* TLoanWindow::AddHint(int row, const char* name, const QString& text)
{
    auto* hint = new QLabel(text, InputGrid()->parentWidget());
    hint->setObjectName(name);
    hint->setAlignment(Qt::AlignCenter);
    QFont f = hint->font();
    f.setBold(true);
    f.setItalic(true);
    hint->setFont(f);
    InputGrid()->addWidget(hint, row, 0, 1, 3);
    return hint;
}

} // namespace kelro
