#include "loans/accel_pmt_buffer.h"

#include "engine/loans/loan_errors.h"
#include "engine/core/round_to.h"

namespace kelro {

TbufAcceleratedPmt::TbufAcceleratedPmt() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufAcceleratedPmt::MainRecord()
{
    TTransferList l;
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate);
    l.Label("lIncAfter", Rec.lIncAfter).Label("lExtraPd", Rec.lExtraPd).Label("lPYR", Rec.lPYR);
    l.Label("lPmtMthd", Rec.lPmtMthd).Label("lAmortMthd", Rec.lAmortMthd).Label("lNewNumPmts", Rec.lNewNumPmts);
    l.Label("lIntSaved", Rec.lIntSaved);
    l.Double("oedIntSaved", Rec.oedIntSaved);
    l.Integer("oedNewNumPmts", Rec.oedNewNumPmts);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Double("oedExtraPd", Rec.oedExtraPd).StoredUnder(Rec.lExtraPd);
    l.Integer("oedIncAfter", Rec.oedIncAfter).StoredUnder(Rec.lIncAfter);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    return l;
}

TTransferList TbufAcceleratedPmt::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufAcceleratedPmt::InitInputs()
{
    Rec.lCmpPYR = CompoundingLabel;
    Rec.lPV = AmountLabel;
    Rec.lNumPmts = PeriodsLabel;
    Rec.lRate = RateLabel;
    Rec.lIncAfter = "Increa&se Starts at Period? (#):";
    Rec.lExtraPd = "E&xtra Amount Paid?:";
    Rec.lPYR = PaymentPeriodLabel;
    Rec.lPmtMthd = PaymentMethodLabel;
    Rec.lAmortMthd = AmortMethodLabel;
    Rec.lNewNumPmts = "Periods To Pay Off:";
    Rec.lIntSaved = "Total Interest Saved:";
    Rec.oedIntSaved = 0;
    Rec.oedNewNumPmts = 0;
    Rec.oedExtraPd = 0;
    Rec.oedIncAfter = 0;
    Rec.oedRate = 0;
    Rec.oedNumPmts = 0;
    Rec.oedPV = 0;
    SetAmortMethods(Rec.cbxAmortMthd, 0);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetCompoundings(Rec.cbxCmpPYR, MonthlyCompounding);
    SetPaymentPeriods(Rec.cbxPYR, MonthlyPeriod);
}

void TbufAcceleratedPmt::InitOptions()
{
    Opt.Init(Every4WeeksCompounding, BiMonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufAcceleratedPmt::Calculate()
{
    const int32_t c = Rec.cbxCmpPYR.ItemIndex;
    if (c == kCompoundContinuous || c == kCompoundSimple)
        RaiseLoanError(710);
    engine_.SetInputs(Rec.oedNumPmts, Rec.oedIncAfter, Money(Rec.oedPV), WidenSingle(Rec.oedRate),
                      Money(Rec.oedExtraPd), Code(Rec.cbxPYR.ItemIndex + 1), Code(c), Rec.cbxPmtMthd.ItemIndex == 1,
                      Code(Rec.cbxAmortMthd.ItemIndex));
    engine_.Calculate();
    const int16_t count = FitCount(engine_.PaymentCount);
    Rec.oedNewNumPmts = count;
    Rec.oedIntSaved = engine_.InterestSaved.ToDouble();
}

void TbufAcceleratedPmt::ClearResults()
{
    Rec.oedNewNumPmts = 0;
    Rec.oedIntSaved = 0;
}

TResultRows TbufAcceleratedPmt::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lNumPmts, Rec.oedNumPmts, "%16d");
    rows.Row(Rec.lRate, Rec.oedRate, RateOnReport, RateOnClipboard);
    rows.Row(Rec.lIncAfter, Rec.oedIncAfter, "%16d", "%9d");
    rows.Row(Rec.lExtraPd, Rec.oedExtraPd, "%16.2m");
    rows.Choice(Rec.lPYR, Rec.cbxPYR);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lPmtMthd, Rec.cbxPmtMthd);
    rows.Choice(Rec.lAmortMthd, Rec.cbxAmortMthd);
    rows.Row(Rec.lNewNumPmts, Rec.oedNewNumPmts, "%16d");
    rows.Row(Rec.lIntSaved, Rec.oedIntSaved, "%16.2m");
    return rows;
}

void TbufAcceleratedPmt::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufAcceleratedPmt::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

void TbufAcceleratedPmt::CopyInputsFrom(TCalcBuffer& source)
{
    const double saved = Rec.oedIntSaved;
    const int16_t count = Rec.oedNewNumPmts;
    TLoanBuffer::CopyInputsFrom(source);
    Rec.oedIntSaved = saved;
    Rec.oedNewNumPmts = count;
}

} // namespace kelro
