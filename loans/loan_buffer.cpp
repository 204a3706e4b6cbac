#include "loans/loan_buffer.h"

#include "engine/core/globals.h"
#include "engine/tvm/finance_equations.h"
#include "engine/core/round_to.h"

namespace kelro {

TbufLoan::TbufLoan() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufLoan::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate).Label("lPmt", Rec.lPmt);
    l.Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd);
    l.Label("lAmortMthd", Rec.lAmortMthd).Label("lInterest", Rec.lInterest);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Double("oedPmt", Rec.oedPmt).StoredUnder(Rec.lPmt);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Double("oedInterest", Rec.oedInterest);
    return l;
}

TTransferList TbufLoan::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufLoan::InitInputs()
{
    Rec.lPV = AmountLabel;
    Rec.lNumPmts = PeriodsLabel;
    Rec.lRate = RateLabel;
    Rec.lPmt = PeriodicPaymentLabel;
    Rec.lPYR = PaymentPeriodLabel;
    Rec.lCmpPYR = CompoundingLabel;
    Rec.lPmtMthd = PaymentMethodLabel;
    Rec.lAmortMthd = AmortMethodLabel;
    Rec.lInterest = "Interest For Term:";
    Rec.oedPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    Rec.oedPmt = 0;
    Rec.oedInterest = 0;
    SetPaymentPeriods(Rec.cbxPYR, MonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, MonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetAmortMethods(Rec.cbxAmortMthd, 0);
}

void TbufLoan::InitOptions()
{
    Opt.Init(Every4WeeksCompounding, BiMonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufLoan::Calculate()
{
    const int32_t f = Rec.cbxPYR.ItemIndex + 1;
    int32_t c = Rec.cbxCmpPYR.ItemIndex;
    if (c == kCompoundSimple)
        c = f; // simple compounding is taken at the payment frequency
    const long double i =
        rateEq_.PeriodicRate(Code(f), Code(c), static_cast<long double>(WidenSingle(Rec.oedRate)) / 100.0L, RateBasis);

    SetInputs(Rec.oedNumPmts, Rec.cbxPmtMthd.ItemIndex == 1, Money(Rec.oedPV), static_cast<double>(i),
              Money(Rec.oedPmt), Code(Rec.cbxAmortMthd.ItemIndex));
    TequLoan::Calculate();

    // Everything is read before anything is written, so a term that does
    // not fit its field leaves the record as the user typed it.
    const double interest = GetTotalInterest().ToDouble();
    const double amount = GetAmount().ToDouble();
    const int16_t term = FitCount(GetTerm());
    float rate = Rec.oedRate;
    if (Unknown == luRate) {
        const long double p = GetRate();
        const int32_t n = PaymentsPerYear.at(static_cast<size_t>(f));
        const int32_t m = CompoundingsPerYear.at(static_cast<size_t>(c));
        if (m > 0)
            rate = static_cast<float>(100.0L * TequRate::ConvertNominalBack(n, m, p * n));
        else
            rate = static_cast<float>(100.0L * n * TequRate::ConvertNominalBack(n, -1, p));
    }
    const double payment = GetPayment().ToDouble();

    Rec.oedInterest = interest;
    Rec.oedPV = amount;
    Rec.oedNumPmts = term;
    Rec.oedRate = rate;
    Rec.oedPmt = payment;
}

void TbufLoan::ClearResults()
{
    Rec.oedInterest = 0;
}

TResultRows TbufLoan::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lNumPmts, Rec.oedNumPmts, "%16d");
    rows.Row(Rec.lRate, Rec.oedRate, RateOnReport, RateOnClipboard);
    rows.Row(Rec.lPmt, Rec.oedPmt, "%16.2m");
    rows.Choice(Rec.lPYR, Rec.cbxPYR);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lPmtMthd, Rec.cbxPmtMthd);
    rows.Choice(Rec.lAmortMthd, Rec.cbxAmortMthd);
    rows.Row(Rec.lInterest, Rec.oedInterest, "%16.2m");
    return rows;
}

void TbufLoan::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufLoan::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

} // namespace kelro
