#pragma once
// The level-payment loan solver and the three small loan equations built on
// it: the bridge (second) mortgage, the accelerated payment and the
// affordable house. Every failure is an ELoanException (engine/loan_errors.h);
// money given as Currency, rates as fractions per payment period unless a
// signature says percent.
#include <cstdint>
#include <string>

#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/loans/loan_errors.h"

namespace kelro {

// Amortizing method codes (the order of AmortMethodNames).
enum AmortMethod : uint8_t {
    amNormal = 0, amCanadian, amFixedPrincipal, amInterestOnly, amNoInterest, amRule78, kLastAmortMethod = amRule78
};

// What SetInputs found missing.
enum LoanUnknown : uint8_t { luNone = 0, luAmount = 1, luTerm = 2, luRate = 3, luPayment = 4 };

// Solves whichever of amount, term, periodic rate and payment of a
// level-payment loan is left at zero, for the chosen amortizing method, with
// payments in arrears or in advance. The fields are public because the loan
// calculators read and mark them directly after a solve.
class TequLoan {
public:
    Currency Amount;
    double Rate = 0;       // periodic rate, a fraction per payment period
    double TermReal = 0;   // the solved term before rounding, else the given term
    int32_t Term = 0;
    Currency Payment;
    bool Advance = false;
    uint8_t Method = amNormal;
    Currency TotalInterest;
    uint8_t Unknown = luNone;
    bool Computed = false;

    TequLoan() = default;
    virtual ~TequLoan() = default;

    // Stores the inputs and finds the one left at zero (amount or payment
    // below 0.01, term or rate exactly 0; under No Interest the rate is forced
    // to 0 and is never the unknown). With nothing at zero the previous
    // unknown is solved again (the payment on a fresh object).
    // Raises, before storing anything, 712 for a negative term, 711 for a
    // negative amount, 703 for a negative (or not a number) rate; then 708
    // when two or more inputs are zero.
    uint8_t SetInputs(int32_t term, bool advance, Currency amount, double rate, Currency payment, uint8_t method);

    // Solves the unknown and the total interest; sets Computed.
    // Raises 709 before any SetInputs, 701 for a method code above 5, 702 when
    // the payment does not exceed the period's interest (term unknown), 706
    // when no rate solves the loan, 703 when the solved rate is below 0 (the
    // payments do not cover the amount), 713 for a Fixed Principal amount in arrears,
    // and 401 for a result too large for Currency. On failure Computed stays
    // false and TotalInterest 0.
    void Calculate();

    // Each calculates first when the results are stale.
    Currency GetTotalInterest();
    int32_t GetTerm();
    Currency GetPayment();
    Currency GetAmount();
    double GetRate();

    // Replace one input; results become stale only when the value changes.
    void SetTerm(int32_t term);
    void SetAmount(Currency amount);

    // Level payment in arrears, rounded to cents, without SetInputs.
    // Raises 703 for a negative amount or rate or a term of 0 or below.
    Currency LoanPayment(int32_t term, Currency amount, double rate) const;

    // The solving steps. Payments are rounded to cents. Raise 701 for a
    // method code above 5.
    Currency PaymentArrears(int32_t n, uint8_t method, Currency amount, double rate) const;
    Currency PaymentAdvance(int32_t n, uint8_t method, Currency amount, double rate) const;
    // The same before the rounding to cents.
    static long double ExactPaymentArrears(int32_t n, uint8_t method, Currency amount, double rate);
    static long double ExactPaymentAdvance(int32_t n, uint8_t method, Currency amount, double rate);
    // The level payment of the inputs (term, timing, amount, rate, method)
    // before the rounding to cents: what a payment in cents is the nearest
    // cent of. Raises 701 for a method code above 5.
    long double ExactPayment() const;
    // Also raises 713 (Fixed Principal).
    Currency AmountArrears(int32_t n, uint8_t method, double rate, Currency payment) const;
    Currency AmountAdvance(int32_t n, uint8_t method, double rate, Currency payment) const;
    // Unrounded number of periods. Also raise 702 when the payment does not
    // exceed the interest of the period (or under Interest Only); in advance
    // the interest on the amount less the first payment.
    double TermArrears(uint8_t method, Currency amount, double rate, Currency payment) const;
    double TermAdvance(uint8_t method, Currency amount, double rate, Currency payment) const;
    // Periodic rate at which `periods` payments of `pmt` (negative: paid out)
    // bring the present value `pv` to `target`: a finite-difference search
    // from `guess` (0 means 0.1) on cent-rounded balances, finished by Newton
    // steps on the exact balance. When that search fails, leaves
    // (-99.9 %, 1000 %) or stops where the exact balance has no root, the
    // exact balance is scanned over a grid of rates for a change of sign
    // (the one nearest the guess) and the root refined inside it. Raises 706
    // only when no root lies in that range.
    double SolveRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                     double guess);

private:
    long double BracketRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                            long double near);
    static bool TryPolishRate(int32_t periods, bool advance, long double pmt, long double pv, long double target,
                              long double estimate, long double& polished);

    TequFV fv_;
};

// Sizes the second (bridge) mortgage that closes a purchase and the monthly
// cost of both loans: the first mortgage amortizes monthly over Term months,
// the second is interest only.
class TequSecondMortgage {
public:
    int32_t Term = 0;
    Currency Price, Cash, FirstMortgage;
    double FirstRate = 0, SecondRate = 0; // annual percent
    Currency FirstPayment, SecondPayment, BothPayment, SecondMortgage;

    // Raises 718 when the price, cash, first mortgage or either rate is zero
    // or the term is 0.
    void SetInputs(int32_t term, Currency price, Currency cash, Currency firstMortgage, double firstRate,
                   double secondRate);
    // Raises 715 when cash and first mortgage already cover the price, 703
    // for a negative first mortgage, term or rate.
    void Calculate();

private:
    TequLoan loan_;
    TequRate rate_;
};

// Simulates a loan paid with an extra amount every period from StartPeriod
// on: how many payments it takes and how much interest that saves.
class TequAcceleratedPmt {
public:
    int32_t Term = 0;
    int32_t StartPeriod = 0;
    Currency Amount;
    double Rate = 0; // annual percent
    Currency Extra;
    uint8_t PaymentFrequency = 6, Compounding = 6;
    bool Advance = false;
    uint8_t Method = amNormal;
    int32_t PaymentCount = 0;
    Currency InterestSaved;

    // Raises 718 when the amount or rate is zero or the term is 0, 716 when
    // the extra amount or the start period is 0. Returns the method.
    uint8_t SetInputs(int32_t term, int32_t startPeriod, Currency amount, double rate, Currency extra,
                      uint8_t paymentFrequency, uint8_t compounding, bool advance, uint8_t method);
    // Raises 714 for Rule of 78's, 701 for a method code above 5, and the
    // finance family's range error for a bad frequency or compounding code.
    void Calculate();

private:
    TequLoan loan_;
    TequRate rate_;
};

// Turns a share of income into a monthly payment, the loan it carries and the
// house price it allows.
class TequAffordableHouse {
public:
    int32_t Term = 0; // months
    Currency AnnualIncome, CashAvailable, TaxesInsurance, Maintenance;
    double AnnualRate = 0, IncomePercent = 0; // percent
    Currency AmountFinanced, HousePrice;
    std::string CashText;

    // Raises 717 when the annual income is 0.
    void SetInputs(int32_t term, Currency annualIncome, Currency cashAvailable, double annualRate,
                   Currency taxesInsurance, Currency maintenance, double incomePercent);
    // Raises 401 for a result too large for Currency.
    void Calculate();
};

} // namespace kelro
