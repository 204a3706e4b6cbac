#include "business/straight_line_calc.h"

namespace kelro {

TcalcSLDep::TcalcSLDep(QWidget* owner)
    : TBookDepreciationWindow(std::make_unique<TbufSLDep>(), owner, 307, 118, 244, 194, true)
{
}

namespace straight_line_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::SLDep, CalculatorModuleOf<TcalcSLDep>());
    CreateCalculatorKeys(SLDepTitle);
}
} // namespace straight_line_calc

} // namespace kelro
