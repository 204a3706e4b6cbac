// Recalculation of the dated amortization schedule from rows the user edited
// (extra payments, rate changes, payment changes, skipped payments): the part
// every schedule kind shares, and the level-payment kinds' own.
#include <cmath>

#include "engine/amortization/amort_flex_schd.h"
#include "engine/loans/loan_equations.h"
#include "engine/core/round_to.h"

namespace kelro {

namespace {

constexpr uint8_t kBiWeekly = 3;

Currency Money(long double value) { return Currency::FromDouble(value); }

} // namespace

void TschFlexAmort::ReplaceRows(const TFlexAmortRows* rows)
{
    if (rows == nullptr)
        RaiseScheduleError(220);
    if (rows == &rows_)
        return;
    rows_ = *rows;
}

void TschFlexAmort::BeginLoad(const TFlexAmortRows* rows)
{
    if (rows == nullptr)
        RaiseScheduleError(229);
    // Rows come back from case files and the loan database: refuse, before
    // anything changes, dates that do not exist or run backwards and figures
    // that are not numbers.
    for (size_t k = 0; k < rows->size(); ++k) {
        const TFlexAmortRow& r = (*rows)[k];
        if (!IsValidStDate(r.TransDate) || (k > 0 && r.TransDate < (*rows)[k - 1].TransDate) ||
            !std::isfinite(r.Pmt) || !std::isfinite(r.ExtraPmt) || !std::isfinite(r.Rate) ||
            !std::isfinite(r.AccrualRt) || !std::isfinite(r.PrinBal) || !std::isfinite(r.Principal))
            RaiseScheduleError(ScheduleInputOutOfRange);
    }
    // The same loan Calculate built: the balloon row is the last, and Half
    // Monthly runs every two weeks at half the payment.
    if (BalloonPeriod > 0) {
        Term = BalloonPeriod;
        LastPeriodAdjust = 1;
    }
    if (Acceleration == laHalfMonthly) {
        Payment = Money(Payment.ToExtended() / 2);
        PaymentFrequency = kBiWeekly;
        Term *= 2;
    }
    LastAdjustment = Currency();
    PrepareBuild();
    ResetStepping();
    ReplaceRows(rows);
}

double TschFlexAmort::FirstRowCharges(const TFlexAmortRow& o)
{
    // The odd-days interest of the first build, on the opening balance before
    // any of it was amortized into the balance.
    TFlexAmortRow opening = o;
    opening.PrinBal = Amount.ToDouble();
    if (PointsPaidHow == ppFinanced)
        opening.PrinBal += PointsAmount.ToDouble();
    OddDaysInterest = Money(OddDaysInterestOf(opening));
    OddDaysForFirst = OddDaysPaidWhen == opWithFirst ? OddDaysInterest : Currency();
    double charges = OddDaysForFirst.ToDouble();
    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst)
        charges += PointsAmount.ToDouble();
    return charges;
}

void TschFlexAmort::RecalculateRows(const std::function<void(size_t, const TFlexAmortRow*)>& recompute,
                                    bool stopAtTerm)
{
    size_t i = 1;
    for (;;) {
        const bool incomingNext = i + 1 < rows_.size();
        recompute(i, incomingNext ? &rows_[i + 1] : nullptr);
        const TFlexAmortRow& r = rows_[i];
        const bool unpaid = r.PrinBal > 0;
        const bool atTerm = stopAtTerm && r.TransNo == Term;
        if (!incomingNext && unpaid && !atTerm && static_cast<int64_t>(Term) >= static_cast<int64_t>(i) + 1) {
            TFlexAmortRow next = NewRow();
            next.Pmt = r.Pmt;
            next.CalcPmt = r.CalcPmt;
            next.Rate = r.Rate;
            next.AccrualRt = r.AccrualRt;
            // Past the last date a schedule may reach, it simply ends.
            if (!NextRow(r, next))
                break;
            rows_.push_back(std::move(next));
        }
        if (i + 1 >= rows_.size() || !unpaid || atTerm)
            break;
        ++i;
    }
    rows_.resize(i + 1);
}

Currency TschNormalAmort::PaymentFor(double balance, int32_t payments, double rate, int32_t date)
{
    payments = std::max(payments, 1);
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

void TschNormalAmort::LoadTransactions(const TFlexAmortRows* rows)
{
    BeginLoad(rows);
    if (rows_.size() < 2)
        return;
    SetFirstPeriod(rows_[0]);
    const double firstCharges = FirstRowCharges(rows_[0]);
    // An earlier last-period adjustment is undone: the last row pays the
    // level payment again before the schedule is closed anew.
    rows_.back().Pmt = rows_.size() > 2 ? rows_[rows_.size() - 2].Pmt : Payment.ToDouble();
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
                    resolved = PaymentFor(p.PrinBal, rows_.back().PmtNo - r.PmtNo + 1, p.Rate, r.TransDate)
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
        true);

    FirstPayment = Money(rows_[1].Pmt);
    FinalBalance = Money(GetFinalBalance());
    FinishSchedule();
    LastYear = rows_.back().NumYears;
}

} // namespace kelro
