#include "engine/amortization/amort_flex_schd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dates/clock.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"
#include "engine/loans/loan_equations.h"
#include "engine/loans/loan_errors.h"

namespace kelro {

namespace {

constexpr uint8_t kMonthly = 6, kBiWeekly = 3;
constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
// Amount and money thresholds of the solver set-up, in Currency counts.
constexpr int64_t kNonZeroMoney = 90; // 0.009
// The most days a row's 16-bit DaysSince holds.
constexpr int64_t kMaxRowDays = 32767;

// Money as Currency; the many zeros a schedule's results hold skip the
// conversion's rounding.
Currency Money(long double value) { return value == 0 ? Currency() : Currency::FromDouble(value); }

// A figure the rows are built on (an amount, a level payment) in whole
// cents, half away from zero, as the loan equation gives them: each row's
// interest is then the cent-rounded interest of a balance in cents, and the
// rows, their running totals and the balances all hold the cents shown.
Currency WholeCents(Currency value)
{
    return Currency::FromDouble(RoundTo(MoneyDecimals, value.ToExtended()));
}

bool ActualBasis(uint8_t basis) { return basis >= 3; }

int16_t Days16(int32_t days) { return static_cast<int16_t>(days); }

} // namespace

Currency HalfOfMonthlyPayment(Currency monthly) { return WholeCents(Money(monthly.ToExtended() / 2)); }

// ---------------------------------------------------------------------------
// Construction, parameters

TschFlexAmort::TschFlexAmort() : LimitDate(DMYtoStDate(1, 1, kScheduleLimitYear)) {}

TschFlexAmort::~TschFlexAmort() = default;

bool TschFlexAmort::SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment,
                                  double rate, int32_t firstPaymentDate, int32_t balloonPeriod,
                                  Currency balloonAmount, int32_t interestOnlyPeriods, double points,
                                  uint8_t paymentFrequency, uint8_t compounding, uint8_t method, uint8_t rateBasis,
                                  uint8_t acceleration, uint8_t lastPeriodAdjust, uint8_t weekendAdjust,
                                  uint8_t lastDayOfMonth, uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen,
                                  uint8_t pointsPaidHow, uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow,
                                  uint8_t twiceMonthlyRule, uint8_t usRule, bool forcePayment,
                                  bool optimizePayments, bool recalcAfterZeroPmt)
{
    CheckAndStore(term, originationDate, amount, payment, rate, firstPaymentDate, balloonPeriod, balloonAmount,
                  interestOnlyPeriods, points, paymentFrequency, compounding, method, rateBasis, acceleration,
                  lastPeriodAdjust, weekendAdjust, lastDayOfMonth, oddDaysCalc, oddDaysPaidWhen, pointsPaidHow,
                  shortPeriodCalc, shortPeriodPaidHow, twiceMonthlyRule, usRule, forcePayment, optimizePayments,
                  recalcAfterZeroPmt);
    return PaymentsInAdvance;
}

void TschFlexAmort::CheckAndStore(int32_t term, int32_t originationDate, Currency amount, Currency payment,
                                  double rate, int32_t firstPaymentDate, int32_t balloonPeriod,
                                  Currency balloonAmount, int32_t interestOnlyPeriods, double points,
                                  uint8_t paymentFrequency, uint8_t compounding, uint8_t method, uint8_t rateBasis,
                                  uint8_t acceleration, uint8_t lastPeriodAdjust, uint8_t weekendAdjust,
                                  uint8_t lastDayOfMonth, uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen,
                                  uint8_t pointsPaidHow, uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow,
                                  uint8_t twiceMonthlyRule, uint8_t usRule, bool forcePayment,
                                  bool optimizePayments, bool recalcAfterZeroPmt)
{
    // Codes index tables and dates feed the calendar: refuse what would read
    // outside a table or step from a date that does not exist. No loan has a
    // negative amount, rate, payment, points or balloon: refuse those rather
    // than build a schedule of them. The two counts are checked against the
    // term when the schedule is built, where the refusal can say which
    // setting to change.
    if (!IsPaymentFrequency(paymentFrequency) || !IsCompounding(compounding) || rateBasis > rbActualActual ||
        twiceMonthlyRule > 12 || weekendAdjust > 3 || term < 0 || !std::isfinite(rate) || !std::isfinite(points) || !IsValidStDate(originationDate) ||
        !IsValidStDate(firstPaymentDate) || amount.Raw() < 0 || payment.Raw() < 0 || points < 0 ||
        balloonAmount.Raw() < 0)
        RaiseScheduleError(ScheduleInputOutOfRange);
    // A rate below 0 is one a user can type: the loan's rate check says so.
    if (rate < 0)
        RaiseLoanError(703);
    // A row counts its days in 16 bits: a first period longer than that
    // would wrap to a negative count.
    if (static_cast<int64_t>(firstPaymentDate) - originationDate > kMaxRowDays)
        RaiseScheduleError(ScheduleInputOutOfRange);
    if (method > kLastAmortMethod)
        RaiseScheduleError(215);
    if (firstPaymentDate < originationDate)
        RaiseScheduleError(218);
    if (usRule != 0 && compounding < paymentFrequency)
        RaiseScheduleError(204);

    Term = term;
    OriginationDate = originationDate;
    Amount = amount;
    Payment = payment;
    Rate = rate;
    FirstPaymentDate = firstPaymentDate;
    BalloonPeriod = balloonPeriod;
    BalloonAmount = balloonAmount;
    InterestOnlyPeriods = interestOnlyPeriods;
    Points = points;
    PaymentFrequency = paymentFrequency;
    Compounding = compounding;
    Method = method;
    RateBasis = rateBasis;
    Acceleration = acceleration;
    LastPeriodAdjust = lastPeriodAdjust;
    WeekendAdjust = weekendAdjust;
    LastDayOfMonth = lastDayOfMonth;
    OddDaysCalc = oddDaysCalc;
    OddDaysPaidWhen = oddDaysPaidWhen;
    PointsPaidHow = pointsPaidHow;
    ShortPeriodCalc = shortPeriodCalc;
    ShortPeriodPaidHow = shortPeriodPaidHow;
    TwiceMonthlyRule = twiceMonthlyRule;
    USRule = usRule != 0;
    ForcePayment = forcePayment;
    OptimizePayments = optimizePayments;
    RecalcAfterZeroPmt = recalcAfterZeroPmt;
    PaymentsInAdvance = originationDate == firstPaymentDate;
}

