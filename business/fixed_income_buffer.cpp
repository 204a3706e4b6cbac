#include "business/fixed_income_buffer.h"

#include <cfenv>
#include <cmath>

#include "business/date_text.h"
#include "engine/core/finance_errors.h"
#include "engine/core/global_types.h"
#include "engine/core/globals.h"
#include "engine/core/round_to.h"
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

// Half to even, as the quantity of bonds is rounded.
double RoundHalfEven(double value)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return r;
}

double Percent(float value) { return WidenSingle(value); }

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

// ---- calculation -------------------------------------------------------------------

int TbufFixedIncome::FrequencyCode(const TComboSlot& combo)
{
    if (combo.ItemIndex < 0 || combo.ItemIndex >= static_cast<int32_t>(CouponFrequencyNames.size()))
        RaiseFinanceError(420);
    return combo.ItemIndex + kFirstMonthFrequency;
}

int TbufFixedIncome::BasisCode(const TComboSlot& combo)
{
    if (combo.ItemIndex < 0 || combo.ItemIndex >= static_cast<int32_t>(BondBasisNames.size()))
        RaiseFinanceError(420);
    return combo.ItemIndex;
}

bool TbufFixedIncome::RateIsUnknown(double price, long double ratePercent) const
{
    if (Solved == SolvedNothing) {
        if (price <= 0 && ratePercent <= 0)
            RaiseFinanceError(409);
        if (price > 0 && ratePercent > 0)
            RaiseFinanceError(418);
    }
    const bool rate = ratePercent / 100 < 0.001L || (Solved == SolvedRate && price > 0);
    // A rate cannot be found from a price of 0: that is two unknowns.
    if (rate && !(price > 0))
        RaiseFinanceError(420);
    return rate;
}

void TbufFixedIncome::Calculate() { Calculate(LastPage); }

void TbufFixedIncome::Calculate(int page)
{
    LastPage = page;
    // Worked on a copy: an error leaves the record as it was.
    Record r = Rec;
    uint8_t solved = Solved;
    switch (page) {
    case CouponBond: solved = CalculateCouponBond(r); break;
    case DiscountBond: solved = CalculateDiscountBond(r); break;
    case MaturityInterest: solved = CalculateMaturityInterest(r); break;
    case TBill: solved = CalculateTBill(r); break;
    default: return;
    }
    Rec = std::move(r);
    Solved = solved;
}

void TbufFixedIncome::ClearResults()
{
    Record& r = Rec;
    switch (LastPage) {
    case CouponBond:
        r.oedYieldCall = r.oedCurrentYield = 0;
        r.oedDirtyPrice = r.oedAccruedInterest = r.oedAnticipatedInt = 0;
        r.oedPreviousDate = r.oedNextDate = BadDate;
        r.oedDuration = r.oedRemainingCoupons = r.oedModifiedDuration = 0;
        r.oedPriceChange = r.oedPctChange = r.oedAccruedIntSum = 0;
        break;
    case DiscountBond:
        r.oedYieldCallDisc = r.oedYieldMaturityDisc = 0;
        DiscountAmount = 0;
        break;
    case MaturityInterest:
        r.oedDirtyPriceMat = r.oedAccruedInterestMat = r.oedAnticipatedIntMat = r.oedAccruedIntSumMat = 0;
        break;
    case TBill: r.oedYieldMaturityTB = r.oedEquivalentYieldTB = 0; break;
    default: break;
    }
}

