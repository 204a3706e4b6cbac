#include "advisors/advisors_modules.h"

#include "advisors/break_even_calc.h"
#include "advisors/lease_buy_calc.h"
#include "advisors/loan_compare_calc.h"
#include "advisors/refinance_calc.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterAdvisorsModules()
{
    break_even_calc::RegisterModule();
    refinance_calc::RegisterModule();
    lease_buy_calc::RegisterModule();
    loan_compare_calc::RegisterModule();
}

} // namespace kelro
