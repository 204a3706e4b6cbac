#include "loans/loans_modules.h"

#include "loans/accel_pmt_calc.h"
#include "loans/affd_hse_calc.h"
#include "loans/balloon_pmt_calc2.h"
#include "loans/loan_calc.h"
#include "loans/remain_bal_calc.h"
#include "loans/sec_mortgage_calc.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterLoansModules()
{
    accel_pmt_calc::RegisterModule();
    affd_hse_calc::RegisterModule();
    balloon_pmt_calc2::RegisterModule();
    loan_calc::RegisterModule();
    remain_bal_calc::RegisterModule();
    sec_mortgage_calc::RegisterModule();
}

} // namespace kelro
