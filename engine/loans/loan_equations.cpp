#include "engine/loans/loan_equations.h"

#include <cmath>
#include <limits>

#include "engine/core/global_types.h"
#include "engine/core/root_finding.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"

namespace kelro {

namespace {

void CheckMethod(uint8_t method)
{
    if (method > kLastAmortMethod)
        RaiseLoanError(701);
}

// Sum of the discount factors of the payments after the first, the annuity
// factor of a loan paid in advance. Rounded to 4 decimals before use, so that
// payment and amount in advance agree with each other to the cent. At a rate
// of 0 it is the plain count of those payments.
long double AdvanceFactor(int32_t n, long double i)
{
    if (i == 0)
        return static_cast<long double>(n - 1);
    return RoundTo(4, (1 - TequPower::Power(1 + i, 1 - static_cast<long double>(n))) / i);
}

// (1 + i)^-n as a discount factor; a rate of 0 gives 1.
long double Discount(int32_t n, long double i) { return TequPower::Power(1 / (1 + i), static_cast<long double>(n)); }

Currency Cents(long double value) { return Currency::FromDouble(RoundTo(MoneyDecimals, value)); }

// A term no integer can hold means the payment never repays the loan.
double CheckedTerm(long double term)
{
    if (!std::isfinite(term) || std::fabs(term) > std::numeric_limits<int32_t>::max())
        RaiseLoanError(702);
    return static_cast<double>(term);
}

} // namespace

// ---------------------------------------------------------------- TequLoan

uint8_t TequLoan::SetInputs(int32_t term, bool advance, Currency amount, double rate, Currency payment, uint8_t method)
{
    // Refused before anything is stored: no loan has these.
    if (term < 0)
        RaiseLoanError(712);
    if (amount.Raw() < 0)
        RaiseLoanError(711);
    if (!(rate >= 0))
        RaiseLoanError(703);
    Computed = false;
    Amount = amount;
    Term = term;
    TermReal = term;
    Payment = payment;
    Advance = advance;
    Method = method;
    Rate = method == amNoInterest ? 0.0 : rate;

    int zeros = 0;
    uint8_t found = luNone;
    if (std::llabs(Amount.Raw()) < 100) { ++zeros; found = luAmount; }
    if (TermReal == 0) { ++zeros; found = luTerm; }
    if (Rate == 0 && Method != amNoInterest) { ++zeros; found = luRate; }
    if (std::llabs(Payment.Raw()) < 100) { ++zeros; found = luPayment; }
    if (zeros >= 2)
        RaiseLoanError(708);
    if (zeros == 1)
        Unknown = found;
    else if (Unknown == luNone)
        Unknown = luPayment;
    return Unknown;
}

void TequLoan::Calculate()
{
    if (Unknown == luNone || Unknown > luPayment)
        RaiseLoanError(709);
    TotalInterest = Currency();
    Computed = false;

    switch (Unknown) {
    case luPayment:
        Payment = Advance ? PaymentAdvance(Term, Method, Amount, Rate) : PaymentArrears(Term, Method, Amount, Rate);
        break;
    case luTerm: {
        const double t = Advance ? TermAdvance(Method, Amount, Rate, Payment) : TermArrears(Method, Amount, Rate, Payment);
        TermReal = t;
        Term = static_cast<int32_t>(std::lround(t));
        break;
    }
    case luRate:
        CheckMethod(Method);
        // An interest-only payment is exactly one period's interest on the
        // amount, whatever the timing; the annuity search below has no root
        // for such a loan.
        if (Method == amInterestOnly) {
            if (Amount.Raw() == 0)
                RaiseLoanError(706);
            Rate = static_cast<double>(Payment.ToExtended() / Amount.ToExtended());
        } else {
            Rate = SolveRate(Term, Advance, -Payment.ToExtended(), Amount.ToExtended(), 0, 0.1);
        }
        // Payments that add up to less than the amount imply a rate below 0.
        if (Rate < 0)
            RaiseLoanError(703);
        break;
    case luAmount:
        Amount = Advance ? AmountAdvance(Term, Method, Rate, Payment) : AmountArrears(Term, Method, Rate, Payment);
        break;
    }

    long double interest = 0;
    switch (Method) {
    case amFixedPrincipal:
    case amNoInterest: interest = 0; break;
    case amInterestOnly: interest = TermReal * Payment.ToExtended(); break;
    default: interest = TermReal * Payment.ToExtended() - Amount.ToExtended(); break;
    }
    TotalInterest = Currency::FromDouble(interest);
    Computed = true;
}

Currency TequLoan::GetTotalInterest()
{
    if (!Computed)
        Calculate();
    return TotalInterest;
}

int32_t TequLoan::GetTerm()
{
    if (!Computed)
        Calculate();
    return Term;
}

Currency TequLoan::GetPayment()
{
    if (!Computed)
        Calculate();
    return Payment;
}

Currency TequLoan::GetAmount()
{
    if (!Computed)
        Calculate();
    return Amount;
}

double TequLoan::GetRate()
{
    if (!Computed)
        Calculate();
    return Rate;
}

void TequLoan::SetTerm(int32_t term)
{
    if (term == Term)
        return;
    Term = term;
    // The total interest is figured on the real term; keep the two together.
    TermReal = term;
    Computed = false;
}

void TequLoan::SetAmount(Currency amount)
{
    if (amount == Amount)
        return;
    Amount = amount;
    Computed = false;
}

Currency TequLoan::LoanPayment(int32_t term, Currency amount, double rate) const
{
    if (amount.Raw() < 0 || term <= 0 || rate < 0)
        RaiseLoanError(703);
    const long double a = amount.ToExtended();
    if (rate == 0)
        return Cents(a / term);
    return Cents(a * rate / (1 - Discount(term, rate)));
}

long double TequLoan::ExactPaymentArrears(int32_t n, uint8_t method, Currency amount, double rate)
{
    CheckMethod(method);
    const long double a = amount.ToExtended();
    const long double i = rate;
    switch (method) {
    case amFixedPrincipal:
    case amNoInterest: return a / n;
    case amInterestOnly: return a * i;
    default:
        if (i == 0)
            return a / n;
        return a * i / (1 - Discount(n, i));
    }
}

long double TequLoan::ExactPaymentAdvance(int32_t n, uint8_t method, Currency amount, double rate)
{
    CheckMethod(method);
    const long double a = amount.ToExtended();
    const long double i = rate;
    switch (method) {
    case amFixedPrincipal:
    case amNoInterest: return a / n;
    // Paying the interest at the start of the period instead of its end does
    // not change what an interest-only payment is: the period's interest.
    case amInterestOnly: return a * i;
    default: return a / (1 + AdvanceFactor(n, i));
    }
}

Currency TequLoan::PaymentArrears(int32_t n, uint8_t method, Currency amount, double rate) const
{
    return Cents(ExactPaymentArrears(n, method, amount, rate));
}

Currency TequLoan::PaymentAdvance(int32_t n, uint8_t method, Currency amount, double rate) const
{
    return Cents(ExactPaymentAdvance(n, method, amount, rate));
}

long double TequLoan::ExactPayment() const
{
    return Advance ? ExactPaymentAdvance(Term, Method, Amount, Rate) : ExactPaymentArrears(Term, Method, Amount, Rate);
}

Currency TequLoan::AmountArrears(int32_t n, uint8_t method, double rate, Currency payment) const
{
    CheckMethod(method);
    const long double p = payment.ToExtended();
    const long double i = rate;
    switch (method) {
    case amFixedPrincipal: RaiseLoanError(713);
    case amInterestOnly: return Currency::FromDouble(p / i);
    case amNoInterest: return Currency::FromDouble(n * p);
    default:
        if (i == 0)
            return Currency::FromDouble(n * p);
        return Currency::FromDouble(p * (1 - TequPower::Power(1 + i, -static_cast<long double>(n))) / i);
    }
}

Currency TequLoan::AmountAdvance(int32_t n, uint8_t method, double rate, Currency payment) const
{
    CheckMethod(method);
    const long double p = payment.ToExtended();
    switch (method) {
    case amFixedPrincipal:
    case amNoInterest: return Currency::FromDouble(n * p);
    case amInterestOnly: return Currency::FromDouble(p / static_cast<long double>(rate));
    default: return Currency::FromDouble(p * (1 + AdvanceFactor(n, rate)));
    }
}

double TequLoan::TermArrears(uint8_t method, Currency amount, double rate, Currency payment) const
{
    const long double a = amount.ToExtended();
    const long double p = payment.ToExtended();
    const long double i = rate;
    // A payment that only meets the interest never reduces the balance.
    if (p <= i * a)
        RaiseLoanError(702);
    CheckMethod(method);
    switch (method) {
    case amFixedPrincipal: return CheckedTerm(a / (p - i * a));
    case amInterestOnly: RaiseLoanError(702);
    case amNoInterest: return CheckedTerm(a / p);
    default:
        if (i == 0)
            return CheckedTerm(a / p);
        return CheckedTerm(std::log(std::fabs(1 / (1 - i * a / p))) / std::log(1 + i));
    }
}

double TequLoan::TermAdvance(uint8_t method, Currency amount, double rate, Currency payment) const
{
    const long double a = amount.ToExtended();
    const long double p = payment.ToExtended();
    const long double i = rate;
    // The first payment is made at once, so interest runs only on what is
    // left after it: the term is endless only when a payment does not exceed
    // that interest.
    if (p <= i * (a - p))
        RaiseLoanError(702);
    CheckMethod(method);
    switch (method) {
    case amFixedPrincipal:
    case amNoInterest: return CheckedTerm(a / p);
    case amInterestOnly: RaiseLoanError(702);
    default:
        if (i == 0)
            return CheckedTerm(a / p);
        return CheckedTerm(std::log(std::fabs(1 / (1 - i * (a - p) / p))) / std::log(1 + i) + 1);
    }
}

namespace {

// The search's own range of periodic rates; beyond it a loan makes no sense.
constexpr long double kLowestRate = -0.999L, kHighestRate = 10;

bool InSearchRange(long double rate) { return rate > kLowestRate && rate < kHighestRate; }

// Balance left after the payments at a periodic rate, exactly (no cent
// rounding); NaN at or below -100 %.
long double ExactBalance(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                         long double c)
{
    if (!(c > -1))
        return std::numeric_limits<long double>::quiet_NaN();
    if (c == 0)
        return pv + pmt * periods - target;
    const long double g = std::pow(1 + c, static_cast<long double>(periods));
    return pv * g + pmt * (g - 1) * (1 + (advance ? c : 0)) / c - target;
}

} // namespace

double TequLoan::SolveRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                           double guess)
{
    if (guess == 0)
        guess = 0.1;
    // Balance left after the payments at a trial rate (cent-rounded by the
    // future-value routine); a rate at or below -100 % is tried as -99.9 %.
    auto balance = [&](long double c) -> long double {
        if (c <= -1)
            c = -0.999L;
        try {
            return fv_.AnnuityFV(periods, advance, static_cast<double>(c), pmt, pv) - target;
        } catch (const EFinanceException&) {
            return std::numeric_limits<long double>::quiet_NaN();
        }
    };
    const RootResult r = NewtonFiniteDifference(balance, guess, 1e-4L, 1e-4L, 100);
    // The search stops on a cent-rounded balance; it is answered only when
    // the exact balance has a root right there.
    if (r.Converged && InSearchRange(r.X)) {
        long double polished = 0;
        if (TryPolishRate(periods, advance, pmt, pv, target, r.X, polished) && InSearchRange(polished))
            return static_cast<double>(polished);
    }
    return static_cast<double>(BracketRate(periods, advance, pmt, pv, target, guess));
}

