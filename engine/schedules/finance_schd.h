#pragma once
// Cash-flow schedules: a dated row per payment period.
//   TschFV       grows a present value and periodic deposits, taxes each
//                calendar year's interest and deflates the after-tax value
//                to money of the start date;
//   TschPV       discounts a series of amounts to the start date;
//   TschAnnuity  draws a balance down by growing withdrawals until it runs
//                out or 99 years of periods have passed.
// Each owns its rows, hands out copies (CopyTo) and can recompute from rows
// a user has edited (Recalculate), keeping their dates, amounts and rates.
//
// Percent inputs are percents (7.5 means 7.5 %). Codes: payment frequency
// 1..10, compounding 0..11 (0 continuous, 11 simple), rate basis 0..5,
// twice-monthly day rule 0..12. Every failure is an EFinCFException
// (engine/cash_flow_errors.h) except arithmetic overflow of a money value,
// which the money type reports as finance error 401. An invalid code or start
// date, or a schedule whose dates would pass 31 December 3999, raises 512.
// Calling order: SetInputs, then Calculate (or Recalculate with edited rows),
// then CopyTo and the result fields.
#include <cstdint>
#include <string>

#include "engine/schedules/abstract_schedule.h"
#include "engine/core/currency.h"
#include "engine/dates/date_math.h"
#include "engine/tvm/finance_equations.h"
#include "engine/schedules/schedule_rows.h"

namespace kelro {

class TschFV : public TAbstractSchedule<TFVScheduleRow> {
public:
    // Results of the last Calculate / Recalculate. RealFutureValue is the net
    // future value: the last row's future value plus the taxes paid, in money
    // of the start date (deflated by inflation / payments per year each
    // period). TotalTax is in whole cents and TotalInflation is the rest, so
    // FutureValue + TotalTax + TotalInflation = RealFutureValue exactly.
    Currency FutureValue, TotalAmount, TotalInterest, TotalTax, TotalInflation, RealFutureValue;
    TStDate LastDate = 0;
    float Years = 0;

    // Stores the inputs and builds Periods + 1 rows: row 0 on the start date
    // holding the present value, rows 1..Periods stepped one payment period
    // apart holding the deposit. Advance (non-zero): deposits earn interest in
    // their own period. Tax and inflation rates are percents.
    // Raises 530 for Periods of 1 or less, 531 when the present value and the
    // deposit are both below 0.01, 509 for a rate below 0.01, 512 for a bad
    // code or date.
    void SetInputs(int32_t periods, TStDate startDate, Currency pv, Currency deposit, double annualRate,
                   uint8_t paymentFrequency, uint8_t compounding, uint8_t rateBasis, uint8_t advance,
                   double taxRate, double inflationRate);
    // Computes every row from its amount and rate (dates stepped afresh from
    // the start date) and the totals. Every figure of a row is in cents: an
    // amount in parts of a cent is paid as its nearest cent, and each
    // calendar year's tax is rounded to the cent when it is paid, so the
    // columns add to the totals. Row k's RealFutureValue is its future value
    // plus the taxes paid so far, deflated over k periods and rounded to
    // cents; its LostPurchasingPower is the change of that figure the row's
    // future value and tax do not explain. Raises 512 before SetInputs, 401
    // when a figure is too large for money.
    void Calculate();
    // Replaces the rows by copies of *rows when rows is given (at least rows
    // 0 and 1, else 517), then calculates keeping every row's date.
    void Recalculate(const RowList* rows);
    // Sets one row's amount. Raises 514 for a period outside 0..LastRowIndex.
    void SetPeriodDeposit(int32_t period, double amount);

    int LastRowIndex() const override { return static_cast<int>(rows_.size()) - 1; }
    void CopyTo(RowList* dest) const override { CopyRows(rows_, dest); }
    void CopyRow(const TFVScheduleRow* src, TFVScheduleRow* dst) const override { CopyOneRow(src, dst); }
    const RowList& Rows() const { return rows_; }

private:
    bool inputsSet_ = false;
    int32_t periods_ = 0;
    TStDate startDate_ = 0;
    Currency pv_, deposit_;
    double annualRate_ = 0;
    uint8_t frequency_ = 0, compounding_ = 0, rateBasis_ = 0;
    bool advance_ = false;
    bool simple_ = false;
    double taxRate_ = 0, inflationRate_ = 0; // fractions
    bool keepDates_ = false;

    RowList rows_;
    TequFV fv_;
    TequRate rate_;
    TcalcDateMath dates_;
};

class TschPV : public TAbstractSchedule<TPVScheduleRow> {
public:
    Currency TotalAmount, TotalPV;
    float Years = 0;

