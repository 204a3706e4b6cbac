#include "business/business_modules.h"

#include "business/budget_calc.h"
#include "business/declining_balance_calc.h"
#include "business/eoq_calc.h"
#include "business/fixed_income_calc.h"
#include "business/gross_pro_calc2.h"
#include "business/macrs_calc.h"
#include "business/net_worth_calc.h"
#include "business/pur_pwr_calc2.h"
#include "business/straight_line_calc.h"
#include "business/sum_years_calc.h"
#include "business/wt_avg_calc2.h"

namespace kelro {

// One line per calculator module of this folder, in the order of the launch
// table. A calculator that is not listed keeps its main-window button and
// menu item disabled.
void RegisterBusinessModules()
{
    declining_balance_calc::RegisterModule();
    macrs_calc::RegisterModule();
    straight_line_calc::RegisterModule();
    sum_years_calc::RegisterModule();
    fixed_income_calc::RegisterModule();
    budget_calc::RegisterModule();
    eoq_calc::RegisterModule();
    gross_pro_calc2::RegisterModule();
    net_worth_calc::RegisterModule();
    pur_pwr_calc2::RegisterModule();
    wt_avg_calc2::RegisterModule();
}

} // namespace kelro
