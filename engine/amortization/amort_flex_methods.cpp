#include "engine/amortization/amort_flex_methods.h"

#include <cmath>
#include <typeinfo>

#include "engine/core/global_types.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/amortization/balloon.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

namespace {

constexpr uint8_t kMonthly = 6, kSemiannually = 9;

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

std::unique_ptr<TschFlexAmort> TschFlexAmort::Create(uint8_t method)
{
    switch (method) {
    case amNormal: return std::make_unique<TschNormalAmort>();
    case amCanadian: return std::make_unique<TschCanadianAmort>();
    case amFixedPrincipal: return std::make_unique<TschFixPrinAmort>();
    case amInterestOnly: return std::make_unique<TschIntOnlyAmort>();
    case amNoInterest: return std::make_unique<TschNoIntAmort>();
    case amRule78: return std::make_unique<TschRules78Amort>();
    default: RaiseScheduleError(215);
    }
}

// ---------------------------------------------------------------------------
// Level payments (normal and Canadian)

void TschNormalAmort::FillRow(TFlexAmortRow& prev, TFlexAmortRow& row)
{
    RowInterest(prev, row);
    row.PrinBal = prev.PrinBal + row.Interest - row.Pmt;
    row.Principal = row.Pmt - row.Interest;
    row.RunPmt = prev.RunPmt + row.Pmt;
    row.RunPrincipal = prev.RunPrincipal + row.Principal;
    row.RunInterest = prev.RunInterest + row.Interest;
}

bool TschNormalAmort::LevelPaymentRows() const
{
    return typeid(*this) == typeid(TschNormalAmort) || typeid(*this) == typeid(TschCanadianAmort);
}

Currency TschNormalAmort::PaymentFor(double balance, int32_t payments, double rate, int32_t date, double balloon)
{
    payments = std::max(payments, 1);
    if (balloon > 0 && payments >= 2) {
        // The balloon is the future value of the payments: as the balloon
        // solver finds the payment at Calc.
        TequBalloonPmt b;
        b.SetInputs(payments, payments, Money(balance), rate, Currency(), Money(balloon), PaymentFrequency,
                    Compounding, false, 0);
        b.RateBasis = PeriodRateBasis;
        b.Calculate();
        return b.PaymentInCents();
    }
    const long double r = rate_.PeriodicRateAt(PaymentFrequency, Compounding, rate / 100.0L, PeriodRateBasis, date);
    // The loan solver takes a zero rate for its unknown; without interest the
    // level payment is the balance shared out.
    if (r == 0)
        return Money(RoundTo(2, balance / payments));
    TequLoan loan;
    loan.SetInputs(payments, false, Money(balance), static_cast<double>(r), Currency(), Method);
    loan.Calculate();
    return loan.GetPayment();
}

void TschNormalAmort::LoadEditedRows(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    const size_t from = KeepOwnFigureRows();
    const double firstCharges = FirstRowCharges(rows_[0]);
    TFlexAmortRow& lastRow = rows_.back();
    // The balloon the schedule keeps when a payment is solved again: the one
    // set, else the one its last row paid.
    double balloon = 0;
    if (HasBalloon())
        balloon = BalloonAmount > Currency() ? BalloonAmount.ToDouble()
                  : lastRow.TransNo >= Term ? lastRow.Pmt + lastRow.ExtraPmt
                                            : 0;
    // An earlier last-period adjustment is undone: the last row pays the
    // level payment again before the schedule is closed anew. A last row
    // before the term that pays more than the one before it was not made by
    // the adjustment (which only shrinks an early last payment): it is a
    // payment the user changed to pay the loan off, and it stays.
    if (rows_.size() - 1 < from) {
        // The last row has its own figures.
    } else if (rows_.size() <= 2) {
        lastRow.Pmt = Payment.ToDouble();
    } else {
        const TFlexAmortRow& before = rows_[rows_.size() - 2];
        if (LastPeriodAdjust != 0 && (lastRow.TransNo >= Term || lastRow.Pmt < before.Pmt))
            lastRow.Pmt = before.Pmt;
    }
    double resolved = 0;

    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            if (Acceleration == laPrepaidPrincipal && next != nullptr && std::fabs(r.ExtraPmt) < 0.01)
                r.ExtraPmt = next->Principal;
            r.RateChng = r.Rate != p.Rate;
            if (i == 1)
                FirstPeriodSpan(p, r);
            else
                r.DaysSince = static_cast<int16_t>(r.TransDate - p.TransDate);

            const bool last = i + 1 == rows_.size();
            if ((r.CalcPmt || RecalcAfterZeroPmt) && !last) {
                const bool afterRateChange = r.CalcPmt && p.RateChng;
                const bool afterSkipped = std::fabs(p.Pmt) < 0.0001 && std::fabs(r.Pmt) > 0.0001 && p.PmtNo != 0 &&
                                          RecalcAfterZeroPmt;
                if (afterRateChange || afterSkipped) {
                    resolved =
                        PaymentFor(p.PrinBal, rows_.back().PmtNo - r.PmtNo + 1, p.Rate, r.TransDate, balloon)
                            .ToDouble();
                    r.Pmt = resolved;
                } else if (resolved > 0 && r.CalcPmt) {
                    r.Pmt = resolved;
                }
            }

            r.AccruedInt = 0;
            RowInterest(p, r, i == 1 ? firstCharges : 0);
            const double pay = r.Pmt + r.ExtraPmt;
            r.PrinBal = p.PrinBal + r.Interest - pay;
            r.Principal = pay - r.Interest;
            RunTotals(p, r);
        },
        true, from);

    FirstPayment = Money(rows_[1].Pmt);
    FinalBalance = Money(GetFinalBalance());
    FinishSchedule();
    LastYear = rows_.back().NumYears;
}