// ---------------------------------------------------------------------------
// Calculate

void TschFlexAmort::Calculate()
{
    const bool levelMethod = Method == amNormal || Method == amCanadian;
    if (OptimizePayments && !levelMethod)
        RaiseScheduleError(228);
    if (HasBalloon() && !levelMethod)
        RaiseScheduleError(235);
    if (Acceleration == laHalfMonthly && PaymentFrequency != kMonthly)
        RaiseScheduleError(216);

    CheckCountsWithinTerm();

    LastAdjustment = Currency();
    solvedExactly_ = false;
    PrepareBuild();
    long double r = Rate;
    if (Rate > 0)
        r = rate_.PeriodicRate(PaymentFrequency, Compounding, Rate / 100.0L, PeriodRateBasis);

    if (HasBalloon())
        SolveWithBalloon();
    else
        SolveWithoutBalloon(r);
    // A solved term limits the counts as a given one does (the level
    // methods' counts the interest-only periods already).
    if (Unknown == luTerm)
        CheckCountsWithinTerm();

    TermsOfTheRows();
    BuildSchedule();
    if (Acceleration == laHalfMonthly && HasBalloon() && Unknown == luPayment)
        HalfPaymentNearerTheBalloon();
    FinalBalance = Money(GetFinalBalance());
    // A solved balloon already fixes the payment; optimising towards a zero
    // final balance would repay the balloon with the level payments.
    if (OptimizePayments && rows_.size() > 2 && Unknown == luPayment && !HasBalloon())
        OptimizePayment();
    FinishSchedule();
    if (Unknown != luPayment)
        for (auto& row : rows_)
            row.CalcPmt = false;
}

std::string InterestOnlyRangeText(int32_t term)
{
    if (term < 1)
        return "Interest-only periods: 0 or more";
    return "Interest-only periods: 0 to " + std::to_string(MostInterestOnlyPeriods(term)) + " for a " +
           std::to_string(term) + "-payment loan";
}

std::string BalloonPeriodRangeText(int32_t term)
{
    if (term < 1)
        return "Balloon period: 0 or more";
    return "Balloon period: 0 to " + std::to_string(LatestBalloonPeriod(term)) + " for a " + std::to_string(term) +
           "-payment loan";
}

void TschFlexAmort::CheckCountsWithinTerm() const
{
    // Beyond them every payment would be interest only, with the whole
    // amount left to the last, or a balloon would add payments after the
    // term. The loan may come from a file or the database, set long ago: the
    // refusal says which setting, what it may be and where it is changed.
    const bool limited = Term >= 1;
    if (InterestOnlyPeriods < 0 || (limited && InterestOnlyPeriods > MostInterestOnlyPeriods(Term)))
        throw EScheduleException(214, InterestOnlyRangeText(Term) + ", not " + std::to_string(InterestOnlyPeriods) +
                                          ".\r\rChange them under Adjustments > Intial Interest Only..., or the "
                                          "term (Initial Periods).");
    // A balloon fixes the term: only its own setting can move.
    if (BalloonPeriod < 0 || (limited && BalloonPeriod > LatestBalloonPeriod(Term)))
        throw EScheduleException(214, BalloonPeriodRangeText(Term) + ", not " + std::to_string(BalloonPeriod) +
                                          ".\r\rChange it under Adjustments > Balloon Details...");
}

void TschFlexAmort::TermsOfTheRows()
{
    if (BalloonPeriod > 0) {
        // The balloon row is the last: it takes whatever the level payments left.
        Term = BalloonPeriod;
        LastPeriodAdjust = 1;
    }
    if (Acceleration == laHalfMonthly) {
        // Half the payment every two weeks over twice the payments: the
        // interest-only time is kept as the term is (twice the periods), and
        // a balloon on the last payment is still on the last. A payment
        // solved is halved before it is rounded (the cent nearest half of
        // it, not half of its cent); half of a payment given in an odd cent
        // is paid as a whole one, as every payment is paid in cents.
        Payment = solvedExactly_ ? Currency::FromDouble(RoundTo(MoneyDecimals, exactPayment_ / 2))
                                 : HalfOfMonthlyPayment(Payment);
        PaymentFrequency = kBiWeekly;
        Term *= 2;
        InterestOnlyPeriods *= 2;
    }
}

void TschFlexAmort::PrepareBuild()
{
    if (Amount.Raw() < kNonZeroMoney)
        Points = 0;
    PointsAmount = Points > 0 ? Money(Points / 100.0L * Amount.ToExtended()) : Currency();

    // A month-end first payment under the month-end rule makes a series on
    // month ends, stepped forward and back alike.
    dates_ = TcalcDateMath::ForSeries(FirstPaymentDate, LastDayOfMonth == 1 && PaymentFrequency != pfDaily);

    switch (RateBasis) {
    case 3: PeriodRateBasis = 2; break;
    case 4:
    case 5: PeriodRateBasis = 1; break;
    default: PeriodRateBasis = RateBasis; break;
    }
}

void TschFlexAmort::SolveWithBalloon()
{
    if (InterestOnlyPeriods > 0)
        RaiseScheduleError(231);
    // Forcing needs every other figure: amount, term, rate, balloon period and amount.
    if (ForcePayment && Amount.Raw() >= kNonZeroMoney && Term >= 1 && Rate > 0.009 && BalloonPeriod >= 1 &&
        BalloonAmount.Raw() > kNonZeroMoney)
        Payment = Currency();
    TequBalloonPmt balloon;
    Unknown = balloon.SetInputs(Term, BalloonPeriod, Amount, Rate, Payment, BalloonAmount, PaymentFrequency,
                                Compounding, PaymentsInAdvance, 0);
    if (PointsPaidHow == ppFinanced && Unknown != luAmount && PointsAmount > Currency())
        balloon.Amount += PointsAmount;
    balloon.Calculate();
    // The solver searches to a fraction of a cent; the rows are paid in
    // cents, and the balloon row takes what the cent payment leaves.
    switch (Unknown) {
    case luAmount: Amount = balloon.AmountInCents(); break;
    case luTerm: Term = balloon.Term; break;
    case luRate: Rate = balloon.Rate; break;
    case luPayment:
        exactPayment_ = balloon.Payment.ToExtended();
        solvedExactly_ = true;
        Payment = balloon.PaymentInCents();
        break;
    case luBalloonPeriod: BalloonPeriod = balloon.BalloonPeriod; break;
    case luBalloonAmount: BalloonAmount = balloon.BalloonAmount; break;
    default: break;
    }
    FinanceCharge = Currency();
}

