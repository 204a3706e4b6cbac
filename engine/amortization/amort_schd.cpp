#include "engine/amortization/amort_schd.h"

#include <cmath>

#include "engine/dates/clock.h"
#include "engine/core/currency.h"
#include "engine/schedules/finance_schd.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"

namespace kelro {

namespace {
constexpr uint8_t kSemiannually = 9;

// Balances are sums of cent amounts held in doubles; a cent that binary
// arithmetic left a hair short of 0.01 is still a cent to adjust.
bool BelowACent(double value) { return std::fabs(value) < 0.01 - 1e-9; }
} // namespace

// ------------------------------------------------------ TschSimpleBaseAmort

void TschSimpleBaseAmort::SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment,
                                        float rate, uint8_t compounding, uint8_t method, bool advance,
                                        uint8_t rateBasis, uint8_t feesHow, uint8_t lastPeriodAdjust, bool usRule,
                                        double fees)
{
    if (usRule && paymentFrequency > compounding)
        RaiseScheduleError(204);
    // Without a term a schedule whose payment never clears the balance would
    // have no last row.
    if (term == 0)
        RaiseScheduleError(ZeroTermCode());
    // Refuses codes outside the rate tables before anything is stored.
    TequRate probe;
    probe.PeriodicRate(paymentFrequency, compounding, rate, rateBasis);

    Term = term;
    PaymentFrequency = paymentFrequency;
    Amount = amount;
    Payment = payment;
    Rate = rate;
    Compounding = compounding;
    Method = method;
    Advance = advance;
    RateBasis = rateBasis;
    FeesHow = feesHow;
    LastPeriodAdjust = lastPeriodAdjust;
    USRule = usRule;
    Fees = fees;
}

void TschSimpleBaseAmort::Calculate()
{
    BuildRows();
    UnadjustedFinalBalance = GetFinalBalance();
    FinishSchedule();
}

void TschSimpleBaseAmort::FinishSchedule()
{
    if (rows_.empty())
        return;
    TSimpleAmortRow& last = rows_.back();
    LastPeriod = last.Period;
    if (LastPeriodAdjust == lpNoAdjustment || BelowACent(last.Balance))
        return;
    const double b = last.Balance;
    if (b > 0 && LastPeriodAdjust == lpReduceInterest) {
        last.Interest -= b;
        last.Principal += b;
        last.CumInterest -= b;
        last.CumPrincipal += b;
    } else {
        // A balance left over raises the last payment; an overpayment (either
        // option) lowers it.
        last.Payment += b;
        last.Principal += b;
        last.CumPayment += b;
        last.CumPrincipal += b;
    }
    last.Balance = 0;
}

double TschSimpleBaseAmort::GetFinalBalance() const { return rows_.empty() ? 0.0 : rows_.back().Balance; }

int32_t TschSimpleBaseAmort::GetLastPeriodNumber() const { return rows_.empty() ? 0 : rows_.back().Period; }

const TSimpleAmortRow& TschSimpleBaseAmort::RowAt(int32_t index, int code) const
{
    if (index < 0 || index > LastRowIndex())
        RaiseScheduleError(code);
    return rows_[static_cast<std::size_t>(index)];
}

double TschSimpleBaseAmort::GetPayment(int32_t index) const { return RowAt(index, 214).Payment; }
double TschSimpleBaseAmort::GetPrincipal(int32_t index) const { return RowAt(index, 214).Principal; }
double TschSimpleBaseAmort::GetInterest(int32_t index) const { return RowAt(index, 201).Interest; }
double TschSimpleBaseAmort::GetCumInterest(int32_t index) const { return RowAt(index, 201).CumInterest; }
double TschSimpleBaseAmort::GetCumPayments(int32_t index) const { return RowAt(index, 201).CumPayment; }
double TschSimpleBaseAmort::GetCumPrincipal(int32_t index) const { return RowAt(index, 201).CumPrincipal; }
double TschSimpleBaseAmort::GetBalance(int32_t index) const { return RowAt(index, 201).Balance; }

void TschSimpleBaseAmort::CopyTo(std::vector<TSimpleAmortRow>* dest) const
{
    if (dest == nullptr)
        RaiseScheduleError(220);
    *dest = rows_;
}

