// The fixed income/bond buffer's records: the four pages and the options
// with their captions, registry names and built-in values, the local and
// global defaults, and the days to settlement kept under their own name.
// The calculation of each page and its report and clipboard lines have
// files of their own (fixed_income_buffer_calculation.cpp, _report.cpp).
#include "business/fixed_income_buffer.h"

#include <cmath>

#include "engine/core/global_types.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr const char* kDaysToSettlement = "Days to Settlement?:";
// The page values of pages 1, 2 and 3 are stored under their page's prefix.
constexpr const char* kDisc = "Disc ";
constexpr const char* kMat = "Mat ";
constexpr const char* kTB = "TB ";

void Fill(TComboSlot& combo, NameList names, int32_t index)
{
    combo.Items.assign(names.begin(), names.end());
    combo.Select(index);
}

} // namespace

TbufFixedIncome::TbufFixedIncome() : TCalcBuffer(FixedIncomeTitle)
{
    InitInputs();
    InitOptions();
    // A settlement falling on a weekend moves to the Monday after; the call
    // and maturity dates then follow it by one and two years.
    TStDate s = Today() + Opt.oedDefaultSettmentDays;
    if (DayOfWeek(s) == 0)
        s += 1;
    else if (DayOfWeek(s) == 6)
        s += 2;
    Rec.oedSettlementDate = s;
    if (s > Rec.oedCallDate)
        Rec.oedCallDate = dates_.AddYears(s, 1);
    if (s > Rec.oedMaturityDate)
        Rec.oedMaturityDate = dates_.AddYears(s, 2);
}

