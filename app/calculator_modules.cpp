// Registers every calculator module that is built into the program.
//
// Each calculator module <folder>/<module>.cpp defines, in namespace
// kelro::<module>, a function RegisterModule() that registers its entry
// functions under its calculator's id (RegisterCalculatorModule) and creates
// its registry keys. The module is taken in as soon as its header
// <folder>/<module>.h exists; until then its button and menu item stay
// disabled. The build recompiles this file whenever a calculator header is
// added.
#include "shell/calculator_module.h"

// The entry point of every calculator module of the launch table.
namespace kelro::interest_calc { void RegisterModule(); }
namespace kelro::equrate_calc { void RegisterModule(); }
namespace kelro::int_rate_calc { void RegisterModule(); }
namespace kelro::irr_calc { void RegisterModule(); }
namespace kelro::netpv_calc { void RegisterModule(); }
namespace kelro::pmt_req_calc { void RegisterModule(); }
namespace kelro::pv_calc { void RegisterModule(); }
namespace kelro::declining_balance_calc { void RegisterModule(); }
namespace kelro::macrs_calc { void RegisterModule(); }
namespace kelro::straight_line_calc { void RegisterModule(); }
namespace kelro::sum_years_calc { void RegisterModule(); }
namespace kelro::accel_pmt_calc { void RegisterModule(); }
namespace kelro::affd_hse_calc { void RegisterModule(); }
namespace kelro::balloon_pmt_calc2 { void RegisterModule(); }
namespace kelro::loan_calc { void RegisterModule(); }
namespace kelro::remain_bal_calc { void RegisterModule(); }
namespace kelro::sec_mortgage_calc { void RegisterModule(); }
namespace kelro::amort_calc { void RegisterModule(); }
namespace kelro::annuity_calc { void RegisterModule(); }
namespace kelro::fv_calc { void RegisterModule(); }
namespace kelro::pv_series_calc { void RegisterModule(); }
namespace kelro::rental_calc { void RegisterModule(); }
namespace kelro::fixed_income_calc { void RegisterModule(); }
namespace kelro::budget_calc { void RegisterModule(); }
namespace kelro::eoq_calc { void RegisterModule(); }
namespace kelro::gross_pro_calc2 { void RegisterModule(); }
namespace kelro::net_worth_calc { void RegisterModule(); }
namespace kelro::pur_pwr_calc2 { void RegisterModule(); }
namespace kelro::wt_avg_calc2 { void RegisterModule(); }
namespace kelro::break_even_calc { void RegisterModule(); }
namespace kelro::refinance_calc { void RegisterModule(); }
namespace kelro::lease_buy_calc { void RegisterModule(); }
namespace kelro::loan_compare_calc { void RegisterModule(); }

