#include "app/calculator_modules.h"

#include "advisors/advisors_modules.h"
#include "amortization/amortization_modules.h"
#include "business/business_modules.h"
#include "finance/finance_modules.h"
#include "loans/loans_modules.h"

namespace kelro {

void RegisterBuiltCalculatorModules()
{
    RegisterFinanceModules();
    RegisterLoansModules();
    RegisterAmortizationModules();
    RegisterBusinessModules();
    RegisterAdvisorsModules();
}

} // namespace kelro
