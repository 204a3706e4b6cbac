#include "finance/finance_modules.h"

#include "finance/annuity_calc.h"
#include "finance/equrate_calc.h"
#include "finance/fv_calc.h"
#include "finance/int_rate_calc.h"
#include "finance/interest_calc.h"
#include "finance/irr_calc.h"
#include "finance/netpv_calc.h"
#include "finance/pmt_req_calc.h"
#include "finance/pv_calc.h"
#include "finance/pv_series_calc.h"
#include "finance/rental_calc.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterFinanceModules()
{
    interest_calc::RegisterModule();
    equrate_calc::RegisterModule();
    int_rate_calc::RegisterModule();
    irr_calc::RegisterModule();
    netpv_calc::RegisterModule();
    pmt_req_calc::RegisterModule();
    pv_calc::RegisterModule();
    annuity_calc::RegisterModule();
    fv_calc::RegisterModule();
    pv_series_calc::RegisterModule();
    rental_calc::RegisterModule();
}

} // namespace kelro