TTransferList TbufFixedIncome::MainRecord()
{
    Record& r = Rec;
    TTransferList l;
    // Page 0.
    for (auto [name, label] : {std::pair{"lPV", &r.lPV}, {"lYieldMaturity", &r.lYieldMaturity},
                               {"lSettlementDate", &r.lSettlementDate}, {"lRate", &r.lRate},
                               {"lCallDate", &r.lCallDate}, {"lCallPrice", &r.lCallPrice},
                               {"lMaturityDate", &r.lMaturityDate}, {"lRedemption", &r.lRedemption},
                               {"lFrequency", &r.lFrequency}, {"lDayCountMthd", &r.lDayCountMthd},
                               {"lYieldCall", &r.lYieldCall}, {"lDirtyPrice", &r.lDirtyPrice},
                               {"lCurrentYield", &r.lCurrentYield}, {"lAccruedInterest", &r.lAccruedInterest},
                               {"lPreviousDate", &r.lPreviousDate}, {"lAnticipatedInt", &r.lAnticipatedInt},
                               {"lNextDate", &r.lNextDate}, {"lDuration", &r.lDuration},
                               {"lRemainingCoupons", &r.lRemainingCoupons},
                               {"lModifiedDuration", &r.lModifiedDuration}, {"lPriceChangePer", &r.lPriceChangePer},
                               {"lBasisPointChange", &r.lBasisPointChange}, {"lOr", &r.lOr},
                               {"lPresentValueOf", &r.lPresentValueOf}, {"lBonds", &r.lBonds},
                               {"lPlusAccrual", &r.lPlusAccrual}, {"lEnterZero", &r.lEnterZero}})
        l.Label(name, *label);
    l.Double("oedPV", r.oedPV).StoredAs("Cu&rrent Price?:");
    l.Extended("oedYieldMaturity", r.oedYieldMaturity).StoredAs("Yield-to-Maturity? (%):");
    l.Date("oedSettlementDate", r.oedSettlementDate).StoredAs("&Settlement Date?:");
    l.Single("oedRate", r.oedRate).StoredAs("Coupon Rate? (%):");
    l.Date("oedCallDate", r.oedCallDate).StoredAs("Ca&ll Date?:");
    l.Double("oedCallPrice", r.oedCallPrice).StoredAs("Callable at this Amount?:");
    l.Date("oedMaturityDate", r.oedMaturityDate).StoredAs("&Maturity Date?:");
    l.Double("oedRedemption", r.oedRedemption).StoredAs("Redemption Value (Par)?:");
    l.Combo("cbxFrequency", r.cbxFrequency).StoredAs("Coupon Frequency?:");
    l.Combo("cbxDayCountMthd", r.cbxDayCountMthd).StoredAs("Day Count Method?:");
    l.Extended("oedYieldCall", r.oedYieldCall).StoredAs("Yield-to-Call (%):");
    l.Double("oedDirtyPrice", r.oedDirtyPrice);
    l.Extended("oedCurrentYield", r.oedCurrentYield).StoredAs("Curre&nt Yield (%):");
    l.Double("oedAccruedInterest", r.oedAccruedInterest).StoredAs("Accrued Interest:");
    l.Date("oedPreviousDate", r.oedPreviousDate);
    l.Double("oedAnticipatedInt", r.oedAnticipatedInt);
    l.Date("oedNextDate", r.oedNextDate);
    l.Single("oedDuration", r.oedDuration);
    l.Single("oedRemainingCoupons", r.oedRemainingCoupons);
    l.Single("oedModifiedDuration", r.oedModifiedDuration);
    l.Integer("oedBasisChange", r.oedBasisChange).StoredAs("Basis change");
    l.Double("oedPriceChange", r.oedPriceChange);
    l.Double("oedPctChange", r.oedPctChange);
    l.Double("oedQuantity", r.oedQuantity).StoredAs("Quantity");
    l.Double("oedPVSummary", r.oedPVSummary).StoredAs("PV Summary");
    l.Double("oedAccruedIntSum", r.oedAccruedIntSum);

    // Page 1.
    for (auto [name, label] : {std::pair{"lPVDisc", &r.lPVDisc}, {"lDiscountRateDisc", &r.lDiscountRateDisc},
                               {"lSettlementDateDisc", &r.lSettlementDateDisc},
                               {"lRedemptionDisc", &r.lRedemptionDisc}, {"lCallDateDisc", &r.lCallDateDisc},
                               {"lCallPriceDisc", &r.lCallPriceDisc}, {"lMaturityDateDisc", &r.lMaturityDateDisc},
                               {"lDayCountMthdDisc", &r.lDayCountMthdDisc}, {"lYieldCallDisc", &r.lYieldCallDisc},
                               {"lYieldMaturityDisc", &r.lYieldMaturityDisc},
                               {"lPresentValueOfDisc", &r.lPresentValueOfDisc}, {"lBondsDisc", &r.lBondsDisc},
                               {"lEnterZeroDisc", &r.lEnterZeroDisc}})
        l.Label(name, *label);
    const std::string disc = kDisc;
    l.Double("oedPVDisc", r.oedPVDisc).StoredAs(disc + "Cu&rrent Price?:");
    l.Extended("oedDiscountRateDisc", r.oedDiscountRateDisc).StoredAs(disc + "&Discount Rate? (%):");
    l.Date("oedSettlementDateDisc", r.oedSettlementDateDisc).StoredAs(disc + "&Settlement Date?:");
    l.Double("oedRedemptionDisc", r.oedRedemptionDisc).StoredAs(disc + "Redemption Value (Par)?:");
    l.Date("oedCallDateDisc", r.oedCallDateDisc).StoredAs(disc + "Ca&ll Date?:");
    l.Double("oedCallPriceDisc", r.oedCallPriceDisc).StoredAs(disc + "C&all Price?:");
    l.Date("oedMaturityDateDisc", r.oedMaturityDateDisc).StoredAs(disc + "&Maturity Date?:");
    // The day-count method of this page has always been kept under the
    // coupon page's "Accrued Interest:" caption; stored settings rely on it.
    l.Combo("cbxDayCountMthdDisc", r.cbxDayCountMthdDisc).StoredAs(disc + "Accrued Interest:");
    l.Extended("oedYieldCallDisc", r.oedYieldCallDisc).StoredAs(disc + "Yield-to-Call (%):");
    l.Extended("oedYieldMaturityDisc", r.oedYieldMaturityDisc).StoredAs(disc + "Yield-to-Maturity? (%):");
    l.Double("oedQuantityDisc", r.oedQuantityDisc).StoredAs(disc + "Quantity");
    l.Double("oedPVSummaryDisc", r.oedPVSummaryDisc).StoredAs(disc + "PV Summary");

    // Page 2.
    for (auto [name, label] : {std::pair{"lPVMat", &r.lPVMat}, {"lYieldMaturityMat", &r.lYieldMaturityMat},
                               {"lIssueDateMat", &r.lIssueDateMat}, {"lRateMat", &r.lRateMat},
                               {"lSettlementDateMat", &r.lSettlementDateMat},
                               {"lDayCountMthdMat", &r.lDayCountMthdMat}, {"lMaturityDateMat", &r.lMaturityDateMat},
                               {"lDirtyPriceMat", &r.lDirtyPriceMat}, {"lAccruedInterestMat", &r.lAccruedInterestMat},
                               {"lAnticipatedIntMat", &r.lAnticipatedIntMat},
                               {"lPresentValueOfMat", &r.lPresentValueOfMat}, {"lSecuritiesMat", &r.lSecuritiesMat},
                               {"lPlusAccrualMat", &r.lPlusAccrualMat}, {"lEnterZeroMat", &r.lEnterZeroMat}})
        l.Label(name, *label);
    const std::string mat = kMat;
    l.Double("oedPVMat", r.oedPVMat).StoredAs(mat + "Cu&rrent Price?:");
    l.Extended("oedYieldMaturityMat", r.oedYieldMaturityMat).StoredAs(mat + "Yield-to-Maturity? (%):");
    l.Date("oedIssueDateMat", r.oedIssueDateMat).StoredAs(mat + "Issue Date?:");
    l.Single("oedRateMat", r.oedRateMat).StoredAs(mat + "Annual &Rate? (%):");
    l.Date("oedSettlementDateMat", r.oedSettlementDateMat).StoredAs(mat + "&Settlement Date?:");
    l.Combo("cbxDayCountMthdMat", r.cbxDayCountMthdMat).StoredAs(mat + "Day Count Method?:");
    l.Date("oedMaturityDateMat", r.oedMaturityDateMat).StoredAs(mat + "&Maturity Date?:");
    l.Double("oedDirtyPriceMat", r.oedDirtyPriceMat).StoredAs(mat + "Dirty Price:");
    l.Double("oedAccruedInterestMat", r.oedAccruedInterestMat).StoredAs(mat + "Accrued Interest:");
    l.Double("oedAnticipatedIntMat", r.oedAnticipatedIntMat).StoredAs(mat + "Interest @ Maturity:");
    l.Double("oedQuantityMat", r.oedQuantityMat).StoredAs(mat + "Quantity");
    l.Double("oedPVSummaryMat", r.oedPVSummaryMat).StoredAs(mat + "PV Summary");
    l.Double("oedAccruedIntSumMat", r.oedAccruedIntSumMat).StoredAs(mat + "plus accrual");

    // Page 3.
    for (auto [name, label] : {std::pair{"lPVTB", &r.lPVTB}, {"lDiscountRateTB", &r.lDiscountRateTB},
                               {"lSettlementDateTB", &r.lSettlementDateTB}, {"lMaturityDateTB", &r.lMaturityDateTB},
                               {"lYieldMaturityTB", &r.lYieldMaturityTB},
                               {"lEquivalentYieldTB", &r.lEquivalentYieldTB},
                               {"lPresentValueOfTB", &r.lPresentValueOfTB}, {"lTBillsTB", &r.lTBillsTB},
                               {"lEnterZeroTB", &r.lEnterZeroTB}})
        l.Label(name, *label);
    const std::string tb = kTB;
    l.Double("oedPVTB", r.oedPVTB).StoredAs(tb + "Cu&rrent Price?:");
    l.Double("oedDiscountRateTB", r.oedDiscountRateTB).StoredAs(tb + "&Discount Rate? (%):");
    l.Date("oedSettlementDateTB", r.oedSettlementDateTB).StoredAs(tb + "&Settlement Date?:");
    l.Date("oedMaturityDateTB", r.oedMaturityDateTB).StoredAs(tb + "&Maturity Date?:");
    l.Extended("oedYieldMaturityTB", r.oedYieldMaturityTB).StoredAs(tb + "Yield-to-Maturity? (%):");
    l.Extended("oedEquivalentYieldTB", r.oedEquivalentYieldTB).StoredAs(tb + "Bond Equivalent Yield? (%):");
    l.Double("oedQuantityTB", r.oedQuantityTB).StoredAs(tb + "Quantity");
    l.Double("oedPVSummaryTB", r.oedPVSummaryTB).StoredAs(tb + "T bills");
    return l;
}

