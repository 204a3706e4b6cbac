#include "amortization/amortization_modules.h"

#include "amortization/amort_calc.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterAmortizationModules()
{
    amort_calc::RegisterModule();
}

} // namespace kelro
