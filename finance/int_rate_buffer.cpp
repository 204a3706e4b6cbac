#include "finance/int_rate_buffer.h"

#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "finance/single_value_buffer.h"

namespace kelro {

TbufROI::TbufROI() : TCalcBuffer(ROITitle)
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

std::string TbufROI::ClipboardText()
{
    std::string t = ClipboardHeader();
    t += Format("%-38s %16.2m\r\n", {Caption(Rec.lAmtInv), Rec.oedAmtInv});
    t += Format("%-38s %16s\r\n", {Caption(Rec.lStartDate), DateText(Rec.oedStartDate)});
    t += Format("%-38s %16.2m\r\n", {Caption(Rec.lAmtRet), Rec.oedAmtRet});
    t += Format("%-38s %16s\r\n", {Caption(Rec.lEndDate), DateText(Rec.oedEndDate)});
    t += Format("%-38s %16.2m\r\n", {Caption(Rec.lGainLoss), Rec.oedGainLoss});
    t += Format("%-38s %16.1n\r\n", {Caption(Rec.lPctGainLoss), Rec.oedPctGainLoss});
    t += Format("%-38s %16.1n\r\n", {Caption(Rec.lAnnualizedROI), static_cast<double>(Rec.oedAnnualizedROI)});
    t += Format("%-38s %16f\r\n", {Caption(Rec.lNumYears), static_cast<double>(Rec.oedNumYears)});
    return t;
}

void TbufROI::OnPrint(TReport& r)
{
    PrintOpening(r, r.PaperWidth() / 2);
    r.PrintLn(Format("\t%-38s\t%16.2m", {Caption(Rec.lAmtInv), Rec.oedAmtInv}));
    r.PrintLn(Format("\t%-38s\t%16s", {Caption(Rec.lStartDate), DateText(Rec.oedStartDate)}));
    r.PrintLn(Format("\t%-38s\t%16.2m", {Caption(Rec.lAmtRet), Rec.oedAmtRet}));
    r.PrintLn(Format("\t%-38s\t%16s", {Caption(Rec.lEndDate), DateText(Rec.oedEndDate)}));
    r.PrintLn(Format("\t%-38s\t%16.2m", {Caption(Rec.lGainLoss), Rec.oedGainLoss}));
    r.PrintLn(Format("\t%-38s\t%16.1n", {Caption(Rec.lPctGainLoss), Rec.oedPctGainLoss}));
    r.PrintLn(Format("\t%-38s\t%16.1n", {Caption(Rec.lAnnualizedROI), static_cast<double>(Rec.oedAnnualizedROI)}));
    r.PrintLn(Format("\t%-38s\t%16.2f", {Caption(Rec.lNumYears), static_cast<double>(Rec.oedNumYears)}));
}

} // namespace kelro
