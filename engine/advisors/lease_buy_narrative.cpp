#include "engine/advisors/lease_buy_narrative.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/advisors/advisor_format.h"
#include "engine/core/round_to.h"
#include "engine/core/word_wrap.h"

namespace kelro {

namespace {

std::string Money(long double v) { return NarrativeMoney(v); }
std::string Rate(double v) { return NarrativeNumber(v, "##.###"); }

// The pieces that apply, as a sentence lists them: "a", "a and b",
// "a, b and c". Pieces that do not apply are left out with their commas.
std::string Listed(const std::vector<std::string>& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += i + 1 == pieces.size() ? " and " : ", ";
        text += pieces[i];
    }
    return text;
}

long double Sum(const TadvLeaseBuy::Column& c)
{
    long double s = 0;
    for (double v : c)
        s += v;
    return s;
}

} // namespace

void TadvLeaseBuy::BuildNarrative()
{
    const TLeaseBuyInputs& in = Inputs;
    for (auto& t : Texts)
        t.clear();
    const bool named = !in.AssetName.empty();
    const double salesTax = SalesTax.ToDouble();

    // Text 1: the assumptions.
    std::string& t1 = Texts[0];
    t1 = "In analyzing whether you should lease or finance the acquisition of the ";
    t1 += named ? in.AssetName + ", " : "asset, ";
    t1 += "there were a number of assumptions made. ";
    t1 += "First, the initial value of the asset is " + Money(in.Price.ToExtended()) + ". ";
    if (in.DiscountRate > 0) {
        t1 += "Additionally, it is assumed that your discount rate is " + Rate(in.DiscountRate);
        if (in.OrdinaryTaxRate < 0.1)
            t1 += "%. ";
    }
    if (in.OrdinaryTaxRate > 0 && in.DiscountRate > 0)
        t1 += "% and that your marginal tax rate is " + Rate(in.OrdinaryTaxRate) + "%. ";
    else if (in.OrdinaryTaxRate > 0 && in.DiscountRate < 0.1)
        t1 += "Additionally, it is assumed that your marginal tax rate is " + Rate(in.OrdinaryTaxRate) + "%. ";
    if (in.BusinessUsePct > 0) {
        t1 += "The asset will be used for business " + NarrativeNumber(in.BusinessUsePct, "###") +
              "% of the time. ";
        if (in.Depreciate) {
            t1 += "Depreciation will be taken on the buy side. ";
            if (in.Section179.Raw() > 0)
                t1 += "Also, a 179 expense deduction will be taken. ";
        } else {
            t1 += "No depreciation will be taken. ";
            if (in.Section179.Raw() > 0)
                t1 += "However, a 179 expense deduction will be taken. ";
        }
    } else {
        t1 += "The asset will not be used for business. ";
        t1 += "There will be no allowance for depreciation nor will a 179 expense deduction be taken. ";
    }
    if (LaterYearLimits != 0)
        t1 += "The automobile limits used are those of " + std::to_string(LaterYearLimits) +
              ", the last year the tables hold. ";
    if (in.DiscountRate < 0.1)
        t1 += "Since a discount rate was NOT indicated, the conclusion is based upon a Cash Analysis. By not "
              "entering a discount rate, you are indicating that receiving one dollar four years from now is the "
              "same as having one dollar today.";
    else
        t1 += "The conclusion drawn here is based upon a Present Value Analysis. That is, the net difference "
              "between buying and leasing is expressed in today's dollars. ";

    // Text 2: the financing.
    std::string& t2 = Texts[1];
    t2 = "Looking first at the finance side of the lease vs buy equation...";
    t2 += in.FinanceSalesTax ? "the amount being financed, including sales tax, is " : "the amount being financed is ";
    t2 += Money(FinancedAmount.ToExtended()) + " and the total of the " + std::to_string(in.LoanPayments) +
          " payments will be " + Money(TotalLoanPayments.ToExtended()) + ". ";
    const long double purchaseTax = WidenSingle(in.SalesTaxRate) / 100.0L * in.Price.ToExtended();
    if (in.FinanceSalesTax && purchaseTax > 0)
        t2 += "Since sales or use taxes are being financed, the total include " + Money(purchaseTax) +
              " to cover these local taxes. ";
    else if (!in.FinanceSalesTax && salesTax < 0)
        t2 += "Also, since the taxes are not being financed, there will be an up front charge of " +
              Money(salesTax) + " to cover local sales taxes. ";
    else
        t2 += " There is no sales tax being collected on this purchase. ";
    t2 += " At the end of the financing, it is expected that the ";
    t2 += named ? in.AssetName + " " : "asset ";
    t2 += "will have a fair market value (adjusted basis) of " + Money(AdjustedBasis[LastYear]) + ". ";
    long double outOfPocket = TotalLoanPayments.ToExtended();
    std::vector<std::string> expenses;
    if (in.DownPayment.Raw() > 0) {
        expenses.push_back("downpayment");
        outOfPocket -= in.DownPayment.ToExtended();
    }
    if (!in.FinanceSalesTax && salesTax < 0) {
        expenses.push_back("sales tax");
        outOfPocket += salesTax;
    }
    if (in.PropertyTaxRate > 0) {
        expenses.push_back("property tax");
        outOfPocket += TotalPurchasePropertyTax.ToExtended();
    }
    // Every figure of the net cost below is named here or after it, so the
    // paragraph adds up: a tax owed on a gain as well as one saved on a loss,
    // and the loan's balance where the analysis ends before the loan does.
    if (PurchaseSaleTax.Raw() != 0) {
        expenses.push_back("tax on the sale of the asset");
        outOfPocket += PurchaseSaleTax.ToExtended();
    }
    if (LoanPayoff.Raw() != 0) {
        expenses.push_back("the payoff of the loan");
        outOfPocket -= LoanPayoff.ToExtended();
    }
    expenses.push_back("the total of the periodic payment");
    t2 += " Your out-of-pocket expenses including " + Listed(expenses) + " is " + Money(outOfPocket) + ". ";
    if (in.BusinessUsePct > 0) {
        t2 += "Since the asset will be used for business, the government helps to underwrite the purchase cost by "
              "granting various deductions. ";
        std::vector<std::string> deductions;
        if (in.Section179.Raw() > 0)
            deductions.push_back("the 179 Deduction");
        if (salesTax < 0)
            deductions.push_back("a sales tax deduction");
        // Year 1's depreciation (the column is shifted a year back).
        if (Depreciation[0] > 0)
            deductions.push_back("depreciation");
        if (PurchasePropertyTax[1] < 0)
            deductions.push_back("a property tax deduction");
        deductions.push_back("the interest deduction");
        t2 += "The total tax savings from " + Listed(deductions) + " is " + Money(Sum(FinanceTaxSavings)) + ". ";
    }
    t2 += "The net cost to finance the use of this asset for " + std::to_string(in.LoanPayments) +
          " payments, after expenditures and the allowance for any tax benefits and assuming that the asset is "
          "sold for the estimated selling price of " +
          Money(PurchaseEndValue.ToExtended()) + ", will be " + Money(Sum(PurchaseCashFlow)) +
          " or expressed in today's money (PV), that equals " + Money(PurchasePV.ToExtended()) + ".";

    // Text 3: the lease.
    std::string& t3 = Texts[2];
    t3 = "Looking next at the lease side, the total of the " + std::to_string(in.LeasePayments) +
         " lease payments will be " + Money(TotalLeasePayments.ToExtended()) + ". ";
    long double other = 0;
    std::vector<std::string> leaseExpenses;
    if (in.AcquisitionCosts.Raw() > 0) {
        leaseExpenses.push_back("up front acquisition costs");
        other -= in.AcquisitionCosts.ToExtended();
    }
    if (LeaseSalesTax.Raw() > 0) {
        leaseExpenses.push_back("applicable sales tax");
        other -= LeaseSalesTax.ToExtended();
    }
    if (in.MiscAnnualExpense.Raw() > 0) {
        // Charged in every year of the analysis, a part year too.
        leaseExpenses.push_back("miscellaneous periodic lease expenses");
        other -= LastYear * in.MiscAnnualExpense.ToExtended();
    }
    if (LeasePropertyTax[1] < 0) {
        leaseExpenses.push_back("property taxes");
        other += TotalLeasePropertyTax.ToExtended();
    }
    if (in.TerminationFee.Raw() > 0) {
        leaseExpenses.push_back("end-of-lease expenses");
        other -= in.TerminationFee.ToExtended();
    }
    t3 += leaseExpenses.empty() ? std::string("Other out-of-pocket expenses")
                                : "Other out-of-pocket expenses including " + Listed(leaseExpenses);
    t3 += " will come to " + Money(other) + ". ";
    if (in.BusinessUsePct > 0) {
        t3 += "Again, since the asset will be used for business, there are various tax deductions which help to "
              "offset the cost of the lease. ";
        std::vector<std::string> leaseDeductions;
        if (in.AcquisitionCosts.Raw() > 0)
            leaseDeductions.push_back("the initial acquisition costs");
        if (in.MiscAnnualExpense.Raw() > 0)
            leaseDeductions.push_back("periodic miscellaneous lease expenses");
        if (in.TerminationFee.Raw() > 0)
            leaseDeductions.push_back("an end-of-lease charge");
        leaseDeductions.push_back("regular lease payments");
        t3 += "The total tax savings from " + Listed(leaseDeductions) + " is " + Money(Sum(LeaseTaxSavings)) + ". ";
    }
    // Any gain the lease's flows count is told, however small.
    long double optionGain = (LeaseEndValue - in.OptionPrice).ToExtended();
    if (optionGain > 0)
        t3 += "Since the fair market value is greater than the end-of-lease option price, this analysis will "
              "assume that the asset is bought and then immediately sold for a profit of " +
              Money(optionGain) + ". (There will be a tax liability of " + Money(LeaseSaleTax.ToExtended()) +
              " as the result of this sale.) ";
    else
        optionGain = 0;
    t3 += "The net cost to lease this asset for " + std::to_string(in.LeasePayments) +
          " payments, after expenditures and the allowance for any tax benefits";
    if (optionGain == 0)
        t3 += " and assuming that the asset is not purchased at the end of the lease";
    t3 += ", will be " + Money(Sum(LeaseCashFlow)) + " or expressed in today's money (PV), that equals " +
          Money(LeasePV.ToExtended()) + ".";

    // Text 4: the conclusion.
    std::string& t4 = Texts[3];
    t4 = "Bottom line? Assuming that the asset will be disposed of, it is ESTIMATED that ";
    const long double lease = std::fabs(LeasePV.ToExtended());
    const long double finance = std::fabs(PurchasePV.ToExtended());
    if (lease > finance)
        t4 += "the lease will cost " + Money(lease - finance) + " more than the financing scenario (" +
              Money(lease) + " vs. " + Money(finance) +
              "). All things being equal, it seems as if the financing is the best course to follow. ";
    else
        t4 += "the financing will cost " + Money(finance - lease) + " more than leasing (" + Money(finance) +
              " vs. " + Money(lease) + "). All things being equal, it seems that leasing is the best course to "
              "follow. ";

    std::vector<std::string> lines;
    for (const auto& text : Texts) {
        AppendWrapped(lines, text);
        lines.emplace_back();
    }
    Narrative = std::move(lines);
}

} // namespace kelro
