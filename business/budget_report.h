#pragma once
// The budget's printed reports and its clipboard text, made from the month
// records and the names on the amount pages:
//   the monthly budget (a page per month and type, an optional cover page
//   and "Prepared For" footer), the cash flows of one type over a range of
//   months, the income and expense analysis (projected against actual over
//   summed months), and the text listing of one month or all twelve.
// Plain C++ over TReport; positions are inches from the left edge, and a
// text placed "right at" a position ends there.
#include <array>
#include <string>

#include "business/budget_month.h"
#include "engine/amortization/amort_account_rec.h"

namespace kelro {

class TReport;

// What the buffer sets before each report.
struct TBudgetReportSettings {
    int FirstMonth = 0;    // 0-11
    int LastMonth = 11;    // 0-11
    int RangeChoice = 0;   // 0 the current month, 1 the range, 2 all months
    int PrintWhat = 0;     // 0 actual, 1 projected, 2 both
    int CurrentMonth = 0;  // the window's month at print time
    int PercentBasis = 0;  // 0 projected, 1 actual
    bool PreparedFor = false;
};

// The names as the amount pages show them.
struct TBudgetLabels {
    std::array<std::string, BudgetAccountCount> Accounts; // amount order
    std::string TotalIncome;   // "Total Income for Month:"
    std::string Surplus;       // "Surplus or Deficit This Period:"
    std::string TotalExpenses; // "Total Expenses"
};

// Who the monthly report is prepared for and by, and the date it shows.
struct TBudgetPreparedFor {
    TAmortAccountRec Account;
    std::string Preparer;
    std::string PreparedOn; // today through the date mask, four-digit year
};

// A label without its accelerator: the first "&" goes, and for the three
// built-in names with both an accelerator and a "&&" (accounts 9, 11 and
// 29) the first "&" goes twice.
std::string BudgetReportLabel(int code, const std::string& label);

// The monthly budget. Raises std::out_of_range for a month outside 0-11.
void PrintBudgetMonthly(TReport& report, TBudgetReportSettings settings, const TBudgetLabels& labels,
                        const TBudgetMonths& months, const TBudgetPreparedFor& contact);
// The cash flows of one type (0 projected, 1 actual) from the first to the
// last month (none when the last is before the first), with the running
// balance from the initial cash on hand.
void PrintBudgetCashFlows(TReport& report, const std::string& title, int type, int firstMonth, int lastMonth,
                          double initialCash, const TBudgetYear& months);
// The income and expense analysis of the projected and actual sums.
void PrintBudgetAnalysis(TReport& report, const std::string& title, const TBudgetMonthRec& projected,
                         const TBudgetMonthRec& actual);
// Actual as a whole percentage of projected (ties to even); 0 when the
// projected value is 0.
long long BudgetPercentOf(double projected, double actual);

// The clipboard listing of one month (both types) or of all twelve.
std::string BudgetClipboardText(bool allMonths, int month, const TBudgetLabels& labels,
                                const TBudgetMonths& months);

} // namespace kelro