uint8_t TbufFixedIncome::CalculateCouponBond(Record& r)
{
    const bool solveRate = RateIsUnknown(r.oedPV, r.oedYieldMaturity);
    const int f = FrequencyCode(r.cbxFrequency);
    const int b = BasisCode(r.cbxDayCountMthd);
    const auto freq = static_cast<uint8_t>(f);
    const long double c = Percent(r.oedRate) / 100;
    const TStDate settlement = r.oedSettlementDate;
    const TStDate maturity = r.oedMaturityDate;

    long double price = r.oedPV;
    long double yield = r.oedYieldMaturity;
    if (solveRate) {
        // A yield that cannot be found shows as 0; the window says so.
        try {
            yield = fi_.YieldToMaturity(settlement, maturity, c, price, r.oedRedemption, f, b) * 100;
        } catch (const EFinanceException&) {
            yield = 0;
        }
    } else {
        price = fi_.CleanPrice(settlement, maturity, c, yield / 100, r.oedRedemption, f, b);
    }

    long double yieldCall = 0;
    try {
        yieldCall = fi_.YieldToMaturity(settlement, r.oedCallDate, c, price, r.oedCallPrice, f, b) * 100;
    } catch (const EFinanceException&) {
        yieldCall = 0;
    }

    const long double dirty =
        yield > 0 ? fi_.FullPrice(settlement, maturity, c, yield / 100, r.oedRedemption, f, b) : 0;
    // The coupon is paid on a face of 100, so its yield is the annual
    // coupon over the price.
    const long double currentYield = fi_.CurrentYield(TequFixedIncome::CouponFace, c, price) * 100;
    if (maturity <= settlement)
        RaiseFinanceError(419);
    const TStDate previous = dates_.PreviousCouponDate(settlement, maturity, freq);
    const TStDate next = dates_.NextCouponDate(settlement, maturity, freq);
    // Settled on a coupon date nothing has accrued yet.
    const long double accrued =
        previous < settlement
            ? fi_.AccruedCouponInterest(previous, settlement, maturity, c, TequFixedIncome::CouponFace, f, b)
            : 0;
    const long double thisPeriod =
        fi_.InterestThisPeriod(settlement, maturity, c, TequFixedIncome::CouponFace, f, b);
    const int32_t remaining = dates_.CouponCount(settlement, maturity, freq);

    long double duration = 0, modified = 0, change = 0;
    if (yield > 0) {
        duration = fi_.Duration(settlement, maturity, c, yield / 100, f, b);
        modified = fi_.ModifiedDuration(settlement, maturity, c, yield / 100, f, b);
        change = fi_.DurationPriceChange(modified, yield / 100, r.oedBasisChange / 100.0L) * price;
    }
    const long double percentChange = price != 0 ? change / price * 100 : 0;

    r.oedPV = static_cast<double>(price);
    r.oedYieldMaturity = yield;
    r.oedYieldCall = yieldCall;
    r.oedDirtyPrice = static_cast<double>(dirty);
    r.oedCurrentYield = currentYield;
    r.oedPreviousDate = previous;
    r.oedNextDate = next;
    r.oedAccruedInterest = static_cast<double>(accrued);
    r.oedAnticipatedInt = static_cast<double>(thisPeriod);
    r.oedRemainingCoupons = static_cast<float>(remaining);
    r.oedDuration = static_cast<float>(duration);
    r.oedModifiedDuration = static_cast<float>(modified);
    r.oedPriceChange = static_cast<double>(change);
    r.oedPctChange = static_cast<double>(percentChange);

    if (r.oedQuantity > 0) {
        r.oedQuantity = RoundHalfEven(r.oedQuantity);
        r.oedPVSummary = r.oedPV * r.oedQuantity;
        r.oedAccruedIntSum = r.oedDirtyPrice * r.oedQuantity;
    } else if (r.oedPVSummary > 0) {
        r.oedQuantity = r.oedPVSummary / r.oedPV;
        r.oedAccruedIntSum = r.oedQuantity * r.oedDirtyPrice;
    } else {
        r.oedAccruedIntSum = 0;
    }
    return solveRate ? SolvedRate : SolvedPrice;
}

uint8_t TbufFixedIncome::CalculateDiscountBond(Record& r)
{
    const bool solveRate = RateIsUnknown(r.oedPVDisc, r.oedDiscountRateDisc);
    const int b = BasisCode(r.cbxDayCountMthdDisc);
    const TStDate settlement = r.oedSettlementDateDisc;
    const TStDate maturity = r.oedMaturityDateDisc;
    long double price = r.oedPVDisc;
    long double rate = r.oedDiscountRateDisc;
    if (solveRate) {
        rate = fi_.DiscountRate(settlement, maturity, price, r.oedRedemptionDisc, b) * 100;
    } else {
        // The price formula checks nothing itself.
        if (maturity <= settlement)
            RaiseFinanceError(419);
        if (r.oedRedemptionDisc <= 0)
            RaiseFinanceError(420);
        price = fi_.PriceFromDiscountRate(settlement, maturity, rate / 100, r.oedRedemptionDisc, b);
    }
    long double yieldCall = 0, yieldMaturity = 0;
    if (price > 0) {
        yieldCall = fi_.DiscountYield(settlement, r.oedCallDateDisc, price, r.oedCallPriceDisc, b) * 100;
        yieldMaturity = fi_.DiscountYield(settlement, maturity, price, r.oedRedemptionDisc, b) * 100;
    }
    r.oedPVDisc = static_cast<double>(price);
    r.oedDiscountRateDisc = rate;
    r.oedYieldCallDisc = yieldCall;
    r.oedYieldMaturityDisc = yieldMaturity;
    if (r.oedQuantityDisc > 0)
        r.oedPVSummaryDisc = r.oedQuantityDisc * r.oedPVDisc;
    else if (r.oedPVSummaryDisc > 0 && r.oedPVDisc > 0)
        r.oedQuantityDisc = r.oedPVSummaryDisc / r.oedPVDisc;
    DiscountAmount = r.oedRedemptionDisc - r.oedPVDisc;
    return solveRate ? SolvedRate : SolvedPrice;
}

