#pragma once
// Amortization schedules without dates: the abstract base every amortization
// schedule shares, and the fixed-terms "simple" schedule in five kinds
// (normal, Canadian, interest only, fixed principal, Rule of 78's). A simple
// schedule builds one row per payment until the term ends or the balance is
// paid, tidies the last row, and answers per-row questions by 0-based index
// (index = payment number - 1). Money is held in doubles and not rounded
// inside the schedule; each period's interest is rounded to cents by the
// future-value routine. Every failure is an EScheduleException
// (engine/schedule_errors.h) unless a signature says otherwise.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/amortization/period_growth.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/tvm/finance_equations.h"

namespace kelro {

// The operations every amortization schedule answers, simple or dated.
class TschBaseAmort {
public:
    virtual ~TschBaseAmort() = default;

    virtual std::size_t RowCount() const = 0;
    // Row count - 1 (-1 for an empty schedule).
    int32_t LastRowIndex() const { return static_cast<int32_t>(RowCount()) - 1; }

    // Last-row adjustment (and, for dated schedules, the result totals).
    virtual void FinishSchedule() = 0;
    // Builds the rows for the amortizing method, replacing any earlier rows.
    virtual void BuildRows() = 0;
    // Balance and payment number of the last row (0 for an empty schedule).
    virtual double GetFinalBalance() const = 0;
    virtual int32_t GetLastPeriodNumber() const = 0;
    // Builds the whole schedule.
    virtual void Calculate() = 0;

    // Per-row values by 0-based index; out-of-range indexes raise.
    virtual double GetInterest(int32_t index) const = 0;
    virtual double GetPayment(int32_t index) const = 0;
    virtual double GetPrincipal(int32_t index) const = 0;
    virtual double GetCumInterest(int32_t index) const = 0;
    virtual double GetCumPayments(int32_t index) const = 0;
    virtual double GetCumPrincipal(int32_t index) const = 0;

protected:
    TequRate rate_;
    TequFV fv_;
};

// One payment period of a simple schedule.
struct TSimpleAmortRow {
    int16_t Year = 0;     // Period div payments per year: monthly rows 1..11 are year 0
    int32_t Period = 0;   // payment number, 1 for the first row
    double Payment = 0;
    double Amount = 0;    // the loan amount on the first row of the normal kinds, else 0
    double Principal = 0;
    double Interest = 0;
    double Balance = 0;   // after the payment
    long double AnnualRate = 0;
    long double PeriodicRate = 0;
    long double DailyRate = 0;
    double CumPayment = 0;
    double CumPrincipal = 0;
    double CumInterest = 0;
};

// Last period adjusting codes (the order of LastPeriodAdjustNames).
enum LastPeriodAdjusting : uint8_t { lpNoAdjustment = 0, lpIncreasePayment = 1, lpReduceInterest = 2 };

// How one-time fees are paid: 2 with the first payment (booked as interest);
// any other code finances them.
constexpr uint8_t kFeesWithFirstPayment = 2;

// The annual rate fraction a simple schedule takes, from a rate typed in
// percent and kept in single precision: the single nearest the typed decimal
// divided by 100, which the schedule widens back to exactly that decimal.
// (Dividing in single precision instead moves 7.03 % to 0.07030001.)
float SingleRateFraction(float percent);

class TschSimpleBaseAmort : public TschBaseAmort {
public:
    // Inputs, stored by SetParameters.
    double Amount = 0;
    double Payment = 0;
    float Rate = 0; // annual rate as a fraction, figured as the decimal typed (WidenSingle)
    uint16_t Term = 0;
    uint8_t PaymentFrequency = 6;
    uint8_t Compounding = 6;
    uint8_t Method = 0; // kept for callers; the kind decides the rows
    bool Advance = false;
    uint8_t RateBasis = 0;
    uint8_t FeesHow = kFeesWithFirstPayment;
    uint8_t LastPeriodAdjust = lpIncreasePayment;
    bool USRule = false;
    double Fees = 0;

    // Results.
    int32_t LastPeriod = 0;             // payment number of the last row
    double TotalInterest = 0;           // running interest of the last row before the adjustment (normal kinds)
    int32_t LastYear = 0;               // Year of the last row
    double UnadjustedFinalBalance = 0;  // final balance before the last-period adjustment

    // Annual discount rate in percent for InterestPV, set by the caller.
    double DiscountRate = 0;

    // Checks, then stores every value. Raises 202/203 (Canadian kind, see
    // there), 204 when the US rule is set and compounding is more frequent
    // than payments (simple interest never is), 201 for a term of 0 (234 for
    // fixed principal), and the finance family's range error for a payment
    // frequency, compounding or rate basis code outside its table.
    virtual void SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment, float rate,
                               uint8_t compounding, uint8_t method, bool advance, uint8_t rateBasis, uint8_t feesHow,
                               uint8_t lastPeriodAdjust, bool usRule, double fees);

    // BuildRows, remember the final balance, FinishSchedule.
    void Calculate() override;
    // The rows, one loop for every kind: each row numbered, given its
    // figures by the kind (FillRow) and checked against the kind's stop rule
    // (LastRow); the rate is converted once for all of them.
    void BuildRows() override;
    // Sets LastPeriod; with an adjusting option and a final balance of a cent
    // or more either way, the last row absorbs it (Increase Payment changes
    // the payment, Reduce Interest the interest of a balance left over; an
    // overpayment always reduces the payment) and the balance becomes 0.
    void FinishSchedule() override;