bool TschCanadianAmort::SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment,
                                      double rate, int32_t firstPaymentDate, int32_t balloonPeriod,
                                      Currency balloonAmount, int32_t interestOnlyPeriods, double points,
                                      uint8_t paymentFrequency, uint8_t compounding, uint8_t method,
                                      uint8_t rateBasis, uint8_t acceleration, uint8_t lastPeriodAdjust,
                                      uint8_t weekendAdjust, uint8_t lastDayOfMonth, uint8_t oddDaysCalc,
                                      uint8_t oddDaysPaidWhen, uint8_t pointsPaidHow, uint8_t shortPeriodCalc,
                                      uint8_t shortPeriodPaidHow, uint8_t twiceMonthlyRule, uint8_t usRule,
                                      bool forcePayment, bool optimizePayments, bool recalcAfterZeroPmt)
{
    if (compounding != kSemiannually)
        RaiseScheduleError(202);
    if (paymentFrequency != kMonthly)
        RaiseScheduleError(203);
    return TschFlexAmort::SetParameters(term, originationDate, amount, payment, rate, firstPaymentDate,
                                        balloonPeriod, balloonAmount, interestOnlyPeriods, points, paymentFrequency,
                                        compounding, method, rateBasis, acceleration, lastPeriodAdjust,
                                        weekendAdjust, lastDayOfMonth, oddDaysCalc, oddDaysPaidWhen, pointsPaidHow,
                                        shortPeriodCalc, shortPeriodPaidHow, twiceMonthlyRule, usRule,
                                        forcePayment, optimizePayments, recalcAfterZeroPmt);
}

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

void TschIntOnlyAmort::FillRow(TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.Interest = PeriodInterest(prev, row);
    row.Pmt = row.Interest;
    row.PrinBal = prev.PrinBal;
    row.Principal = 0;
    RunTotals(prev, row);
}

