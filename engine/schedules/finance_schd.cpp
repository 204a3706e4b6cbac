#include "engine/schedules/finance_schd.h"

#include <cmath>

#include "engine/core/global_types.h"
#include "engine/core/round_to.h"

namespace kelro {
namespace {

constexpr uint8_t kLastRateBasisCode = 5;
constexpr uint8_t kLastTwiceMonthlyRule = 12;

bool ValidCodes(uint8_t frequency, uint8_t compounding, uint8_t rateBasis)
{
    return IsPaymentFrequency(frequency) && compounding <= kLastCompounding && rateBasis <= kLastRateBasisCode;
}

void RequireValid(bool ok)
{
    if (!ok)
        RaiseCashFlowError(512);
}

int CalendarYear(TStDate date)
{
    int d, m, y;
    StDateToDMY(date, d, m, y);
    return y;
}

// Whole years from the start to a row's date, as the date library counts them.
int WholeYears(TStDate start, TStDate date) { return DateDiff(start, date).Years; }

// The next payment date, refused when it leaves the calendar the day numbers
// cover (a schedule of absurd length) instead of carrying BadDate along.
TStDate Step(TcalcDateMath& dates, uint8_t frequency, TStDate date, uint8_t rule)
{
    const TStDate next = dates.NextPaymentDate(frequency, date, rule, 0);
    RequireValid(IsValidStDate(next));
    return next;
}

// Interest of one period on `base`, at the annual percent of the previous
// row. The period ends on `date`, `days` after the previous row. The grown
// amount is rounded to cents, so the interest is too (relative to the base).
long double PeriodInterest(TequRate& rate, TequFV& fv, long double annualPercent, uint8_t frequency,
                           uint8_t compounding, uint8_t rateBasis, TStDate date, int32_t days, long double base)
{
    const long double r = annualPercent / 100;
    // Under the Actual bases the rate is daily and the period is counted in days.
    const bool dayCounted = rateBasis > 2;
    if (compounding == kCompoundContinuous) {
        const long double t = TequRate::PeriodsToYearsAt(dayCounted ? days : 1, frequency, rateBasis, date);
        fv.ContinuousFV(static_cast<double>(r), t, base);
    } else {
        const long double i = rate.PeriodicRateAt(frequency, compounding, r, rateBasis, date);
        fv.LumpFV(dayCounted ? days : 1, compounding == kCompoundSimple, static_cast<double>(i), base);
    }
    return fv.Interest;
}

template <class Row>
void AssignYearIndexes(std::vector<Row>& rows)
{
    int32_t index = 1;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k > 0 && CalendarYear(rows[k].Date) != CalendarYear(rows[k - 1].Date))
            ++index;
        rows[k].YearIndex = index;
    }
}

bool Finite(double v) { return std::isfinite(v); }

void CheckRow(const TFVScheduleRow& r)
{
    RequireValid(IsValidStDate(r.Date) && Finite(r.Amount) && Finite(r.Rate));
}
void CheckRow(const TPVScheduleRow& r) { RequireValid(IsValidStDate(r.Date) && Finite(r.Amount)); }
void CheckRow(const TAnnuityScheduleRow& r)
{
    RequireValid(IsValidStDate(r.Date) && Finite(r.Withdrawal) && Finite(r.Rate) && Finite(r.Balance));
}

// Copies the caller's rows (which may be this schedule's own) one by one.
template <class Schedule, class Row>
std::vector<Row> CopyGivenRows(const Schedule& schedule, const std::vector<Row>& given)
{
    std::vector<Row> copy(given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        CheckRow(given[i]);
        schedule.CopyRow(&given[i], &copy[i]);
    }
    return copy;
}

std::string Label(TcalcDateMath& dates, int32_t period, int32_t year, bool pad, size_t capacity)
{
    return CutLabel(dates.PeriodLabel(period, year, pad, '0', '/'), capacity);
}

// Keeps a flag set for the length of one call, whatever happens in it.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

// ---------------------------------------------------------------- TschFV