long double TequLoan::BracketRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                                  long double near)
{
    const auto exact = [&](long double c) { return ExactBalance(periods, advance, pmt, pv, target, c); };
    long double lo = 0, hi = 0;
    if (!BracketOnGrid(exact, RateSearchGrid(), near, lo, hi))
        RaiseLoanError(706);
    if (lo == hi)
        return lo;
    const RootResult inside = Bisection(exact, lo, hi, 1e-15L, 200);
    long double polished = 0;
    if (TryPolishRate(periods, advance, pmt, pv, target, inside.X, polished) && polished >= lo && polished <= hi)
        return polished;
    return inside.X;
}

bool TequLoan::TryPolishRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                             long double estimate, long double& polished)
{
    // A few Newton steps on the exact, unrounded balance bring a rate found
    // on cent-rounded balances (6.0014 % for a 6 % loan, say) to the rate the
    // payment really implies. They must settle close by: a root far away is
    // another root, not this one.
    const auto exact = [&](long double c) { return ExactBalance(periods, advance, pmt, pv, target, c); };
    const RootResult r = NewtonFiniteDifference(exact, estimate, 1e-9L, 1e-13L, 50);
    if (!r.Converged || !std::isfinite(r.X) || std::fabs(r.X - estimate) >= 1e-3L)
        return false;
    polished = r.X;
    return true;
}

