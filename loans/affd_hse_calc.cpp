#include "loans/affd_hse_calc.h"

#include <QGridLayout>

namespace kelro {

TcalcAffHse::TcalcAffHse(QWidget* owner) : TLoanWindow(std::make_unique<TbufAffHse>(), owner)
{
    QGridLayout* g = InputGrid();
    const std::string money = LoanMoneyMask();
    SetHelpContext(AddNumeric(g, 0, "lAnnualIncome", "oedAnnualIncome", FieldType::Double, money), 161);
    SetHelpContext(AddNumeric(g, 1, "lCashAvailable", "oedCashAvailable", FieldType::Double, money), 162);
    SetHelpContext(AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, LoanRateMask()), 9);
    SetHelpContext(AddNumeric(g, 3, "lNumPmts", "oedNumPmts", FieldType::Integer, LoanCountMask()), 97);
    SetHelpContext(AddNumeric(g, 4, "lEstTaxIns", "oedEstTaxIns", FieldType::Double, money), 163);
    SetHelpContext(AddNumeric(g, 5, "lEstMaintenance", "oedEstMaintenance", FieldType::Double, money), 164);
    SetHelpContext(AddNumeric(g, 6, "lPercentIncome", "oedPercentIncome", FieldType::Single, LoanRateMask()), 165);
    AddResult(g, 7, "lPV", "oedPV", FieldType::Double, money);
    AddResult(g, 8, "lAffordableAmount", "oedAffordableAmount", FieldType::Double, money);
    auto* result = new QLabel(g->parentWidget());
    result->setObjectName("lResult");
    result->setAlignment(Qt::AlignCenter);
    g->addWidget(result, 9, 0, 1, 3);
    // Room for the longest sentence the calculation can write.
    result->setMinimumWidth(result->fontMetrics().horizontalAdvance("Available cash is 100.0% of house price.") + 8);

    SetHelpContext(AddNumeric(LocalDefaultsGrid(), 0, "lDefaultAnnualRate", "oedDefaultAnnualRate", FieldType::Single,
                              DesignRateMask),
                   81);
    SetMainHelpContext(214);
}

namespace affd_hse_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::AffHse, CalculatorModuleOf<TcalcAffHse>());
    CreateCalculatorKeys(TbufAffHse::kTitle);
}
} // namespace affd_hse_calc

} // namespace kelro
