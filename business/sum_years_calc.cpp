#include "business/sum_years_calc.h"

namespace kelro {

TcalcSumOfYears::TcalcSumOfYears(QWidget* owner)
    : TBookDepreciationWindow(std::make_unique<TbufSumofYears>(), owner, 352, 118, 244, 194, true)
{
}

namespace sum_years_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::SumOfYears, CalculatorModuleOf<TcalcSumOfYears>());
    CreateCalculatorKeys(SumOfYearsTitle);
}
} // namespace sum_years_calc

} // namespace kelro
