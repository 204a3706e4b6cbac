#include "finance/int_rate_buffer.h"

#include "engine/dates/clock.h"
#include "finance/single_value_buffer.h"

namespace kelro {

TbufROI::TbufROI() : TSingleValueBuffer(ROITitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufROI::MainRecord()
{
    TTransferList l;
    l.Label("lAmtInv", Rec.lAmtInv).Label("lStartDate", Rec.lStartDate).Label("lAmtRet", Rec.lAmtRet);
    l.Label("lEndDate", Rec.lEndDate).Label("lGainLoss", Rec.lGainLoss).Label("lPctGainLoss", Rec.lPctGainLoss);
    l.Label("lAnnualizedROI", Rec.lAnnualizedROI).Label("lNumYears", Rec.lNumYears);
    l.Double("oedAmtInv", Rec.oedAmtInv).StoredUnder(Rec.lAmtInv);
    l.Date("oedStartDate", Rec.oedStartDate).StoredUnder(Rec.lStartDate);
    l.Double("oedAmtRet", Rec.oedAmtRet).StoredUnder(Rec.lAmtRet);
    l.Date("oedEndDate", Rec.oedEndDate).StoredUnder(Rec.lEndDate);
    l.Double("oedGainLoss", Rec.oedGainLoss);
    l.Double("oedPctGainLoss", Rec.oedPctGainLoss);
    l.Single("oedAnnualizedROI", Rec.oedAnnualizedROI);
    l.Single("oedNumYears", Rec.oedNumYears);
    return l;
}

TTransferList TbufROI::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    return l;
}

void TbufROI::InitInputs()
{
    Rec.lAmtInv = "Amount &Invested?:";
    Rec.lStartDate = "&Start Date?:";
    Rec.lAmtRet = "Amount &Returned?:";
    Rec.lEndDate = "End Da&te?:";
    Rec.lGainLoss = "Gain or Loss:";
    Rec.lPctGainLoss = "Percentage Gain or Loss (%):";
    Rec.lAnnualizedROI = "Annualized Return on Investment (%):";
    Rec.lNumYears = "Total Years:";
    Rec.oedAmtInv = 0;
    Rec.oedStartDate = Today();
    Rec.oedAmtRet = 0;
    Rec.oedEndDate = Today() + 1;
    Rec.oedGainLoss = 0;
    Rec.oedPctGainLoss = 0;
    Rec.oedAnnualizedROI = 0;
    Rec.oedNumYears = 0;
}

void TbufROI::InitOptions() { Open = TOpenChoice{}; }

void TbufROI::Calculate()
{
    roi_.SetInputs(Rec.oedStartDate, Rec.oedEndDate, Rec.oedAmtInv, Rec.oedAmtRet);
    roi_.Calculate();
    RequireFinite({roi_.Gain, roi_.GainPercent, roi_.AnnualPercent, roi_.Years});
    Rec.oedGainLoss = roi_.Gain;
    Rec.oedPctGainLoss = roi_.GainPercent;
    Rec.oedAnnualizedROI = static_cast<float>(roi_.AnnualPercent);
    Rec.oedNumYears = roi_.Years;
}

void TbufROI::ClearResults()
{
    Rec.oedGainLoss = 0;
    Rec.oedPctGainLoss = 0;
    Rec.oedAnnualizedROI = 0;
    Rec.oedNumYears = 0;
}

TResultRows TbufROI::Rows()
{
    TResultRows rows(38);
    rows.Row(Rec.lAmtInv, Rec.oedAmtInv, "%16.2m");
    rows.Row(Rec.lStartDate, DateText(Rec.oedStartDate), "%16s");
    rows.Row(Rec.lAmtRet, Rec.oedAmtRet, "%16.2m");
    rows.Row(Rec.lEndDate, DateText(Rec.oedEndDate), "%16s");
    rows.Row(Rec.lGainLoss, Rec.oedGainLoss, "%16.2m");
    rows.Row(Rec.lPctGainLoss, Rec.oedPctGainLoss, "%16.1n");
    rows.Row(Rec.lAnnualizedROI, Rec.oedAnnualizedROI, "%16.1n");
    rows.Row(Rec.lNumYears, Rec.oedNumYears, "%16.2f", "%16f");
    return rows;
}

} // namespace kelro