void TschFlexAmort::SolveWithoutBalloon(long double periodicRate)
{
    if (ForcePayment && Amount.Raw() >= kNonZeroMoney && Term >= 1 && Rate > 0.009)
        Payment = Currency();
    TequLoan loan;
    Unknown = loan.SetInputs(Term, PaymentsInAdvance, Amount, static_cast<double>(periodicRate), Payment, Method);
    // With nothing left at zero the loan solver takes the payment for the
    // unknown; a payment the user typed is theirs, so there is no unknown.
    if (Unknown == luPayment && std::llabs(Payment.Raw()) >= 100)
        Unknown = 0;
    // Interest-only periods come first; the level payment amortizes the rest.
    if (Unknown != luTerm)
        loan.SetTerm(Term - InterestOnlyPeriods);
    if (PointsPaidHow == ppFinanced && Unknown != luAmount && PointsAmount > Currency())
        loan.SetAmount(Amount + PointsAmount);

    switch (Unknown) {
    case luAmount: Amount = loan.GetAmount(); break;
    case luTerm:
        // The level payments amortize the amount after the interest-only
        // periods, which leave it as it was: the loan's term is both. (Only
        // the level methods' rows pay interest only in them.)
        Term = loan.GetTerm();
        if (Method == amNormal || Method == amCanadian)
            Term += InterestOnlyPeriods;
        break;
    case luRate: {
        const long double p = loan.GetRate();
        const int32_t n = CompoundingsPerYear[Compounding];
        const int32_t m = PaymentsPerYear[PaymentFrequency];
        if (p <= 0)
            RaiseLoanError(706);
        if (n > 0)
            Rate = static_cast<double>(TequRate::ConvertNominalBack(m, n, p * m) * 100);
        else
            Rate = static_cast<double>(TequRate::ConvertNominalBack(m, n, p) * 100 * m);
        break;
    }
    case luPayment:
        Payment = loan.GetPayment();
        exactPayment_ = loan.ExactPayment();
        solvedExactly_ = true;
        break;
    default: break;
    }

    if (Unknown == 0)
        CheckGivenFigures(loan);
    if (Method == amNoInterest)
        FinanceCharge = Currency();
    else if (Unknown != 0)
        FinanceCharge = loan.GetTotalInterest();
    else
        FinanceCharge = Money(static_cast<long double>(Term) * Payment.ToExtended() - Amount.ToExtended());
}

void TschFlexAmort::HalfPaymentNearerTheBalloon()
{
    // The half payment as TermsOfTheRows made it (the nearest cent of half
    // the payment solved), and the cent on the other side of that half.
    constexpr int64_t kCent = Currency::Scale / 100;
    const long double halfRaw = exactPayment_ / 2 * Currency::Scale;
    const Currency nearest = Payment;
    const long double off = halfRaw - static_cast<long double>(nearest.Raw());
    if (std::fabs(off) < 0.5)
        return; // half is a whole cent already
    const Currency other = Currency::FromRaw(nearest.Raw() + (off > 0 ? kCent : -kCent));
    // How far from the balloon the schedule just built ends: its last row
    // pays its payment and the balance left (the closing adds that).
    const double balloon = BalloonAmount.ToDouble();
    auto missBy = [&] {
        const TFlexAmortRow& last = rows_.back();
        if (last.TransNo < Term)
            return std::numeric_limits<double>::infinity();
        return std::fabs(last.Pmt + last.PrinBal - balloon);
    };
    const double nearestMiss = missBy();
    Payment = other;
    BuildSchedule();
    const double otherMiss = missBy();
    // As near: the lower payment, as the balloon solver keeps it.
    if (otherMiss < nearestMiss || (otherMiss == nearestMiss && other < nearest))
        return;
    Payment = nearest;
    BuildSchedule();
}

void TschFlexAmort::BuildSchedule()
{
    AddOriginationRow();
    AddFirstPaymentRow();
    if (Term > 1 && GetFinalBalance() > 0)
        BuildRows();
}

// ---------------------------------------------------------------------------
// Rows

TFlexAmortRow TschFlexAmort::NewRow() const
{
    TFlexAmortRow row;
    row.DueDate = today_;
    row.PenaltyDt = today_;
    row.Pmt = Payment.ToDouble();
    row.DaysSince = Days16(DaysPerPeriod[PaymentFrequency]);
    row.PerSince = 1.0;
    row.Rate = Rate;
    row.AccrualRt = Rate;
    row.PmtFreq = PaymentFrequency;
    row.CmpFreq = Compounding;
    return row;
}

int16_t TschFlexAmort::LoanYear(TStDate date)
{
    if (steppedByStepper_ && date == stepper_.Last() && date >= FirstPaymentDate)
        return static_cast<int16_t>(yearsSinceFirst_.To(stepper_.Day(), stepper_.Month(), stepper_.Year()) + 1);
    if (date >= yearFrom_ && date < yearUntil_)
        return yearValue_;
    const int years = DateDiff(FirstPaymentDate, date).Years;
    yearValue_ = static_cast<int16_t>(years + 1);
    yearFrom_ = date;
    // Around an anniversary the month-end rules of the calendar difference
    // move the change by a day or two; a week's margin keeps it exact.
    const TStDate next = IncDate(FirstPaymentDate, 0, 0, years + 1);
    yearUntil_ = next == BadDate ? date : next - 7;
    return yearValue_;
}

