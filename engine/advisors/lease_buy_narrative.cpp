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

// The payments a total covers: all of them ("36"), or the first of them
// where the analysis ends before the term does ("first 36 of the 60").
std::string Counted(int32_t covered, int32_t all)
{
    if (covered >= all)
        return std::to_string(all);
    return "first " + std::to_string(covered) + " of the " + std::to_string(all);
}

// The same after "for": "36", or "the first 36 of the 60".
std::string CountedFor(int32_t covered, int32_t all)
{
    return covered >= all ? std::to_string(all) : "the " + Counted(covered, all);
}

// A present value as the narrative states it, in cents, so that the
// conclusion is drawn from the figures the reader sees.
Currency StatedCents(Currency v) { return Currency::FromDouble(RoundTo(2, v.ToExtended())); }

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
    const Currency purchasePV = StatedCents(PurchasePV);
    const Currency leasePV = StatedCents(LeasePV);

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

    // Text 2: the financing. The analysis runs over the shorter term: each
    // count names the payments its total covers, and every figure a total
    // is made of is stated, so each paragraph adds up from what it says.
    const int32_t covered = AnalysisPeriods;
    std::string& t2 = Texts[1];
    t2 = "Looking first at the finance side of the lease vs buy equation...";
    t2 += in.FinanceSalesTax ? "the amount being financed, including sales tax, is " : "the amount being financed is ";
    t2 += Money(FinancedAmount.ToExtended()) + " and the total of the " + Counted(covered, in.LoanPayments) +
          " payments will be " + Money(TotalLoanPayments.ToExtended()) + ". ";
    // The tax in the amount financed, as it was added to it.
    const Currency financedTax = FinancedAmount - (in.Price - in.DownPayment);
    if (in.FinanceSalesTax && financedTax.Raw() > 0)
        t2 += "Since sales or use taxes are being financed, the total include " + Money(financedTax.ToExtended()) +
              " to cover these local taxes. ";
    else if (!in.FinanceSalesTax && salesTax < 0)
        t2 += "Also, since the taxes are not being financed, there will be an up front charge of " +
              Money(salesTax) + " to cover local sales taxes. ";
    else
        t2 += " There is no sales tax being collected on this purchase. ";
    // Where the loan runs past the analysis the asset is sold, and the loan
    // paid off, before the financing would have ended.
    t2 += covered < in.LoanPayments
              ? " At the sale, after the first " + std::to_string(covered) + " payments, it is expected that the "
              : std::string(" At the end of the financing, it is expected that the ");
    t2 += named ? in.AssetName + " " : "asset ";
    t2 += "will have a fair market value (adjusted basis) of " + Money(AdjustedBasis[LastYear]) + ". ";
    Currency outOfPocket = TotalLoanPayments;
    std::vector<std::string> expenses;
    const auto expense = [&](const char* what, Currency amount) {
        expenses.push_back(std::string(what) + " of " + Money(amount.ToExtended()));
        outOfPocket += amount;
    };
    if (in.DownPayment.Raw() > 0)
        expense("downpayment", -in.DownPayment);
    if (!in.FinanceSalesTax && SalesTax.Raw() < 0)
        expense("sales tax", SalesTax);
    if (TotalPurchasePropertyTax.Raw() != 0)
        expense("property tax", TotalPurchasePropertyTax);
    if (PurchaseSaleTax.Raw() < 0)
        expense("tax on the sale of the asset", PurchaseSaleTax);
    // Where the loan runs past the analysis, its balance is paid off at the sale.
    if (LoanPayoff.Raw() != 0)
        expense("the payoff of the remaining balance", -LoanPayoff);
    expenses.push_back("the total of the periodic payment");
    t2 += " Your out-of-pocket expenses including " + Listed(expenses) + " is " + Money(outOfPocket.ToExtended()) +
          ". ";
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
    // A loss on the sale saves tax: a saving, not an expense.
    if (PurchaseSaleTax.Raw() > 0)
        t2 += "Since the asset is sold for less than its adjusted basis, the loss on the sale saves " +
              Money(PurchaseSaleTax.ToExtended()) + " in tax. ";
    t2 += "The net cost to finance the use of this asset for " + CountedFor(covered, in.LoanPayments) + " payments";
    if (LoanPayoff.Raw() != 0)
        t2 += " and the payoff of the remaining balance at the sale";
    t2 += ", after expenditures and the allowance for any tax benefits and assuming that the asset is sold for the "
          "estimated selling price of " +
          Money(PurchaseEndValue.ToExtended()) + ", will be " + Money(Sum(PurchaseCashFlow)) +
          " or expressed in today's money (PV), that equals " + Money(purchasePV.ToExtended()) + ".";

    // Text 3: the lease.
    std::string& t3 = Texts[2];
    t3 = "Looking next at the lease side, the total of the " + Counted(covered, in.LeasePayments) + " lease payments";
    if (SpreadLeaseSalesTax.Raw() != 0)
        t3 += ", with sales tax of " + Money(-SpreadLeaseSalesTax.ToExtended()) + " spread over them,";
    t3 += " will be " + Money(TotalLeasePayments.ToExtended()) + ". ";
    Currency other;
    std::vector<std::string> leaseExpenses;
    const auto leaseExpense = [&](const char* what, Currency amount) {
        leaseExpenses.push_back(std::string(what) + " of " + Money(amount.ToExtended()));
        other += amount;
    };
    if (in.AcquisitionCosts.Raw() > 0)
        leaseExpense("up front acquisition costs", -in.AcquisitionCosts);
    if (LeaseSalesTax.Raw() > 0)
        leaseExpense("applicable sales tax", -LeaseSalesTax);
    // Charged in every year of the analysis, a part year too.
    if (in.MiscAnnualExpense.Raw() > 0)
        leaseExpense("miscellaneous periodic lease expenses",
                     Currency::FromRaw(-in.MiscAnnualExpense.Raw() * LastYear));
    if (TotalLeasePropertyTax.Raw() != 0)
        leaseExpense("property taxes", TotalLeasePropertyTax);
    if (in.TerminationFee.Raw() > 0)
        leaseExpense("end-of-lease expenses", -in.TerminationFee);
    t3 += leaseExpenses.empty() ? std::string("Other out-of-pocket expenses")
                                : "Other out-of-pocket expenses including " + Listed(leaseExpenses);
    t3 += " will come to " + Money(other.ToExtended()) + ". ";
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
    const Currency optionGain = in.OptionPrice < LeaseEndValue ? LeaseEndValue - in.OptionPrice : Currency();
    if (optionGain.Raw() > 0)
        t3 += "Since the fair market value is greater than the end-of-lease option price, this analysis will "
              "assume that the asset is bought and then immediately sold for a profit of " +
              Money(optionGain.ToExtended()) + ". (There will be a tax liability of " +
              Money(LeaseSaleTax.ToExtended()) + " as the result of this sale.) ";
    t3 += "The net cost to lease this asset for " + CountedFor(covered, in.LeasePayments) +
          " payments, after expenditures and the allowance for any tax benefits";
    if (optionGain.Raw() == 0)
        t3 += " and assuming that the asset is not purchased at the end of the lease";
    t3 += ", will be " + Money(Sum(LeaseCashFlow)) + " or expressed in today's money (PV), that equals " +
          Money(leasePV.ToExtended()) + ".";

    // Text 4: the conclusion, drawn from the present values as stated. Each
    // side's cost is its present value's outflow: a side whose flows come
    // out ahead (a large option gain or resale value) costs less than
    // nothing, never as much as the same amount paid.
    std::string& t4 = Texts[3];
    t4 = "Bottom line? Assuming that the asset will be disposed of, it is ESTIMATED that ";
    const Currency lease = -leasePV;
    const Currency finance = -purchasePV;
    if (lease > finance)
        t4 += "the lease will cost " + Money((lease - finance).ToExtended()) + " more than the financing scenario (" +
              Money(lease.ToExtended()) + " vs. " + Money(finance.ToExtended()) +
              "). All things being equal, it seems as if the financing is the best course to follow. ";
    else
        t4 += "the financing will cost " + Money((finance - lease).ToExtended()) + " more than leasing (" +
              Money(finance.ToExtended()) + " vs. " + Money(lease.ToExtended()) +
              "). All things being equal, it seems that leasing is the best course to follow. ";

    std::vector<std::string> lines;
    for (const auto& text : Texts) {
        AppendWrapped(lines, text);
        lines.emplace_back();
    }
    Narrative = std::move(lines);
}

} // namespace kelro