TTransferList TbufFixedIncome::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultRate", Opt.lDefaultRate).Label("lDefaultRedemption", Opt.lDefaultRedemption);
    l.Label("lDefaultFrequency", Opt.lDefaultFrequency).Label("lDefaultDayCountMthd", Opt.lDefaultDayCountMthd);
    // Stored as "Default" + caption; the redemption value has its own name
    // beside page 0's last redemption value.
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredAs("Coupon Rate? (%):");
    l.Double("oedDefaultRedemption", Opt.oedDefaultRedemption).StoredAs("Redemption Value (Par)?:");
    l.Combo("cbxDefaultFrequency", Opt.cbxDefaultFrequency).StoredAs("Coupon Frequency?:");
    l.Combo("cbxDefaultDayCountMthd", Opt.cbxDefaultDayCountMthd).StoredAs("Day Count Method?:");
    l.Label("lDefaultSettmentDays", Opt.lDefaultSettmentDays);
    l.ShortInt("oedDefaultSettmentDays", Opt.oedDefaultSettmentDays);
    return l;
}

void TbufFixedIncome::InitInputs()
{
    Record& r = Rec;
    r.lPV = "Cu&rrent Price?:";
    r.lYieldMaturity = "Yield-to-Maturity? (%):";
    r.lSettlementDate = "&Settlement Date?:";
    r.lRate = "Coupon Rate? (%):";
    r.lCallDate = "Ca&ll Date?:";
    r.lCallPrice = "Callable at this Amount?:";
    r.lMaturityDate = "&Maturity Date?:";
    r.lRedemption = "Redemption Value (Par)?:";
    r.lFrequency = "Coupon Frequency?:";
    r.lDayCountMthd = "Day Count Method?:";
    r.lYieldCall = "Yield-to-Call (%):";
    r.lDirtyPrice = "Dirty Price:";
    r.lCurrentYield = "Curre&nt Yield (%):";
    r.lAccruedInterest = "Accrued Interest:";
    r.lPreviousDate = "Previous Coupon Date:";
    r.lAnticipatedInt = "Interest this Period:";
    r.lNextDate = "Next Coupon Date:";
    r.lDuration = "Duration:";
    r.lRemainingCoupons = "Remaining Coupons:";
    r.lModifiedDuration = "Modified Duration:";
    r.lPriceChangePer = "Anticipated price change per";
    r.lBasisPointChange = "basis point change:";
    r.lOr = "or";
    r.lPresentValueOf = "Present value of ";
    r.lBonds = "bonds";
    r.lPlusAccrual = "plus accrual";
    r.lEnterZero = "Enter a '0' (Zero) above for the unknown value.";

    const TStDate today = Today();
    const TStDate s = today + 3;
    r.oedPV = 0;
    r.oedYieldMaturity = 0;
    r.oedSettlementDate = s;
    r.oedRate = 5;
    r.oedCallDate = s + 1;
    r.oedCallPrice = 100;
    r.oedMaturityDate = s + 1;
    r.oedRedemption = 100;
    Fill(r.cbxFrequency, CouponFrequencyNames, 3);
    Fill(r.cbxDayCountMthd, BondBasisNames, 0);
    r.oedYieldCall = 0;
    r.oedDirtyPrice = 0;
    r.oedCurrentYield = 0;
    r.oedAccruedInterest = 0;
    r.oedPreviousDate = today;
    r.oedAnticipatedInt = 0;
    r.oedNextDate = today;
    r.oedDuration = 0;
    r.oedRemainingCoupons = 0;
    r.oedModifiedDuration = 0;
    r.oedBasisChange = 100;
    r.oedPriceChange = 0;
    r.oedPctChange = 0;
    r.oedQuantity = 100;
    r.oedPVSummary = 0;
    r.oedAccruedIntSum = 0;

    r.lPVDisc = "Cu&rrent Price?:";
    r.lDiscountRateDisc = "&Discount Rate? (%):";
    r.lSettlementDateDisc = "&Settlement Date?:";
    r.lRedemptionDisc = "Redemption Value (Par)?:";
    r.lCallDateDisc = "Ca&ll Date?:";
    r.lCallPriceDisc = "C&all Price?:";
    r.lMaturityDateDisc = "&Maturity Date?:";
    r.lDayCountMthdDisc = "Day Count Method?:";
    r.lYieldCallDisc = "Yield-to-Call (%):";
    r.lYieldMaturityDisc = "Yield-to-Maturity? (%):";
    r.lPresentValueOfDisc = "Present value of ";
    r.lBondsDisc = "bonds";
    r.lEnterZeroDisc = "Enter a '0' (Zero) above for the unknown value.";
    r.oedPVDisc = 0;
    r.oedDiscountRateDisc = 0;
    r.oedSettlementDateDisc = s;
    r.oedRedemptionDisc = 100;
    r.oedCallDateDisc = s + 1;
    r.oedCallPriceDisc = 100;
    r.oedMaturityDateDisc = s + 1;
    Fill(r.cbxDayCountMthdDisc, BondBasisNames, 0);
    r.oedYieldCallDisc = 0;
    r.oedYieldMaturityDisc = 0;
    r.oedQuantityDisc = 100;
    r.oedPVSummaryDisc = 0;

    r.lPVMat = "Cu&rrent Price?:";
    r.lYieldMaturityMat = "Yield-to-Maturity? (%):";
    r.lIssueDateMat = "Issue Date?:";
    r.lRateMat = "Annual &Rate? (%):";
    r.lSettlementDateMat = "&Settlement Date?:";
    r.lDayCountMthdMat = "Day Count Method?:";
    r.lMaturityDateMat = "&Maturity Date?:";
    r.lDirtyPriceMat = "Dirty Price:";
    r.lAccruedInterestMat = "Accrued Interest:";
    r.lAnticipatedIntMat = "Interest @ Maturity:";
    r.lPresentValueOfMat = "Present value of ";
    r.lSecuritiesMat = "securities";
    r.lPlusAccrualMat = "plus accrual";
    r.lEnterZeroMat = "Enter a '0' (Zero) above for the unknown value.";
    r.oedPVMat = 0;
    r.oedYieldMaturityMat = 0;
    r.oedIssueDateMat = today;
    r.oedRateMat = 0;
    r.oedSettlementDateMat = s;
    Fill(r.cbxDayCountMthdMat, BondBasisNames, 0);
    r.oedMaturityDateMat = s + 1;
    r.oedDirtyPriceMat = 0;
    r.oedAccruedInterestMat = 0;
    r.oedAnticipatedIntMat = 0;
    r.oedQuantityMat = 100;
    r.oedPVSummaryMat = 0;
    r.oedAccruedIntSumMat = 0;

    r.lPVTB = "Cu&rrent Price?:";
    r.lDiscountRateTB = "&Discount Rate? (%):";
    r.lSettlementDateTB = "&Settlement Date?:";
    r.lMaturityDateTB = "&Maturity Date?:";
    r.lYieldMaturityTB = "Yield-to-Maturity? (%):";
    r.lEquivalentYieldTB = "Bond Equivalent Yield? (%):";
    r.lPresentValueOfTB = "Present value of ";
    r.lTBillsTB = "T bills";
    r.lEnterZeroTB = "Enter a '0' (Zero) above for the unknown value.";
    r.oedPVTB = 0;
    r.oedDiscountRateTB = 0;
    r.oedSettlementDateTB = s;
    r.oedMaturityDateTB = s + 1;
    r.oedYieldMaturityTB = 0;
    r.oedEquivalentYieldTB = 0;
    r.oedQuantityTB = 100;
    r.oedPVSummaryTB = 0;
}