void TschFlexAmort::SetFirstPeriod(TFlexAmortRow& o)
{
    // The first period is counted on the loan's own payment series: its whole
    // periods end on the series' dates before the first payment, and the odd
    // days run from the origination to the first of them (stepped back by
    // the rules the payments step forward by, never a weekend-moved date).
    const double periods = static_cast<double>(
        dates_.PeriodsAndOddDays(OriginationDate, FirstPaymentDate, PaymentFrequency, TwiceMonthlyRule, WeekendAdjust));
    o.PerSince = periods;
    firstPeriodStart_ = dates_.LastPeriodStart;
    const int32_t toFirst = FirstPaymentDate - OriginationDate;
    if (PaymentFrequency == pfDaily) {
        // Every day is a period: the first payment covers the days since
        // origination, whatever the rate basis.
        FirstPeriodKind = fpRegular;
        o.DaysSince = Days16(toFirst);
        return;
    }
    const int32_t whole = dates_.WholePeriods;
    const int32_t odd = dates_.OddDays;
    const double fraction = periods - whole;
    if ((whole == 0 || whole == 1) && odd == 0) {
        FirstPeriodKind = fpRegular;
        OddDays = 0;
        OddFraction = 0;
        if (whole == 1) {
            OddWholePeriods = 1;
            o.PerSince = 1.0;
            o.DaysSince = Days16(ActualBasis(RateBasis) ? toFirst : DaysPerPeriod[PaymentFrequency]);
        } else {
            OddWholePeriods = 0;
            o.PerSince = 0;
            o.DaysSince = 0;
        }
    } else if (whole == 0) {
        FirstPeriodKind = fpShort;
        OddDays = odd;
        OddWholePeriods = 0;
        OddFraction = fraction;
        o.DaysSince = Days16(odd);
    } else {
        FirstPeriodKind = fpLong;
        OddDays = odd;
        OddWholePeriods = whole;
        OddFraction = fraction;
        // The origination row describes the odd part before the first regular
        // period: the calendar days to the series' date one period before the
        // first payment under every rate basis, and the periods before it.
        o.DaysSince = Days16(dates_.DaysToLastPeriod);
        o.PerSince = periods - 1;
    }
}

double TschFlexAmort::PeriodInterest(TFlexAmortRow& prev, const TFlexAmortRow& row, double balance)
{
    if (prev.AccrualRt == 0)
        return 0;
    if (Compounding == kCompoundContinuous) {
        if (ShortPeriodByMethod(prev, row))
            return OddPartInterest(ShortPeriodCalc, row.PerSince, row.DaysSince, balance, prev.AccrualRt);
        // By days under the actual bases, else by the periods the row covers
        // (a short, long or advance first period is not a whole one).
        const long double annual = prev.AccrualRt / 100.0L;
        long double years;
        if (ActualBasis(RateBasis))
            years = TequRate::PeriodsToYearsAt(row.DaysSince, PaymentFrequency, RateBasis, row.TransDate);
        else
            years = TequRate::PeriodsToYearsAt(1, PaymentFrequency, RateBasis, row.TransDate) * row.PerSince;
        fv_.ContinuousFV(static_cast<double>(annual), years, balance);
        return static_cast<double>(fv_.Interest);
    }
    const AccrualRates& a = AccrualAt(prev.AccrualRt, row.TransDate);
    prev.AccPerRt = a.periodic;
    prev.AccDlyRt = a.daily;
    if (ShortPeriodByMethod(prev, row))
        return OddPartInterest(ShortPeriodCalc, row.PerSince, row.DaysSince, balance, prev.AccrualRt);
    const bool simple = Compounding == kCompoundSimple;
    if (ActualBasis(RateBasis))
        return static_cast<double>(growth_.LumpInterest(row.DaysSince, simple, prev.AccPerRt, balance));
    return static_cast<double>(growth_.LumpInterestReal(simple, prev.AccPerRt, row.PerSince, balance));
}

const TschFlexAmort::AccrualRates& TschFlexAmort::AccrualAt(double annualRate, TStDate date)
{
    // Only Actual/Actual depends on the date, through its year's length.
    const int32_t year = RateBasis == rbActualActual ? YearOf(date) : 0;
    AccrualRates& a = accrual_;
    if (a.annual != annualRate || a.frequency != PaymentFrequency || a.compounding != Compounding ||
        a.basis != RateBasis || a.year != year) {
        const long double annual = annualRate / 100.0L;
        a.periodic = static_cast<double>(rate_.PeriodicRateAt(PaymentFrequency, Compounding, annual, RateBasis, date));
        a.yearDays = rate_.YearDays;
        a.daily =
            static_cast<double>(TequRate::ConvertNominal(1, CompoundingsPerYear[Compounding], annual) / a.yearDays);
        a.annual = annualRate;
        a.frequency = PaymentFrequency;
        a.compounding = Compounding;
        a.basis = RateBasis;
        a.year = year;
    }
    rate_.YearDays = a.yearDays;
    return a;
}

bool TschFlexAmort::ShortPeriodByMethod(const TFlexAmortRow& prev, const TFlexAmortRow& row) const
{
    return FirstPeriodKind == fpShort && prev.TransNo == 0 && row.TransNo == 1 && ShortPeriodCalc >= scProrated &&
           ShortPeriodCalc <= scSimple365;
}

double TschFlexAmort::InterestExcludingDeferred(TFlexAmortRow& prev, const TFlexAmortRow& row)
{
    if (USRule && std::fabs(prev.RunAccrued) >= 0.0001)
        return PeriodInterest(prev, row, prev.PrinBal - prev.RunAccrued);
    return PeriodInterest(prev, row, prev.PrinBal);
}

void TschFlexAmort::RowInterest(TFlexAmortRow& prev, TFlexAmortRow& row, double charges)
{
    const double interest = InterestExcludingDeferred(prev, row) + charges;
    row.Interest = interest;
    if (row.PmtNo <= InterestOnlyPeriods)
        row.Pmt = row.Interest;
    const double pay = row.Pmt + row.ExtraPmt;
    if (pay < interest) {
        row.AccruedInt = interest - pay;
        row.RunAccrued = prev.RunAccrued + row.AccruedInt;
    } else if (pay > interest && prev.RunAccrued > 0) {
        row.AccruedInt = -(pay - interest);
        row.RunAccrued = prev.RunAccrued + row.AccruedInt;
        if (row.RunAccrued < 0) {
            row.AccruedInt -= row.RunAccrued;
            row.RunAccrued = 0;
        }
    } else if (pay == interest && prev.RunAccrued > 0) {
        // Paying exactly the interest repays none of the deferred interest.
        row.RunAccrued = prev.RunAccrued;
    } else {
        row.RunAccrued = 0;
    }
}