uint8_t TbufFixedIncome::CalculateMaturityInterest(Record& r)
{
    const bool solveRate = RateIsUnknown(r.oedPVMat, r.oedYieldMaturityMat);
    const int b = BasisCode(r.cbxDayCountMthdMat);
    const TStDate issue = r.oedIssueDateMat;
    const TStDate settlement = r.oedSettlementDateMat;
    const TStDate maturity = r.oedMaturityDateMat;
    const long double rate = Percent(r.oedRateMat) / 100;
    long double price = r.oedPVMat;
    long double yield = r.oedYieldMaturityMat;
    if (solveRate) {
        yield = fi_.MaturityInterestYield(issue, settlement, maturity, rate, price, b) * 100;
    } else {
        // The price formula checks nothing itself.
        if (settlement < issue || maturity <= settlement)
            RaiseFinanceError(419);
        if (rate < 0)
            RaiseFinanceError(420);
        price = fi_.MaturityInterestPrice(settlement, maturity, issue, rate, yield / 100, b);
    }
    // Settled on the issue date nothing has accrued yet.
    const long double accrued =
        settlement > issue ? fi_.AccruedInterestAtMaturity(issue, settlement, rate, 100, b) : 0;
    const long double atMaturity = fi_.AccruedInterestAtMaturity(issue, maturity, rate, 100, b);
    r.oedPVMat = static_cast<double>(price);
    r.oedYieldMaturityMat = yield;
    r.oedAccruedInterestMat = static_cast<double>(accrued);
    r.oedDirtyPriceMat = static_cast<double>(price + accrued);
    r.oedAnticipatedIntMat = static_cast<double>(atMaturity);
    if (r.oedQuantityMat > 0)
        r.oedPVSummaryMat = r.oedQuantityMat * r.oedPVMat;
    else if (r.oedPVSummaryMat > 0 && r.oedPVMat > 0)
        r.oedQuantityMat = r.oedPVSummaryMat / r.oedPVMat;
    r.oedAccruedIntSumMat = r.oedQuantityMat * r.oedDirtyPriceMat;
    return solveRate ? SolvedRate : SolvedPrice;
}

uint8_t TbufFixedIncome::CalculateTBill(Record& r)
{
    constexpr int kActual360 = 1;
    const bool solveRate = RateIsUnknown(r.oedPVTB, r.oedDiscountRateTB);
    const TStDate settlement = r.oedSettlementDateTB;
    const TStDate maturity = r.oedMaturityDateTB;
    long double price = r.oedPVTB;
    long double rate = r.oedDiscountRateTB;
    if (solveRate)
        rate = fi_.DiscountRate(settlement, maturity, price, 100, kActual360) * 100;
    else
        price = fi_.TBillPrice(settlement, maturity, rate / 100);
    const long double yield = fi_.TBillYield(settlement, maturity, price) * 100;
    const long double equivalent = fi_.TBillBondEquivalentYield(settlement, maturity, rate / 100) * 100;
    r.oedPVTB = static_cast<double>(price);
    r.oedDiscountRateTB = static_cast<double>(rate);
    r.oedYieldMaturityTB = yield;
    r.oedEquivalentYieldTB = equivalent;
    if (r.oedQuantityTB > 0)
        r.oedPVSummaryTB = r.oedQuantityTB * r.oedPVTB;
    else if (r.oedPVSummaryTB > 0 && r.oedPVTB > 0)
        r.oedQuantityTB = r.oedPVSummaryTB / r.oedPVTB;
    return solveRate ? SolvedRate : SolvedPrice;
}

// ---- report and clipboard ---------------------------------------------------------

