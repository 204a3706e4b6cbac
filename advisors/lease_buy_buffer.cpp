#include "advisors/lease_buy_buffer.h"

#include <algorithm>
#include <ctime>

#include "engine/core/binary_io.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

std::string YesNo(bool v) { return v ? "Yes" : "No"; }

std::string Cell(double value) { return Format("%.0m", {value}); }

constexpr const char* kSeparatorLabel = "_____________________________";
constexpr const char* kSeparatorCell = "__________________";

// The rows of the table the cash-flow report leaves out (their labels are
// printed with the row above) and those that only underline the row above.
bool SkippedInReport(int r) { return r == 3 || r == 30 || r == 43; }
bool IsSeparator(int r) { return r == 9 || r == 21 || r == 38 || r == 55; }

// Printing date and time: the date as the window's date mask writes it.
std::string PrintedAt()
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(Today(), d, m, y);
    std::string mask = GlobalMasks().GetDateMask(true);
    if (mask.empty())
        mask = "mm/dd/yyyy";
    std::string text;
    for (size_t i = 0; i < mask.size();) {
        const auto run = [&](char c) {
            size_t n = 0;
            while (i + n < mask.size() && mask[i + n] == c)
                ++n;
            return n;
        };
        const char c = mask[i];
        if (c == 'm' || c == 'd' || c == 'y') {
            const size_t n = run(c);
            const int v = c == 'm' ? m : c == 'd' ? d : (n == 2 ? y % 100 : y);
            const std::string digits = std::to_string(v);
            text += std::string(digits.size() < n ? n - digits.size() : 0, '0') + digits;
            i += n;
        } else {
            text += c;
            ++i;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%I:%M %p", &local);
    return text + " " + clock;
}

} // namespace

TbufLeaseBuy::TbufLeaseBuy(const std::filesystem::path& autoTablesFolder)
    : TAdvisorBuffer(kTitle), engine_(autoTablesFolder)
{
    InitInputs();
    InitOptions();
    ClearResults();
}