bool TschFlexAmort::NextRow(const TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.TransNo = static_cast<int16_t>(prev.TransNo + 1);
    row.PmtNo = static_cast<int16_t>(prev.PmtNo + 1);
    row.PrinBal = prev.PrinBal;
    row.TransDate = NextPaymentDateAfter(prev.TransDate);
    if (row.TransDate == BadDate || row.TransDate > LimitDate)
        return false;
    row.NumYears = LoanYear(row.TransDate);
    row.DaysSince =
        Days16(ActualBasis(RateBasis) ? row.TransDate - prev.TransDate : DaysPerPeriod[row.PmtFreq]);
    return true;
}

TStDate TschFlexAmort::NextPaymentDateAfter(TStDate date)
{
    if (steppedByStepper_)
        return stepper_.Next(date);
    if (monthEndSteps_) {
        TStDate from = date;
        if (WeekendAdjust != 0 && IsMonthFrequency(PaymentFrequency)) {
            // Step from the month end the previous payment was due on, not
            // from the weekday it was moved to: a month end moved forward to
            // the 1st or 2nd would otherwise skip a month.
            int d, m, y;
            StDateToDMY(from, d, m, y);
            from = d <= 2 ? from - d : dates_.LastDayOfMonth(from);
        }
        return dates_.NextMonthEndDate(PaymentFrequency, from, TwiceMonthlyRule, WeekendAdjust);
    }
    return dates_.NextPaymentDate(PaymentFrequency, date, TwiceMonthlyRule, WeekendAdjust);
}

int TschFlexAmort::YearOf(TStDate date) const
{
    if (steppedByStepper_ && date == stepper_.Last())
        return stepper_.Year();
    int d, m, y;
    StDateToDMY(date, d, m, y);
    return y;
}

void TschFlexAmort::LabelRows() const
{
    // A label is a few bytes of each row of several hundred, so labelling
    // waits on memory row after row: the rows are asked for a few ahead
    // (measured quicker than leaving the stride to the processor).
    const std::size_t count = rows_.size();
    for (std::size_t k = unlabelledFrom_; k < count; ++k) {
#if defined(__GNUC__)
        constexpr std::size_t kAhead = 6;
        if (k + kAhead < count)
            __builtin_prefetch(&rows_[k + kAhead], 1);
#endif
        LabelRow(rows_[k]);
    }
    unlabelledFrom_ = kNoRow;
}

namespace {

// A label of at most eight characters of plain ASCII gathered in a word,
// the first character in the lowest byte, so that it goes to the row in
// one store rather than byte by byte (the bytes would then be read back as
// a block, which the processor cannot hand on from single-byte stores).
struct ShortLabel {
    uint64_t chars = 0;
    std::size_t length = 0;

    void Add(char c)
    {
        if (length < 8)
            chars |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * length);
        ++length;
    }
    // The first five characters of a number's decimal text (a sign counts).
    void AddFirstFive(int value)
    {
        char reversed[8];
        std::size_t n = 0;
        unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            reversed[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0)
            reversed[n++] = '-';
        for (std::size_t i = 0; i < n && i < 5; ++i)
            Add(reversed[n - 1 - i]);
    }
};

} // namespace

void TschFlexAmort::LabelRow(TFlexAmortRow& row)
{
    // TcalcDateMath::PeriodLabel(TransNo, NumYears, pad on, '0', '/'), written
    // straight into the row: each number cut to 5 characters, the year padded
    // to two digits, the whole cut to the field.
    static_assert(TFlexAmortRow::PmtNoYrCapacity == 8, "the label is gathered in a word of eight characters");
    ShortLabel label;
    label.AddFirstFive(row.TransNo);
    label.Add('/');
    if (row.NumYears < 10)
        label.Add('0');
    label.AddFirstFive(row.NumYears);
    row.PmtNoYr.AssignAsciiWord(label.chars, std::min(label.length, TFlexAmortRow::PmtNoYrCapacity));
}

double TschFlexAmort::OddDaysInterestOf(TFlexAmortRow& o)
{
    if (FirstPeriodKind != fpLong || OddDaysPaidWhen == opNone)
        return 0;
    return OddPartInterest(OddDaysCalc, o.PerSince, o.DaysSince, o.PrinBal, o.AccrualRt);
}

double TschFlexAmort::OddPartInterest(uint8_t method, double periods, int32_t days, double balance,
                                      double annualPercent)
{
    const long double annual = annualPercent / 100.0L;
    switch (method) {
    case odProrated:
        fv_.LumpFVReal(false, static_cast<double>(rate_.PeriodicRate(PaymentFrequency, Compounding, annual, 0)),
                       periods, balance);
        break;
    case odSimple360:
    case odSimple365: {
        const uint8_t basis = method == odSimple360 ? rbActual360 : rbActual365;
        fv_.LumpFV(days, true, static_cast<double>(rate_.SimplePeriodicRate(PaymentFrequency, basis, annual)),
                   balance);
        break;
    }
    case odCompound360:
    case odCompound365: {
        const uint8_t basis = method == odCompound360 ? rbActual360 : rbActual365;
        fv_.LumpFV(days, false, static_cast<double>(rate_.PeriodicRate(PaymentFrequency, Compounding, annual, basis)),
                   balance);
        break;
    }
    default: return 0;
    }
    return static_cast<double>(fv_.Interest);
}

void TschFlexAmort::ResolvePaymentOn(double balance)
{
    if (HasBalloon()) {
        // Keep the balloon: the level payment that leaves it at the balloon period.
        TequBalloonPmt balloon;
        balloon.SetInputs(Term, Term, Money(balance), Rate, Currency(), BalloonAmount, PaymentFrequency,
                          Compounding, PaymentsInAdvance, 0);
        balloon.Calculate();
        Payment = balloon.PaymentInCents();
        return;
    }
    TequLoan loan;
    const long double r = rate_.PeriodicRateAt(PaymentFrequency, Compounding, Rate / 100.0L, PeriodRateBasis,
                                               OriginationDate);
    loan.SetInputs(Term - InterestOnlyPeriods, PaymentsInAdvance, Money(balance), static_cast<double>(r),
                   Currency(), Method);
    loan.Calculate();
    Payment = loan.GetPayment();
}