void TschFV::SetInputs(int32_t periods, TStDate startDate, Currency pv, Currency deposit, double annualRate,
                       uint8_t paymentFrequency, uint8_t compounding, uint8_t rateBasis, uint8_t advance,
                       double taxRate, double inflationRate)
{
    constexpr int64_t cent = Currency::Scale / 100;
    if (periods <= 1)
        RaiseCashFlowError(530);
    if (pv.Raw() < cent && deposit.Raw() < cent)
        RaiseCashFlowError(531);
    if (!(annualRate >= 0.01))
        RaiseCashFlowError(509);
    RequireValid(ValidCodes(paymentFrequency, compounding, rateBasis) && IsValidStDate(startDate) &&
                 std::isfinite(annualRate) && std::isfinite(taxRate) && std::isfinite(inflationRate));

    // The rows are built first, so a schedule that cannot be built leaves
    // the previous one untouched.
    RowList rows;
    rows.reserve(std::min<size_t>(static_cast<size_t>(periods) + 1, 1u << 16));
    TcalcDateMath dates = TcalcDateMath::ForSeries(startDate);
    TStDate date = startDate;
    for (int32_t k = 0; k <= periods; ++k) {
        if (k > 0)
            date = Step(dates, paymentFrequency, date, 0);
        TFVScheduleRow row;
        row.Label = Label(dates, k, k == 0 ? 1 : WholeYears(startDate, date) + 1, false, TFVScheduleRow::LabelCapacity);
        row.Date = date;
        row.Amount = (k == 0 ? pv : deposit).ToDouble();
        row.Rate = annualRate;
        row.PaymentFrequency = paymentFrequency;
        row.Compounding = compounding;
        rows.push_back(row);
    }
    AssignYearIndexes(rows);

    inputsSet_ = true;
    periods_ = periods;
    startDate_ = startDate;
    dates_ = dates;
    pv_ = pv;
    deposit_ = deposit;
    annualRate_ = annualRate;
    frequency_ = paymentFrequency;
    compounding_ = compounding;
    rateBasis_ = rateBasis;
    advance_ = advance != 0;
    simple_ = compounding == kCompoundSimple;
    taxRate_ = taxRate / 100;
    inflationRate_ = inflationRate / 100;
    rows_ = std::move(rows);
}

