#pragma once
// The balloon loan solver: level payments for a number of periods and a
// final, larger payment at the balloon period that pays off what is left. Of
// amount, annual rate, payment, balloon period and balloon amount exactly one
// is left at zero and found by rebuilding the loan's simple normal schedule.
// Every failure is an EScheduleException (engine/schedule_errors.h).
#include <cstdint>

#include "engine/amortization/amort_schd.h"
#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

// What SetInputs found missing (the loan solver's codes plus two of its own).
enum BalloonUnknown : uint8_t {
    buNone = 0, buAmount = 1, buTerm = 2, buRate = 3, buPayment = 4, buBalloonPeriod = 9, buBalloonAmount = 10
};

class TequBalloonPmt {
public:
    Currency Amount;
    double Rate = 0;            // annual percent
    int32_t BalloonPeriod = 0;  // payment number of the balloon; rows of every schedule built
    int32_t Term = 0;           // payments of a loan without a balloon
    Currency Payment;
    Currency BalloonAmount;
    bool Advance = false;
    uint8_t PaymentFrequency = 6;
    uint8_t Compounding = 6;
    Currency TotalInterest;     // interest through the balloon period
    uint8_t RateBasis = 0;      // callers may set it after SetInputs
    uint8_t Method = 0;         // likewise
    uint8_t Unknown = buNone;
    bool IsBalloon = false;
    bool Solved = false;

    // Stores the values and finds the one left at zero: amount or payment
    // below 0.01, rate below 0.001 %, a balloon period of 0 (with a balloon),
    // a term of 0 (without one), a balloon amount below 0.01 (with a balloon
    // period). A loan has a balloon when either balloon value is above 0.
    // With nothing at zero the previous unknown stays. `spare` is not read.
    // Raises 211 when two or more values are zero.
    uint8_t SetInputs(int32_t term, int32_t balloonPeriod, Currency amount, double rate, Currency payment,
                      Currency balloonAmount, uint8_t paymentFrequency, uint8_t compounding, bool advance,
                      uint8_t spare = 0);

    // Solves the unknown into its field and sets TotalInterest and Solved.
    // Raises 232 when there is nothing it can solve (no unknown, a term, or an
    // amount or rate of a loan without a balloon), 238 when the balloon is
    // below the fully amortizing payment (payment unknown), 230 when a search
    // does not settle within 1000 steps (the searched field and TotalInterest
    // are then 0), 201 for a balloon period of 1 or beyond 65535, and the loan
    // and finance families' errors of the loan equation it starts from.
    void Calculate();

    // After Calculate, the solved payment (or amount) as a whole cent, for a
    // schedule paid in cents: of the cent below and the cent above the
    // solution, the one whose schedule owes nearer the balloon amount at the
    // balloon period (the lower one when both are as near; one that pays the
    // loan off before the balloon is due is never taken). A value already
    // in cents is returned as it is. The owned schedule is rebuilt; no field
    // changes.
    Currency PaymentInCents();
    Currency AmountInCents();

private:
    TequLoan loan_;
    TequRate rate_;
    TschSimpleNormalAmort schedule_;

    // Builds the owned schedule over `rows` rows (no last-period adjustment).
    void BuildSchedule(int32_t rows, long double amount, long double payment, long double annualRate,
                       uint8_t method = 0);
    // What is owed at payment `period` of the schedule: the balance after the
    // payment before it plus that period's interest.
    double FinalPayment(int32_t period) const;
    void SetTotalInterest();
    // The nearest cent of PaymentInCents and AmountInCents, to the payment
    // (or the amount, when `amount` is set).
    Currency NearestCent(Currency solved, bool amount);

    void SolveBalloonAmount();
    void SolveBalloonPeriod();
    void SolvePayment();
    void SolveAmount();
    void SolveRate();
};

} // namespace kelro