    std::size_t RowCount() const override { return rows_.size(); }
    double GetFinalBalance() const override;
    int32_t GetLastPeriodNumber() const override;

    // Raise 214 outside 0..LastRowIndex.
    double GetPayment(int32_t index) const override;
    double GetPrincipal(int32_t index) const override;
    // Raise 201 outside 0..LastRowIndex.
    double GetInterest(int32_t index) const override;
    double GetCumInterest(int32_t index) const override;
    double GetCumPayments(int32_t index) const override;
    double GetCumPrincipal(int32_t index) const override;
    double GetBalance(int32_t index) const;

    // Replaces the contents of *dest with copies of every row in order.
    // Raises 220 for a null destination.
    void CopyTo(std::vector<TSimpleAmortRow>* dest) const;
    // Raises 219 for a null destination.
    static void CopyRow(const TSimpleAmortRow& src, TSimpleAmortRow* dst);

    // Present value today, at DiscountRate percent a year compounded as the
    // schedule is, of the interest of rows 0..index, each discounted from the
    // end of its own period (row i over i + 1 periods; under the Actual rate
    // bases over the days to that payment date counted from today). Raises
    // 201 outside 0..LastRowIndex, and the cash-flow family's 509 for a
    // discount rate below 0.01 %.
    double InterestPV(int32_t index);

protected:
    std::vector<TSimpleAmortRow> rows_;

    // The kind's figures of `row` (numbered, with the regular payment and the
    // schedule's rates); `prev` is null for the first row.
    virtual void FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row) = 0;
    // Whether `row` ends the schedule: the term reached or the balance paid.
    virtual bool LastRow(const TSimpleAmortRow& row) const { return row.Period == Term || row.Balance <= 0; }
    // Whether FillRow and LastRow are the normal kind's (a level payment less
    // the interest repays principal): BuildRows then builds the rows after
    // the first itself.
    virtual bool LevelPaymentRows() const { return false; }
    // What the kind does once the rows are built.
    virtual void CloseRows() {}

    // Interest of one period on `balance`, rounded to cents; stores the rates
    // used in row.
    long double PeriodInterest(double balance, TSimpleAmortRow& row);
    int16_t YearOf(int32_t period) const;
    const TSimpleAmortRow& RowAt(int32_t index, int code) const;
    // Running totals: the previous row's plus this row's own values.
    static void Accumulate(const TSimpleAmortRow* prev, TSimpleAmortRow& row);
    // The error a term of 0 raises for this kind.
    virtual int ZeroTermCode() const { return 201; }

private:
    // The rates of every row, converted once per build.
    void ConvertRate();
    // The rows after the first of a level payment at a periodic rate, each
    // what the general loop, FillRow and LastRow of the normal kind make of
    // it, in one loop; `year` and `intoYear` as the general loop left them.
    // False (building nothing) without such a rate.
    bool BuildLevelRows(int16_t year, int32_t intoYear);

    long double annual_ = 0, periodic_ = 0, daily_ = 0, periodYears_ = 0;
    TPeriodGrowth growth_;
};

// Level payments; in arrears the first row pays interest on the opening
// balance, in advance it pays none. Fees are paid with the first payment or
// financed as FeesHow says. Stops at the term or when the balance is paid,
// which may leave an overpayment on the last row.
class TschSimpleNormalAmort : public TschSimpleBaseAmort {
protected:
    void FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row) override;
    void CloseRows() override;
    // True for this kind and the Canadian one; a kind derived further may
    // fill its rows its own way.
    bool LevelPaymentRows() const override;
};

// The normal schedule restricted to monthly payments with semiannual
// compounding, the Canadian mortgage convention.
class TschSimpleCanadianAmort : public TschSimpleNormalAmort {
public:
    // Raises 202 unless compounding is semiannual, then 203 unless payments
    // are monthly, before the common checks.
    void SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment, float rate,
                       uint8_t compounding, uint8_t method, bool advance, uint8_t rateBasis, uint8_t feesHow,
                       uint8_t lastPeriodAdjust, bool usRule, double fees) override;
};

// Every payment is the period's interest; the balance never falls, so only
// the term ends the schedule.
class TschSimpleIntOnlyAmort : public TschSimpleBaseAmort {
protected:
    void FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row) override;
    bool LastRow(const TSimpleAmortRow& row) const override { return row.Period == Term; }
};

class TschSimpleFixPrinAmort : public TschSimpleBaseAmort {
public:
    double FixedPrincipal = 0; // amount / term, rounded to cents

    void SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment, float rate,
                       uint8_t compounding, uint8_t method, bool advance, uint8_t rateBasis, uint8_t feesHow,
                       uint8_t lastPeriodAdjust, bool usRule, double fees) override;

protected:
    // Every payment is the fixed principal plus the period's interest.
    void FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row) override;
    int ZeroTermCode() const override { return 234; }
};

// Level payments; the finance charge Term x Payment - Amount is spread by the
// sum of the digits: row k carries (Term - k + 1) / (Term (Term + 1) / 2) of it.
class TschSimpleRules78Amort : public TschSimpleBaseAmort {
protected:
    void FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row) override;

private:
    long double financeCharge_ = 0, digits_ = 1;
};

} // namespace kelro