// ------------------------------------------------------ TequSecondMortgage

void TequSecondMortgage::SetInputs(int32_t term, Currency price, Currency cash, Currency firstMortgage,
                                   double firstRate, double secondRate)
{
    auto zero = [](Currency c) { return std::llabs(c.Raw()) < 1; };
    if (zero(price) || zero(cash) || zero(firstMortgage) || term == 0 || std::fabs(firstRate) < 1e-4 ||
        std::fabs(secondRate) < 1e-4)
        RaiseLoanError(718);
    Term = term;
    Price = price;
    Cash = cash;
    FirstMortgage = firstMortgage;
    FirstRate = firstRate;
    SecondRate = secondRate;
}

void TequSecondMortgage::Calculate()
{
    const long double i = rate_.PeriodicRate(pfMonthly, 6, FirstRate / 100.0L, 0);
    FirstPayment = loan_.LoanPayment(Term, FirstMortgage, static_cast<double>(i));
    SecondMortgage = Price - Cash - FirstMortgage;
    if (SecondMortgage.Raw() <= 0)
        RaiseLoanError(715);
    SecondPayment = Currency::FromDouble(SecondRate / 100.0L / 12 * SecondMortgage.ToExtended());
    BothPayment = FirstPayment + SecondPayment;
}

// ------------------------------------------------------ TequAcceleratedPmt