void TschFV::Calculate()
{
    if (!inputsSet_)
        RaiseCashFlowError(512);
    if (rows_.size() < 2)
        RaiseCashFlowError(517);
    const size_t n = rows_.size();
    if (!keepDates_) {
        rows_[0].Date = startDate_;
        for (size_t k = 1; k < n; ++k)
            rows_[k].Date = Step(dates_, frequency_, rows_[k - 1].Date, 0);
    }
    AssignYearIndexes(rows_);
    auto closesYear = [&](size_t k) {
        return k + 1 < n && CalendarYear(rows_[k + 1].Date) != CalendarYear(rows_[k].Date);
    };

    // Every figure a row shows is money in cents, and the figures that add
    // up are the ones shown. A year's tax is paid in cents, rounded when it
    // is paid, so the taxes column adds to its total. Net future value: the
    // money the row holds after the taxes paid so far, in money of the
    // schedule's start, deflated by inflation / payments per year each period
    // and rounded to cents; the loss to inflation is what is left of its
    // change, so future value + taxes so far + losses so far = net future
    // value on every row, to the cent.
    const long double deflator = 1 + static_cast<long double>(inflationRate_) / PaymentsPerYear[frequency_];
    Currency taxable; // interest not yet taxed
    Currency taxesSoFar;
    Currency inflationSoFar; // net future value less the after-tax value
    auto closeRow = [&](TFVScheduleRow& row, size_t k) {
        Currency tax;
        if (closesYear(k)) {
            tax = Currency::FromDouble(RoundTo(2, -(taxable.ToExtended() * taxRate_)));
            taxable = Currency();
        }
        row.Tax = tax.ToDouble();
        taxesSoFar += tax;
        const Currency afterTax = Currency::FromDouble(row.FutureValue) + taxesSoFar;
        const Currency net = Currency::FromDouble(
            RoundTo(2, afterTax.ToExtended() / std::pow(deflator, static_cast<long double>(k))));
        row.RealFutureValue = net.ToDouble();
        row.LostPurchasingPower = ((net - afterTax) - inflationSoFar).ToDouble();
        inflationSoFar = net - afterTax;
    };

    TFVScheduleRow& first = rows_[0];
    first.Label = "0/1";
    // Money is paid in cents: an amount given in parts of a cent (a deposit
    // grown by a yearly increase) is paid as the cent it shows.
    first.Amount = static_cast<double>(RoundTo(2, first.Amount));
    // With deposits earning interest in their own period, the opening amount
    // earns one period (one day under the daily-rate bases) in row 0.
    const long double interest0 =
        advance_ ? PeriodInterest(rate_, fv_, first.Rate, frequency_, compounding_, rateBasis_, first.Date, 1,
                                  first.Amount)
                 : 0;
    first.Interest = static_cast<double>(interest0);
    first.RunningAmount = first.Amount;
    first.RunningInterest = first.Interest;
    first.FutureValue = static_cast<double>(first.Amount + interest0);
    taxable = Currency::FromDouble(first.Interest);
    closeRow(first, 0);

    for (size_t k = 1; k < n; ++k) {
        const TFVScheduleRow& prev = rows_[k - 1];
        TFVScheduleRow& row = rows_[k];
        row.Label = Label(dates_, static_cast<int32_t>(k), WholeYears(startDate_, row.Date) + 1, false,
                          TFVScheduleRow::LabelCapacity);
        const int32_t days = row.Date - prev.Date;
        const long double prevFV = prev.FutureValue;
        long double deposit = RoundTo(2, row.Amount);
        long double interest, fv;
        auto grow = [&](long double base) {
            return PeriodInterest(rate_, fv_, prev.Rate, frequency_, compounding_, rateBasis_, row.Date, days, base);
        };
        if (simple_) {
            // Simple interest accrues on the deposits made so far, not on the
            // balance with its earlier interest.
            if (advance_) {
                if (prevFV + deposit < 0)
                    deposit = -prevFV;
                interest = grow(prev.RunningAmount + deposit);
            } else {
                interest = grow(prev.RunningAmount);
                if (prevFV + interest + deposit < 0)
                    deposit = -(prevFV + interest);
            }
            fv = prevFV + deposit + interest;
        } else if (advance_) {
            if (prevFV + deposit < 0)
                deposit = -prevFV;
            interest = grow(prevFV + deposit);
            fv = prevFV + deposit + interest;
        } else {
            interest = grow(prevFV);
            if (prevFV + interest + deposit < 0)
                deposit = -(prevFV + interest);
            fv = prevFV + interest + deposit;
        }
        row.Amount = static_cast<double>(deposit);
        row.Interest = static_cast<double>(interest);
        row.FutureValue = static_cast<double>(fv);
        row.RunningAmount = prev.RunningAmount + row.Amount;
        row.RunningInterest = prev.RunningInterest + row.Interest;
        taxable += Currency::FromDouble(row.Interest);
        closeRow(row, k);
    }

    const TFVScheduleRow& last = rows_.back();
    FutureValue = Currency::FromDouble(last.FutureValue);
    TotalAmount = Currency::FromDouble(last.RunningAmount);
    TotalInterest = Currency::FromDouble(last.RunningInterest);
    RealFutureValue = Currency::FromDouble(last.RealFutureValue);
    TotalTax = taxesSoFar;
    // Future value + taxes paid + loss to inflation = net future value, to the cent.
    TotalInflation = RealFutureValue - FutureValue - TotalTax;
    LastDate = last.Date;
    Years = static_cast<float>(static_cast<double>(n - 1) / PaymentsPerYear[frequency_]);
}

void TschFV::Recalculate(const RowList* rows)
{
    if (rows != nullptr) {
        if (rows->size() < 2)
            RaiseCashFlowError(517);
        rows_ = CopyGivenRows(*this, *rows);
    }
    FlagGuard keep(keepDates_);
    Calculate();
}

void TschFV::SetPeriodDeposit(int32_t period, double amount)
{
    if (period < 0 || period > LastRowIndex())
        RaiseCashFlowError(514);
    RequireValid(std::isfinite(amount));
    rows_[static_cast<size_t>(period)].Amount = amount;
}

// ---------------------------------------------------------------- TschPV

