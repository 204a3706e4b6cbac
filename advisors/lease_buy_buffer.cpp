// The lease-versus-buy buffer's records: the answers and the options with
// their captions and built-in values, the results cleared, the local and
// global defaults and the copy from the other window. The calculation, the
// clipboard text and reports, and the .lb file have files of their own
// (lease_buy_buffer_calculation.cpp, _report.cpp, _file.cpp).
#include "advisors/lease_buy_buffer.h"

#include "shell/settings_store.h"

namespace kelro {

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