TTransferList TbufLeaseBuy::MainRecord()
{
    TTransferList l;
    l.Label("lGenInfo1", Rec.lGenInfo1).Label("lGenInfo2", Rec.lGenInfo2).Label("lAsset", Rec.lAsset);
    l.Label("lBuyerLessee", Rec.lBuyerLessee).Label("lDiscountRate", Rec.lDiscountRate);
    l.Label("lBusinessUsePercent", Rec.lBusinessUsePercent).Label("lTaxRate", Rec.lTaxRate);
    l.Label("lTaxRateSale", Rec.lTaxRateSale).Label("lTaxRateProperty", Rec.lTaxRateProperty);
    l.Label("lPropTaxOnPurchase", Rec.lPropTaxOnPurchase).Label("lPropTaxOnLease", Rec.lPropTaxOnLease);
    l.Label("lGenInfo3", Rec.lGenInfo3).Label("lGenInfo4", Rec.lGenInfo4);
    l.String("oedAsset", Rec.oedAsset, 30).StoredUnder(Rec.lAsset);
    l.String("oedBuyerLessee", Rec.oedBuyerLessee, 30).StoredUnder(Rec.lBuyerLessee);
    l.Single("oedDiscountRate", Rec.oedDiscountRate).StoredUnder(Rec.lDiscountRate);
    l.ShortInt("oedBusinessUsePercent", Rec.oedBusinessUsePercent).StoredUnder(Rec.lBusinessUsePercent);
    l.Single("oedTaxRate", Rec.oedTaxRate).StoredUnder(Rec.lTaxRate);
    l.Single("oedTaxRateSale", Rec.oedTaxRateSale).StoredUnder(Rec.lTaxRateSale);
    l.Single("oedTaxRateProperty", Rec.oedTaxRateProperty).StoredUnder(Rec.lTaxRateProperty);
    l.YesNo("oedPropTaxOnPurchase", Rec.oedPropTaxOnPurchase).StoredUnder(Rec.lPropTaxOnPurchase);
    l.YesNo("oedPropTaxOnLease", Rec.oedPropTaxOnLease).StoredUnder(Rec.lPropTaxOnLease);

    l.Label("lPurchaseInfo1", Rec.lPurchaseInfo1).Label("lPurchaseInfo2", Rec.lPurchaseInfo2);
    l.Label("lPrice", Rec.lPrice).Label("lPurchaseSalesTax", Rec.lPurchaseSalesTax);
    l.Label("lTaxFinanced", Rec.lTaxFinanced).Label("lPurchaseDeposit", Rec.lPurchaseDeposit);
    l.Label("lPurchaseRate", Rec.lPurchaseRate).Label("lPurchaseNumPmts", Rec.lPurchaseNumPmts);
    l.Label("lPurchasePmtPYR", Rec.lPurchasePmtPYR).Label("lPurchaseEndValue", Rec.lPurchaseEndValue);
    l.Label("lDeductablePercent", Rec.lDeductablePercent);
    l.Double("oedPrice", Rec.oedPrice).StoredUnder(Rec.lPrice);
    l.Single("oedPurchaseSalesTax", Rec.oedPurchaseSalesTax).StoredUnder(Rec.lPurchaseSalesTax);
    l.YesNo("oedTaxFinanced", Rec.oedTaxFinanced).StoredUnder(Rec.lTaxFinanced);
    l.Double("oedPurchaseDeposit", Rec.oedPurchaseDeposit).StoredUnder(Rec.lPurchaseDeposit);
    l.Single("oedPurchaseRate", Rec.oedPurchaseRate).StoredUnder(Rec.lPurchaseRate);
    l.Integer("oedPurchaseNumPmts", Rec.oedPurchaseNumPmts).StoredUnder(Rec.lPurchaseNumPmts);
    l.Combo("cbxPurchasePmtPYR", Rec.cbxPurchasePmtPYR).StoredAs(kPurchaseFrequencyName);
    l.Check("OverrideEndPurchase", Rec.OverrideEndPurchase).StoredAs("OverRide End Purchase Check Box");
    l.Double("oedPurchaseEndValue", Rec.oedPurchaseEndValue).StoredUnder(Rec.lPurchaseEndValue);
    l.Single("oedDeductablePercent", Rec.oedDeductablePercent).StoredUnder(Rec.lDeductablePercent);

    l.Label("lLeaseInfo1", Rec.lLeaseInfo1).Label("lLeaseInfo2", Rec.lLeaseInfo2).Label("lLeasePmt", Rec.lLeasePmt);
    l.Label("lLeaseNumPmts", Rec.lLeaseNumPmts).Label("lLeasePmtPYR", Rec.lLeasePmtPYR);
    l.Label("lLeaseSalesTax", Rec.lLeaseSalesTax).Label("lLeaseDeposit", Rec.lLeaseDeposit);
    l.Label("lAcquisitionCosts", Rec.lAcquisitionCosts).Label("lLeaseMiscExpense", Rec.lLeaseMiscExpense);
    l.Label("lLeaseEndExpense", Rec.lLeaseEndExpense).Label("lLeaseEndValue", Rec.lLeaseEndValue);
    l.Label("lLeaseEndOptionPrice", Rec.lLeaseEndOptionPrice);
    l.Check("OverrideEndLease", Rec.OverrideEndLease).StoredAs("OverRide End Lease Check Box");
    l.Double("oedLeasePmt", Rec.oedLeasePmt).StoredUnder(Rec.lLeasePmt);
    l.Integer("oedLeaseNumPmts", Rec.oedLeaseNumPmts).StoredUnder(Rec.lLeaseNumPmts);
    l.Combo("cbxLeasePmtPYR", Rec.cbxLeasePmtPYR).StoredUnder(Rec.lLeasePmtPYR);
    l.Single("oedLeaseSalesTax", Rec.oedLeaseSalesTax).StoredUnder(Rec.lLeaseSalesTax);
    l.Double("oedLeaseDeposit", Rec.oedLeaseDeposit).StoredUnder(Rec.lLeaseDeposit);
    l.Double("oedAcquisitionCosts", Rec.oedAcquisitionCosts).StoredUnder(Rec.lAcquisitionCosts);
    l.Double("oedLeaseMiscExpense", Rec.oedLeaseMiscExpense).StoredUnder(Rec.lLeaseMiscExpense);
    l.Double("oedLeaseEndExpense", Rec.oedLeaseEndExpense).StoredUnder(Rec.lLeaseEndExpense);
    l.Double("oedLeaseEndValue", Rec.oedLeaseEndValue).StoredUnder(Rec.lLeaseEndValue);
    l.Double("oedLeaseEndOptionPrice", Rec.oedLeaseEndOptionPrice).StoredUnder(Rec.lLeaseEndOptionPrice);

    l.Label("lDepInfo1", Rec.lDepInfo1).Label("lDepInfo2", Rec.lDepInfo2).Label("lDepreciate", Rec.lDepreciate);
    l.Label("lLife", Rec.lLife).Label("lDepreciationMthd", Rec.lDepreciationMthd);
    l.Label("lSection179Amt", Rec.lSection179Amt).Label("lDeductDepositWhen", Rec.lDeductDepositWhen);
    l.Label("lDeductSalesTaxWhen", Rec.lDeductSalesTaxWhen).Label("lListed", Rec.lListed);
    l.Label("lLibertyZoneProperty", Rec.lLibertyZoneProperty).Label("lAuto", Rec.lAuto);
    l.Label("lElectricAuto", Rec.lElectricAuto);
    l.YesNo("oedDepreciate", Rec.oedDepreciate).StoredUnder(Rec.lDepreciate);
    l.Single("oedLife", Rec.oedLife).StoredUnder(Rec.lLife);
    l.Combo("oedDepreciationMthd", Rec.oedDepreciationMthd).StoredUnder(Rec.lDepreciationMthd);
    l.Double("oedSection179Amt", Rec.oedSection179Amt).StoredUnder(Rec.lSection179Amt);
    l.Combo("oedDeductDepositWhen", Rec.oedDeductDepositWhen).StoredUnder(Rec.lDeductDepositWhen);
    l.Combo("oedDeductSalesTaxWhen", Rec.oedDeductSalesTaxWhen).StoredUnder(Rec.lDeductSalesTaxWhen);
    l.YesNo("oedListed", Rec.oedListed).StoredUnder(Rec.lListed);
    l.YesNo("oedLibertyZoneProperty", Rec.oedLibertyZoneProperty).StoredUnder(Rec.lLibertyZoneProperty);
    l.YesNo("oedAuto", Rec.oedAuto).StoredUnder(Rec.lAuto);
    l.YesNo("oedElectricAuto", Rec.oedElectricAuto).StoredUnder(Rec.lElectricAuto);
    return l;
}