void TschPV::SetInputs(TStDate startDate, int32_t periods, Currency amount, double annualRate,
                       uint8_t paymentFrequency, uint8_t compounding, uint8_t rateBasis)
{
    if (periods <= 0)
        RaiseCashFlowError(507);
    if (amount.Raw() == 0) // below 0.0001 in absolute value
        RaiseCashFlowError(510);
    if (!(annualRate >= 0.01))
        RaiseCashFlowError(509);
    RequireValid(ValidCodes(paymentFrequency, compounding, rateBasis) && IsValidStDate(startDate) &&
                 std::isfinite(annualRate));

    RowList rows;
    rows.reserve(std::min<size_t>(static_cast<size_t>(periods) + 1, 1u << 16));
    TPVScheduleRow first;
    first.Label = "0/01";
    first.Date = startDate;
    first.PaymentFrequency = paymentFrequency;
    first.Compounding = compounding;
    rows.push_back(first);
    TcalcDateMath dates = TcalcDateMath::ForSeries(startDate);
    TStDate date = startDate;
    for (int32_t k = 1; k <= periods; ++k) {
        date = Step(dates, paymentFrequency, date, 0);
        TPVScheduleRow row;
        row.Label = Label(dates, k, WholeYears(startDate, date) + 1, true, TPVScheduleRow::LabelCapacity);
        row.Date = date;
        row.Amount = amount.ToDouble();
        row.PaymentFrequency = paymentFrequency;
        row.Compounding = compounding;
        rows.push_back(row);
    }
    AssignYearIndexes(rows);

    inputsSet_ = true;
    startDate_ = startDate;
    dates_ = dates;
    amount_ = amount;
    annualRate_ = annualRate;
    frequency_ = paymentFrequency;
    compounding_ = compounding;
    rateBasis_ = rateBasis;
    rows_ = std::move(rows);
}

void TschPV::Calculate()
{
    if (!inputsSet_)
        RaiseCashFlowError(512);
    if (rows_.empty())
        RaiseCashFlowError(517);
    AssignYearIndexes(rows_);
    const long double r = annualRate_ / 100;
    const TStDate origin = rows_[0].Date;
    const bool dayCounted = rateBasis_ > 2;
    double runningAmount = 0, runningPV = 0;
    for (size_t k = 0; k < rows_.size(); ++k) {
        TPVScheduleRow& row = rows_[k];
        // Periods (days under the daily-rate bases) from the start; row 0 is
        // on the start date, so its amount, if any, is its own present value.
        const int32_t n = dayCounted ? row.Date - origin : static_cast<int32_t>(k);
        const long double i = rate_.PeriodicRateAt(frequency_, compounding_, r, rateBasis_, row.Date);
        long double pv;
        if (compounding_ == kCompoundContinuous)
            pv = TequPV::ContinuousPV(static_cast<double>(r),
                                      TequRate::PeriodsToYearsAt(n, frequency_, rateBasis_, row.Date), row.Amount);
        else
            pv = TequPV::LumpPV(n, compounding_ == kCompoundSimple, static_cast<double>(i), row.Amount);
        row.PresentValue = static_cast<double>(pv);
        runningAmount += row.Amount;
        runningPV += row.PresentValue;
        row.RunningAmount = runningAmount;
        row.RunningPV = runningPV;
    }
    TotalAmount = Currency::FromDouble(rows_.back().RunningAmount);
    TotalPV = Currency::FromDouble(rows_.back().RunningPV);
    Years = static_cast<float>(static_cast<double>(rows_.size() - 1) / PaymentsPerYear[frequency_]);
}

void TschPV::Recalculate(const RowList* rows)
{
    if (rows != nullptr) {
        if (rows->empty())
            RaiseCashFlowError(517);
        rows_ = CopyGivenRows(*this, *rows);
    }
    Calculate();
}

void TschPV::SetPeriodAmount(int32_t period, Currency amount)
{
    if (period < 0 || period > LastRowIndex())
        RaiseCashFlowError(514);
    rows_[static_cast<size_t>(period)].Amount = amount.ToDouble();
}

// ---------------------------------------------------------------- TschAnnuity

void TschAnnuity::SetInputs(TStDate startDate, uint8_t paymentFrequency, Currency balance, Currency withdrawal,
                            long double annualRate, long double growth, double taxRate, uint8_t compounding,
                            uint8_t timing, uint8_t rateBasis, uint8_t twiceMonthlyRule)
{
    RequireValid(ValidCodes(paymentFrequency, compounding, rateBasis) && timing <= 1 &&
                 twiceMonthlyRule <= kLastTwiceMonthlyRule && IsValidStDate(startDate) && std::isfinite(annualRate) &&
                 std::isfinite(growth) && std::isfinite(taxRate));
    Status.clear();
    rows_.clear();
    inputsSet_ = true;
    startDate_ = startDate;
    dates_ = TcalcDateMath::ForSeries(startDate);
    frequency_ = paymentFrequency;
    balance_ = balance;
    withdrawal_ = withdrawal;
    annualRate_ = annualRate;
    growth_ = growth;
    taxRate_ = taxRate;
    compounding_ = compounding;
    timing_ = timing;
    rateBasis_ = rateBasis;
    twiceMonthlyRule_ = twiceMonthlyRule;
}

