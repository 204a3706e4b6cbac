#include "loans/loan_calc.h"

#include <QGridLayout>

namespace kelro {

TcalcLoan::TcalcLoan(QWidget* owner) : TLoanWindow(std::make_unique<TbufLoan>(), owner)
{
    QGridLayout* g = InputGrid();
    AddHint(0, "lEnterZero", "Enter a Zero '0'  for Unknown Value");
    SetHelpContext(AddNumeric(g, 1, "lPV", "oedPV", FieldType::Double, LoanMoneyMask()), 6);
    SetHelpContext(AddNumeric(g, 2, "lNumPmts", "oedNumPmts", FieldType::Integer, LoanCountMask()), 97);
    SetHelpContext(AddNumeric(g, 3, "lRate", "oedRate", FieldType::Single, LoanRateMask()), 9);
    SetHelpContext(AddNumeric(g, 4, "lPmt", "oedPmt", FieldType::Double, LoanMoneyMask()), 4);
    SetHelpContext(AddCombo(g, 5, "lPYR", "cbxPYR"), 127);
    SetHelpContext(AddCombo(g, 6, "lCmpPYR", "cbxCmpPYR"), 13);
    SetHelpContext(AddCombo(g, 7, "lPmtMthd", "cbxPmtMthd"), 17);
    SetHelpContext(AddCombo(g, 8, "lAmortMthd", "cbxAmortMthd"), 12);
    AddResult(g, 9, "lInterest", "oedInterest", FieldType::Double, LoanMoneyMask());
    lAsteriskPV = AddMarker(1, "lAsteriskPV");
    lAsteriskNumPmts = AddMarker(2, "lAsteriskNumPmts");
    lAsteriskRate = AddMarker(3, "lAsteriskRate");
    lAsteriskPmt = AddMarker(4, "lAsteriskPmt");
    AddLoanDefaults(9, true);
    SetMainHelpContext(125);
}

void TcalcLoan::AfterCalc()
{
    CalculatedFlag = true;
    ShowSolvedMarker();
}

void TcalcLoan::ShowSolvedMarker()
{
    QLabel* shown = nullptr;
    switch (Buf().Unknown) {
    case luAmount: shown = lAsteriskPV; break;
    case luTerm: shown = lAsteriskNumPmts; break;
    case luRate: shown = lAsteriskRate; break;
    case luPayment: shown = lAsteriskPmt; break;
    default: break;
    }
    ShowMarker({lAsteriskPV, lAsteriskNumPmts, lAsteriskRate, lAsteriskPmt}, shown, CalculatedFlag);
}

namespace loan_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::Loan, CalculatorModuleOf<TcalcLoan>());
    CreateCalculatorKeys(TbufLoan::kTitle);
}
} // namespace loan_calc

} // namespace kelro