uint8_t TequAcceleratedPmt::SetInputs(int32_t term, int32_t startPeriod, Currency amount, double rate, Currency extra,
                                      uint8_t paymentFrequency, uint8_t compounding, bool advance, uint8_t method)
{
    // A negative term is as meaningless as a zero one, and would leave the
    // fixed-principal baseline below without an end.
    if (std::llabs(amount.Raw()) < 1 || std::fabs(rate) < 1e-4 || term <= 0)
        RaiseLoanError(718);
    if (std::llabs(extra.Raw()) < 1 || startPeriod == 0)
        RaiseLoanError(716);
    Term = term;
    StartPeriod = startPeriod;
    Amount = amount;
    Rate = rate;
    Extra = extra;
    PaymentFrequency = paymentFrequency;
    Compounding = compounding;
    Advance = advance;
    Method = method;
    return Method;
}

void TequAcceleratedPmt::Calculate()
{
    if (Method == amRule78)
        RaiseLoanError(714);
    CheckMethod(Method);
    const long double i = rate_.PeriodicRate(PaymentFrequency, Compounding, Rate / 100.0L, 0);
    const long double a = Amount.ToExtended();
    const long double e = Extra.ToExtended();
    auto interestOf = [i](long double b) { return RoundTo(MoneyDecimals, i * b); };
    auto extraIn = [this, e](int32_t period) { return period >= StartPeriod ? e : 0.0L; };

    PaymentCount = 0;
    InterestSaved = Currency();
    long double b = a;
    long double without = 0;
    long double with = 0;

    switch (Method) {
    case amNoInterest: {
        const long double d = a / Term;
        while (b > 0 && PaymentCount < Term) {
            ++PaymentCount;
            b -= d + extraIn(PaymentCount);
        }
        return;
    }
    case amFixedPrincipal: {
        const long double d = a / Term;
        // In advance the first principal is paid at once, so no interest is
        // ever charged on the full amount.
        for (long double x = Advance ? a - d : a; x > 0.1L; x -= d)
            without += interestOf(x);
        if (Advance) {
            PaymentCount = 1;
            b = a - d - extraIn(1);
        }
        while (b > 0 && PaymentCount < Term) {
            ++PaymentCount;
            with += interestOf(b);
            b -= d + extraIn(PaymentCount);
        }
        break;
    }
    default: { // Normal, Canadian, Interest Only
        long double w = 0;
        if (Method == amInterestOnly) {
            w = interestOf(a);
            without = Advance ? (Term - 1) * w : Term * w;
        } else {
            // The level payment of the loan as it is actually paid: a loan paid
            // in advance needs the smaller advance payment, or it would end
            // early without any extra and the saving would be overstated.
            w = (Advance ? loan_.PaymentAdvance(Term, Method, Amount, static_cast<double>(i))
                         : loan_.PaymentArrears(Term, Method, Amount, static_cast<double>(i)))
                    .ToExtended();
            without = Term * w - a;
        }
        if (Advance) {
            PaymentCount = 1;
            b = (Method == amInterestOnly ? a : a - w) - extraIn(1);
        }
        while (b > 0 && PaymentCount < Term) {
            ++PaymentCount;
            const long double interest = interestOf(b);
            with += interest;
            b += interest - w - extraIn(PaymentCount);
        }
        break;
    }
    }
    InterestSaved = Currency::FromDouble(without - with);
}