int32_t TschAnnuity::MaxPeriods() const
{
    return IsPaymentFrequency(frequency_) ? PaymentsPerYear[frequency_] * MaxYears : 0;
}

TStDate TschAnnuity::StepDate(TStDate date) { return Step(dates_, frequency_, date, twiceMonthlyRule_); }

void TschAnnuity::Calculate()
{
    if (!inputsSet_)
        RaiseCashFlowError(512);
    TotalInterest = Currency();
    Status.clear();
    rows_.clear();

    TAnnuityScheduleRow first;
    first.Label = "0/1";
    first.Date = startDate_;
    first.YearIndex = 1;
    first.Balance = balance_.ToDouble();
    first.Rate = static_cast<double>(annualRate_);
    first.PaymentFrequency = frequency_;
    first.Compounding = compounding_;
    rows_.push_back(first);

    const int32_t maxPeriods = MaxPeriods();
    rows_.reserve(static_cast<size_t>(maxPeriods) + 1);
    const long double growth = growth_ / 100 / PaymentsPerYear[frequency_];
    const long double afterTax = 1 - static_cast<long double>(taxRate_) / 100;
    Currency w = withdrawal_, balance = balance_, runW, runI, runAfterTax;
    Currency previousBalance = balance;
    int32_t yearIndex = 1;
    int32_t k = 0;
    do {
        ++k;
        w = Currency::FromDouble(w.ToExtended() * (1 + growth));
        const TStDate prevDate = rows_.back().Date;
        const TStDate date = StepDate(prevDate);
        previousBalance = balance;
        if (timing_ == 1) {
            if ((balance + w).Raw() < 0)
                w = -balance;
            balance += w;
        }
        const Currency interest = Currency::FromDouble(PeriodInterest(
            rate_, fv_, annualRate_, frequency_, compounding_, rateBasis_, date, date - prevDate, balance.ToExtended()));
        balance += interest;
        if (timing_ == 0) {
            if ((balance + w).Raw() < 0)
                w = -balance;
            balance += w;
        }
        runW += w;
        runI += interest;
        runAfterTax += Currency::FromDouble(w.ToExtended() * afterTax);
        if (CalendarYear(date) != CalendarYear(prevDate))
            ++yearIndex;

        TAnnuityScheduleRow row;
        // The year part of the label is counted to the start of the period.
        row.Label = Label(dates_, k, WholeYears(startDate_, prevDate) + 1, false, TAnnuityScheduleRow::LabelCapacity);
        row.Date = date;
        row.YearIndex = yearIndex;
        row.Withdrawal = w.ToDouble();
        row.Interest = interest.ToDouble();
        row.Rate = static_cast<double>(annualRate_);
        row.Balance = balance.ToDouble();
        row.RunningWithdrawals = runW.ToDouble();
        row.RunningInterest = runI.ToDouble();
        row.AfterTaxWithdrawals = runAfterTax.ToDouble();
        row.PaymentFrequency = frequency_;
        row.Compounding = compounding_;
        rows_.push_back(row);
    } while (balance.Raw() > 0 && k < maxPeriods);

    constexpr int64_t growingLimit = 99999999 * Currency::Scale;
    if (runW.Raw() > growingLimit || balance > previousBalance)
        Status = "Balance is still growing.";
    else if (k >= maxPeriods && balance.Raw() > 0)
        Status = "Annuity lasts beyond maximum term.";
    else
        TotalInterest = runI;

    TotalWithdrawals = runW;
    TotalAfterTax = runAfterTax;
    PeriodCount = k;
    Years = static_cast<double>(k) / PaymentsPerYear[frequency_];
    LastDate = rows_.back().Date;
    LastWeekday = dates_.WeekdayName(LastDate);
}

