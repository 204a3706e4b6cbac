/*
 * Holds the launch table, one row per calculator, which gives its id, button and menu names and
 * captions, window title, hint text and flag count. It also holds the launcher that opens and
 * tracks calculator windows. LaunchRowFor turns an id into its row for the main window's buttons
 * and menus. The launcher keeps two window cells per calculator. Launch finds a free cell, has the
 * calculator's module create and show the window, and adds it to the Windows menu. OpenWindows and
 * CloseAll walk the same cells, so the main window can close everything before the program exits.
 */
#include "shell/launcher.h"

#include "platform/message_box.h"
#include "shell/application_error.h"

#include <QMenu>

namespace kelro {

using Id = TCalculatorId;

// clang-format off
const std::array<TLaunchRow, CalculatorCount> LaunchTable = {{
    {Id::Interest, "TcalcInterest", "interest_calc", "Compound/Simple Interest Calculator", "btnCompSimpInt", "Comp/&Simple Int", "Compound/Simple Interest...", "mnuCmpSimpleInt", "LaunchInterest", 3, "Exact day interest &\rcalendar math"},
    {Id::EquivalentRate, "TcalcEquivalentRate", "equrate_calc", "Equivalent Rate Calculator", "btnEquRat", "&Equivalent Rates", "Equivalent Rate...", "mnuEquivalentRate", "LaunchEquivalentRate", 3, "Calculates equivalent rates at\rvarious compounding frequencies."},
    {Id::IntRate, "TcalcIntRate", "int_rate_calc", "Return on Investment (ROI)", "btnROI", "        ROI           ", "Interest Rate Earned...", "mnuInterestRateEarned", "LaunchIntRate", 3, "Return on Investment\rPercent gain or loss on an investment."},
    {Id::IRR, "TcalcIRR", "irr_calc", "Internal Rate of Return Calculator", "btnIRR", "        IRR                 ", "Internal Rate of Return (IRR)...", "mnuIRR", "LaunchIRR", 3, "Internal Rate of Return\rwith adjustable cash flows."},
    {Id::NetPV, "TcalcNetPV", "netpv_calc", "Net Present Value Calculator", "btnNetPV", "Net &Present Value", "Net Present Value (NPV)...", "mnuNetPV", "LaunchNetPV", 3, "Net Present Value\rwith adjustable cash flows."},
    {Id::PmtReq, "TcalcPmtReq", "pmt_req_calc", "Payment Required Calculator", "btnPayReq", "Payment Required", "Payment Required...", "mnuPaymentRequired", "LaunchPmtReq", 3, "Periodic Payment Required\rto reach some future amount."},
    {Id::PVAmount, "TcalcPVAmount", "pv_calc", "Present Value of an Amount Calculator", "btnPreValAmt", "PV of an &Amount", "Present Value of an Amount (PV)...", "mnuPVAmount", "LaunchPVAmount", 3, "Present Value\rcalculates today's value of a future amount."},
    {Id::DecBal, "TcalcDecBal", "declining_balance_calc", "Declining Balance Depreciation Calculator", "btnDecliningBalance", " Declining Balance", "Declining Balance...", "mnuDecliningBalance", "LaunchDecBal", 3, "Declining balance depreciation method."},
    {Id::MACRS, "TcalcMACRS", "macrs_calc", "MACRS Depreciation Calculator", "btnMACRS", "     MACRS", "MACRS...", "mnuMACRS", "LaunchMACRS", 3, "MACRS depreciation method."},
    {Id::SLDep, "TcalcSLDep", "straight_line_calc", "Straight Line Depreciation Calculator", "btnSLDep", " Straight Line", "Straight Line...", "mnuStraightLine", "LaunchSLDep", 3, "Straight line depreciation method."},
    {Id::SumOfYears, "TcalcSumOfYears", "sum_years_calc", "Sum-of-Years Depreciation Calculator", "btnSumYrs", "Sum of Years", "Sum-of-Years...", "mnuSumOfYears", "LaunchSumOfYears", 3, "Sum-of-Years depreciation method."},
    {Id::AccPmt, "TcalcAccPmt", "accel_pmt_calc", "Accelerated Payment Calculator", "btnAccPay", "Accelerated Pmt", "Accelerated Payment...", "mnuAccelPmt", "LaunchAccPmt", 3, "Calculates the effect of regular\rextra payments on a loan."},
    {Id::AffHse, "TcalcAffHse", "affd_hse_calc", "Affordable House Calculator", "btnAffHse", " Affordable House", "Affordable House...", "mnuAffordableHse", "LaunchAffHse", 3, "Calculate your affordable house."},
    {Id::BallPmt, "TcalcBallPmt", "balloon_pmt_calc2", "Balloon Payment Calculator", "btnBallPmt", " Balloon Payment", "Balloon Payment...", "mnuBalloonPmt", "LaunchBallPmt", 3, "Calculate for the unknown value which results\rin specified balloon balance."},
    {Id::Loan, "TcalcLoan", "loan_calc", "Loan Calculator", "btnLoan", "       &Loan", "Loan Calculator...", "mnuLoan", "LaunchLoan", 3, "Solve for any unknown\ramount of loan, rate, term or payment amount."},
    {Id::RemBal, "TcalcRemBal", "remain_bal_calc", "Remaining Balance Calculator", "btnRemBal", " &Remaining Balance", "Remaining Balance...", "mnuRemainingBal", "LaunchRemBal", 3, "Calculate the balloon or\rbalance of a loan."},
    {Id::SecMortgage, "TcalcSecMortgage", "sec_mortgage_calc", "Bridge Loan Calculator", "btnBridgeLoan", "   Bridge Loan", "Bridge Loan...", "mnuSecondMortgage", "LaunchSecMortgage", 3, "Cost of a\rsecond mortgage or bridge loan."},
    {Id::Amort, "TcalcAmort", "amort_calc", "Amortization Schedule", "btnAmortization", "  Amorti&zation", "Amortization Schedule...", "mnuAmortSchedule", "LaunchAmort", 5, "Create a flexible amortization schedule."},
    {Id::Annuity, "TcalcAnnuity", "annuity_calc", "Annuity Schedule", "btnAnnuity", "      Annuit&y", "Annuity...", "mnuAnnuity", "LaunchAnnuity", 5, "Calculates how long it\rwill take to deplete an amount."},
    {Id::FVSchd, "TcalcFVSchd", "fv_calc", "Future Value Schedule", "btnFVCalc", "   Fu&ture Value", "Future Value (FV)...", "mnuFV", "LaunchFVSchd", 5, "Calculates what a series of deposits\rwill be worth in the future."},
    {Id::PVSeries, "TcalcPVSeries", "pv_series_calc", "Present Value of a Series", "btnPVSeries", "  P&V of a Series", "Present Value of a Series...", "mnuPVSeries", "LaunchPVSeries", 5, "Calculates today's value\rfor a series of future payments"},
    {Id::RentalAnalysis, "TcalcRentalAnalysis", "rental_calc", "Rental Income Analysis Calculator", "btnRentalAnalysis", "Rental Inc Analysis", "Rental Income Analysis...", "mnuRentalIncome", "LaunchRentalAnalysis", 5, "Projects cash flow for a rental property."},
    {Id::FixedIncome, "TcalcFixedIncome", "fixed_income_calc", "Fixed Income/Bond Calculator", "btnBonds", "Bond Values/Yields", "Bonds / Fixed Income...", "mnuFixedIncome", "LaunchFixedIncome", 3, "Calculates values or yields\rfor fixed income securities."},
    {Id::Budget, "TcalcBudget", "budget_calc", "Budget Calculator", "btnBudget", "       &Budget", "Budget...", "mnuBudget", "LaunchBudget", 3, "Create a projected or actual budget\rfor up to 12 months"},
    {Id::EOQ, "TcalcEOQ", "eoq_calc", "Economic Ordering Quantity Calculator", "btnEOQ", "        EOQ", "EOQ...", "mnuEOQ", "LaunchEOQ", 3, "What is the most economical\rquantity to order for an item."},
    {Id::GrossProfit, "TcalcGrossProfit", "gross_pro_calc2", "Gross Profit Calculator", "btnGrossProfit", "   Gross Profit", "Gross Profit...", "mnuGrossProfit", "LaunchGrossProfit", 3, "Calculate gross and net profit on a series of sales."},
    {Id::NetWorth, "TcalcNetWorth", "net_worth_calc", "Net Worth Calculator", "btnNetWorth", "     &Net Worth", "Net Worth...", "mnuNetWorth", "LaunchNetWorth", 5, "Calculate your net worth."},
    {Id::PurPwr, "TcalcPurPwr", "pur_pwr_calc2", "Purchasing Power Calculator", "btnPurPwr", " Purchasin&g Power", "Purchasing Power....", "mnuPurchasingPower", "LaunchPurPwr", 3, "Calculates the past or future\rimpact of inflation."},
    {Id::WtAvg, "TcalcWtAvg", "wt_avg_calc2", "Weighted Average Calculator", "btnWtAvg", " Weighted Average", "Weighted Average...", "mnuWeightAvg", "LaunchWtAvg", 3, "Calculates the weighted average\ron a series of transactions."},
    {Id::BreakEven, "TadvBreakEven", "break_even_calc", "Break Even Point Calculator", "btnBreakEven", " Brea&k Even Point", "Break Even...", "mnuBreakEven", "LaunchBreakEven", 3, "Calculates the break-even point."},
    {Id::Refinance, "TadvRefinance", "refinance_calc", "Refinance Advisor", "btnRefinance", "      Refinance", "Refinance...", "mnuRefinance", "LaunchRefinance", 3, "Does it pay to refinance a loan?"},
    {Id::LeaseBuy, "TadvLeaseBuy", "lease_buy_calc", "Lease v. Buy Advisor", "btnLeaseBuy", "   Lease vs Buy", "Lease v. Buy...", "mnuLeaseBuy", "LaunchLeaseBuy", 3, "Is it better to\rlease or buy an asset?"},
    {Id::LoanComp, "TadvLoanComp", "loan_compare_calc", "Loan Comparison Advisor", "btnLoanComp", "Loan Comparison", "Loan Cost Comparison...", "mnuLoanCompare", "LaunchLoanComp", 3, "Compare two loans side-by-side."},
}};
// clang-format on

const TLaunchRow& LaunchRowFor(TCalculatorId id)
{
    // Row k-1 is returned for id value k, so the table has to list the ids in the order of their
    // values. A value outside 1..CalculatorCount falls back to the first row instead of throwing.
    const int k = static_cast<int>(id);
    return LaunchTable.at(static_cast<size_t>(k >= 1 && k <= CalculatorCount ? k - 1 : 0));
}

// windowsMenu may be null: the main window builds its launcher before its menu exists and then
// replaces it with one that has the menu.
TCalculatorLauncher::TCalculatorLauncher(QWidget* owner, QMenu* windowsMenu) : owner_(owner), windowsMenu_(windowsMenu) {}

// Cells are numbered from 1; at() throws std::out_of_range for an index outside the array,
// including 0.
TCalcWindowCell& TCalculatorLauncher::Cell(int index) { return cells_.at(static_cast<size_t>(index - 1)); }

QWidget* TCalculatorLauncher::Launch(TCalculatorId id, const TCalculatorFlags& flags)
{
    // A calculator without a module opens nothing and returns null without any message.
    const TCalculatorModule* module = FindCalculatorModule(id);
    if (!module) return nullptr;
    const int k = static_cast<int>(id);
    int n = 1;
    // Calculator k owns cells 2k-1 and 2k. For k = 3, n = 1 tests cell 5; if it is occupied, n = 2
    // tests cell 6; if that is also taken, the limit message shows and null is returned. So each
    // calculator has at most two windows, and n ends as the new window's number, 1 or 2.
    while (!Cell(2 * k - 2 + n).isNull()) {
        if (n == 2) {
            ShowMessage(owner_, ApplicationTitle, MaximumWindowsMessage, MsgIcon::Information);
            return nullptr;
        }
        ++n;
    }
    TCalcWindowCell& cell = Cell(2 * k - 2 + n);
    // The module may return null, which leaves the cell empty and adds nothing to the menu.
    QWidget* window = module->CreateCalculatorWindow(owner_);
    if (!window) return nullptr;
    // The cell takes the window before it is shown, and its address goes to ShowCalculatorWindow
    // together with the window number.
    cell = window;
    TCalculatorFlags given = flags;
    // Rows with FlagCount 3 get Show Hints and Show Toolbar Hints switched off whatever the menu
    // says; rows with 5 pass every flag as checked. The caller's flags are copied, so its own
    // values stay unchanged.
    if (LaunchRowFor(id).FlagCount < 5) given.ShowHints = given.ShowToolbarHints = false;
    module->ShowCalculatorWindow(window, n, &cell, given);
    // The window is listed in the Windows menu given at construction.
    module->AddCalculatorMenuItem(window, windowsMenu_);
    return window;
}

// Returns only occupied cells, in cell order: by calculator id first, then window 1 before window
// 2.
QList<QWidget*> TCalculatorLauncher::OpenWindows() const
{
    QList<QWidget*> out;
    for (const auto& c : cells_)
        if (!c.isNull()) out << c.data();
    return out;
}

// Works from a list taken up front, so cells that change while windows close do not affect the
// loop. It keeps going after a refusal so every window is asked, and returns false if any window
// stayed open, which makes the main window cancel its own close.
bool TCalculatorLauncher::CloseAll()
{
    bool all = true;
    for (QWidget* w : OpenWindows())
        if (!w->close()) all = false;
    return all;
}

} // namespace kelro
