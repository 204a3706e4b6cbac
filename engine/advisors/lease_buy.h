#pragma once
// Lease versus buy: the yearly cash flows of buying an asset on credit and of
// leasing it for the shorter of the two terms, after tax, each year's flow
// discounted to today, and a plain-English narrative of the result.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/advisors/advisor_errors.h"
#include "engine/amortization/amort_schd.h"
#include "engine/depreciation/auto_tables.h"
#include "engine/core/currency.h"
#include "engine/depreciation/depreciation_row.h"
#include "engine/tvm/finance_equations.h"
#include "engine/loans/loan_equations.h"
#include "engine/depreciation/macrs.h"

namespace kelro {

// The 39 inputs, in the order the advisor hands them over. Money as
// Currency, rates and percentages in percent.
struct TLeaseBuyInputs {
    std::string AssetName;           // may be empty
    bool FinanceSalesTax = false;    // the purchase sales tax is financed
    Currency Price;
    float SalesTaxRate = 0;          // sales tax on the purchase
    Currency DownPayment;
    float LoanRate = 0;              // annual loan rate
    int16_t LoanPayments = 0;
    uint8_t LoanFrequency = 6;       // payment frequency code 1..10, also the loan's compounding
    bool OverridePurchaseEnd = false;
    Currency PurchaseEndValue;       // resale value at the end of financing (computed unless overridden)
    float InterestDeductiblePct = 0; // kept; the analysis deducts all interest of business use
    float DiscountRate = 0;          // discount rate or cost of capital
    int16_t BusinessUsePct = 0;
    float OrdinaryTaxRate = 0;       // marginal rate on ordinary income
    float SaleTaxRate = 0;           // marginal rate on the sale of the asset
    float PropertyTaxRate = 0;       // yearly
    bool PropertyTaxOnPurchase = false;
    bool PropertyTaxOnLease = false;
    bool Depreciate = false;         // tax depreciation on the purchase side
    float DepreciableLife = 0;       // years; 0 = the longer term in whole years, rounded up
    uint8_t DepreciationMethod = TequMACRSDep::Method200DB;
    Currency Section179;
    uint8_t AcquisitionTiming = 0;   // deduction of the acquisition costs: 0 First, 1 Amortize, 2 Last
    uint8_t LeaseTaxTiming = 0;      // lease sales tax: 0 First, 1 Amortize, 2 Last
    bool IsAuto = false;
    bool IsListed = false;
    Currency LeasePayment;
    int16_t LeasePayments = 0;
    uint8_t LeaseFrequency = 6;
    float LeaseSalesTaxRate = 0;     // sales or use tax at origination, on the price
    Currency RefundableDeposit;
    Currency AcquisitionCosts;       // non-refundable deposit or acquisition costs
    Currency MiscAnnualExpense;
    Currency TerminationFee;
    Currency LeaseEndValue;          // resale value at the end of the lease (computed unless overridden)
    bool OverrideLeaseEnd = false;
    Currency OptionPrice;            // end-of-lease purchase option
    bool IsQualified = false;        // qualified or Liberty Zone property (special allowance)
    bool IsElectric = false;         // electric automobile
};

class TadvLeaseBuy {
public:
    static constexpr int MonthsPerYear = 12;
    static constexpr int Columns = 32; // years 0 (origination) to 31
    using Column = std::array<double, Columns>;

    // Reads the automobile and lease-inclusion tables from dataFolder /
    // "auto.bin"; without them only automobiles and listed property fail (311).
    explicit TadvLeaseBuy(const std::filesystem::path& dataFolder);
    explicit TadvLeaseBuy(std::optional<TAutoTables> tables);

    // Computes both sides and rebuilds Narrative: four texts (a fifth stays
    // empty), each cut into lines of at most 85 characters and followed by
    // an empty line. The asset is placed in service today (engine/clock.h).
    // Raises, in this order: AdvisorCodeOutOfRange for a frequency outside
    // 1..10 or a negative lease payment count; 104 when either payment count
    // exceeds 373; 103 when either term exceeds 31 years; 102 for different
    // loan and lease periods per year; 103 when the last (partial) year of
    // the analysis would pass year 31; 105 for a zero price, 106 for a price
    // not above the down payment; 107 for a loan rate not above 0; 108 for
    // no loan payments; 109 to depreciate with no life. The depreciation
    // family's errors (305 business use outside 1..100, 313 a section 179
    // deduction at 50 % use or less, 311 an automobile without the tables,
    // 312 a bad method code), the loan family's 703 and the finance family's
    // 401 pass through. On any failure the results and narrative are those
    // of the last successful calculation.
    void Calculate(const TLeaseBuyInputs& inputs);

    TLeaseBuyInputs Inputs;

    // Derived from the terms.
    int32_t LoanPerYear = 0, LeasePerYear = 0;
    int32_t AnalysisPeriods = 0;              // the shorter term
    int32_t WholeYears = 0, ExtraPeriods = 0; // AnalysisPeriods / LoanPerYear, remainder
    int32_t LastYear = 0;                     // WholeYears, plus 1 for a partial last year

    // Yearly columns, outflows negative. Depreciation[y - 1] belongs to year y.
    Column Depreciation{}, AdjustedBasis{}, LoanPaymentsYear{}, InterestYear{}, PurchasePropertyTax{},
        FinanceDeductions{}, FinanceTaxSavings{}, PurchaseCashFlow{}, LeaseInclusion{}, LeasePaymentsYear{},
        LeasePropertyTax{}, LeaseDeductions{}, LeaseTaxSavings{}, LeaseCashFlow{};
    // Book values of the lease side's asset (the same asset, so the same figures).
    Column LeaseDepreciation{}, LeaseAdjustedBasis{};

    Currency SalesTax, FinancedAmount, LoanPayment, TotalLoanPayments, TotalInterest, TotalFinanceDeductions,
        TotalPurchasePropertyTax, LoanPayoff, PurchaseSaleTax, PurchasePV;
    Currency LeaseSalesTax, TotalLeasePayments, TotalLeasePropertyTax, LeaseSaleTax, LeasePV;
    // The lease sales tax spread over the payments of the analysis (then
    // LeaseSalesTax is 0), else 0.
    Currency SpreadLeaseSalesTax;
    Currency PurchaseEndValue, LeaseEndValue;
    // Lower bound of the automobile lease-inclusion row used (0 when none).
    int64_t LeaseInclusionValue = 0;
    // An automobile placed in service after the limit tables' last year
    // takes that year's limits: the year, else 0.
    int LaterYearLimits = 0;

    // The depreciation rows of the purchase (tax) and lease (book) runs.
    TDepreciationRows PurchaseRows, LeaseRows;
    std::array<std::string, 5> Texts;
    std::vector<std::string> Narrative;

private:
    void Compute();
    // Book depreciation and values of the asset at full cost and full use.
    void BookValues(Column& depreciation, Column& basis, TDepreciationRows& rows);
    void CopyRows(const TDepreciationRows& rows, Column& into) const;
    void BuildNarrative();

    TequMACRSDep macrs_;
    TequLoan loan_;
    TequRate rate_;
    TschSimpleNormalAmort schedule_;
};

} // namespace kelro