TTransferList TbufLeaseBuy::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultDepreciationMthd", Opt.lDefaultDepreciationMthd);
    l.Label("lDefaultDeductDepositWhen", Opt.lDefaultDeductDepositWhen);
    l.Label("lDefaultDeductSalesTaxWhen", Opt.lDefaultDeductSalesTaxWhen);
    l.Label("lDefaultLeasePmtPYR", Opt.lDefaultLeasePmtPYR).Label("lDefaultPurchaseRate", Opt.lDefaultPurchaseRate);
    // Kept in the registry like every advisor's local defaults.
    l.Combo("oedDefaultDepreciationMthd", Opt.oedDefaultDepreciationMthd).StoredUnder(Opt.lDefaultDepreciationMthd);
    l.Combo("oedDefaultDeductDepositWhen", Opt.oedDefaultDeductDepositWhen)
        .StoredUnder(Opt.lDefaultDeductDepositWhen);
    l.Combo("oedDefaultDeductSalesTaxtWhen", Opt.oedDefaultDeductSalesTaxtWhen)
        .StoredUnder(Opt.lDefaultDeductSalesTaxWhen);
    l.Combo("cbxDefaultLeasePmtPYR", Opt.cbxDefaultLeasePmtPYR).StoredUnder(Opt.lDefaultLeasePmtPYR);
    l.Single("oedDefaultPurchaseRate", Opt.oedDefaultPurchaseRate).StoredUnder(Opt.lDefaultPurchaseRate);
    return l;
}

