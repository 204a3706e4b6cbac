// The lease-versus-buy buffer's calculation: the record handed to the
// engine's analysis, and the 61-row cash-flow table written from what comes
// back.
#include "advisors/lease_buy_buffer.h"

#include <algorithm>

#include "engine/core/text_format.h"

namespace kelro {

namespace {

std::string Cell(double value) { return Format("%.0m", {value}); }

constexpr const char* kSeparatorLabel = "_____________________________";
constexpr const char* kSeparatorCell = "__________________";

} // namespace

void TbufLeaseBuy::Calculate()
{
    const auto money = [](double v) { return Currency::FromDouble(v); };
    const auto code = [](const TComboSlot& c) { return static_cast<uint8_t>(std::max(c.ItemIndex, 0)); };
    TLeaseBuyInputs in;
    in.AssetName = Rec.oedAsset;
    in.FinanceSalesTax = Rec.oedTaxFinanced;
    in.Price = money(Rec.oedPrice);
    in.SalesTaxRate = Rec.oedPurchaseSalesTax;
    in.DownPayment = money(Rec.oedPurchaseDeposit);
    in.LoanRate = Rec.oedPurchaseRate;
    in.LoanPayments = Rec.oedPurchaseNumPmts;
    in.LoanFrequency = static_cast<uint8_t>(Rec.cbxPurchasePmtPYR.ItemIndex + 1);
    in.OverridePurchaseEnd = Rec.OverrideEndPurchase;
    in.PurchaseEndValue = money(Rec.oedPurchaseEndValue);
    in.InterestDeductiblePct = Rec.oedDeductablePercent;
    in.DiscountRate = Rec.oedDiscountRate;
    in.BusinessUsePct = Rec.oedBusinessUsePercent;
    in.OrdinaryTaxRate = Rec.oedTaxRate;
    in.SaleTaxRate = Rec.oedTaxRateSale;
    in.PropertyTaxRate = Rec.oedTaxRateProperty;
    in.PropertyTaxOnPurchase = Rec.oedPropTaxOnPurchase;
    in.PropertyTaxOnLease = Rec.oedPropTaxOnLease;
    in.Depreciate = Rec.oedDepreciate;
    in.DepreciableLife = Rec.oedLife;
    in.DepreciationMethod = code(Rec.oedDepreciationMthd);
    in.Section179 = money(Rec.oedSection179Amt);
    in.AcquisitionTiming = code(Rec.oedDeductDepositWhen);
    in.LeaseTaxTiming = code(Rec.oedDeductSalesTaxWhen);
    in.IsAuto = Rec.oedAuto;
    in.IsListed = Rec.oedListed;
    in.LeasePayment = money(Rec.oedLeasePmt);
    in.LeasePayments = Rec.oedLeaseNumPmts;
    in.LeaseFrequency = static_cast<uint8_t>(Rec.cbxLeasePmtPYR.ItemIndex + 1);
    in.LeaseSalesTaxRate = Rec.oedLeaseSalesTax;
    in.RefundableDeposit = money(Rec.oedLeaseDeposit);
    in.AcquisitionCosts = money(Rec.oedAcquisitionCosts);
    in.MiscAnnualExpense = money(Rec.oedLeaseMiscExpense);
    in.TerminationFee = money(Rec.oedLeaseEndExpense);
    in.LeaseEndValue = money(Rec.oedLeaseEndValue);
    in.OverrideLeaseEnd = Rec.OverrideEndLease;
    in.OptionPrice = money(Rec.oedLeaseEndOptionPrice);
    in.IsQualified = Rec.oedLibertyZoneProperty;
    in.IsElectric = Rec.oedElectricAuto;
    engine_.Calculate(in);

    Rec.oedPurchaseEndValue = engine_.PurchaseEndValue.ToDouble();
    Rec.oedLeaseEndValue = engine_.LeaseEndValue.ToDouble();
    Narrative = engine_.Narrative;
    BuildTable();
    NetPurchaseCost = engine_.PurchasePV.ToDouble();
    NetLeaseCost = engine_.LeasePV.ToDouble();
    TotalLoanInterest = engine_.TotalInterest.ToDouble();
}

void TbufLeaseBuy::BuildTable()
{
    const TadvLeaseBuy& e = engine_;
    for (TCashFlowRow& row : CashFlows) {
        row.Label.clear();
        row.Headings.fill({});
        row.Cells.fill({});
    }
    const int n = e.WholeYears;
    // The final column: the partial last year's when there is one. Every
    // yearly row runs through it, so each column adds up to its total.
    const int f = e.ExtraPeriods > 0 ? n + 1 : n;
    finalColumn_ = f;
    auto label = [&](int r, std::string text) { CashFlows[static_cast<size_t>(r - 1)].Label = std::move(text); };
    auto set = [&](int r, int c, double v) { CashFlows[static_cast<size_t>(r - 1)].Cells[static_cast<size_t>(c)] = Cell(v); };
    auto span = [&](int r, int from, const auto& value) {
        for (int c = from; c <= f; ++c)
            set(r, c, value(c));
    };
    auto separator = [&](int r) {
        label(r, kSeparatorLabel);
        for (int c = 0; c <= f; ++c)
            CashFlows[static_cast<size_t>(r - 1)].Cells[static_cast<size_t>(c)] = kSeparatorCell;
    };
    const TLeaseBuyInputs& in = e.Inputs;

    TCashFlowRow& first = CashFlows[0];
    first.Headings[0] = "Year:";
    first.Headings[1] = "Origination";
    for (int k = 1; k <= n; ++k)
        first.Headings[static_cast<size_t>(k + 1)] = std::to_string(k);

    // ---- the purchase
    label(1, "Adjusted Basis:");
    span(1, 0, [&](int c) { return e.AdjustedBasis[static_cast<size_t>(c)]; });
    label(2, "ADJUSTMENTS TO");
    label(3, "TAXABLE INCOME");
    label(4, "Property Tax Deduction:");
    span(4, 1, [&](int c) { return -e.PurchasePropertyTax[static_cast<size_t>(c)]; });
    label(5, "Depreciation Deduction:");
    span(5, 1, [&](int c) { return e.Depreciation[static_cast<size_t>(c - 1)]; });
    label(6, "Interest Deduction:");
    span(6, 1, [&](int c) { return e.InterestYear[static_cast<size_t>(c)]; });
    label(7, "Section 179 Deduction:");
    set(7, 0, in.Section179.ToDouble());
    label(8, "Sales Tax Amount:");
    set(8, 0, -e.SalesTax.ToDouble());
    separator(9);
    label(10, "Total Finance Deductions:");
    span(10, 0, [&](int c) { return e.FinanceDeductions[static_cast<size_t>(c)]; });
    label(12, "PURCHASE SIDE CASH FLOWS");
    label(13, "Downpayment:");
    set(13, 0, -in.DownPayment.ToDouble());
    label(14, "Sales Tax Paid:");
    set(14, 0, e.SalesTax.ToDouble());
    label(15, "Tax Savings (+/-) from Deductions:");
    span(15, 0, [&](int c) { return e.FinanceTaxSavings[static_cast<size_t>(c)]; });
    label(16, "Loan Payments:");
    span(16, 1, [&](int c) { return e.LoanPaymentsYear[static_cast<size_t>(c)]; });
    label(17, "Property Tax Payments:");
    span(17, 1, [&](int c) { return e.PurchasePropertyTax[static_cast<size_t>(c)]; });
    label(18, "Proceeds from Sale:");
    set(18, f, e.PurchaseEndValue.ToDouble());
    label(19, "Loan Payoff:");
    set(19, f, -e.LoanPayoff.ToDouble());
    label(20, "Tax Savings (+/-) from Sale:");
    set(20, f, e.PurchaseSaleTax.ToDouble());
    separator(21);
    label(22, "Total Finance Cash Flow:");
    span(22, 0, [&](int c) { return e.PurchaseCashFlow[static_cast<size_t>(c)]; });
    double purchaseTotal = 0;
    for (double v : e.PurchaseCashFlow)
        purchaseTotal += v;
    label(25, "Estimated Finance Cost:");
    set(25, f, purchaseTotal);
    label(26, "Present Value of Cost:");
    set(26, 0, e.PurchasePV.ToDouble());

    // ---- the lease
    label(28, "Lease Inclusion Amount:");
    span(28, 1, [&](int c) { return e.LeaseInclusion[static_cast<size_t>(c)]; });
    label(29, "ADJUSTMENTS TO");
    label(30, "TAXABLE INCOME");
    const double acquisition = in.AcquisitionCosts.ToDouble();
    label(31, "Lease Deposit Deduction:");
    if (in.AcquisitionTiming == 0) {
        set(31, 0, acquisition);
    } else if (in.AcquisitionTiming == 2) {
        set(31, f, acquisition);
    } else if (e.AnalysisPeriods > 0) {
        // Amortized: each year's share of the payments made in it.
        span(31, 1, [&](int c) {
            const int periods = c <= n ? e.LeasePerYear : e.ExtraPeriods;
            return acquisition * periods / e.AnalysisPeriods;
        });
    }
    // The lease sales tax stands where the analysis deducts it: at the start
    // or the end of the lease; spread over the payments it is part of them.
    const double leaseTax = e.LeaseSalesTax.ToDouble();
    const int taxCell = in.LeaseTaxTiming == 0 ? 0 : in.LeaseTaxTiming == 2 ? f : -1;
    label(32, "Lease Payments Deduction:");
    span(32, 1, [&](int c) { return -e.LeasePaymentsYear[static_cast<size_t>(c)]; });
    label(33, "Sales Tax Deduction:");
    label(48, "Sales Tax on Lease:");
    if (taxCell >= 0 && leaseTax != 0) {
        set(33, taxCell, leaseTax);
        set(48, taxCell, -leaseTax);
    }
    label(34, "Lease Inclusion Income:");
    span(34, 1, [&](int c) { return -e.LeaseInclusion[static_cast<size_t>(c)]; });
    label(35, "Property Tax Deduction:");
    span(35, 1, [&](int c) { return -e.LeasePropertyTax[static_cast<size_t>(c)]; });
    const double misc = in.MiscAnnualExpense.ToDouble();
    label(36, "Misc. Annual Expense Deduction:");
    span(36, 1, [&](int) { return misc; });
    label(37, "End-of-Lease Expense Deduction:");
    set(37, f, in.TerminationFee.ToDouble());
    separator(38);
    label(39, "Total Lease Deductions:");
    span(39, 0, [&](int c) { return e.LeaseDeductions[static_cast<size_t>(c)]; });
    label(42, "LEASE SIDE CASH FLOWS");
    label(44, "Tax Savings (+/-) from Deductions:");
    span(44, 0, [&](int c) { return e.LeaseTaxSavings[static_cast<size_t>(c)]; });
    label(45, "Lease Payments:");
    span(45, 1, [&](int c) { return e.LeasePaymentsYear[static_cast<size_t>(c)]; });
    const double deposit = in.RefundableDeposit.ToDouble();
    label(46, "Refundable Deposit:");
    set(46, 0, -deposit);
    set(46, f, deposit);
    label(47, "Non-refundable Deposit:");
    set(47, 0, -acquisition);
    label(49, "Property Tax:");
    span(49, 1, [&](int c) { return e.LeasePropertyTax[static_cast<size_t>(c)]; });
    label(50, "Misc. Annual Lease Expense:");
    span(50, 1, [&](int) { return -misc; });
    label(51, "End-of-Lease Expense:");
    set(51, f, -in.TerminationFee.ToDouble());
    const bool gain = in.OptionPrice < e.LeaseEndValue;
    label(52, "Proceeds from sale:");
    set(52, f, gain ? e.LeaseEndValue.ToDouble() : 0);
    label(53, "Lease Option Price:");
    set(53, f, gain ? -in.OptionPrice.ToDouble() : 0);
    label(54, "Tax Savings (+/-) from Sale:");
    set(54, f, e.LeaseSaleTax.ToDouble());
    separator(55);
    label(56, "Total Lease Cash Flow:");
    span(56, 0, [&](int c) { return e.LeaseCashFlow[static_cast<size_t>(c)]; });
    double leaseTotal = 0;
    for (double v : e.LeaseCashFlow)
        leaseTotal += v;
    label(59, "Estimated Lease Cost:");
    set(59, f, leaseTotal);
    label(60, "Present Value of Cost:");
    set(60, 0, e.LeasePV.ToDouble());
    std::string note = "() indicates outflow";
    if (in.IsAuto && in.BusinessUsePct > 0)
        note = (note + "   " + Cell(static_cast<double>(e.LeaseInclusionValue))).substr(0, 37);
    label(61, note);
}

} // namespace kelro