void TschFlexAmort::ResetStepping()
{
    today_ = Today();
    yearFrom_ = yearUntil_ = 0;
    // Every build steps its dates afresh: forget what the last build stepped.
    const int32_t dayOfMonth = dates_.DayOfMonth;
    dates_ = TcalcDateMath{};
    dates_.DayOfMonth = dayOfMonth;
    // The month-end rule keeps month-end payments on month ends; a daily
    // step moves one day whatever day it starts from (a month-end step of a
    // day would not move at all).
    monthEndSteps_ = LastDayOfMonth == 1 && PaymentFrequency != pfDaily && dates_.IsMonthEnd(FirstPaymentDate);
    if (IsValidStDate(FirstPaymentDate)) {
        int day, month, year;
        StDateToDMY(FirstPaymentDate, day, month, year);
        yearsSinceFirst_ = TWholeYearsSince(day, month, year);
    }
    steppedByStepper_ = TPaymentDateStepper::Steps(PaymentFrequency, WeekendAdjust);
    stepper_ = TPaymentDateStepper(PaymentFrequency, monthEndSteps_, dayOfMonth);
}

void TschFlexAmort::AddOriginationRow()
{
    ResetStepping();
    rows_.clear();
    unlabelledFrom_ = kNoRow;
    rows_.reserve(static_cast<size_t>(std::clamp<int32_t>(Term, 0, 40000)) + 2);
    TFlexAmortRow o = NewRow();
    SetFirstPeriod(o);
    o.TransDate = OriginationDate;
    o.DueDate = OriginationDate;
    o.PenaltyDt = OriginationDate;
    o.NumYears = 1;
    o.TransNo = 0;
    o.PmtNo = 0;
    o.PmtNoYr = "Init/1";
    o.Advance = Amount.ToDouble();
    o.Principal = 0;
    o.PrinBal = Amount.ToDouble();
    o.Pmt = 0;

    if (PointsAmount > Currency()) {
        if (PointsPaidHow == ppWithOrigination) {
            o.Interest = PointsAmount.ToDouble();
        } else if (PointsPaidHow == ppFinanced) {
            o.PrinBal += PointsAmount.ToDouble();
            o.Principal = PointsAmount.ToDouble();
        }
    }

    const double odd = OddDaysInterestOf(o);
    OddDaysInterest = Money(odd);
    OddDaysForFirst = OddDaysInterest;
    switch (OddDaysPaidWhen) {
    case opWithOrigination:
        o.Interest += odd;
        OddDaysForFirst = Currency();
        break;
    case opAmortized:
        o.Principal += odd;
        o.PrinBal += odd;
        // Only a balance that actually grew needs a new level payment; with
        // no odd-days interest a payment the user gave stays as it is.
        if (!Optimizing && odd != 0)
            ResolvePaymentOn(o.PrinBal);
        OddDaysForFirst = Currency();
        break;
    default: break;
    }

    o.Pmt += o.Interest;
    o.RunPmt = o.Pmt;
    o.RunPrincipal = o.Principal;
    o.RunInterest = o.Interest;
    rows_.push_back(std::move(o));
}

void TschFlexAmort::AddFirstPaymentRow()
{
    TFlexAmortRow& o = rows_.front();
    TFlexAmortRow f = NewRow();
    f.TransDate = FirstPaymentDate;
    f.DueDate = FirstPaymentDate;
    f.PenaltyDt = FirstPaymentDate;
    f.NumYears = 1;
    f.TransNo = 1;
    f.PmtNo = 1;
    f.PmtNoYr = dates_.PeriodLabel(1, 1, true, '0', '/');

    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst) {
        f.Interest = PointsAmount.ToDouble();
        f.Pmt += PointsAmount.ToDouble();
    }

    double full = 0;
    if (FirstPeriodKind == fpShort && ShortPeriodPaidHow != spNoReduction) {
        // A full first period starts on the series' date one period before
        // the first payment. Where interest goes by days (the actual bases,
        // Simple 360 and Simple 365) it is counted in the calendar days the
        // short part is counted in, so the reduction is the interest of the
        // days before the origination: a nominal 90-day quarter or 360-day
        // year could be shorter than a short period of 91 or 365 days, and
        // the reduction would turn into a surcharge. Elsewhere it is one
        // period, which the days do not enter.
        f.PerSince = 1.0;
        f.DaysSince = Days16(FirstPaymentDate - firstPeriodStart_);
        full = PeriodInterest(o, f);
    }
    FirstPeriodSpan(o, f);

    const double interest = InterestExcludingDeferred(o, f);
    f.Interest += interest;
    if (OddDaysPaidWhen == opWithFirst && OddDaysForFirst > Currency()) {
        f.Interest += OddDaysForFirst.ToDouble();
        f.Pmt += OddDaysForFirst.ToDouble();
    }
    if (FirstPeriodKind == fpShort && ShortPeriodPaidHow == spReduceFirst)
        f.Pmt -= full - interest;
    if (InterestOnlyPeriods >= 1)
        f.Pmt = f.Interest;
    if (f.Pmt < f.Interest) {
        f.AccruedInt = f.Interest - f.Pmt;
        f.RunAccrued = o.RunAccrued + f.AccruedInt;
    }
    FirstPayment = Money(f.Pmt);
    f.PrinBal = o.PrinBal + f.Interest - f.Pmt;
    f.Principal = f.Pmt - f.Interest;
    f.RunPmt = o.RunPmt + f.Pmt;
    f.RunPrincipal = o.RunPrincipal + f.Principal;
    f.RunInterest = o.RunInterest + f.Interest;
    rows_.push_back(std::move(f));
}

void TschFlexAmort::FirstPeriodSpan(TFlexAmortRow& o, TFlexAmortRow& f) const
{
    if (FirstPeriodKind == fpLong) {
        // The odd part was covered on the origination row.
        f.PerSince = 1.0;
        f.DaysSince = Days16(ActualBasis(RateBasis) ? (FirstPaymentDate - OriginationDate) - o.DaysSince
                                                    : DaysPerPeriod[PaymentFrequency]);
        return;
    }
    f.PerSince = o.PerSince;
    f.DaysSince = o.DaysSince;
    o.PerSince = 0;
    o.DaysSince = 0;
}