void TbufLeaseBuy::InitInputs()
{
    Rec.lGenInfo1 = "This Advisor compares the cost of leasing to the cost of buying...";
    Rec.lGenInfo2 = "First, the Advisor needs some preliminary information:";
    Rec.lAsset = "&Asset to be bought or leased?:";
    Rec.lBuyerLessee = "Prospective &buyer or lessee?:";
    Rec.lDiscountRate = "&Discount rate or cost of capital? (%):";
    Rec.lBusinessUsePercent = "Percenta&ge used for business? (%):";
    Rec.lTaxRate = "&Marginal tax rate on ordinary income? (%):";
    Rec.lTaxRateSale = "Marginal tax rate on &sale of asset? (%):";
    Rec.lTaxRateProperty = "Property &tax rate? (%):";
    Rec.lPropTaxOnPurchase = "Property tax on pur&chase? (Y/N):";
    Rec.lPropTaxOnLease = "Property tax on &lease? (Y/N):";
    Rec.lGenInfo3 = "Please note that it is not necessary to answer all of the questions...";
    Rec.lGenInfo4 = "You may press [F1] at any time for detail help on what is and isn't required.";
    Rec.oedAsset.clear();
    Rec.oedBuyerLessee.clear();
    Rec.oedDiscountRate = 0;
    Rec.oedBusinessUsePercent = 0;
    Rec.oedTaxRate = Rec.oedTaxRateSale = Rec.oedTaxRateProperty = 0;
    Rec.oedPropTaxOnPurchase = Rec.oedPropTaxOnLease = false;

    Rec.lPurchaseInfo1 = "The following information is used to look at the purchase ";
    Rec.lPurchaseInfo2 = "side of the analysis.";
    Rec.lPrice = "Pri&ce of asset?:";
    Rec.lPurchaseSalesTax = "&Sales tax on purchase? (%):";
    Rec.lTaxFinanced = "&Will sales tax be financed? (Y/N):";
    Rec.lPurchaseDeposit = "Purchase &down payment? ($):";
    Rec.lPurchaseRate = "&Annual loan rate? (%):";
    Rec.lPurchaseNumPmts = "Number of &loan payments? (#):";
    Rec.lPurchasePmtPYR = "Payment fre&quency?:";
    Rec.lPurchaseEndValue = "Estimated resale &value at end of financing?:";
    Rec.lDeductablePercent = "Percen&t of interest that is deductible? (%):";
    Rec.oedPrice = 0;
    Rec.oedPurchaseSalesTax = 0;
    Rec.oedTaxFinanced = false;
    Rec.oedPurchaseDeposit = 0;
    Rec.oedPurchaseRate = 0;
    Rec.oedPurchaseNumPmts = 0;
    FillCombo(Rec.cbxPurchasePmtPYR, PaymentFrequencyNames, pfMonthly - 1);
    Rec.OverrideEndPurchase = false;
    Rec.oedPurchaseEndValue = 0;
    Rec.oedDeductablePercent = 0;

    Rec.lLeaseInfo1 = "The following information is used to determine the  lease";
    Rec.lLeaseInfo2 = "costs in this analysis.";
    Rec.lLeasePmt = "Periodi&c lease payment amount?:";
    Rec.lLeaseNumPmts = "Num&ber of lease payments? (#):";
    Rec.lLeasePmtPYR = "Payment fre&quency?:";
    Rec.lLeaseSalesTax = "&Sales or Use tax payable at origination? (%):";
    Rec.lLeaseDeposit = "Refun&dable lease deposit?:";
    Rec.lAcquisitionCosts = "Non refund&able deposit or acquisition costs?:";
    Rec.lLeaseMiscExpense = "&Miscellaneous annual lease expense?:";
    Rec.lLeaseEndExpense = "&Termination fee?:";
    Rec.lLeaseEndValue = "Estimated resale &value at end of lease?:";
    Rec.lLeaseEndOptionPrice = "End of &lease option price?:";
    Rec.OverrideEndLease = false;
    Rec.oedLeasePmt = 0;
    Rec.oedLeaseNumPmts = 0;
    FillCombo(Rec.cbxLeasePmtPYR, PaymentFrequencyNames, pfMonthly - 1);
    Rec.oedLeaseSalesTax = 0;
    Rec.oedLeaseDeposit = Rec.oedAcquisitionCosts = Rec.oedLeaseMiscExpense = Rec.oedLeaseEndExpense = 0;
    Rec.oedLeaseEndValue = Rec.oedLeaseEndOptionPrice = 0;

    Rec.lDepInfo1 = "Business use and depreciation of the asset affects taxes...";
    Rec.lDepInfo2 = "which naturally affects the cost of buying.";
    Rec.lDepreciate = "&Will this asset be depreciated? (Y/N):";
    Rec.lLife = "&Depreciable life in years?:";
    Rec.lDepreciationMthd = "Depreciation &method used?:";
    Rec.lSection179Amt = "Section 179 E&xpense?:";
    Rec.lDeductDepositWhen = "Deduct &lease's acquisition costs when?:";
    Rec.lDeductSalesTaxWhen = "Lease's &sales tax paid when?:";
    Rec.lListed = "Is the &asset a listed property? (Y/N):";
    Rec.lLibertyZoneProperty = "Is the asset Qualified or Liberty Zone Property? (Y/N):";
    Rec.lAuto = "Is the asset an au&to? (Y/N):";
    Rec.lElectricAuto = "Is the asset an electric auto? (Y/N):";
    Rec.oedDepreciate = false;
    Rec.oedLife = 0;
    FillCombo(Rec.oedDepreciationMthd, DepreciationMethodNames, 1);
    Rec.oedSection179Amt = 0;
    FillCombo(Rec.oedDeductDepositWhen, DeductionTimingNames, 0);
    FillCombo(Rec.oedDeductSalesTaxWhen, DeductionTimingNames, 0);
    Rec.oedListed = Rec.oedLibertyZoneProperty = Rec.oedAuto = Rec.oedElectricAuto = false;
}