// ----------------------------------------------------- TequAffordableHouse

void TequAffordableHouse::SetInputs(int32_t term, Currency annualIncome, Currency cashAvailable, double annualRate,
                                    Currency taxesInsurance, Currency maintenance, double incomePercent)
{
    if (annualIncome.Raw() == 0)
        RaiseLoanError(717);
    Term = term;
    AnnualIncome = annualIncome;
    CashAvailable = cashAvailable;
    AnnualRate = annualRate;
    TaxesInsurance = taxesInsurance;
    Maintenance = maintenance;
    IncomePercent = incomePercent;
}

void TequAffordableHouse::Calculate()
{
    const long double payment = IncomePercent / 100.0L * AnnualIncome.ToExtended() / 12 -
                                (TaxesInsurance.ToExtended() + Maintenance.ToExtended()) / 12;
    const long double r = AnnualRate / 100.0L / 12;
    long double financed = 0;
    long double price = 0;
    long double share = 0;
    if (payment > 0) {
        // Without interest the loan is simply the payments added up.
        financed = r == 0 ? payment * Term : (1 - TequPower::Power(1 / (1 + r), Term)) * payment / r;
        price = financed + CashAvailable.ToExtended();
        if (price != 0)
            share = CashAvailable.ToExtended() * 100 / price;
    }
    AmountFinanced = Currency::FromDouble(financed);
    HousePrice = Currency::FromDouble(price);
    CashText = "Available cash is " + Format("%5.1f", {share}) + "% of house price.";
}

} // namespace kelro
