#include "loans/remain_bal_buffer.h"

#include <memory>

#include "engine/amortization/amort_schd.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/globals.h"
#include "engine/core/round_to.h"

namespace kelro {

TbufRemainingBalance::TbufRemainingBalance() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufRemainingBalance::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate).Label("lPYR", Rec.lPYR);
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd).Label("lAmortMthd", Rec.lAmortMthd);
    l.Label("lBalAfter", Rec.lBalAfter).Label("lFV", Rec.lFV).Label("lPmt", Rec.lPmt);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Integer("oedBalAfter", Rec.oedBalAfter).StoredUnder(Rec.lBalAfter);
    l.Double("oedFV", Rec.oedFV);
    l.Double("oedPmt", Rec.oedPmt);
    return l;
}

TTransferList TbufRemainingBalance::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufRemainingBalance::InitInputs()
{
    Rec.lPV = AmountLabel;
    Rec.lNumPmts = PeriodsLabel;
    Rec.lRate = RateLabel;
    Rec.lPYR = PaymentPeriodLabel;
    Rec.lCmpPYR = CompoundingLabel;
    Rec.lPmtMthd = PaymentMethodLabel;
    Rec.lAmortMthd = AmortMethodLabel;
    Rec.lBalAfter = "&Balance AFTER Payment? (#):";
    Rec.lFV = "Remaining Balance:";
    Rec.lPmt = DeleteFirstChar('?', PeriodicPaymentLabel); // a result, so no question mark
    Rec.oedPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    Rec.oedBalAfter = 0;
    Rec.oedFV = 0;
    Rec.oedPmt = 0;
    SetPaymentPeriods(Rec.cbxPYR, MonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, MonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetAmortMethods(Rec.cbxAmortMthd, 0);
}

void TbufRemainingBalance::InitOptions()
{
    Opt.Init(MonthlyCompounding, MonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufRemainingBalance::Calculate()
{
    const int32_t method = Rec.cbxAmortMthd.ItemIndex;
    std::unique_ptr<TschSimpleBaseAmort> schedule;
    switch (method) {
    case amNormal: schedule = std::make_unique<TschSimpleNormalAmort>(); break;
    case amCanadian: schedule = std::make_unique<TschSimpleCanadianAmort>(); break;
    case amFixedPrincipal: schedule = std::make_unique<TschSimpleFixPrinAmort>(); break;
    case amInterestOnly: schedule = std::make_unique<TschSimpleIntOnlyAmort>(); break;
    case amRule78: schedule = std::make_unique<TschSimpleRules78Amort>(); break;
    default: RaiseScheduleError(215); // No Interest has no balance to run down
    }

    // A Canadian mortgage is paid monthly and compounded semiannually; the
    // window shows the corrected choices after Calc.
    if (method == amCanadian) {
        if (Rec.cbxPYR.ItemIndex != MonthlyPeriod)
            Rec.cbxPYR.Select(MonthlyPeriod);
        if (Rec.cbxCmpPYR.ItemIndex != SemiannualCompounding)
            Rec.cbxCmpPYR.Select(SemiannualCompounding);
    }
    const int32_t f = Rec.cbxPYR.ItemIndex + 1;
    const int32_t c = Rec.cbxCmpPYR.ItemIndex;
    const long double annual = static_cast<long double>(WidenSingle(Rec.oedRate)) / 100.0L;
    const long double i = rateEq_.PeriodicRate(Code(f), Code(c), annual, RateBasis);

    const bool advance = Rec.cbxPmtMthd.ItemIndex == 1;
    loan_.SetInputs(Rec.oedNumPmts, advance, Money(Rec.oedPV), static_cast<double>(i), Currency{},
                    Code(method));
    loan_.Calculate();
    const double payment = loan_.GetPayment().ToDouble();

    const int32_t n = Rec.oedBalAfter;
    if (n <= 0 || n > Rec.oedNumPmts)
        RaiseScheduleError(201);
    schedule->SetParameters(static_cast<uint16_t>(Rec.oedNumPmts), Code(f), Rec.oedPV, payment,
                            static_cast<float>(annual), Code(c), Code(method), advance, RateBasis,
                            kFeesWithFirstPayment, lpIncreasePayment, false, 0.0);
    schedule->Calculate();
    const double balance = schedule->GetBalance(n - 1); // the balance after payment n
    Rec.oedPmt = payment;
    Rec.oedFV = balance;
}

void TbufRemainingBalance::ClearResults()
{
    Rec.oedPmt = 0;
    Rec.oedFV = 0;
}

TResultRows TbufRemainingBalance::Rows()
{
    TResultRows rows(24);
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lNumPmts, Rec.oedNumPmts, "%16d");
    rows.Row(Rec.lRate, Rec.oedRate, RateOnReport, RateOnClipboard);
    AddPaymentNumberRow(rows, Rec.lBalAfter, Rec.oedBalAfter);
    rows.Choice(Rec.lPYR, Rec.cbxPYR);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lPmtMthd, Rec.cbxPmtMthd);
    rows.Choice(Rec.lAmortMthd, Rec.cbxAmortMthd);
    rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
    rows.Row(Rec.lPmt, Rec.oedPmt, "%16.2m");
    return rows;
}

void TbufRemainingBalance::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufRemainingBalance::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

} // namespace kelro