void TbufLeaseBuy::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultDepreciationMthd = "Depreciation &method used?:";
    Opt.lDefaultDeductDepositWhen = "Deduct &lease's acquisition costs when?:";
    Opt.lDefaultDeductSalesTaxWhen = "Lease's &sales tax paid when?:";
    Opt.lDefaultLeasePmtPYR = "Payment fre&quency?:";
    Opt.lDefaultPurchaseRate = "&Annual loan rate? (%):";
    FillCombo(Opt.oedDefaultDepreciationMthd, DepreciationMethodNames, 1);
    FillCombo(Opt.oedDefaultDeductDepositWhen, DeductionTimingNames, 0);
    FillCombo(Opt.oedDefaultDeductSalesTaxtWhen, DeductionTimingNames, 0);
    FillCombo(Opt.cbxDefaultLeasePmtPYR, PaymentFrequencyNames, pfMonthly - 1);
    Opt.oedDefaultPurchaseRate = 0;
}

void TbufLeaseBuy::ClearResults()
{
    Narrative.clear();
    for (TCashFlowRow& row : CashFlows) {
        row.Label.clear();
        row.Headings.fill({});
        row.Cells.fill({});
    }
    NetPurchaseCost = NetLeaseCost = TotalLoanInterest = 0;
    finalColumn_ = -1;
}

// ---- calculation -------------------------------------------------------------------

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

// ---- clipboard and reports -------------------------------------------------------

std::vector<TInputSection> TbufLeaseBuy::Sections() const
{
    const auto row = [](TResultRows& rows, const char* format, const std::string& label, const FormatArg& value) {
        const std::string f(format);
        rows.Line(f, f + "\r\n", {Caption(label), value});
    };
    std::vector<TInputSection> s(4);
    s[0].Heading = "General Information: ";
    TResultRows& g = s[0].Rows;
    row(g, "%-45s %16s", Rec.lAsset, Rec.oedAsset);
    row(g, "%-45s %16s", Rec.lBuyerLessee, Rec.oedBuyerLessee);
    row(g, "%-45s %16.4f", Rec.lDiscountRate, Rec.oedDiscountRate);
    row(g, "%-45s %16d", Rec.lBusinessUsePercent, static_cast<int>(Rec.oedBusinessUsePercent));
    row(g, "%-45s %16.3f", Rec.lTaxRate, Rec.oedTaxRate);
    row(g, "%-45s %16.3f", Rec.lTaxRateSale, Rec.oedTaxRateSale);
    row(g, "%-45s %16.3f", Rec.lTaxRateProperty, Rec.oedTaxRateProperty);
    row(g, "%-45s %16s", Rec.lPropTaxOnPurchase, YesNo(Rec.oedPropTaxOnPurchase));
    row(g, "%-45s %16s", Rec.lPropTaxOnLease, YesNo(Rec.oedPropTaxOnLease));

    s[1].Heading = "Purchase Information: ";
    TResultRows& p = s[1].Rows;
    row(p, "%-45s %16.2m", Rec.lPrice, Rec.oedPrice);
    row(p, "%-45s %16.4f", Rec.lPurchaseSalesTax, Rec.oedPurchaseSalesTax);
    row(p, "%-45s %16s", Rec.lTaxFinanced, YesNo(Rec.oedTaxFinanced));
    row(p, "%-45s %16.2m", Rec.lPurchaseDeposit, Rec.oedPurchaseDeposit);
    row(p, "%-45s %16.4f", Rec.lPurchaseRate, Rec.oedPurchaseRate);
    row(p, "%-45s %16d", Rec.lPurchaseNumPmts, Rec.oedPurchaseNumPmts);
    row(p, "%-45s %16s", Rec.lPurchasePmtPYR, Rec.cbxPurchasePmtPYR.Selected());
    row(p, "%-45s %16.2m", Rec.lPurchaseEndValue, Rec.oedPurchaseEndValue);
    row(p, "%-45s %16.4f", Rec.lDeductablePercent, Rec.oedDeductablePercent);

    s[2].Heading = "Lease Information: ";
    TResultRows& l = s[2].Rows;
    row(l, "%-45s %16.2m", Rec.lLeasePmt, Rec.oedLeasePmt);
    row(l, "%-45s %16d", Rec.lLeaseNumPmts, Rec.oedLeaseNumPmts);
    row(l, "%-45s %16s", Rec.lLeasePmtPYR, Rec.cbxLeasePmtPYR.Selected());
    row(l, "%-45s %16.4f", Rec.lLeaseSalesTax, Rec.oedLeaseSalesTax);
    row(l, "%-45s %16.2m", Rec.lLeaseDeposit, Rec.oedLeaseDeposit);
    row(l, "%-45s %16.2m", Rec.lAcquisitionCosts, Rec.oedAcquisitionCosts);
    row(l, "%-45s %16.2m", Rec.lLeaseMiscExpense, Rec.oedLeaseMiscExpense);
    row(l, "%-45s %16.2m", Rec.lLeaseEndExpense, Rec.oedLeaseEndExpense);
    row(l, "%-45s %16.2m", Rec.lLeaseEndValue, Rec.oedLeaseEndValue);
    row(l, "%-45s %16.2m", Rec.lLeaseEndOptionPrice, Rec.oedLeaseEndOptionPrice);

    s[3].Heading = "Business Rules: ";
    TResultRows& b = s[3].Rows;
    row(b, "%-45s %16s", Rec.lDepreciate, YesNo(Rec.oedDepreciate));
    row(b, "%-45s %16.1f", Rec.lLife, Rec.oedLife);
    row(b, "%-45s %16s", Rec.lDepreciationMthd, Rec.oedDepreciationMthd.Selected());
    row(b, "%-45s %16.2m", Rec.lSection179Amt, Rec.oedSection179Amt);
    row(b, "%-45s %16s", Rec.lDeductDepositWhen, Rec.oedDeductDepositWhen.Selected());
    row(b, "%-45s %16s", Rec.lDeductSalesTaxWhen, Rec.oedDeductSalesTaxWhen.Selected());
    row(b, "%-45s %16s", Rec.lListed, YesNo(Rec.oedListed));
    b.Line("%-58s %3s", "%-58s %3s\r\n", {"Qualified or Liberty Zone Asset?:", YesNo(Rec.oedLibertyZoneProperty)});
    row(b, "%-45s %16s", Rec.lAuto, YesNo(Rec.oedAuto));
    b.Line("%-58s %3s", "%-58s %3s\r\n\r\n", {"Is Asset Electric Auto?:", YesNo(Rec.oedElectricAuto)});
    return s;
}

