#include "engine/amortization/amort_flex_methods.h"

#include <cmath>

#include "engine/core/round_to.h"

namespace kelro {

namespace {

Currency Money(long double value) { return Currency::FromDouble(value); }

// Numbers, dates and label of the first payment row.
void DateFirstRow(TFlexAmortRow& f, int32_t firstPaymentDate, const std::string& label)
{
    f.TransDate = firstPaymentDate;
    f.DueDate = firstPaymentDate;
    f.PenaltyDt = firstPaymentDate;
    f.NumYears = 1;
    f.TransNo = 1;
    f.PmtNo = 1;
    f.PmtNoYr = label;
}

} // namespace

// ---------------------------------------------------------------------------
// Interest only

void TschIntOnlyAmort::AddFirstPaymentRow()
{
    TschFlexAmort::AddFirstPaymentRow();
    const TFlexAmortRow& o = rows_.front();
    TFlexAmortRow& f = rows_.back();
    f.Pmt = f.Interest;
    f.PrinBal = o.PrinBal;
    if (f.CalcPrin)
        f.Principal = 0;
    // Paying the whole interest defers none of it.
    f.AccruedInt = 0;
    f.RunAccrued = o.RunAccrued;
    RunTotals(o, f);
    FirstPayment = Money(f.Pmt);
    // A single payment is also the last: it repays the loan.
    if (Term <= 1)
        RepayOnLastRow();
}

void TschIntOnlyAmort::BuildRows()
{
    for (;;) {
        rows_.push_back(NewRow());
        TFlexAmortRow& row = rows_.back();
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        if (!NextRow(prev, row)) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        row.Interest = PeriodInterest(prev, row);
        row.Pmt = row.Interest;
        row.PrinBal = prev.PrinBal;
        row.Principal = 0;
        RunTotals(prev, row);
        if (row.TransNo == Term || !(row.PrinBal > 0))
            break;
    }
    RepayOnLastRow();
    LastYear = rows_.back().NumYears;
}

void TschIntOnlyAmort::RepayOnLastRow()
{
    if (rows_.size() < 2)
        return;
    TFlexAmortRow& l = rows_.back();
    const TFlexAmortRow& p = rows_[rows_.size() - 2];
    const double b = l.PrinBal;
    if (!(b > 0))
        return;
    // The last payment is its interest and the whole balance before it.
    l.Pmt += b + l.ExtraPmt;
    l.Principal += b;
    l.ExtraPmt = 0;
    l.PrinBal = 0;
    RunTotals(p, l);
}

void TschIntOnlyAmort::LoadTransactions(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFirstPeriod(rows_[0]);
    const double firstCharges = FirstRowCharges(rows_[0]);
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = next->Principal;
            r.RateChng = r.Rate != p.Rate;
            if (i == 1)
                FirstPeriodSpan(p, r);
            else
                r.DaysSince = static_cast<int16_t>(r.TransDate - p.TransDate);
            r.Interest = PeriodInterest(p, r) + (i == 1 ? firstCharges : 0);
            r.Pmt = r.Interest;
            r.AccruedInt = 0;
            r.RunAccrued = 0;
            r.PrinBal = p.PrinBal - r.ExtraPmt;
            r.Principal = r.ExtraPmt;
            RunTotals(p, r);
        },
        false);
    FirstPayment = Money(rows_[1].Pmt);
    FinishSchedule();
    LastYear = rows_.back().NumYears;
    RepayOnLastRow();
    TakeResults();
}

// ---------------------------------------------------------------------------
// Fixed principal

void TschFixPrinAmort::SetFixedPrincipal()
{
    if (Term == 0)
        RaiseScheduleError(234);
    const long double perPeriod = Payment.Raw() < 0 || Payment.Raw() >= 100
                                      ? Payment.ToExtended()
                                      : Amount.ToExtended() / static_cast<long double>(Term);
    FixedPrincipal = static_cast<double>(RoundTo(2, perPeriod));
}

void TschFixPrinAmort::AddFirstPaymentRow()
{
    SetFixedPrincipal();
    TFlexAmortRow& o = rows_.front();
    TFlexAmortRow f = NewRow();
    DateFirstRow(f, FirstPaymentDate, dates_.PeriodLabel(1, 1, true, '0', '/'));
    FirstPeriodSpan(o, f);
    f.Interest = PeriodInterest(o, f);
    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst)
        f.Interest += PointsAmount.ToDouble();
    f.Pmt = FixedPrincipal + f.Interest;
    if (OddDaysPaidWhen == opWithFirst && OddDaysForFirst > Currency()) {
        f.Interest += OddDaysForFirst.ToDouble();
        f.Pmt += OddDaysForFirst.ToDouble();
    }
    f.PrinBal = o.PrinBal + f.Interest - f.Pmt;
    if (f.CalcPrin)
        f.Principal = f.Pmt - f.Interest;
    RunTotals(o, f);
    FirstPayment = Money(f.Pmt);
    rows_.push_back(std::move(f));
}

