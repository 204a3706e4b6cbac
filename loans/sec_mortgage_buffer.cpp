#include "loans/sec_mortgage_buffer.h"

#include "engine/core/round_to.h"

#include "shell/settings_store.h"

namespace kelro {

TbufSecondMortgage::TbufSecondMortgage() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufSecondMortgage::MainRecord()
{
    TTransferList l;
    l.Label("lPP", Rec.lPP).Label("lCA", Rec.lCA).Label("lFM", Rec.lFM).Label("lFT", Rec.lFT);
    l.Label("lFIR", Rec.lFIR).Label("lSIR", Rec.lSIR).Label("lFP", Rec.lFP).Label("lSP", Rec.lSP);
    l.Label("lBP", Rec.lBP).Label("lSM", Rec.lSM);
    l.Double("oedPP", Rec.oedPP).StoredUnder(Rec.lPP);
    l.Double("oedCA", Rec.oedCA).StoredUnder(Rec.lCA);
    l.Double("oedFM", Rec.oedFM).StoredUnder(Rec.lFM);
    l.Integer("oedFT", Rec.oedFT).StoredUnder(Rec.lFT);
    l.Single("oedFIR", Rec.oedFIR).StoredUnder(Rec.lFIR);
    l.Single("oedSIR", Rec.oedSIR).StoredUnder(Rec.lSIR);
    l.Double("oedFP", Rec.oedFP);
    l.Double("oedSP", Rec.oedSP);
    l.Double("oedBP", Rec.oedBP);
    l.Double("oedSM", Rec.oedSM);
    return l;
}

TTransferList TbufSecondMortgage::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultFIR", Opt.lDefaultFIR).Label("lDefaultSIR", Opt.lDefaultSIR);
    l.Single("oedDefaultFIR", Opt.oedDefaultFIR).StoredUnder(Opt.lDefaultFIR);
    l.Single("oedDefaultSIR", Opt.oedDefaultSIR).StoredUnder(Opt.lDefaultSIR);
    AddOpenChoice(l);
    return l;
}

void TbufSecondMortgage::InitInputs()
{
    Rec.lPP = "Pu&rchase Price?:";
    Rec.lCA = "Cash A&vailable?:";
    Rec.lFM = "First &Mortgage?:";
    Rec.lFT = "Firs&t Term? (Months) (#):";
    Rec.lFIR = "First &Interest Rate? (%):";
    Rec.lSIR = "&Second Interest Rate? (%):";
    Rec.lFP = "First Payment:";
    Rec.lSP = "Second Payment:";
    Rec.lBP = "Both Payments Total:";
    Rec.lSM = "Second Mortgage: ";
    Rec.oedPP = 0;
    Rec.oedCA = 0;
    Rec.oedFM = 0;
    Rec.oedFT = 0;
    Rec.oedFIR = 0;
    Rec.oedSIR = 0;
    Rec.oedFP = 0;
    Rec.oedSP = 0;
    Rec.oedBP = 0;
    Rec.oedSM = 0;
}

void TbufSecondMortgage::InitOptions()
{
    Opt.lDefaultFIR = "First &Interest Rate? (%):";
    Opt.lDefaultSIR = "&Second Interest Rate? (%):";
    Opt.oedDefaultFIR = 0;
    Opt.oedDefaultSIR = 0;
    Open = TOpenChoice{};
}

void TbufSecondMortgage::Calculate()
{
    engine_.SetInputs(Rec.oedFT, Money(Rec.oedPP), Money(Rec.oedCA), Money(Rec.oedFM),
                      WidenSingle(Rec.oedFIR), WidenSingle(Rec.oedSIR));
    engine_.Calculate();
    Rec.oedFP = engine_.FirstPayment.ToDouble();
    Rec.oedSP = engine_.SecondPayment.ToDouble();
    Rec.oedBP = engine_.BothPayment.ToDouble();
    Rec.oedSM = engine_.SecondMortgage.ToDouble();
}

void TbufSecondMortgage::ClearResults()
{
    Rec.oedFP = 0;
    Rec.oedSP = 0;
    Rec.oedBP = 0;
    Rec.oedSM = 0;
}

TResultRows TbufSecondMortgage::Rows()
{
    TResultRows rows(35);
    rows.Row(Rec.lPP, Rec.oedPP, "%16.2m");
    rows.Row(Rec.lCA, Rec.oedCA, "%16.2m");
    rows.Row(Rec.lFM, Rec.oedFM, "%16.2m");
    rows.Row(Rec.lFT, Rec.oedFT, "%16d");
    // Both rates with four decimals on the clipboard as well.
    rows.Row(Rec.lFIR, Rec.oedFIR, "%16.4n");
    rows.Row(Rec.lSIR, Rec.oedSIR, "%16.4n");
    rows.Row(Rec.lFP, Rec.oedFP, "%16.2m");
    rows.Row(Rec.lSP, Rec.oedSP, "%16.2m");
    rows.Row(Rec.lBP, Rec.oedBP, "%16.2m");
    rows.Row(Rec.lSM, Rec.oedSM, "%16.2m");
    return rows;
}

void TbufSecondMortgage::ApplyLocalDefaults()
{
    Rec.oedFIR = Opt.oedDefaultFIR;
    Rec.oedSIR = Opt.oedDefaultSIR;
}

void TbufSecondMortgage::ApplyGlobalDefaults()
{
    Rec.oedFIR = SettingsStore().FirstInterestRate();
    Rec.oedSIR = SettingsStore().SecondInterestRate();
}

} // namespace kelro
