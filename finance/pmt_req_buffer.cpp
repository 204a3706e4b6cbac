#include "finance/pmt_req_buffer.h"

#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "finance/single_value_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {
constexpr int kFrequencyItems = 10;   // "Daily" .. "Annually"
constexpr int kCompoundingItems = 11; // "Continuous" .. "Annually"; no "Simple"
} // namespace

TbufPmtReq::TbufPmtReq() : TSingleValueBuffer(PmtReqTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufPmtReq::MainRecord()
{
    TTransferList l;
    l.Label("lPmt", Rec.lPmt).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate);
    l.Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR).Label("lGain", Rec.lGain).Label("lFV", Rec.lFV);
    l.Label("lPrincipal", Rec.lPrincipal).Label("lNumYears", Rec.lNumYears).Label("lTimeToDouble", Rec.lTimeToDouble);
    l.Double("oedFV", Rec.oedFV).StoredUnder(Rec.lFV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Double("oedPmt", Rec.oedPmt);
    l.Double("oedPrincipal", Rec.oedPrincipal);
    l.Double("oedGain", Rec.oedGain);
    l.Single("OedNumYears", Rec.OedNumYears);
    l.Single("oedTimeToDouble", Rec.oedTimeToDouble);
    return l;
}

TTransferList TbufPmtReq::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultCmpPYR", Opt.lCmpPYR).Label("lDefaultPYR", Opt.lPYR).Label("lDefaultRate", Opt.lRate);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lCmpPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lPYR);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lRate);
    return l;
}

void TbufPmtReq::InitInputs()
{
    Rec.lPmt = "Required Payment :";
    Rec.lNumPmts = "&Total Periods? (#):";
    Rec.lRate = "Annual &Rate? (%):";
    Rec.lPYR = "Payme&nt Period?:";
    Rec.lCmpPYR = "Compounding Perio&d?:";
    Rec.lGain = "Gain:";
    Rec.lFV = "&Future Value?:";
    Rec.lPrincipal = "Total Invested:";
    Rec.lNumYears = "Total Years:";
    Rec.lTimeToDouble = "Years To Double: ";
    Rec.oedFV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    FillStringsFromArray(PaymentFrequencyNames, kFrequencyItems - 1, Rec.cbxPYR.Items);
    Rec.cbxPYR.Select(5); // "Monthly"
    FillStringsFromArray(CompoundingListNames, kCompoundingItems - 1, Rec.cbxCmpPYR.Items);
    Rec.cbxCmpPYR.Select(6); // "Monthly"
    Rec.oedPmt = Rec.oedPrincipal = Rec.oedGain = 0;
    Rec.OedNumYears = Rec.oedTimeToDouble = 0;
}

void TbufPmtReq::InitOptions()
{
    Opt.lCmpPYR = "Compounding Perio&d?:";
    Opt.lPYR = "Payme&nt Period?:";
    Opt.lRate = "Annual &Rate? (%):";
    FillStringsFromArray(CompoundingListNames, kCompoundingItems - 1, Opt.cbxDefaultCmpPYR.Items);
    Opt.cbxDefaultCmpPYR.Select(5); // "Every 4 Weeks"
    FillStringsFromArray(PaymentFrequencyNames, kFrequencyItems - 1, Opt.cbxDefaultPYR.Items);
    Opt.cbxDefaultPYR.Select(6); // "BiMonthly"
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufPmtReq::Calculate()
{
    RequireItem(Rec.cbxPYR.ItemIndex, kFrequencyItems);
    RequireItem(Rec.cbxCmpPYR.ItemIndex, kCompoundingItems);
    pmt_.SetInputs(Rec.oedNumPmts, static_cast<uint8_t>(Rec.cbxPYR.ItemIndex + 1), Currency::FromDouble(Rec.oedFV),
                   WidenSingle(Rec.oedRate), static_cast<uint8_t>(Rec.cbxCmpPYR.ItemIndex));
    pmt_.Calculate();
    RequireFinite({pmt_.Years, pmt_.YearsToDouble});
    Rec.oedPmt = pmt_.Payment.ToDouble();
    Rec.oedPrincipal = pmt_.TotalInvested.ToDouble();
    Rec.oedGain = pmt_.Gain.ToDouble();
    Rec.OedNumYears = pmt_.Years;
    Rec.oedTimeToDouble = pmt_.YearsToDouble;
}

void TbufPmtReq::ClearResults()
{
    Rec.oedPmt = 0;
    Rec.oedPrincipal = 0;
    Rec.oedGain = 0;
    Rec.OedNumYears = 0;
    Rec.oedTimeToDouble = 0;
}

TResultRows TbufPmtReq::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
    rows.Row(Rec.lNumPmts, Rec.oedNumPmts, "%16d");
    rows.Choice(Rec.lPYR, Rec.cbxPYR);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Row(Rec.lRate, Rec.oedRate, "%16f");
    rows.Row(Rec.lPmt, Rec.oedPmt, "%16.2m");
    rows.Row(Rec.lPrincipal, Rec.oedPrincipal, "%16.2m");
    rows.Row(Rec.lGain, Rec.oedGain, "%16.2m");
    rows.Row(Rec.lNumYears, Rec.OedNumYears, "%16f");
    rows.Row(Rec.lTimeToDouble, Rec.oedTimeToDouble, "%16f");
    return rows;
}

void TbufPmtReq::ApplyLocalDefaults()
{
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufPmtReq::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    // "Simple" has no item in this calculator's list: the compounding shown
    // stays as it was.
    if (s.CompoundingPeriod() < kCompoundingItems)
        Rec.cbxCmpPYR.Select(s.CompoundingPeriod());
    if (s.PaymentPeriod() < kFrequencyItems)
        Rec.cbxPYR.Select(s.PaymentPeriod());
    Rec.oedRate = s.AnnualRate();
}

} // namespace kelro
