#include "engine/amortization/amort_schd.h"

#include <cmath>
#include <typeinfo>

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

float SingleRateFraction(float percent) { return static_cast<float>(WidenSingle(percent) / 100.0); }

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

void TschSimpleBaseAmort::ConvertRate()
{
    // The rate arrives in single precision; figure with the decimal typed
    // (11.315 % is 0.11315, not 0.1131500006, which moves a cent now and then).
    annual_ = WidenSingle(Rate);
    periodic_ = rate_.PeriodicRate(PaymentFrequency, Compounding, annual_, RateBasis);
    daily_ = rate_.PeriodicRate(pfDaily, Compounding, annual_, RateBasis);
    // Without dates Actual/Actual has no year of its own: the periodic rates
    // above take it as 365 days, and so must the years continuous growth
    // runs over (PeriodsToYears answers -1 for it, which would discount a
    // year instead of growing by a period).
    const uint8_t yearsBasis = RateBasis == rbActualActual ? rbActual365 : RateBasis;
    periodYears_ = TequRate::PeriodsToYears(1, PaymentFrequency, yearsBasis);
}

void TschSimpleBaseAmort::BuildRows()
{
    rows_.clear();
    rows_.reserve(Term);
    ConvertRate();
    // Year = Period div payments per year, counted up rather than divided.
    const int32_t perYear = PaymentsPerYear[PaymentFrequency];
    int16_t year = YearOf(1);
    int32_t intoYear = 1 % perYear;
    for (;;) {
        TSimpleAmortRow& row = rows_.emplace_back();
        row.Payment = Payment;
        row.Amount = 0;
        row.AnnualRate = annual_;
        row.PeriodicRate = periodic_;
        row.DailyRate = daily_;
        const TSimpleAmortRow* prev = rows_.size() > 1 ? &rows_[rows_.size() - 2] : nullptr;
        if (prev && ++intoYear == perYear) {
            intoYear = 0;
            ++year;
        }
        row.Period = prev ? prev->Period + 1 : 1;
        row.Year = year;
        FillRow(prev, row);
        if (LastRow(row))
            break;
        if (rows_.size() == 1 && LevelPaymentRows() && BuildLevelRows(year, intoYear))
            break;
    }
    LastYear = rows_.back().Year;
    CloseRows();
}

bool TschSimpleBaseAmort::BuildLevelRows(int16_t year, int32_t intoYear)
{
    if (annual_ == 0 || Compounding == kCompoundContinuous)
        return false;
    const int32_t perYear = PaymentsPerYear[PaymentFrequency];
    const bool simple = Compounding == kCompoundSimple;
    const auto rate = static_cast<double>(periodic_);
    // The growth state in a local, which no row store can touch; written
    // back however the loop ends.
    TPeriodGrowth growth = growth_;
    struct WriteBack {
        TPeriodGrowth& to;
        const TPeriodGrowth& from;
        ~WriteBack() { to = from; }
    } writeBack{growth_, growth};
    // What the loop above and the normal FillRow (with PeriodInterest) make
    // of every row after the first before its own figures: copied, rather
    // than each long double stored afresh.
    TSimpleAmortRow blank;
    blank.Payment = Payment;
    blank.Amount = 0;
    blank.AnnualRate = annual_;
    blank.PeriodicRate = periodic_;
    blank.DailyRate = periodic_;
    // The balance and running totals carried in registers: read back from
    // the row before, each would wait on that row's store.
    const TSimpleAmortRow& first = rows_.back();
    double balance = first.Balance, cumPayment = first.CumPayment, cumPrincipal = first.CumPrincipal,
           cumInterest = first.CumInterest;
    int32_t period = first.Period;
    const double payment = Payment;
    const int32_t term = Term;
    for (;;) {
        TSimpleAmortRow& row = rows_.emplace_back(blank);
        if (++intoYear == perYear) {
            intoYear = 0;
            ++year;
        }
        row.Period = ++period;
        row.Year = year;
        const double interest = static_cast<double>(growth.LumpInterest(1, simple, rate, balance));
        const double principal = payment - interest;
        balance = balance + interest - payment;
        cumPayment += payment;
        cumPrincipal += principal;
        cumInterest += interest;
        row.Interest = interest;
        row.Principal = principal;
        row.Balance = balance;
        row.CumPayment = cumPayment;
        row.CumPrincipal = cumPrincipal;
        row.CumInterest = cumInterest;
        if (period == term || balance <= 0)
            return true;
    }
}

long double TschSimpleBaseAmort::PeriodInterest(double balance, TSimpleAmortRow& row)
{
    if (row.AnnualRate == 0)
        return 0;
    if (Compounding == kCompoundContinuous) {
        fv_.ContinuousFV(static_cast<double>(row.AnnualRate), periodYears_, balance);
        return fv_.Interest;
    }
    row.PeriodicRate = periodic_;
    row.DailyRate = periodic_;
    return growth_.LumpInterest(1, Compounding == kCompoundSimple, static_cast<double>(periodic_), balance);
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

void TschSimpleNormalAmort::FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
{
    if (prev) {
        row.Interest = static_cast<double>(PeriodInterest(prev->Balance, row));
        row.Principal = row.Payment - row.Interest;
        row.Balance = prev->Balance + row.Interest - row.Payment;
        Accumulate(prev, row);
        return;
    }
    row.Balance = Amount;
    row.Amount = Amount;
    row.Interest = 0;
    if (FeesHow == kFeesWithFirstPayment) {
        row.Interest = Fees;
        row.Payment += Fees;
    } else {
        row.Balance += Fees;
    }
    // In arrears the first payment pays interest on the opening balance; in
    // advance it is made at once and carries none.
    const double opening = row.Balance;
    if (!Advance)
        row.Interest += static_cast<double>(PeriodInterest(opening, row));
    row.Principal = row.Payment - row.Interest;
    row.Balance = opening + row.Interest - row.Payment;
    Accumulate(nullptr, row);
}

void TschSimpleNormalAmort::CloseRows() { TotalInterest = rows_.back().CumInterest; }

bool TschSimpleNormalAmort::LevelPaymentRows() const
{
    return typeid(*this) == typeid(TschSimpleNormalAmort) || typeid(*this) == typeid(TschSimpleCanadianAmort);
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

void TschSimpleIntOnlyAmort::FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
{
    const double opening = prev ? prev->Balance : Amount;
    row.Interest = static_cast<double>(PeriodInterest(opening, row));
    row.Payment = row.Interest;
    row.Principal = 0;
    row.Balance = opening;
    Accumulate(prev, row);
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

void TschSimpleFixPrinAmort::FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
{
    const double opening = prev ? prev->Balance : Amount;
    row.Interest = static_cast<double>(PeriodInterest(opening, row));
    row.Principal = FixedPrincipal;
    row.Payment = FixedPrincipal + row.Interest;
    row.Balance = opening + row.Interest - row.Payment;
    Accumulate(prev, row);
}

void TschSimpleRules78Amort::FillRow(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
{
    if (!prev) {
        financeCharge_ = static_cast<long double>(Term) * Payment - Amount;
        digits_ = static_cast<long double>(Term) * (Term + 1) / 2;
    }
    const double opening = prev ? prev->Balance : Amount;
    row.Interest = static_cast<double>((Term - row.Period + 1) * financeCharge_ / digits_);
    row.Principal = row.Payment - row.Interest;
    row.Balance = opening + row.Interest - row.Payment;
    Accumulate(prev, row);
}

} // namespace kelro
