#include "loans/affd_hse_buffer.h"

#include "engine/core/round_to.h"
#include "shell/settings_store.h"

namespace kelro {

TbufAffHse::TbufAffHse() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufAffHse::MainRecord()
{
    TTransferList l;
    l.Label("lAnnualIncome", Rec.lAnnualIncome).Label("lCashAvailable", Rec.lCashAvailable);
    l.Label("lRate", Rec.lRate).Label("lNumPmts", Rec.lNumPmts).Label("lEstTaxIns", Rec.lEstTaxIns);
    l.Label("lEstMaintenance", Rec.lEstMaintenance).Label("lPercentIncome", Rec.lPercentIncome);
    l.Label("lPV", Rec.lPV).Label("lAffordableAmount", Rec.lAffordableAmount).Label("lResult", Rec.lResult);
    l.Double("oedAnnualIncome", Rec.oedAnnualIncome).StoredUnder(Rec.lAnnualIncome);
    l.Double("oedCashAvailable", Rec.oedCashAvailable).StoredUnder(Rec.lCashAvailable);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Double("oedEstTaxIns", Rec.oedEstTaxIns).StoredUnder(Rec.lEstTaxIns);
    l.Double("oedEstMaintenance", Rec.oedEstMaintenance).StoredUnder(Rec.lEstMaintenance);
    l.Single("oedPercentIncome", Rec.oedPercentIncome).StoredUnder(Rec.lPercentIncome);
    // Both results are kept with the last calculation as well.
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Double("oedAffordableAmount", Rec.oedAffordableAmount).StoredUnder(Rec.lAffordableAmount);
    return l;
}

TTransferList TbufAffHse::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultAnnualRate", Opt.lDefaultAnnualRate);
    l.Single("oedDefaultAnnualRate", Opt.oedDefaultAnnualRate).StoredUnder(Opt.lDefaultAnnualRate);
    AddOpenChoice(l);
    return l;
}

void TbufAffHse::InitInputs()
{
    Rec.lAnnualIncome = "Buyer&s Annual Income?:";
    Rec.lCashAvailable = "Cash &Available?:";
    Rec.lRate = RateLabel;
    Rec.lNumPmts = PeriodsLabel;
    Rec.lEstTaxIns = "Est. Ta&xes && Insurance?:";
    Rec.lEstMaintenance = "Est. &Maintenance?:";
    Rec.lPercentIncome = "Percent of &Income for Payments? (%):";
    Rec.lPV = "Amount Financed:";
    Rec.lAffordableAmount = "Affordable Amount:";
    Rec.lResult.clear();
    Rec.oedAnnualIncome = 0;
    Rec.oedCashAvailable = 0;
    Rec.oedRate = 0;
    Rec.oedNumPmts = 0;
    Rec.oedEstTaxIns = 0;
    Rec.oedEstMaintenance = 0;
    Rec.oedPercentIncome = 0;
    Rec.oedPV = 0;
    Rec.oedAffordableAmount = 0;
}

void TbufAffHse::InitOptions()
{
    Opt.lDefaultAnnualRate = RateLabel;
    Opt.oedDefaultAnnualRate = 0;
    Open = TOpenChoice{};
}

void TbufAffHse::Calculate()
{
    engine_.SetInputs(Rec.oedNumPmts, Money(Rec.oedAnnualIncome), Money(Rec.oedCashAvailable),
                      WidenSingle(Rec.oedRate), Money(Rec.oedEstTaxIns), Money(Rec.oedEstMaintenance),
                      WidenSingle(Rec.oedPercentIncome));
    engine_.Calculate();
    Rec.oedPV = engine_.AmountFinanced.ToDouble();
    Rec.oedAffordableAmount = engine_.HousePrice.ToDouble();
    Rec.lResult = engine_.CashText.substr(0, 255);
}

void TbufAffHse::ClearResults()
{
    Rec.oedPV = 0;
    Rec.oedAffordableAmount = 0;
    Rec.lResult.clear();
}

TResultRows TbufAffHse::Rows()
{
    TResultRows rows(38);
    rows.Row(Rec.lAnnualIncome, Rec.oedAnnualIncome, "%16.2m");
    rows.Row(Rec.lCashAvailable, Rec.oedCashAvailable, "%16.2m");
    rows.Row(Rec.lRate, Rec.oedRate, RateOnReport, RateOnClipboard);
    rows.Row(Rec.lNumPmts, Rec.oedNumPmts, "%16d");
    // The taxes caption loses its first two "&": the accelerator and one of
    // the pair that shows a single "&" on the window.
    rows.Row(Caption(Rec.lEstTaxIns), Rec.oedEstTaxIns, "%16.2m");
    rows.Row(Rec.lEstMaintenance, Rec.oedEstMaintenance, "%16.2m");
    rows.Row(Rec.lPercentIncome, Rec.oedPercentIncome, "%16.2n");
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lAffordableAmount, Rec.oedAffordableAmount, "%16.2m");
    // The sentence closes the clipboard text without a line end.
    rows.Line("\t%35s ", "\r\n\t%40s", {Rec.lResult});
    return rows;
}

void TbufAffHse::ApplyLocalDefaults() { Rec.oedRate = Opt.oedDefaultAnnualRate; }
void TbufAffHse::ApplyGlobalDefaults() { Rec.oedRate = SettingsStore().AnnualRate(); }

} // namespace kelro