TResultRows TbufFixedIncome::PageRows(int page) const
{
    const Record& r = Rec;
    TResultRows rows;
    // One value line: its report format, the empty report lines after it
    // and its clipboard format (which carries its own line ends). Money
    // goes in as text (FormatMoney), so "%21.8m" is written "%21s".
    const auto line = [&](std::string_view report, std::string_view clipboard, const std::string& label,
                          const FormatArg& value, int emptyLines = 0) {
        rows.Line(report, clipboard, {Caption(label), value});
        for (int i = 0; i < emptyLines; ++i)
            rows.ReportLine("");
    };
    // Prices: eight decimals on both; redemption and call prices: two on
    // the report, eight on the clipboard.
    const auto price = [&](const std::string& label, double value, int emptyLines = 0,
                           std::string_view clipboard = "%-35s %16s\r\n") {
        rows.Line("\t%-24s\t%21s", clipboard, {Caption(label), FormatMoney(value, 8)});
        for (int i = 0; i < emptyLines; ++i)
            rows.ReportLine("");
    };
    const auto amount = [&](const std::string& label, double value) {
        const std::string caption = Caption(label);
        rows.ReportLine("\t%-24s\t%21s", {caption, FormatMoney(value, 2)});
        rows.ClipboardLine("%-35s %16s\r\n", {caption, FormatMoney(value, 8)});
    };
    const auto date = [&](const std::string& label, TStDate value) {
        line("\t%-10s\t%21s", "%-35s %16s\r\n", label, CaseDateText(value));
    };
    const auto choice = [&](const std::string& label, const TComboSlot& combo) {
        line("\t%-34s\t%21s", "%-35s %16s\r\n\r\n", label, combo.Selected(), 1);
    };
    const auto rate = [&](const std::string& label, long double value, std::string_view clipboard,
                          int emptyLines = 0) { line("\t%-24s\t%21.11n", clipboard, label, value, emptyLines); };
    const auto quantity = [&](const std::string& presentValueOf, double count, const std::string& what) {
        rows.Line("\t%-s%0.1n %s", "%-s%0.1n %s\r\n", {Caption(presentValueOf), count, Caption(what) + ":"});
    };
    const auto withAccrual = [&](double presentValue, double accrualTotal) {
        rows.Line("\t%s %3s %s", "%s %3s %s\r\n",
                  {FormatMoney(presentValue, 2), "or with accrued interest", FormatMoney(accrualTotal, 2)});
    };
    const auto presentValue = [&](double value) { rows.Line("\t%s", "%s\r\n", {FormatMoney(value, 2)}); };

    switch (page) {
    case CouponBond:
        price(r.lPV, r.oedPV);
        rate(r.lYieldMaturity, r.oedYieldMaturity, "%-35s %16.11n\r\n", 1);
        date(r.lSettlementDate, r.oedSettlementDate);
        date(r.lCallDate, r.oedCallDate);
        date(r.lMaturityDate, r.oedMaturityDate);
        line("\t%-24s\t%21.4n", "%-35s %16.11n\r\n", r.lRate, Percent(r.oedRate));
        amount(r.lRedemption, r.oedRedemption);
        amount(r.lCallPrice, r.oedCallPrice);
        line("\t%-34s\t%21s", "%-35s %16s\r\n", r.lFrequency, r.cbxFrequency.Selected());
        choice(r.lDayCountMthd, r.cbxDayCountMthd);
        rate(r.lYieldCall, r.oedYieldCall, "%-35s %16.11n\r\n");
        price(r.lDirtyPrice, r.oedDirtyPrice);
        rate(r.lCurrentYield, r.oedCurrentYield, "%-35s %16.11n\r\n");
        price(r.lAccruedInterest, r.oedAccruedInterest);
        price(r.lAnticipatedInt, r.oedAnticipatedInt);
        date(r.lPreviousDate, r.oedPreviousDate);
        date(r.lNextDate, r.oedNextDate);
        line("\t%-24s\t%21.1n", "%-35s %16.1n\r\n", r.lRemainingCoupons, WidenSingle(r.oedRemainingCoupons));
        line("\t%-24s\t%21.4n", "%-35s %16.4n\r\n", r.lDuration, WidenSingle(r.oedDuration));
        line("\t%-24s\t%21.4n", "%-35s %16.4n\r\n\r\n\r\n", r.lModifiedDuration,
             WidenSingle(r.oedModifiedDuration), 2);
        rows.Line("\t%s %d %s", "%s %d %s\r\n",
                  {Caption(r.lPriceChangePer), static_cast<int>(r.oedBasisChange), Caption(r.lBasisPointChange)});
        rows.Line("\t%s %s %0.1n%s", "%s %s %0.1n%s\r\n\r\n\r\n",
                  {FormatMoney(r.oedPriceChange, 8), Caption(r.lOr), r.oedPctChange, "%"});
        rows.ReportLine("");
        rows.ReportLine("");
        quantity(r.lPresentValueOf, r.oedQuantity, r.lBonds);
        withAccrual(r.oedPVSummary, r.oedAccruedIntSum);
        break;
    case DiscountBond:
        price(r.lPVDisc, r.oedPVDisc);
        rate(r.lDiscountRateDisc, r.oedDiscountRateDisc, "%-35s %16.11n\r\n", 1);
        date(r.lSettlementDateDisc, r.oedSettlementDateDisc);
        date(r.lCallDateDisc, r.oedCallDateDisc);
        date(r.lMaturityDateDisc, r.oedMaturityDateDisc);
        amount(r.lRedemptionDisc, r.oedRedemptionDisc);
        amount(r.lCallPriceDisc, r.oedCallPriceDisc);
        choice(r.lDayCountMthdDisc, r.cbxDayCountMthdDisc);
        rate(r.lYieldCallDisc, r.oedYieldCallDisc, "%-35s %16.11n\r\n");
        rate(r.lYieldMaturityDisc, r.oedYieldMaturityDisc, "%-35s %16.11n\r\n\r\n", 2);
        quantity(r.lPresentValueOfDisc, r.oedQuantityDisc, r.lBondsDisc);
        presentValue(r.oedPVSummaryDisc);
        break;
    case MaturityInterest:
        price(r.lPVMat, r.oedPVMat);
        rate(r.lYieldMaturityMat, r.oedYieldMaturityMat, "%-35s %16.11n\r\n\r\n", 1);
        date(r.lIssueDateMat, r.oedIssueDateMat);
        date(r.lSettlementDateMat, r.oedSettlementDateMat);
        date(r.lMaturityDateMat, r.oedMaturityDateMat);
        line("\t%-24s\t%21.4n", "%-35s %16.11n\r\n", r.lRateMat, Percent(r.oedRateMat));
        choice(r.lDayCountMthdMat, r.cbxDayCountMthdMat);
        price(r.lDirtyPriceMat, r.oedDirtyPriceMat);
        price(r.lAccruedInterestMat, r.oedAccruedInterestMat);
        price(r.lAnticipatedIntMat, r.oedAnticipatedIntMat, 2, "%-35s %16s\r\n\r\n");
        quantity(r.lPresentValueOfMat, r.oedQuantityMat, r.lSecuritiesMat);
        withAccrual(r.oedPVSummaryMat, r.oedAccruedIntSumMat);
        break;
    case TBill:
        price(r.lPVTB, r.oedPVTB);
        rate(r.lDiscountRateTB, r.oedDiscountRateTB, "%-35s %16.11n\r\n\r\n", 1);
        date(r.lSettlementDateTB, r.oedSettlementDateTB);
        date(r.lMaturityDateTB, r.oedMaturityDateTB);
        rate(r.lYieldMaturityTB, r.oedYieldMaturityTB, "%-35s %16.11n\r\n");
        rate(r.lEquivalentYieldTB, r.oedEquivalentYieldTB, "%-35s %16.11n\r\n\r\n", 2);
        quantity(r.lPresentValueOfTB, r.oedQuantityTB, r.lTBillsTB);
        presentValue(r.oedPVSummaryTB);
        break;
    default: break;
    }
    return rows;
}

std::string TbufFixedIncome::ClipboardText()
{
    std::string text = Title() + "\r\n";
    if (LastPage < CouponBond || LastPage > TBill)
        return text;
    text += std::string(PageCaptions[LastPage]) + "\r\n\r\n";
    return text + PageRows(LastPage).ClipboardText();
}

void TbufFixedIncome::OnPrint(TReport& report)
{
    constexpr double centre = 4.25;
    const double w = TabWidthForFontSize(report.Font().Size);
    report.ClearTabs();
    report.SetTab(centre - w, TabJustify::Left, w, 2);
    report.SetTab(centre, TabJustify::Right, w, 2);
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(Title(), centre);
    report.NewLine();
    report.SetBold(false);
    if (LastPage < CouponBond || LastPage > TBill)
        return;
    report.PrintCenter(PageCaptions[LastPage], centre);
    report.NewLine();
    report.NewLine();
    for (const std::string& line : PageRows(LastPage).ReportLines())
        report.PrintLn(line);
}

} // namespace kelro