void TschSimpleBaseAmort::CopyRow(const TSimpleAmortRow& src, TSimpleAmortRow* dst)
{
    if (dst == nullptr)
        RaiseScheduleError(219);
    *dst = src;
}

TSimpleAmortRow TschSimpleBaseAmort::InitRow()
{
    TSimpleAmortRow row;
    row.Payment = Payment;
    row.Amount = 0;
    row.AnnualRate = Rate;
    row.PeriodicRate = rate_.PeriodicRate(PaymentFrequency, Compounding, Rate, RateBasis);
    row.DailyRate = rate_.PeriodicRate(pfDaily, Compounding, Rate, RateBasis);
    return row;
}

long double TschSimpleBaseAmort::PeriodInterest(const TSimpleAmortRow& prev, TSimpleAmortRow& row)
{
    if (row.AnnualRate == 0)
        return 0;
    if (Compounding >= 1 && Compounding <= kCompoundSimple) {
        row.PeriodicRate = rate_.PeriodicRate(PaymentFrequency, Compounding, row.AnnualRate, RateBasis);
        row.DailyRate = row.PeriodicRate;
        fv_.LumpFV(1, Compounding == kCompoundSimple, static_cast<double>(row.PeriodicRate), prev.Balance);
    } else {
        const long double years = TequRate::PeriodsToYears(1, PaymentFrequency, RateBasis);
        fv_.ContinuousFV(static_cast<double>(row.AnnualRate), years, prev.Balance);
    }
    return fv_.Interest;
}

int16_t TschSimpleBaseAmort::YearOf(int32_t period) const
{
    return static_cast<int16_t>(period / PaymentsPerYear[PaymentFrequency]);
}

void TschSimpleBaseAmort::Accumulate(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
{
    row.CumPayment = (prev ? prev->CumPayment : 0) + row.Payment;
    row.CumPrincipal = (prev ? prev->CumPrincipal : 0) + row.Principal;
    row.CumInterest = (prev ? prev->CumInterest : 0) + row.Interest;
}

double TschSimpleBaseAmort::InterestPV(int32_t index)
{
    (void)RowAt(index, 201);
    // A present-value schedule from today over index + 1 periods; row 0 is
    // today itself, so each period's interest goes in the row that ends that
    // period: row i's interest is discounted over i + 1 periods, once.
    TschPV pv;
    pv.SetInputs(Today(), index + 1, Currency::FromDouble(1.00), DiscountRate, PaymentFrequency, Compounding,
                 RateBasis);
    pv.Calculate();
    for (int32_t k = 0; k <= index; ++k)
        pv.SetPeriodAmount(k + 1, Currency::FromDouble(rows_[static_cast<std::size_t>(k)].Interest));
    pv.Recalculate();
    return pv.TotalPV.ToDouble();
}

// --------------------------------------------------------------- the kinds

void TschSimpleNormalAmort::BuildRows()
{
    rows_.clear();
    for (;;) {
        TSimpleAmortRow row = InitRow();
        TSimpleAmortRow opening; // the first row in arrears is its own previous row
        const TSimpleAmortRow* prev = nullptr;
        if (!rows_.empty()) {
            prev = &rows_.back();
            row.Period = prev->Period + 1;
            row.Balance = prev->Balance;
            row.Interest = 0;
        } else {
            row.Period = 1;
            row.Balance = Amount;
            row.Amount = Amount;
            row.Interest = 0;
            if (FeesHow == kFeesWithFirstPayment) {
                row.Interest = Fees;
                row.Payment += Fees;
            } else {
                row.Balance += Fees;
            }
            if (!Advance) {
                opening = row;
                prev = &opening;
            }
        }
        row.Year = YearOf(row.Period);
        if (prev)
            row.Interest += static_cast<double>(PeriodInterest(*prev, row));
        row.Principal = row.Payment - row.Interest;
        if (prev) {
            row.Balance = prev->Balance + row.Interest - row.Payment;
            Accumulate(prev, row);
        } else {
            row.Balance = row.Balance + row.Interest - row.Payment;
            Accumulate(nullptr, row);
        }
        rows_.push_back(row);
        if (row.Period == Term || row.Balance <= 0)
            break;
    }
    LastYear = rows_.back().Year;
    TotalInterest = rows_.back().CumInterest;
}

void TschSimpleCanadianAmort::SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment,
                                            float rate, uint8_t compounding, uint8_t method, bool advance,
                                            uint8_t rateBasis, uint8_t feesHow, uint8_t lastPeriodAdjust,
                                            bool usRule, double fees)
{
    if (compounding != kSemiannually)
        RaiseScheduleError(202);
    if (paymentFrequency != pfMonthly)
        RaiseScheduleError(203);
    TschSimpleNormalAmort::SetParameters(term, paymentFrequency, amount, payment, rate, compounding, method, advance,
                                         rateBasis, feesHow, lastPeriodAdjust, usRule, fees);
}