void TschFlexAmort::RunTotals(const TFlexAmortRow& prev, TFlexAmortRow& row)
{
    row.RunPmt = prev.RunPmt + row.Pmt;
    row.RunExtra = prev.RunExtra + row.ExtraPmt;
    row.RunPrincipal = prev.RunPrincipal + row.Principal;
    row.RunInterest = prev.RunInterest + row.Interest;
}

void TschFlexAmort::BuildRows()
{
    unlabelledFrom_ = std::min(unlabelledFrom_, rows_.size());
    // Copying a row made once is cheaper than making each row field by field.
    const TFlexAmortRow blank = NewRow();
    if (LevelPaymentRows() && BuildLevelRows(blank)) {
        CloseRows();
        LastYear = rows_.back().NumYears;
        return;
    }
    for (;;) {
        // Both references stay valid until the next row.
        TFlexAmortRow& row = rows_.emplace_back(blank);
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        if (!NextRow(prev, row)) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        FillRow(prev, row);
        if (row.TransNo == Term || !(row.PrinBal > 0))
            break;
    }
    CloseRows();
    LastYear = rows_.back().NumYears;
}

bool TschFlexAmort::BuildLevelRows(const TFlexAmortRow& blank)
{
    const TFlexAmortRow& start = rows_.back();
    if (Compounding == kCompoundContinuous || RateBasis == rbActualActual || !steppedByStepper_ ||
        blank.AccrualRt == 0 || start.AccrualRt != blank.AccrualRt || start.RunAccrued != 0 ||
        start.PmtNo + 1 <= InterestOnlyPeriods)
        return false;
    const bool actual = ActualBasis(RateBasis);
    const bool simple = Compounding == kCompoundSimple;
    const int16_t periodDays = Days16(DaysPerPeriod[PaymentFrequency]);
    const AccrualRates a = AccrualAt(blank.AccrualRt, start.TransDate);
    // The stepping and growth state in locals, which no row store can touch
    // (as members they would be read back after every store to a row);
    // written back however the loop ends.
    TPaymentDateStepper stepper = stepper_;
    TPeriodGrowth growth = growth_;
    struct WriteBack {
        TschFlexAmort& s;
        TPaymentDateStepper& stepper;
        TPeriodGrowth& growth;
        ~WriteBack()
        {
            s.stepper_ = stepper;
            s.growth_ = growth;
        }
    } writeBack{*this, stepper, growth};
    const TWholeYearsSince yearsSinceFirst = yearsSinceFirst_;
    // The balance, running totals, numbers and date carried in registers:
    // read back from the row before, each would wait on that row's store.
    double balance = start.PrinBal, runPmt = start.RunPmt, runPrincipal = start.RunPrincipal,
           runInterest = start.RunInterest;
    int16_t transNo = start.TransNo, pmtNo = start.PmtNo;
    TStDate date = start.TransDate;
    const double payment = blank.Pmt;
    const int32_t term = Term;
    const TStDate limit = LimitDate, first = FirstPaymentDate;
    for (;;) {
        TFlexAmortRow& row = rows_.emplace_back(blank);
        TFlexAmortRow& prev = rows_[rows_.size() - 2];
        row.TransNo = ++transNo;
        row.PmtNo = ++pmtNo;
        const TStDate previousDate = date;
        date = stepper.Next(date);
        if (date == BadDate || date > limit) {
            rows_.pop_back();
            RaiseScheduleError(221);
        }
        row.TransDate = date;
        // LoanYear of a date the stepper has just stepped.
        if (date >= first) {
            row.NumYears = static_cast<int16_t>(yearsSinceFirst.To(stepper.Day(), stepper.Month(), stepper.Year()) + 1);
        } else {
            stepper_ = stepper;
            row.NumYears = LoanYear(date);
        }
        row.DaysSince = actual ? Days16(date - previousDate) : periodDays;
        prev.AccPerRt = a.periodic;
        prev.AccDlyRt = a.daily;
        const double interest =
            static_cast<double>(actual ? growth.LumpInterest(row.DaysSince, simple, a.periodic, balance)
                                       : growth.LumpInterestReal(simple, a.periodic, row.PerSince, balance));
        row.Interest = interest;
        const bool deferred = payment < interest;
        if (deferred) {
            row.AccruedInt = interest - payment;
            row.RunAccrued = prev.RunAccrued + row.AccruedInt;
        }
        const double principal = payment - interest;
        balance = balance + interest - payment;
        runPmt += payment;
        runPrincipal += principal;
        runInterest += interest;
        row.PrinBal = balance;
        row.Principal = principal;
        row.RunPmt = runPmt;
        row.RunPrincipal = runPrincipal;
        row.RunInterest = runInterest;
        if (transNo == term || !(balance > 0))
            return true;
        if (deferred)
            return false;
    }
}

void TschFlexAmort::FinishSchedule()
{
    LastAdjustment = Currency();
    if (rows_.empty())
        return;
    FinalBalance = Money(GetFinalBalance());
    TFlexAmortRow& l = rows_.back();
    // A last row that has its own figures closes the schedule as it is.
    if (HasOwnFigures(l)) {
        TakeResults();
        return;
    }
    const TFlexAmortRow& p = rows_.size() >= 2 ? rows_[rows_.size() - 2] : rows_.back();
    l.AccPerRt = p.AccPerRt;
    l.AccDlyRt = p.AccDlyRt;

    if (l.ExtraPmt > 0) {
        if (p.PrinBal + l.Interest > l.Pmt) {
            // Cut the extra payment to what pays the loan off.
            const double extra = p.PrinBal - l.Pmt + l.Interest;
            const double change = extra - l.ExtraPmt;
            l.ExtraPmt = extra;
            l.Principal += change;
            l.RunPrincipal += change;
            l.RunExtra += change;
            l.PrinBal = p.PrinBal + l.Interest - l.Pmt - l.ExtraPmt;
        } else {
            l.Principal -= l.ExtraPmt;
            l.RunPrincipal -= l.ExtraPmt;
            l.RunExtra -= l.ExtraPmt;
            l.PrinBal += l.ExtraPmt;
            l.ExtraPmt = 0;
        }
    }

    // Compared as money: a cent left over must not escape the adjustment as
    // 0.00999999... of binary noise.
    if (LastPeriodAdjust != 0 && std::llabs(Money(l.PrinBal).Raw()) >= 100) {
        const double b = l.PrinBal;
        if (b > 0 && LastPeriodAdjust == 2 && l.Interest >= b) {
            l.Interest -= b;
            l.Principal += b;
            l.RunInterest -= b;
            l.RunPrincipal += b;
            LastAdjustment = Money(-b);
        } else {
            // A balance left grows the payment; an overpayment shrinks it.
            l.Pmt += b;
            l.Principal += b;
            l.RunPmt += b;
            l.RunPrincipal += b;
            LastAdjustment = Money(b);
        }
        l.PrinBal = 0;
    }

    TakeResults();
}