#if __has_include("finance/interest_calc.h")
#include "finance/interest_calc.h"
#define KELRO_BUILT_interest_calc 1
#endif
#if __has_include("finance/equrate_calc.h")
#include "finance/equrate_calc.h"
#define KELRO_BUILT_equrate_calc 1
#endif
#if __has_include("finance/int_rate_calc.h")
#include "finance/int_rate_calc.h"
#define KELRO_BUILT_int_rate_calc 1
#endif
#if __has_include("finance/irr_calc.h")
#include "finance/irr_calc.h"
#define KELRO_BUILT_irr_calc 1
#endif
#if __has_include("finance/netpv_calc.h")
#include "finance/netpv_calc.h"
#define KELRO_BUILT_netpv_calc 1
#endif
#if __has_include("finance/pmt_req_calc.h")
#include "finance/pmt_req_calc.h"
#define KELRO_BUILT_pmt_req_calc 1
#endif
#if __has_include("finance/pv_calc.h")
#include "finance/pv_calc.h"
#define KELRO_BUILT_pv_calc 1
#endif
#if __has_include("business/declining_balance_calc.h")
#include "business/declining_balance_calc.h"
#define KELRO_BUILT_declining_balance_calc 1
#endif
#if __has_include("business/macrs_calc.h")
#include "business/macrs_calc.h"
#define KELRO_BUILT_macrs_calc 1
#endif
#if __has_include("business/straight_line_calc.h")
#include "business/straight_line_calc.h"
#define KELRO_BUILT_straight_line_calc 1
#endif
#if __has_include("business/sum_years_calc.h")
#include "business/sum_years_calc.h"
#define KELRO_BUILT_sum_years_calc 1
#endif
#if __has_include("loans/accel_pmt_calc.h")
#include "loans/accel_pmt_calc.h"
#define KELRO_BUILT_accel_pmt_calc 1
#endif
#if __has_include("loans/affd_hse_calc.h")
#include "loans/affd_hse_calc.h"
#define KELRO_BUILT_affd_hse_calc 1
#endif
#if __has_include("loans/balloon_pmt_calc2.h")
#include "loans/balloon_pmt_calc2.h"
#define KELRO_BUILT_balloon_pmt_calc2 1
#endif
#if __has_include("loans/loan_calc.h")
#include "loans/loan_calc.h"
#define KELRO_BUILT_loan_calc 1
#endif
#if __has_include("loans/remain_bal_calc.h")
#include "loans/remain_bal_calc.h"
#define KELRO_BUILT_remain_bal_calc 1
#endif
#if __has_include("loans/sec_mortgage_calc.h")
#include "loans/sec_mortgage_calc.h"
#define KELRO_BUILT_sec_mortgage_calc 1
#endif
#if __has_include("loans/amort_calc.h")
#include "loans/amort_calc.h"
#define KELRO_BUILT_amort_calc 1
#endif
#if __has_include("finance/annuity_calc.h")
#include "finance/annuity_calc.h"
#define KELRO_BUILT_annuity_calc 1
#endif
#if __has_include("finance/fv_calc.h")
#include "finance/fv_calc.h"
#define KELRO_BUILT_fv_calc 1
#endif
#if __has_include("finance/pv_series_calc.h")
#include "finance/pv_series_calc.h"
#define KELRO_BUILT_pv_series_calc 1
#endif
#if __has_include("finance/rental_calc.h")
#include "finance/rental_calc.h"
#define KELRO_BUILT_rental_calc 1
#endif
#if __has_include("business/fixed_income_calc.h")
#include "business/fixed_income_calc.h"
#define KELRO_BUILT_fixed_income_calc 1
#endif
#if __has_include("business/budget_calc.h")
#include "business/budget_calc.h"
#define KELRO_BUILT_budget_calc 1
#endif
#if __has_include("business/eoq_calc.h")
#include "business/eoq_calc.h"
#define KELRO_BUILT_eoq_calc 1
#endif
#if __has_include("business/gross_pro_calc2.h")
#include "business/gross_pro_calc2.h"
#define KELRO_BUILT_gross_pro_calc2 1
#endif
#if __has_include("business/net_worth_calc.h")
#include "business/net_worth_calc.h"
#define KELRO_BUILT_net_worth_calc 1
#endif
#if __has_include("business/pur_pwr_calc2.h")
#include "business/pur_pwr_calc2.h"
#define KELRO_BUILT_pur_pwr_calc2 1
#endif
#if __has_include("business/wt_avg_calc2.h")
#include "business/wt_avg_calc2.h"
#define KELRO_BUILT_wt_avg_calc2 1
#endif
#if __has_include("advisors/break_even_calc.h")
#include "advisors/break_even_calc.h"
#define KELRO_BUILT_break_even_calc 1
#endif
#if __has_include("advisors/refinance_calc.h")
#include "advisors/refinance_calc.h"
#define KELRO_BUILT_refinance_calc 1
#endif
#if __has_include("advisors/lease_buy_calc.h")
#include "advisors/lease_buy_calc.h"
#define KELRO_BUILT_lease_buy_calc 1
#endif
#if __has_include("advisors/loan_compare_calc.h")
#include "advisors/loan_compare_calc.h"
#define KELRO_BUILT_loan_compare_calc 1
#endif

namespace kelro {

void RegisterBuiltCalculatorModules()
{
#ifdef KELRO_BUILT_interest_calc
    interest_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_equrate_calc
    equrate_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_int_rate_calc
    int_rate_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_irr_calc
    irr_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_netpv_calc
    netpv_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_pmt_req_calc
    pmt_req_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_pv_calc
    pv_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_declining_balance_calc
    declining_balance_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_macrs_calc
    macrs_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_straight_line_calc
    straight_line_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_sum_years_calc
    sum_years_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_accel_pmt_calc
    accel_pmt_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_affd_hse_calc
    affd_hse_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_balloon_pmt_calc2
    balloon_pmt_calc2::RegisterModule();
#endif
#ifdef KELRO_BUILT_loan_calc
    loan_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_remain_bal_calc
    remain_bal_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_sec_mortgage_calc
    sec_mortgage_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_amort_calc
    amort_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_annuity_calc
    annuity_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_fv_calc
    fv_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_pv_series_calc
    pv_series_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_rental_calc
    rental_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_fixed_income_calc
    fixed_income_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_budget_calc
    budget_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_eoq_calc
    eoq_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_gross_pro_calc2
    gross_pro_calc2::RegisterModule();
#endif
#ifdef KELRO_BUILT_net_worth_calc
    net_worth_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_pur_pwr_calc2
    pur_pwr_calc2::RegisterModule();
#endif
#ifdef KELRO_BUILT_wt_avg_calc2
    wt_avg_calc2::RegisterModule();
#endif
#ifdef KELRO_BUILT_break_even_calc
    break_even_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_refinance_calc
    refinance_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_lease_buy_calc
    lease_buy_calc::RegisterModule();
#endif
#ifdef KELRO_BUILT_loan_compare_calc
    loan_compare_calc::RegisterModule();
#endif
}

} // namespace kelro