void TschSimpleIntOnlyAmort::BuildRows()
{
    rows_.clear();
    for (;;) {
        TSimpleAmortRow row = InitRow();
        const bool first = rows_.empty();
        TSimpleAmortRow prev;
        if (first) {
            row.Period = 1;
            row.Balance = Amount;
            prev = row;
        } else {
            prev = rows_.back();
            row.Period = prev.Period + 1;
        }
        row.Year = YearOf(row.Period);
        row.Interest = static_cast<double>(PeriodInterest(prev, row));
        row.Payment = row.Interest;
        row.Principal = 0;
        row.Balance = prev.Balance;
        Accumulate(first ? nullptr : &prev, row);
        rows_.push_back(row);
        if (row.Period == Term)
            break;
    }
    LastYear = rows_.back().Year;
}

void TschSimpleFixPrinAmort::SetParameters(uint16_t term, uint8_t paymentFrequency, double amount, double payment,
                                           float rate, uint8_t compounding, uint8_t method, bool advance,
                                           uint8_t rateBasis, uint8_t feesHow, uint8_t lastPeriodAdjust, bool usRule,
                                           double fees)
{
    TschSimpleBaseAmort::SetParameters(term, paymentFrequency, amount, payment, rate, compounding, method, advance,
                                       rateBasis, feesHow, lastPeriodAdjust, usRule, fees);
    FixedPrincipal = static_cast<double>(RoundTo(MoneyDecimals, Amount / Term));
}

void TschSimpleFixPrinAmort::BuildRows()
{
    rows_.clear();
    for (;;) {
        TSimpleAmortRow row = InitRow();
        const bool first = rows_.empty();
        TSimpleAmortRow prev;
        if (first) {
            row.Period = 1;
            row.Balance = Amount;
            prev = row;
        } else {
            prev = rows_.back();
            row.Period = prev.Period + 1;
        }
        row.Year = YearOf(row.Period);
        row.Interest = static_cast<double>(PeriodInterest(prev, row));
        row.Principal = FixedPrincipal;
        row.Payment = FixedPrincipal + row.Interest;
        row.Balance = prev.Balance + row.Interest - row.Payment;
        Accumulate(first ? nullptr : &prev, row);
        rows_.push_back(row);
        if (row.Period == Term || row.Balance <= 0)
            break;
    }
    LastYear = rows_.back().Year;
}

void TschSimpleRules78Amort::BuildRows()
{
    rows_.clear();
    const long double financeCharge = static_cast<long double>(Term) * Payment - Amount;
    const long double digits = static_cast<long double>(Term) * (Term + 1) / 2;
    for (;;) {
        TSimpleAmortRow row = InitRow();
        const TSimpleAmortRow* prev = rows_.empty() ? nullptr : &rows_.back();
        row.Period = prev ? prev->Period + 1 : 1;
        const double opening = prev ? prev->Balance : Amount;
        row.Year = YearOf(row.Period);
        row.Interest = static_cast<double>((Term - row.Period + 1) * financeCharge / digits);
        row.Principal = row.Payment - row.Interest;
        row.Balance = opening + row.Interest - row.Payment;
        Accumulate(prev, row);
        rows_.push_back(row);
        if (row.Period == Term || row.Balance <= 0)
            break;
    }
    LastYear = rows_.back().Year;
}

} // namespace kelro
