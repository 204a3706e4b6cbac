#include "loans/accel_pmt_calc.h"

#include <QGridLayout>

namespace kelro {

TcalcAccPmt::TcalcAccPmt(QWidget* owner) : TLoanWindow(std::make_unique<TbufAcceleratedPmt>(), owner)
{
    QGridLayout* g = InputGrid();
    SetHelpContext(AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, LoanMoneyMask()), 6);
    SetHelpContext(AddNumeric(g, 1, "lNumPmts", "oedNumPmts", FieldType::Integer, LoanCountMask()), 97);
    SetHelpContext(AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, LoanRateMask()), 81);
    SetHelpContext(AddNumeric(g, 3, "lIncAfter", "oedIncAfter", FieldType::Integer, LoanCountMask()), 395);
    SetHelpContext(AddNumeric(g, 4, "lExtraPd", "oedExtraPd", FieldType::Double, LoanMoneyMask()), 57);
    SetHelpContext(AddCombo(g, 5, "lPYR", "cbxPYR"), 127);
    SetHelpContext(AddCombo(g, 6, "lCmpPYR", "cbxCmpPYR"), 13);
    SetHelpContext(AddCombo(g, 7, "lPmtMthd", "cbxPmtMthd"), 17);
    SetHelpContext(AddCombo(g, 8, "lAmortMthd", "cbxAmortMthd"), 12);
    AddResult(g, 9, "lNewNumPmts", "oedNewNumPmts", FieldType::Integer, LoanCountMask());
    AddResult(g, 10, "lIntSaved", "oedIntSaved", FieldType::Double, LoanMoneyMask());
    AddLoanDefaults(81, false);
    SetMainHelpContext(32);
}

namespace accel_pmt_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::AccPmt, CalculatorModuleOf<TcalcAccPmt>());
    CreateCalculatorKeys(TbufAcceleratedPmt::kTitle);
}
} // namespace accel_pmt_calc

} // namespace kelro