std::string TbufLeaseBuy::ClipboardText()
{
    return ClipboardHeader() + ClipboardSections(Sections()) + NarrativeParagraphs(Narrative);
}

ReportPageSetup TbufLeaseBuy::PageSetup() const
{
    ReportPageSetup s;
    s.MarginTop = s.MarginBottom = 0.5;
    s.MarginLeft = s.MarginRight = 0.75;
    return s;
}

void TbufLeaseBuy::PrintReports()
{
    if (PrintNarrative) {
        printing_ = Report::Narrative;
        TCalcBuffer::Print();
    }
    if (PrintCashFlows) {
        printing_ = Report::CashFlows;
        TCalcBuffer::Print();
    }
}

void TbufLeaseBuy::OnPrint(TReport& report)
{
    if (printing_ == Report::Narrative)
        PrintNarrativeReport(report);
    else
        PrintCashFlowReport(report);
}

void TbufLeaseBuy::PrintNarrativeReport(TReport& report) const
{
    PrintOpening(report, 4.25);
    PrintSections(report, Sections(), 1.7, 4.25);
    report.NewPage();
    for (int i = 0; i < 3; ++i)
        report.NewLine();
    report.PrintRight(Format("Page: %d", {report.CurrentPage()}), 8.0);
    report.NewLine();
    report.NewLine();
    for (const std::string& line : Narrative) {
        report.PrintLeft(line, 0.5);
        report.NewLine();
    }
}

void TbufLeaseBuy::PrintCashFlowHeading(TReport& report, int firstCell) const
{
    report.SetYPos(0.5);
    report.SetBold(true);
    report.PrintLeft(PrintedAt(), 0.75);
    report.PrintCenter(Title() + " Cashflows", 4.25);
    report.PrintRight("Page " + std::to_string(report.CurrentPage()), 7.5);
    report.NewLine();
    report.NewLine();
    report.SetItalic(true);
    report.PrintLeft(Row(1).Headings[0], 0.75);
    for (int k = 0; k < 4; ++k) {
        const int c = firstCell + k;
        if (c <= finalColumn_)
            report.PrintRight(Row(1).Headings[static_cast<size_t>(c + 1)], 4.5 + k);
    }
    report.SetItalic(false);
    report.SetBold(false);
}

