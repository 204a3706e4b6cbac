#include "engine/amortization/balloon.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/root_finding.h"
#include "engine/core/round_to.h"
#include "engine/amortization/schedule_errors.h"

namespace kelro {

namespace {
// A cent, the tolerance of every search.
constexpr long double kCent = 0.01L;
// Bounds of the annual-rate search, as fractions.
constexpr long double kLowestRate = 0.0001L, kHighestRate = 2.0L;

// The verdicts of a search over a money value the schedule takes as a
// double. Once trials have fallen on both sides of the target and a midpoint
// is the double tried last, the bracket holds a step of what is owed that no
// trial can split: that midpoint is accepted (verdict 0).
class StepSearch {
public:
    int Note(long double mid, int verdict)
    {
        const double tried = static_cast<double>(mid);
        const bool unresolved = tried == last_ && below_ && above_;
        last_ = tried;
        (verdict < 0 ? below_ : above_) = true;
        return unresolved ? 0 : verdict;
    }

private:
    double last_ = -1;
    bool below_ = false, above_ = false;
};
} // namespace

uint8_t TequBalloonPmt::SetInputs(int32_t term, int32_t balloonPeriod, Currency amount, double rate, Currency payment,
                                  Currency balloonAmount, uint8_t paymentFrequency, uint8_t compounding, bool advance,
                                  uint8_t /*spare*/)
{
    Term = term;
    BalloonPeriod = balloonPeriod;
    Amount = amount;
    Rate = rate;
    Payment = payment;
    BalloonAmount = balloonAmount;
    PaymentFrequency = paymentFrequency;
    Compounding = compounding;
    Advance = advance;
    Solved = false;

    IsBalloon = BalloonAmount.Raw() > 0 || BalloonPeriod > 0;
    int zeros = 0;
    uint8_t found = buNone;
    if (std::llabs(Amount.Raw()) < 100) { ++zeros; found = buAmount; }
    if (IsBalloon && BalloonPeriod == 0) { ++zeros; found = buBalloonPeriod; }
    if (!IsBalloon && Term == 0) { ++zeros; found = buTerm; }
    if (std::fabs(Rate) < 0.001) { ++zeros; found = buRate; }
    if (std::llabs(Payment.Raw()) < 100) { ++zeros; found = buPayment; }
    if (IsBalloon && BalloonAmount.Raw() < 100) { ++zeros; found = buBalloonAmount; }
    if (zeros >= 2)
        RaiseScheduleError(211);
    if (zeros == 1)
        Unknown = found;
    return Unknown;
}

void TequBalloonPmt::Calculate()
{
    const bool solvable = Unknown == buPayment ||
                          (IsBalloon && (Unknown == buAmount || Unknown == buRate || Unknown == buBalloonPeriod ||
                                         Unknown == buBalloonAmount));
    if (!solvable)
        RaiseScheduleError(232);

    TotalInterest = Currency();
    const long double periodic = rate_.PeriodicRate(PaymentFrequency, Compounding, Rate / 100.0L, RateBasis);
    // A loan without a balloon runs its full term.
    loan_.SetInputs(IsBalloon ? BalloonPeriod : Term, Advance, Amount, static_cast<double>(periodic), Payment, Method);

    switch (Unknown) {
    case buPayment:
        if (IsBalloon) {
            SolvePayment();
        } else {
            Payment = loan_.GetPayment();
            TotalInterest = loan_.GetTotalInterest();
        }
        break;
    case buBalloonAmount: SolveBalloonAmount(); break;
    case buBalloonPeriod: SolveBalloonPeriod(); break;
    case buRate: SolveRate(); break;
    case buAmount: SolveAmount(); break;
    }
    Solved = true;
}

void TequBalloonPmt::BuildSchedule(int32_t rows, long double amount, long double payment, long double annualRate,
                                   uint8_t method)
{
    if (rows < 1 || rows > std::numeric_limits<uint16_t>::max())
        RaiseScheduleError(201);
    schedule_.SetParameters(static_cast<uint16_t>(rows), PaymentFrequency, static_cast<double>(amount),
                            static_cast<double>(payment), static_cast<float>(annualRate), Compounding, method, Advance,
                            RateBasis, kFeesWithFirstPayment, lpNoAdjustment, false, 0);
    schedule_.Calculate();
}

double TequBalloonPmt::FinalPayment(int32_t period) const
{
    return schedule_.GetBalance(period - 2) + schedule_.GetInterest(period - 1);
}

void TequBalloonPmt::SetTotalInterest()
{
    TotalInterest = Currency::FromDouble(schedule_.GetCumInterest(BalloonPeriod - 1));
}

Currency TequBalloonPmt::PaymentInCents() { return NearestCent(Payment, false); }

Currency TequBalloonPmt::AmountInCents() { return NearestCent(Amount, true); }

Currency TequBalloonPmt::NearestCent(Currency solved, bool amount)
{
    constexpr int64_t kCentRaw = Currency::Scale / 100;
    const int64_t raw = solved.Raw();
    const int64_t below = raw - ((raw % kCentRaw) + kCentRaw) % kCentRaw;
    if (below == raw || BalloonPeriod < 2)
        return solved;
    const int64_t above = below + kCentRaw;
    const long double balloon = BalloonAmount.ToExtended();
    // How far from the balloon the schedule with the candidate ends.
    auto missBy = [&](int64_t candidate) {
        const long double value = Currency::FromRaw(candidate).ToExtended();
        BuildSchedule(BalloonPeriod, amount ? value : Amount.ToExtended(), amount ? Payment.ToExtended() : value,
                      Rate / 100.0L);
        if (schedule_.GetLastPeriodNumber() < BalloonPeriod)
            return std::numeric_limits<long double>::infinity();
        return std::fabs(FinalPayment(BalloonPeriod) - balloon);
    };
    const long double low = missBy(below), high = missBy(above);
    if (std::isinf(low) && std::isinf(high))
        return solved;
    return Currency::FromRaw(high < low ? above : below);
}

void TequBalloonPmt::SolveBalloonAmount()
{
    BuildSchedule(BalloonPeriod, Amount.ToExtended(), Payment.ToExtended(), Rate / 100.0L);
    BalloonAmount = Currency::FromDouble(FinalPayment(BalloonPeriod));
    SetTotalInterest();
}

void TequBalloonPmt::SolveBalloonPeriod()
{
    // The payment number at which the loan would be paid off without a balloon.
    const int32_t n = loan_.GetTerm();
    BuildSchedule(n, Amount.ToExtended(), Payment.ToExtended(), Rate / 100.0L);
    // Rounding the term up can leave the schedule a row short of it.
    int32_t p = std::min(n, schedule_.GetLastPeriodNumber());
    // The latest payment whose final amount still exceeds the balloon.
    while (p >= 2 && !(BalloonAmount.ToExtended() < FinalPayment(p)))
        --p;
    if (p <= 2) {
        BalloonPeriod = 0;
        TotalInterest = Currency();
        RaiseScheduleError(230);
    }
    BalloonPeriod = p;
    SetTotalInterest();
}

void TequBalloonPmt::SolvePayment()
{
    const long double full = loan_.GetPayment().ToExtended();
    const long double balloon = BalloonAmount.ToExtended();
    if (balloon < full)
        RaiseScheduleError(238);
    // Each row's interest is rounded to the cent, so what is owed moves in
    // steps as the payment moves; where several roundings turn at once the
    // step can jump over the cent around the balloon. A midpoint the schedule
    // cannot tell from the last one (it takes the payment as a double) is
    // then as close as the search can get, once trials on both sides of the
    // balloon have closed in on it (a balloon out of reach still fails).
    StepSearch step;
    auto verdict = [&](long double mid) {
        BuildSchedule(BalloonPeriod, Amount.ToExtended(), mid, Rate / 100.0L);
        // Paid off before the balloon is due: the payment is too high.
        if (schedule_.GetLastPeriodNumber() < BalloonPeriod)
            return step.Note(mid, 1);
        const long double owed = FinalPayment(BalloonPeriod);
        if (std::fabs(owed - balloon) < kCent)
            return 0;
        return step.Note(mid, balloon > owed ? 1 : -1);
    };
    const RootResult r = BisectionByVerdict(verdict, 0.01L, full, kBalloonMaxTries + 1);
    if (!r.Converged || r.Iterations > kBalloonMaxTries) {
        Payment = Currency();
        TotalInterest = Currency();
        RaiseScheduleError(230);
    }
    Payment = Currency::FromDouble(r.X);
    SetTotalInterest();
}

void TequBalloonPmt::SolveAmount()
{
    const long double balloon = BalloonAmount.ToExtended();
    // The amount the payments alone would repay, plus the balloon, bounds it.
    const long double hi = loan_.GetAmount().ToExtended() + balloon;
    // As for the payment: what is owed moves in cent steps.
    StepSearch step;
    auto verdict = [&](long double mid) {
        BuildSchedule(BalloonPeriod, mid, Payment.ToExtended(), Rate / 100.0L);
        // Paid off before the balloon is due: the amount is too low.
        if (schedule_.GetLastPeriodNumber() < BalloonPeriod)
            return step.Note(mid, -1);
        const long double owed = FinalPayment(BalloonPeriod);
        if (std::fabs(owed - balloon) < kCent)
            return 0;
        return step.Note(mid, balloon >= owed ? -1 : 1);
    };
    const RootResult r = BisectionByVerdict(verdict, 0, hi, kBalloonMaxTries + 1);
    if (!r.Converged || r.Iterations > kBalloonMaxTries) {
        Amount = Currency();
        TotalInterest = Currency();
        RaiseScheduleError(230);
    }
    Amount = Currency::FromDouble(r.X);
    SetTotalInterest();
}

void TequBalloonPmt::SolveRate()
{
    const long double balloon = BalloonAmount.ToExtended();
    // The schedule keeps its rate in single precision and figures with its
    // 7 significant digits: one step of that can move the balloon by more
    // than a cent, so a midpoint the schedule cannot tell from the last one
    // is as close as the search can get.
    double lastTried = -1;
    auto verdict = [&](long double mid) {
        Rate = static_cast<double>(mid);
        BuildSchedule(BalloonPeriod, Amount.ToExtended(), Payment.ToExtended(), mid, Method);
        // Paid off before the balloon is due: the rate is too low.
        if (schedule_.GetLastPeriodNumber() < BalloonPeriod)
            return -1;
        const long double owed = FinalPayment(BalloonPeriod);
        const double seen = WidenSingle(static_cast<float>(mid));
        const bool unresolved = seen == lastTried;
        lastTried = seen;
        if (std::fabs(owed - balloon) < kCent || unresolved)
            return 0;
        return balloon >= owed ? -1 : 1;
    };
    const RootResult r = BisectionByVerdict(verdict, kLowestRate, kHighestRate, kBalloonMaxTries + 1);
    if (!r.Converged || r.Iterations > kBalloonMaxTries) {
        Rate = 0;
        TotalInterest = Currency();
        RaiseScheduleError(230);
    }
    Rate = static_cast<double>(r.X * 100);
    SetTotalInterest();
}

} // namespace kelro