void TschIntOnlyAmort::RepayOnLastRow()
{
    if (rows_.size() < 2 || HasOwnFigures(rows_.back()))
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

void TschIntOnlyAmort::LoadEditedRows(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    const size_t from = KeepOwnFigureRows();
    const double firstCharges = FirstRowCharges(rows_[0]);
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            // The principal the method schedules for the next period: none,
            // or the whole balance on the term's last payment. The rows
            // given may have prepaid it already (a Recalc, an Open, a Get):
            // their principal is not taken for it.
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = next->TransNo >= Term ? p.PrinBal : 0;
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
        false, from);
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

void TschFixPrinAmort::FillRow(TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.Interest = PeriodInterest(prev, row);
    row.Pmt = FixedPrincipal + row.Interest;
    row.PrinBal = prev.PrinBal - FixedPrincipal;
    row.Principal = FixedPrincipal;
    RunTotals(prev, row);
}

void TschFixPrinAmort::LoadEditedRows(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFixedPrincipal();
    const size_t from = KeepOwnFigureRows();
    const double firstCharges = FirstRowCharges(rows_[0]);
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            // The next period's principal as the method schedules it, not
            // as rows given may hold it with its own prepayment (a Recalc,
            // an Open, a Get): that would prepay it twice.
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = FixedPrincipal;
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
        false, from);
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

void TschNoIntAmort::FillRow(TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.Interest = 0;
    row.Pmt = FixedPrincipal;
    row.PrinBal = prev.PrinBal - row.Pmt;
    row.Principal = row.Pmt;
    RunTotals(prev, row);
}

void TschNoIntAmort::LoadEditedRows(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFixedPrincipal();
    Rate = 0;
    const size_t from = KeepOwnFigureRows();
    const double points = PointsAmount > Currency() && PointsPaidHow == ppWithFirst ? PointsAmount.ToDouble() : 0;
    RecalculateRows(
        [&](size_t i, const TFlexAmortRow* next) {
            TFlexAmortRow& r = rows_[i];
            TFlexAmortRow& p = rows_[i - 1];
            // As for fixed principal: the principal scheduled, never one
            // the rows given prepaid already.
            if (Acceleration == laPrepaidPrincipal && next != nullptr)
                r.ExtraPmt = FixedPrincipal;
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
        false, from);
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

void TschRules78Amort::CheckGivenFigures(TequLoan& given)
{
    const int64_t payment = std::llround(Payment.ToExtended() * 100);
    const int64_t lent = std::llround(given.Amount.ToExtended() * 100);
    const std::string advice = "\r\r" + ScheduleErrorText(232);
    const std::string payments = std::to_string(Term) + " payments of " + FormatMoney(Payment.ToExtended(), 2);
    if (payment * Term < lent)
        throw EScheduleException(
            232, payments + " pay " + FormatMoney(static_cast<long double>(payment * Term) / 100, 2) +
                     ", less than the " + FormatMoney(given.Amount.ToExtended(), 2) +
                     " lent: the Rule of 78's finance charge, what the payments pay beyond the amount, would be "
                     "negative." +
                     advice);
    const long double level = RoundTo(MoneyDecimals, given.ExactPayment());
    if (std::llround(level * 100) == payment)
        return;
    throw EScheduleException(232, "The payment of " + FormatMoney(Payment.ToExtended(), 2) + " is not the one " +
                                      FormatFixed(Rate, 4, false) + " % makes of " +
                                      FormatMoney(given.Amount.ToExtended(), 2) + " over " + std::to_string(Term) +
                                      " payments (" + FormatMoney(level, 2) +
                                      "): a Rule of 78's loan charges what its payments pay beyond its amount, "
                                      "so its lines would not charge the rate given." +
                                      advice);
}

double TschRules78Amort::InterestOf(int32_t k)
{
    const int64_t n = Term;
    const int64_t digits = n * (n + 1) / 2;
    if (digits <= 0)
        return 0;
    int64_t cents = 0;
    if (k >= n) {
        cents = financeCents_ - allocatedCents_;
    } else {
        // (n - k + 1) F / D to the nearest cent, half away from zero.
        const __int128 scaled = static_cast<__int128>(n - k + 1) * financeCents_;
        cents = static_cast<int64_t>(scaled >= 0 ? (scaled * 2 + digits) / (2 * digits)
                                                 : -((-scaled * 2 + digits) / (2 * digits)));
    }
    allocatedCents_ += cents;
    return static_cast<double>(cents) / 100;
}

void TschRules78Amort::AddFirstPaymentRow()
{
    TFlexAmortRow& o = rows_.front();
    // F as the rows pay it: their payments beyond the opening balance, in
    // cents, so that the last row closes the loan to the cent.
    const int64_t payments = std::llround(Payment.ToExtended() * 100) * static_cast<int64_t>(Term);
    financeCents_ = payments - std::llround(o.PrinBal * 100);
    allocatedCents_ = 0;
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

void TschRules78Amort::FillRow(TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.Interest = InterestOf(row.TransNo);
    row.PrinBal = prev.PrinBal + row.Interest - row.Pmt;
    if (row.CalcPrin)
        row.Principal = row.Pmt - row.Interest;
    RunTotals(prev, row);
}

void TschRules78Amort::LoadEditedRows(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    // Rows that have their own figures are the schedule as it is.
    if (KeepOwnFigureRows() >= rows_.size()) {
        FirstPayment = Money(rows_[1].Pmt);
        FinishSchedule();
        LastYear = rows_.back().NumYears;
        return;
    }
    TFlexAmortRows incoming = std::move(rows_);
    rows_.clear();
    // The loan's own schedule, as Calculate builds it from the payment given.
    BuildSchedule();
    FinalBalance = Money(GetFinalBalance());
    FinishSchedule();
    // The edits the kind has no room for: the rows given are not the loan's
    // own schedule.
    bool edited = incoming.size() != rows_.size();
    for (size_t k = 0; k < incoming.size() && !edited; ++k) {
        const TFlexAmortRow& r = incoming[k];
        // Rates as the tables keep them (eight decimals).
        edited = std::fabs(r.ExtraPmt - rows_[k].ExtraPmt) >= 0.005 || std::fabs(r.Rate - rows_[k].Rate) >= 1e-7 ||
                 std::fabs(r.AccrualRt - rows_[k].AccrualRt) >= 1e-7 || std::fabs(r.Pmt - rows_[k].Pmt) >= 0.005;
    }
    if (edited) {
        rows_ = std::move(incoming);
        RaiseScheduleError(237);
    }
}

} // namespace kelro