void TschAnnuity::Recalculate(const RowList* rows)
{
    if (!inputsSet_)
        RaiseCashFlowError(512);
    if (rows == nullptr || rows->empty())
        RaiseCashFlowError(517);
    rows_ = CopyGivenRows(*this, *rows);
    Status.clear();

    const size_t givenLast = rows_.size() - 1;
    const size_t maxPeriods = static_cast<size_t>(MaxPeriods());
    const long double afterTax = 1 - static_cast<long double>(taxRate_) / 100;
    constexpr double emptyBalance = 0.001;

    TAnnuityScheduleRow& first = rows_[0];
    first.Interest = 0;
    first.RunningInterest = 0;
    first.RunningWithdrawals = first.Withdrawal;
    first.AfterTaxWithdrawals = Currency::FromDouble(first.Withdrawal * afterTax).ToDouble();

    // The same money arithmetic as Calculate (amounts held to 1/10000), so
    // recalculating rows nobody edited reproduces them exactly.
    auto compute = [&](size_t k) {
        const TAnnuityScheduleRow& prev = rows_[k - 1];
        TAnnuityScheduleRow& row = rows_[k];
        Currency w = Currency::FromDouble(row.Withdrawal);
        Currency balance = Currency::FromDouble(prev.Balance);
        if (timing_ == 1) {
            if ((balance + w).Raw() < 0)
                w = -balance;
            balance += w;
        }
        const Currency interest = Currency::FromDouble(PeriodInterest(
            rate_, fv_, prev.Rate, frequency_, compounding_, rateBasis_, row.Date, row.Date - prev.Date,
            balance.ToExtended()));
        balance += interest;
        if (timing_ == 0) {
            if ((balance + w).Raw() < 0)
                w = -balance;
            balance += w;
        }
        row.Withdrawal = w.ToDouble();
        row.Interest = interest.ToDouble();
        row.Balance = balance.ToDouble();
        row.RunningInterest = (Currency::FromDouble(prev.RunningInterest) + interest).ToDouble();
        row.RunningWithdrawals = (Currency::FromDouble(prev.RunningWithdrawals) + w).ToDouble();
        row.AfterTaxWithdrawals =
            (Currency::FromDouble(prev.AfterTaxWithdrawals) + Currency::FromDouble(w.ToExtended() * afterTax))
                .ToDouble();
    };
    // A further period after row k, continuing with the withdrawal and rate
    // of `model`.
    auto append = [&](size_t k, TAnnuityScheduleRow model) { // by value: push_back may move the rows
        TAnnuityScheduleRow next;
        next.Date = StepDate(rows_[k].Date);
        next.Label = Label(dates_, static_cast<int32_t>(k + 1), WholeYears(startDate_, next.Date) + 1, false,
                           TAnnuityScheduleRow::LabelCapacity);
        next.Withdrawal = model.Withdrawal;
        next.Rate = model.Rate;
        next.PaymentFrequency = frequency_;
        next.Compounding = compounding_;
        rows_.push_back(next);
    };

    if (rows_.size() == 1 && first.Balance > emptyBalance && maxPeriods > 0)
        append(0, rows_[0]);
    size_t last = 0;
    for (size_t k = 1; k < rows_.size(); ++k) {
        compute(k);
        last = k;
        if (rows_[k].Balance <= emptyBalance || k >= maxPeriods)
            break;
        if (k + 1 == rows_.size()) {
            if (k == givenLast) {
                // The last given row may hold the partial withdrawal that
                // emptied the balance before the edit; now that the balance
                // lasts longer it takes the regular one of the row before.
                rows_[k].Withdrawal = rows_[k - 1].Withdrawal;
                rows_[k].Rate = rows_[k - 1].Rate;
                compute(k);
                if (rows_[k].Balance <= emptyBalance)
                    break;
            }
            append(k, rows_[k - 1]);
        }
    }
    rows_.resize(last + 1);
    AssignYearIndexes(rows_);

    const TAnnuityScheduleRow& end = rows_.back();
    const bool growing =
        end.RunningWithdrawals > 99999999.0 || (rows_.size() >= 2 && end.Balance > rows_[rows_.size() - 2].Balance);
    if (growing)
        Status = "Balance is still growing!!";
    else if (last >= maxPeriods && end.Balance > emptyBalance)
        Status = "Annuity lasts beyond maximum term!!";
    FinishResults();
}

void TschAnnuity::FinishResults()
{
    const TAnnuityScheduleRow& end = rows_.back();
    TotalWithdrawals = Currency::FromDouble(end.RunningWithdrawals);
    TotalAfterTax = Currency::FromDouble(end.AfterTaxWithdrawals);
    TotalInterest = Currency::FromDouble(end.RunningInterest);
    PeriodCount = static_cast<int32_t>(rows_.size()) - 1;
    Years = static_cast<double>(PeriodCount) / PaymentsPerYear[frequency_];
    LastDate = end.Date;
    LastWeekday = dates_.WeekdayName(LastDate);
}

} // namespace kelro
