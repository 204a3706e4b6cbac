#include "loans/balloon_pmt_buffer.h"

#include "engine/core/round_to.h"

namespace kelro {

TbufBalloonPmt::TbufBalloonPmt() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufBalloonPmt::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lRate", Rec.lRate).Label("lPeriodDue", Rec.lPeriodDue).Label("lPmt", Rec.lPmt);
    l.Label("lFV", Rec.lFV).Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd);
    l.Label("lInterest", Rec.lInterest);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedPeriodDue", Rec.oedPeriodDue).StoredUnder(Rec.lPeriodDue);
    l.Double("oedPmt", Rec.oedPmt).StoredUnder(Rec.lPmt);
    l.Double("oedFV", Rec.oedFV).StoredUnder(Rec.lFV);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Double("oedInterest", Rec.oedInterest);
    l.Label("lHelpText", Rec.lHelpText);
    return l;
}

TTransferList TbufBalloonPmt::OptionsRecord()
{
    TTransferList l;
    // This calculator's record starts with the option buttons.
    l.Radio("rbLastCalc", Open.rbLastCalc)
        .Radio("rbDefaults", Open.rbDefaults)
        .Radio("rbLocal", Open.rbLocal)
        .Radio("rbGlobal", Open.rbGlobal)
        .Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultPmtMthd", Opt.lDefaultPmtMthd)
        .Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR)
        .Label("lDefaultPYR", Opt.lDefaultPYR)
        .Label("lDefaultRate", Opt.lDefaultRate);
    l.Combo("cbxDefaultPmtMthd", Opt.cbxDefaultPmtMthd).StoredUnder(Opt.lDefaultPmtMthd);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lDefaultPYR);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    return l;
}

void TbufBalloonPmt::InitInputs()
{
    Rec.lPV = AmountLabel;
    Rec.lRate = RateLabel;
    Rec.lPeriodDue = "Ball&oon Due at Payment No.?:";
    Rec.lPmt = "Periodic Pa&yment?:";
    Rec.lFV = "Final &Balloon Payment?:";
    Rec.lPYR = PaymentPeriodLabel;
    Rec.lCmpPYR = CompoundingLabel;
    Rec.lPmtMthd = PaymentMethodLabel;
    Rec.lInterest = "Total Interest:";
    Rec.lHelpText = "Enter a Zero '0'  for Unknown Value";
    Rec.oedPV = 0;
    Rec.oedRate = 0;
    Rec.oedPeriodDue = 0;
    Rec.oedPmt = 0;
    Rec.oedFV = 0;
    Rec.oedInterest = 0;
    SetPaymentPeriods(Rec.cbxPYR, MonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, MonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
}

void TbufBalloonPmt::InitOptions()
{
    Opt.lDefaultPmtMthd = PaymentMethodLabel;
    Opt.lDefaultCmpPYR = CompoundingLabel;
    Opt.lDefaultPYR = PaymentPeriodLabel;
    Opt.lDefaultRate = RateLabel;
    SetPaymentMethods(Opt.cbxDefaultPmtMthd, 0);
    SetCompoundings(Opt.cbxDefaultCmpPYR, Every4WeeksCompounding);
    SetPaymentPeriods(Opt.cbxDefaultPYR, BiMonthlyPeriod);
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufBalloonPmt::Calculate()
{
    // Simple compounding goes to the engine as it is.
    UnknownCode = engine_.SetInputs(0, Rec.oedPeriodDue, Money(Rec.oedPV), WidenSingle(Rec.oedRate),
                                    Money(Rec.oedPmt), Money(Rec.oedFV), Code(Rec.cbxPYR.ItemIndex + 1),
                                    Code(Rec.cbxCmpPYR.ItemIndex), Rec.cbxPmtMthd.ItemIndex == 1, 0);
    engine_.Calculate();
    const int16_t period = FitCount(engine_.BalloonPeriod);
    Rec.oedPV = engine_.Amount.ToDouble();
    Rec.oedRate = static_cast<float>(engine_.Rate);
    Rec.oedPeriodDue = period;
    Rec.oedPmt = engine_.Payment.ToDouble();
    Rec.oedFV = engine_.BalloonAmount.ToDouble();
    Rec.oedInterest = engine_.TotalInterest.ToDouble();
}

void TbufBalloonPmt::ClearResults()
{
    Rec.oedInterest = 0;
}

TResultRows TbufBalloonPmt::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lRate, Rec.oedRate, RateOnReport, RateOnClipboard);
    AddPaymentNumberRow(rows, Rec.lPeriodDue, Rec.oedPeriodDue);
    rows.Row(Rec.lPmt, Rec.oedPmt, "%16.2m");
    rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
    rows.Choice(Rec.lPYR, Rec.cbxPYR);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lPmtMthd, Rec.cbxPmtMthd);
    rows.Row(Rec.lInterest, Rec.oedInterest, "%16.2m");
    return rows;
}

void TbufBalloonPmt::ApplyLocalDefaults()
{
    Rec.cbxPmtMthd.Select(Opt.cbxDefaultPmtMthd.ItemIndex);
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufBalloonPmt::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, nullptr, &Rec.oedRate}.FromGlobal();
}

void TbufBalloonPmt::CopyInputsFrom(TCalcBuffer& source)
{
    const double interest = Rec.oedInterest;
    TLoanBuffer::CopyInputsFrom(source);
    Rec.oedInterest = interest;
}

} // namespace kelro
