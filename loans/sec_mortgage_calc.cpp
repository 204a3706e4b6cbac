#include "loans/sec_mortgage_calc.h"

#include <QGridLayout>

namespace kelro {

TcalcSecMortgage::TcalcSecMortgage(QWidget* owner) : TLoanWindow(std::make_unique<TbufSecondMortgage>(), owner)
{
    QGridLayout* g = InputGrid();
    const std::string money = LoanMoneyMask();
    // Made in tab order: the first rate comes before the first term.
    SetHelpContext(AddNumeric(g, 0, "lPP", "oedPP", FieldType::Double, money), 246);
    SetHelpContext(AddNumeric(g, 1, "lCA", "oedCA", FieldType::Double, money), 162);
    SetHelpContext(AddNumeric(g, 2, "lFM", "oedFM", FieldType::Double, money), 247);
    SetHelpContext(AddNumeric(g, 3, "lFIR", "oedFIR", FieldType::Single, LoanRateMask()), 248);
    SetHelpContext(AddNumeric(g, 4, "lFT", "oedFT", FieldType::Integer, LoanCountMask()), 249);
    SetHelpContext(AddNumeric(g, 5, "lSIR", "oedSIR", FieldType::Single, LoanRateMask()), 250);
    AddResult(g, 6, "lFP", "oedFP", FieldType::Double, money);
    AddResult(g, 7, "lSP", "oedSP", FieldType::Double, money);
    AddResult(g, 8, "lBP", "oedBP", FieldType::Double, money);
    SetHelpContext(AddResult(g, 9, "lSM", "oedSM", FieldType::Double, money), 251);

    QGridLayout* o = LocalDefaultsGrid();
    SetHelpContext(AddNumeric(o, 0, "lDefaultFIR", "oedDefaultFIR", FieldType::Single, LoanRateMask()), 248);
    SetHelpContext(AddNumeric(o, 1, "lDefaultSIR", "oedDefaultSIR", FieldType::Single, LoanRateMask()), 250);
    SetMainHelpContext(251);
}

namespace sec_mortgage_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::SecMortgage, CalculatorModuleOf<TcalcSecMortgage>());
    CreateCalculatorKeys(TbufSecondMortgage::kTitle);
}
} // namespace sec_mortgage_calc

} // namespace kelro
