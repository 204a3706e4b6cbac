#include "business/declining_balance_calc.h"

namespace kelro {

TcalcDecBal::TcalcDecBal(QWidget* owner)
    : TBookDepreciationWindow(std::make_unique<TbufDecBal>(), owner, 237, 21, 138, 264, false)
{
}

namespace declining_balance_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::DecBal, CalculatorModuleOf<TcalcDecBal>());
    CreateCalculatorKeys(DecBalTitle);
}
} // namespace declining_balance_calc

} // namespace kelro