void TbufFixedIncome::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultRate = "Coupon Rate? (%):";
    Opt.lDefaultRedemption = "Redemption Value (Par)?:";
    Opt.lDefaultFrequency = "Coupon Frequency?:";
    Opt.lDefaultDayCountMthd = "Day Count Method?:";
    Opt.lDefaultSettmentDays = kDaysToSettlement;
    Opt.oedDefaultRate = 0;
    Opt.oedDefaultRedemption = 0;
    Fill(Opt.cbxDefaultFrequency, CouponFrequencyNames, 3);
    Fill(Opt.cbxDefaultDayCountMthd, BondBasisNames, 0);
    Opt.oedDefaultSettmentDays = 3;
}

// ---- defaults and options -------------------------------------------------------

void TbufFixedIncome::ApplyLocalDefaults()
{
    Rec.cbxFrequency.Select(Opt.cbxDefaultFrequency.ItemIndex);
    for (TComboSlot* c : {&Rec.cbxDayCountMthd, &Rec.cbxDayCountMthdDisc, &Rec.cbxDayCountMthdMat})
        c->Select(Opt.cbxDefaultDayCountMthd.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
    Rec.oedSettlementDate = Today() + Opt.oedDefaultSettmentDays;
    Rec.oedCallDate = Rec.oedSettlementDate + 1;
    Rec.oedMaturityDate = Rec.oedSettlementDate + 1;
    // A local redemption value of 0 means none was given: a zero
    // redemption is refused by every calculation.
    if (Opt.oedDefaultRedemption > 0 && std::isfinite(Opt.oedDefaultRedemption)) {
        Rec.oedRedemption = Opt.oedDefaultRedemption;
        Rec.oedRedemptionDisc = Opt.oedDefaultRedemption;
    }
}

void TbufFixedIncome::ApplyGlobalDefaults()
{
    TStRegIniEx& store = SettingsStore();
    // The settings hold no coupon frequency: monthly.
    Rec.cbxFrequency.Select(0);
    const int32_t basis = store.FixedIncomeRateBasis();
    if (basis >= 0 && basis < static_cast<int32_t>(BondBasisNames.size()))
        for (TComboSlot* c : {&Rec.cbxDayCountMthd, &Rec.cbxDayCountMthdDisc, &Rec.cbxDayCountMthdMat})
            c->Select(basis);
    Rec.oedRate = store.AnnualRate();
}

void TbufFixedIncome::WriteOptions()
{
    TCalcBuffer::WriteOptions();
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
    store.WriteInteger(kDaysToSettlement, Opt.oedDefaultSettmentDays);
}

void TbufFixedIncome::ReadOptions()
{
    TCalcBuffer::ReadOptions();
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
    const int32_t days = store.ReadInteger(kDaysToSettlement, Opt.oedDefaultSettmentDays);
    // A stored value outside the field is refused; the field keeps its value.
    if (days >= INT8_MIN && days <= INT8_MAX)
        Opt.oedDefaultSettmentDays = static_cast<int8_t>(days);
}

} // namespace kelro
