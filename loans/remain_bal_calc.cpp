#include "loans/remain_bal_calc.h"

#include <QGridLayout>

namespace kelro {

TcalcRemBal::TcalcRemBal(QWidget* owner) : TLoanWindow(std::make_unique<TbufRemainingBalance>(), owner)
{
    QGridLayout* g = InputGrid();
    SetHelpContext(AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, LoanMoneyMask()), 6);
    SetHelpContext(AddNumeric(g, 1, "lNumPmts", "oedNumPmts", FieldType::Integer, LoanCountMask()), 97);
    SetHelpContext(AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, LoanRateMask()), 9);
    SetHelpContext(AddNumeric(g, 3, "lBalAfter", "oedBalAfter", FieldType::Integer, LoanCountMask()), 34);
    SetHelpContext(AddCombo(g, 4, "lPYR", "cbxPYR"), 127);
    SetHelpContext(AddCombo(g, 5, "lCmpPYR", "cbxCmpPYR"), 13);
    SetHelpContext(AddCombo(g, 6, "lPmtMthd", "cbxPmtMthd"), 17);
    SetHelpContext(AddCombo(g, 7, "lAmortMthd", "cbxAmortMthd"), 12);
    AddResult(g, 8, "lFV", "oedFV", FieldType::Double, LoanMoneyMask());
    AddResult(g, 9, "lPmt", "oedPmt", FieldType::Double, LoanMoneyMask());
    AddLoanDefaults(81, true);
    SetMainHelpContext(90);
}

namespace remain_bal_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::RemBal, CalculatorModuleOf<TcalcRemBal>());
    CreateCalculatorKeys(TbufRemainingBalance::kTitle);
}
} // namespace remain_bal_calc

} // namespace kelro