    // Builds row 0 on the start date (label "0/01", amount 0) and rows
    // 1..Periods one payment period apart, each with the amount; labels are
    // period "/" year with the year written with two digits below 10 ("3/01").
    // Raises 507 for Periods of 0 or less, 510 for |amount| below 0.0001, 509
    // for a rate below 0.01, 512 for a bad code or date.
    void SetInputs(TStDate startDate, int32_t periods, Currency amount, double annualRate, uint8_t paymentFrequency,
                   uint8_t compounding, uint8_t rateBasis);
    // Present value of every row's amount on row 0's date, running totals and
    // totals. Raises 512 before SetInputs and 517 without rows.
    void Calculate();
    // With rows given, replaces the rows by copies (an empty list raises 517);
    // then calculates. Without, calculates the schedule's own rows.
    void Recalculate(const RowList* rows = nullptr);
    // Sets one row's amount. Raises 514 for a period outside 0..LastRowIndex.
    void SetPeriodAmount(int32_t period, Currency amount);

    int LastRowIndex() const override { return static_cast<int>(rows_.size()) - 1; }
    void CopyTo(RowList* dest) const override { CopyRows(rows_, dest); }
    void CopyRow(const TPVScheduleRow* src, TPVScheduleRow* dst) const override { CopyOneRow(src, dst); }
    const RowList& Rows() const { return rows_; }

private:
    bool inputsSet_ = false;
    TStDate startDate_ = 0;
    Currency amount_;
    double annualRate_ = 0;
    uint8_t frequency_ = 0, compounding_ = 0, rateBasis_ = 3;

    RowList rows_;
    TequPV pv_;
    TequRate rate_;
    TcalcDateMath dates_;
};

class TschAnnuity : public TAbstractSchedule<TAnnuityScheduleRow> {
public:
    static constexpr int MaxYears = 99;
    static constexpr size_t StatusCapacity = 40;

    // Empty when the schedule ran out normally; otherwise why it stopped.
    std::string Status;
    Currency TotalWithdrawals, TotalAfterTax, TotalInterest;
    int32_t PeriodCount = 0;
    TStDate LastDate = 0;
    std::string LastWeekday;
    double Years = 0;

    // Stores the inputs. Withdrawal is negative for money taken out (positive
    // for a deposit); Growth is the yearly growth of the withdrawal and
    // TaxRate the tax on withdrawals, both percents. Timing 1 takes the
    // withdrawal at the start of each period, 0 at its end. TwiceMonthlyRule
    // (0..12) places the payment days of the "Twice Monthly" frequency.
    // Raises 512 for a bad code or date.
    void SetInputs(TStDate startDate, uint8_t paymentFrequency, Currency balance, Currency withdrawal,
                   long double annualRate, long double growth, double taxRate, uint8_t compounding, uint8_t timing,
                   uint8_t rateBasis, uint8_t twiceMonthlyRule);
    // Builds the schedule in money to the 1/10000: each period the withdrawal
    // grows, interest is earned on the balance and the withdrawal taken, until
    // the balance is used up (the last withdrawal is what is left) or
    // PaymentsPerYear x 99 periods have passed. Raises 512 before SetInputs.
    void Calculate();
    // Recomputes from edited rows (at least row 0, else 517), keeping every
    // row's date, label, withdrawal and rate; withdrawals do not grow. Money
    // is held to 1/10000 as in Calculate, so unedited rows come back as they
    // were. Row 0's
    // balance is the opening balance: a withdrawal written into row 0 counts
    // in the running totals and is taken as already out of that balance, so
    // recalculating again never takes it twice. When the balance outlasts the
    // given rows, rows continue with the withdrawal and rate of the row before
    // the last given one; rows after the one that empties the balance are
    // dropped. Raises 512 before SetInputs.
    void Recalculate(const RowList* rows);

    int LastRowIndex() const override { return static_cast<int>(rows_.size()) - 1; }
    void CopyTo(RowList* dest) const override { CopyRows(rows_, dest); }
    void CopyRow(const TAnnuityScheduleRow* src, TAnnuityScheduleRow* dst) const override { CopyOneRow(src, dst); }
    const RowList& Rows() const { return rows_; }

    int32_t MaxPeriods() const;

private:
    void FinishResults();
    TStDate StepDate(TStDate date);

    bool inputsSet_ = false;
    TStDate startDate_ = 0;
    uint8_t frequency_ = 0, compounding_ = 0, rateBasis_ = 0, timing_ = 0, twiceMonthlyRule_ = 0;
    Currency balance_, withdrawal_;
    long double annualRate_ = 0, growth_ = 0;
    double taxRate_ = 0; // percent

    RowList rows_;
    TequFV fv_;
    TequRate rate_;
    TcalcDateMath dates_;
};

} // namespace kelro