void TschFixPrinAmort::BuildRows()
{
    for (;;) {
        rows_.push_back(NewRow());
        TFlexAmortRow& row = rows_.back();
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        if (!NextRow(prev, row)) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        row.Interest = PeriodInterest(prev, row);
        row.Pmt = FixedPrincipal + row.Interest;
        row.PrinBal = prev.PrinBal - FixedPrincipal;
        row.Principal = FixedPrincipal;
        RunTotals(prev, row);
        if (row.TransNo == Term || !(row.PrinBal > 0))
            break;
    }
    LastYear = rows_.back().NumYears;
}

void TschFixPrinAmort::LoadTransactions(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFixedPrincipal();
    SetFirstPeriod(rows_[0]);
    const double firstCharges = FirstRowCharges(rows_[0]);
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = next->Principal;
            r.RateChng = r.Rate != p.Rate;
            if (i == 1)
                FirstPeriodSpan(p, r);
            else
                r.DaysSince = static_cast<int16_t>(r.TransDate - p.TransDate);
            r.Interest = PeriodInterest(p, r) + (i == 1 ? firstCharges : 0);
            r.Pmt = FixedPrincipal + r.Interest;
            r.AccruedInt = 0;
            r.RunAccrued = 0;
            r.PrinBal = p.PrinBal + r.Interest - r.Pmt - r.ExtraPmt;
            r.Principal = r.Pmt + r.ExtraPmt - r.Interest;
            RunTotals(p, r);
        },
        false);
    FirstPayment = Money(rows_[1].Pmt);
    FinishSchedule();
    LastYear = rows_.back().NumYears;
}

// ---------------------------------------------------------------------------
// No interest

void TschNoIntAmort::AddOriginationRow()
{
    // No row charges interest, and none is owed for odd days.
    Rate = 0;
    TschFlexAmort::AddOriginationRow();
    TFlexAmortRow& o = rows_.front();
    o.Interest = 0;
    o.Pmt = 0;
    if (PointsAmount > Currency() && PointsPaidHow == ppWithOrigination) {
        o.Interest = PointsAmount.ToDouble();
        o.Pmt = o.Interest;
    }
    o.PrinBal = Amount.ToDouble();
    if (o.CalcPrin)
        o.Principal = 0;
    o.RunPmt = o.Pmt;
    o.RunPrincipal = o.Principal;
    o.RunInterest = o.Interest;
}

void TschNoIntAmort::AddFirstPaymentRow()
{
    TschFixPrinAmort::AddFirstPaymentRow();
    const TFlexAmortRow& o = rows_.front();
    TFlexAmortRow& f = rows_.back();
    f.Interest = 0;
    f.Pmt = FixedPrincipal;
    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst) {
        f.Interest = PointsAmount.ToDouble();
        f.Pmt += f.Interest;
    }
    f.AccruedInt = 0;
    f.RunAccrued = 0;
    f.PrinBal = o.PrinBal + f.Interest - f.Pmt;
    if (f.CalcPrin)
        f.Principal = f.Pmt - f.Interest;
    RunTotals(o, f);
    FirstPayment = Money(f.Pmt);
}

void TschNoIntAmort::BuildRows()
{
    for (;;) {
        rows_.push_back(NewRow());
        TFlexAmortRow& row = rows_.back();
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        if (!NextRow(prev, row)) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        row.Interest = 0;
        row.Pmt = FixedPrincipal;
        row.PrinBal = prev.PrinBal - row.Pmt;
        row.Principal = row.Pmt;
        RunTotals(prev, row);
        if (row.TransNo == Term || !(row.PrinBal > 0))
            break;
    }
    LastYear = rows_.back().NumYears;
}