void TschFlexAmort::TakeResults()
{
    if (rows_.empty())
        return;
    const TFlexAmortRow& l = rows_.back();
    LastPaymentNumber = l.TransNo;
    LastDate = l.TransDate;
    LastPayment = Money(l.Pmt);
    LastPmt = LastPayment;
    TotalPayments = Money(l.RunPmt);
    TotalPrincipal = Money(l.RunPrincipal);
    FinanceCharge = Money(l.RunInterest);
    LastInterest = Money(l.Interest);
    LastPrincipal = Money(l.Principal);
    LoanDays = LastDate - OriginationDate;
}

// ---------------------------------------------------------------------------
// Payment optimisation: nudge a solved payment so the last row comes as near
// a zero balance as whole cents allow.

void TschFlexAmort::OptimizePayment()
{
    // Balances are compared in whole cents. The rows add doubles, so a
    // balance of a cent comes out as -0.010000000009 as often as 0.01: by
    // the doubles the lower of two payments that leave -0.01 and +0.01
    // would lose a tie it wins.
    const auto cents = [](double balance) { return static_cast<int64_t>(std::llround(balance * 100)); };
    Optimizing = true;
    int64_t best = std::llabs(cents(FinalBalance.ToDouble()));
    int tries = 0;
    static constexpr int64_t kSteps[] = {1000000, 100000, 10000, 1000, 100}; // 100 .. 0.01
    try {
        for (const int64_t step : kSteps) {
            const bool up = cents(GetFinalBalance()) > 0;
            const Currency d = Currency::FromRaw(up ? step : -step);
            Currency remembered = Payment;
            tries = 0;
            for (;;) {
                ++tries;
                remembered = Payment;
                Payment += d;
                BuildSchedule();
                const bool early = GetLastPeriodNumber() < Term;
                const int64_t fb = cents(GetFinalBalance());
                if (!up && early)
                    break;
                if ((up && fb > 0) || (!up && fb < 0)) {
                    best = std::llabs(fb);
                    if (early || tries > 1000)
                        break;
                    continue;
                }
                // A balance as near zero keeps the new payment.
                if (std::llabs(fb) > best)
                    Payment = remembered;
                break;
            }
            if (GetLastPeriodNumber() < Term)
                Payment = remembered;
            BuildSchedule();
        }
        if (LastPeriodAdjust != 0) {
            FinishSchedule();
            if (LastAdjustment > Currency::FromRaw(100))
                Payment += Currency::FromRaw(100);
            // Leave the schedule unfinished for Calculate to close once.
            BuildSchedule();
        }
    } catch (...) {
        Optimizing = false;
        throw;
    }
    Optimizing = false;
    if (tries > 1000)
        RaiseScheduleError(236);
}

// ---------------------------------------------------------------------------
// Copies and getters

void TschFlexAmort::CopyTo(TFlexAmortRows* dest) const
{
    if (dest == nullptr)
        RaiseScheduleError(220);
    if (dest == &rows_)
        return;
    LabelRows();
    *dest = rows_;
}

void TschFlexAmort::MoveRowsTo(TFlexAmortRows* dest)
{
    if (dest == nullptr)
        RaiseScheduleError(220);
    if (dest == &rows_)
        return;
    LabelRows();
    *dest = std::move(rows_);
    rows_.clear();
    unlabelledFrom_ = kNoRow;
}

void TschFlexAmort::ReuseRowStorage(TFlexAmortRows&& spare)
{
    if (&spare == &rows_)
        return;
    rows_ = std::move(spare);
    rows_.clear();
    unlabelledFrom_ = kNoRow;
}

void TschFlexAmort::CopyRow(const TFlexAmortRow& src, TFlexAmortRow* dst)
{
    if (dst == nullptr)
        RaiseScheduleError(219);
    *dst = src;
}

double TschFlexAmort::GetFinalBalance() const { return rows_.empty() ? 0 : rows_.back().PrinBal; }

int32_t TschFlexAmort::GetLastPeriodNumber() const { return rows_.empty() ? 0 : rows_.back().TransNo; }

const TFlexAmortRow& TschFlexAmort::RowAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= rows_.size())
        RaiseScheduleError(214);
    return rows_[static_cast<size_t>(index)];
}

const TFlexAmortRow& TschFlexAmort::CumRowAt(int32_t index) const
{
    const TFlexAmortRow& row = RowAt(index);
    if (row.TransNo != index)
        RaiseScheduleError(225);
    return row;
}

double TschFlexAmort::GetInterest(int32_t index) const { return RowAt(index).Interest; }
double TschFlexAmort::GetPayment(int32_t index) const { return RowAt(index).Pmt; }
double TschFlexAmort::GetPrincipal(int32_t index) const { return RowAt(index).Principal; }
double TschFlexAmort::GetCumInterest(int32_t index) const { return CumRowAt(index).RunInterest; }
double TschFlexAmort::GetCumPayments(int32_t index) const { return CumRowAt(index).RunPmt; }
double TschFlexAmort::GetCumPrincipal(int32_t index) const { return CumRowAt(index).RunPrincipal; }

double TschFlexAmort::AccruedInterest(const TFlexAmortRow* row, const TFlexAmortRow* partial)
{
    if (row == nullptr || partial == nullptr)
        RaiseScheduleError(219);
    TFlexAmortRow from = *row;
    return PeriodInterest(from, *partial);
}

} // namespace kelro
