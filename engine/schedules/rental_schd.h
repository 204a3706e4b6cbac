#pragma once
// Rental property analysis: what a property bought on a closing date and sold
// on a date of sale yields, calendar year by calendar year, in cash and after
// taxes. The holding period is simulated month by month (rents, operating
// expenses, up to two mortgages with points, property taxes, depreciation and
// the sale) and the months are folded into calendar years.
//
// Money is Currency and every intermediate sum or product is rounded to the
// 1/10000 (half to even); percentages are percents (7.5 means 7.5 %).
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/loans/loan_equations.h"
#include "engine/dates/st_date.h"

namespace kelro {

// Mortgage payment methods (MortgagePaymentMethodNames) and tax effects
// (TaxEffectNames).
enum : uint8_t { mpNormal = 0, mpFixed = 1, mpInterestOnly = 2 };
enum : uint8_t { teAllAdvantages = 0, teNotConsidered = 1, teNoDepreciation = 2 };

// The inputs of one analysis, in the order the calculator passes them.
struct TRentalAnalysisInputs {
    int32_t Payments1 = 0;          // monthly payments of the first mortgage
    Currency Price;                 // purchase price
    double BusinessUse = 0;         // %
    Currency FutureValue;           // selling price; 0: grown from the price by the appreciation
    double Appreciation = 0;        // % a year
    Currency Mortgage1;
    double Rate1 = 0;               // % a year
    double Points1 = 0;             // % of the first mortgage
    double TaxBracket = 0;          // %
    Currency MonthlyExpenses;
    double ExpenseIncrease = 0;     // % a year
    Currency Improvements;          // initial improvements
    Currency PropertyTaxes;         // a year
    double PropertyTaxIncrease = 0; // % a year
    double UsefulLife = 0;          // years, may hold a fraction (27.5)
    double SellingCosts = 0;        // % of the selling price
    Currency Mortgage2;
    double Rate2 = 0;
    int32_t Payments2 = 0;
    double Points2 = 0;
    Currency AllowableLosses;       // a year
    Currency MonthlyRents;
    double RentIncrease = 0;        // % a year
    double Occupancy = 0;           // %
    uint8_t Method1 = mpNormal;
    TStDate ClosingDate = 0;
    TStDate SaleDate = 0;
    uint8_t Method2 = mpNormal;
    uint8_t TaxEffect = teAllAdvantages;
    Currency DepreciationBasis;
};

// One calendar year of the analysis. Money in currency units.
struct TRentalYearRow {
    int32_t Year = 0;    // calendar year
    int32_t Months = 0;  // months of that year that count
    double ActualCashIn = 0;
    double ActualCashOut = 0;
    double NetTaxEffect = 0; // positive is a tax saving
    double AfterTaxCF = 0;
    double CumulativeCF = 0;
};

class TschRentalAnalysis {
public:
    // Holding periods of this many whole years or more are refused.
    static constexpr int MaxHoldingYears = 40;

    // Replaces *rows by one row per calendar year from the closing year to
    // the sale year. The sale is booked in the calendar month it falls in.
    // Raises (leaving *rows untouched):
    //   520 when rows is null;
    //   512 for an invalid date, a payment method or tax effect code outside
    //       0..2, a negative payment count or a percentage that is not finite;
    //   513 when the closing date is not before the date of sale;
    //   532 when the holding period is 40 whole years or more.
    void Calculate(std::vector<TRentalYearRow>* rows, const TRentalAnalysisInputs& in);

private:
    TequLoan loan_;
    TequRate rate_;
    const uint8_t rateBasis_ = 0;
};

} // namespace kelro