void TschNoIntAmort::LoadTransactions(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFixedPrincipal();
    Rate = 0;
    SetFirstPeriod(rows_[0]);
    const double points = PointsAmount > Currency() && PointsPaidHow == ppWithFirst ? PointsAmount.ToDouble() : 0;
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = next->Principal;
            r.RateChng = r.Rate != p.Rate;
            if (i == 1)
                FirstPeriodSpan(p, r);
            else
                r.DaysSince = static_cast<int16_t>(r.TransDate - p.TransDate);
            r.Interest = i == 1 ? points : 0;
            r.Pmt = FixedPrincipal + r.Interest;
            r.AccruedInt = 0;
            r.RunAccrued = 0;
            r.PrinBal = p.PrinBal + r.Interest - r.Pmt - r.ExtraPmt;
            r.Principal = r.Pmt + r.ExtraPmt - r.Interest;
            RunTotals(p, r);
        },
        false);
    FirstPayment = Money(rows_[1].Pmt);
    FinishSchedule();
    LastYear = rows_.back().NumYears;
}

// ---------------------------------------------------------------------------
// Rule of 78's

bool TschRules78Amort::SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment,
                                     double rate, int32_t firstPaymentDate, int32_t balloonPeriod,
                                     Currency balloonAmount, int32_t interestOnlyPeriods, double points,
                                     uint8_t paymentFrequency, uint8_t compounding, uint8_t method,
                                     uint8_t rateBasis, uint8_t acceleration, uint8_t lastPeriodAdjust,
                                     uint8_t weekendAdjust, uint8_t lastDayOfMonth, uint8_t oddDaysCalc,
                                     uint8_t oddDaysPaidWhen, uint8_t pointsPaidHow, uint8_t shortPeriodCalc,
                                     uint8_t shortPeriodPaidHow, uint8_t twiceMonthlyRule, uint8_t usRule,
                                     bool forcePayment, bool optimizePayments, bool recalcAfterZeroPmt)
{
    const bool advance = TschFlexAmort::SetParameters(
        term, originationDate, amount, payment, rate, firstPaymentDate, balloonPeriod, balloonAmount,
        interestOnlyPeriods, points, paymentFrequency, compounding, method, rateBasis, acceleration,
        lastPeriodAdjust, weekendAdjust, lastDayOfMonth, oddDaysCalc, oddDaysPaidWhen, pointsPaidHow,
        shortPeriodCalc, shortPeriodPaidHow, twiceMonthlyRule, usRule, forcePayment, optimizePayments,
        recalcAfterZeroPmt);
    if (rateBasis != 0)
        RaiseScheduleError(223);
    if (paymentFrequency != compounding)
        RaiseScheduleError(224);
    return advance;
}

double TschRules78Amort::InterestOf(int32_t k) const
{
    const long double n = Term;
    const long double digits = n * (n + 1) / 2;
    if (digits <= 0)
        return 0;
    return static_cast<double>((n - k + 1) * financeCharge_ / digits);
}

void TschRules78Amort::AddFirstPaymentRow()
{
    // The finance charge as solved, before closing the schedule replaces it
    // with the interest the rows charged.
    financeCharge_ = FinanceCharge.ToExtended();
    TFlexAmortRow& o = rows_.front();
    TFlexAmortRow f = NewRow();
    DateFirstRow(f, FirstPaymentDate, dates_.PeriodLabel(1, 1, true, '0', '/'));
    FirstPeriodSpan(o, f);
    f.Interest = InterestOf(1);
    if (OddDaysPaidWhen == opWithFirst && OddDaysForFirst > Currency())
        f.Interest += OddDaysForFirst.ToDouble();
    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst) {
        f.Interest += PointsAmount.ToDouble();
        f.Pmt += PointsAmount.ToDouble();
    }
    f.PrinBal = o.PrinBal + f.Interest - f.Pmt;
    if (f.CalcPrin)
        f.Principal = f.Pmt - f.Interest;
    RunTotals(o, f);
    FirstPayment = Money(f.Pmt);
    rows_.push_back(std::move(f));
}

void TschRules78Amort::BuildRows()
{
    for (;;) {
        rows_.push_back(NewRow());
        TFlexAmortRow& row = rows_.back();
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        if (!NextRow(prev, row)) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        row.Interest = InterestOf(row.TransNo);
        row.PrinBal = prev.PrinBal + row.Interest - row.Pmt;
        if (row.CalcPrin)
            row.Principal = row.Pmt - row.Interest;
        RunTotals(prev, row);
        if (row.TransNo == Term || !(row.PrinBal > 0))
            break;
    }
    LastYear = rows_.back().NumYears;
}

void TschRules78Amort::LoadTransactions(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    RaiseScheduleError(237);
}

} // namespace kelro