void TbufLeaseBuy::PrintCashFlowReport(TReport& report) const
{
    // Four year columns a page, through the last column of the analysis.
    for (int first = 0; first <= finalColumn_; first += 4) {
        if (first > 0)
            report.NewPage();
        PrintCashFlowHeading(report, first);
        for (int r = 1; r <= TableRows; ++r) {
            if (SkippedInReport(r))
                continue;
            if (IsSeparator(r))
                report.SetYPos(report.YPos() + 0.1);
            else
                report.NewLine();
            std::string label = Row(r).Label;
            if (r == 2 || r == 29)
                label += " " + Row(r + 1).Label;
            report.SetItalic(true);
            report.PrintLeft(label, 0.75);
            report.SetItalic(false);
            for (int k = 0; k < 4 && first + k <= finalColumn_; ++k)
                report.PrintRight(Row(r).Cells[static_cast<size_t>(first + k)], 4.5 + k);
        }
    }
}

// ---- files -------------------------------------------------------------------------

void TbufLeaseBuy::RefuseFile(const std::string&) { RaiseAdvisorError(124); }

std::vector<uint8_t> TbufLeaseBuy::FileImage() const
{
    ByteWriter w(TCalcFileHeader::Size + FileRecordBytes);
    w.Bytes(TCalcFileHeader::For(LeaseBuyCalcRec).Encode());
    w.Bool(Rec.oedDepreciate);
    w.F32(Rec.oedLife);
    w.I32(Rec.oedDepreciationMthd.ItemIndex);
    w.F64(Rec.oedSection179Amt);
    w.I32(Rec.oedDeductDepositWhen.ItemIndex);
    w.I32(Rec.oedDeductSalesTaxWhen.ItemIndex);
    w.Bool(Rec.oedAuto);
    w.Bool(Rec.oedListed);
    w.F64(Rec.oedLeasePmt);
    w.I16(Rec.oedLeaseNumPmts);
    w.I32(Rec.cbxLeasePmtPYR.ItemIndex);
    w.F32(Rec.oedLeaseSalesTax);
    w.F64(Rec.oedLeaseDeposit);
    w.F64(Rec.oedAcquisitionCosts);
    w.F64(Rec.oedLeaseMiscExpense);
    w.F64(Rec.oedLeaseEndExpense);
    w.F64(Rec.oedLeaseEndValue);
    w.Bool(Rec.OverrideEndLease);
    w.F64(Rec.oedLeaseEndOptionPrice);
    w.F64(Rec.oedPrice);
    w.F32(Rec.oedPurchaseSalesTax);
    w.Bool(Rec.oedTaxFinanced);
    w.F64(Rec.oedPurchaseDeposit);
    w.F32(Rec.oedPurchaseRate);
    w.I16(Rec.oedPurchaseNumPmts);
    w.I32(Rec.cbxPurchasePmtPYR.ItemIndex);
    w.Bool(Rec.OverrideEndPurchase);
    w.F64(Rec.oedPurchaseEndValue);
    w.F32(Rec.oedDeductablePercent);
    w.F32(Rec.oedDiscountRate);
    w.U8(static_cast<uint8_t>(Rec.oedBusinessUsePercent));
    w.F32(Rec.oedTaxRate);
    w.F32(Rec.oedTaxRateSale);
    w.F32(Rec.oedTaxRateProperty);
    w.Bool(Rec.oedPropTaxOnPurchase);
    w.Bool(Rec.oedPropTaxOnLease);
    w.ShortString(Rec.oedAsset, 30);
    w.ShortString(Rec.oedBuyerLessee, 30);
    return w.Take();
}

void TbufLeaseBuy::SaveToFile(const std::string& path) { WriteFileAtomically(path, FileImage()); }

