#include "business/business_modules.h"

#include "business/budget_calc.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterBusinessModules()
{
    budget_calc::RegisterModule();
}

} // namespace kelro