void TbufLeaseBuy::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || header->Signature != LeaseBuyCalcRec.Signature || header->Major != LeaseBuyCalcRec.Major ||
        (header->Minor != 1 && header->Minor != LeaseBuyCalcRec.Minor))
        RefuseFile("the file is of another type or version");
    const size_t size = bytes.size() - TCalcFileHeader::Size;
    const bool withNames = header->Minor == LeaseBuyCalcRec.Minor;
    // Version 1.1 files end before the names; one written at full length
    // has its names ignored.
    if (withNames ? size != FileRecordBytes : size != OldFileRecordBytes && size != FileRecordBytes)
        RefuseFile("the file is not of its version's length");

    Record r = Rec;
    try {
        ByteReader in(std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size));
        const auto combo = [&in](TComboSlot& c) {
            const int32_t index = in.I32();
            if (index < 0 || index >= static_cast<int32_t>(c.Items.size()))
                throw EBinaryFormat("a list index out of range");
            c.Select(index);
        };
        r.oedDepreciate = in.Bool();
        r.oedLife = in.FiniteF32();
        combo(r.oedDepreciationMthd);
        r.oedSection179Amt = in.FiniteF64();
        combo(r.oedDeductDepositWhen);
        combo(r.oedDeductSalesTaxWhen);
        r.oedAuto = in.Bool();
        r.oedListed = in.Bool();
        r.oedLeasePmt = in.FiniteF64();
        r.oedLeaseNumPmts = in.I16();
        combo(r.cbxLeasePmtPYR);
        r.oedLeaseSalesTax = in.FiniteF32();
        r.oedLeaseDeposit = in.FiniteF64();
        r.oedAcquisitionCosts = in.FiniteF64();
        r.oedLeaseMiscExpense = in.FiniteF64();
        r.oedLeaseEndExpense = in.FiniteF64();
        r.oedLeaseEndValue = in.FiniteF64();
        r.OverrideEndLease = in.Bool();
        r.oedLeaseEndOptionPrice = in.FiniteF64();
        r.oedPrice = in.FiniteF64();
        r.oedPurchaseSalesTax = in.FiniteF32();
        r.oedTaxFinanced = in.Bool();
        r.oedPurchaseDeposit = in.FiniteF64();
        r.oedPurchaseRate = in.FiniteF32();
        r.oedPurchaseNumPmts = in.I16();
        combo(r.cbxPurchasePmtPYR);
        r.OverrideEndPurchase = in.Bool();
        r.oedPurchaseEndValue = in.FiniteF64();
        r.oedDeductablePercent = in.FiniteF32();
        r.oedDiscountRate = in.FiniteF32();
        r.oedBusinessUsePercent = static_cast<int8_t>(in.U8());
        if (r.oedBusinessUsePercent < 0 || r.oedBusinessUsePercent > 100)
            throw EBinaryFormat("business use outside 0 to 100");
        r.oedTaxRate = in.FiniteF32();
        r.oedTaxRateSale = in.FiniteF32();
        r.oedTaxRateProperty = in.FiniteF32();
        r.oedPropTaxOnPurchase = in.Bool();
        r.oedPropTaxOnLease = in.Bool();
        if (withNames) {
            r.oedAsset = in.ShortString(30);
            r.oedBuyerLessee = in.ShortString(30);
        }
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    Rec = std::move(r);
}

// ---- defaults and copies ---------------------------------------------------------

void TbufLeaseBuy::ApplyLocalDefaults()
{
    SelectClamped(Rec.oedDepreciationMthd, Opt.oedDefaultDepreciationMthd.ItemIndex);
    SelectClamped(Rec.oedDeductDepositWhen, Opt.oedDefaultDeductDepositWhen.ItemIndex);
    SelectClamped(Rec.oedDeductSalesTaxWhen, Opt.oedDefaultDeductSalesTaxtWhen.ItemIndex);
    // The analysis needs equal frequencies: the default is both sides'.
    SelectClamped(Rec.cbxLeasePmtPYR, Opt.cbxDefaultLeasePmtPYR.ItemIndex);
    SelectClamped(Rec.cbxPurchasePmtPYR, Opt.cbxDefaultLeasePmtPYR.ItemIndex);
    Rec.oedPurchaseRate = Opt.oedDefaultPurchaseRate;
}

void TbufLeaseBuy::ApplyGlobalDefaults()
{
    const TStRegIniEx& store = SettingsStore();
    SelectClamped(Rec.oedDepreciationMthd, store.DepreciationMethod());
    Rec.oedDiscountRate = store.DiscountRate();
}

void TbufLeaseBuy::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufLeaseBuy*>(&source);
    if (!other)
        RaiseAdvisorError(123);
    const std::string asset = Rec.oedAsset, buyer = Rec.oedBuyerLessee;
    MainRecord().CopyValuesFrom(other->MainRecord());
    Rec.oedAsset = asset;
    Rec.oedBuyerLessee = buyer;
}

} // namespace kelro
