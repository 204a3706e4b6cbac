#include "engine/tvm/pmt_roi.h"

#include <cmath>

#include "engine/core/global_types.h"

namespace kelro {
namespace {

// A year of seconds stands for continuous compounding in the doubling time.
constexpr long double kContinuousPerYear = 31536000;

Currency TimesPeriods(Currency payment, int32_t periods)
{
    int64_t raw;
    if (__builtin_mul_overflow(payment.Raw(), static_cast<int64_t>(periods), &raw))
        RaiseFinanceError(401);
    return Currency::FromRaw(raw);
}

} // namespace

void TequPmtRequired::SetInputs(int32_t periods, uint8_t paymentFrequency, Currency fv, double annualRate,
                                uint8_t compounding)
{
    periods_ = periods;
    frequency_ = paymentFrequency;
    fv_ = fv;
    annualRate_ = annualRate;
    compounding_ = compounding;
}

void TequPmtRequired::Calculate()
{
    if (!(annualRate_ > 0))
        RaiseFinanceError(407);
    if (fv_.Raw() <= 0)
        RaiseFinanceError(406);
    if (periods_ <= 0)
        RaiseFinanceError(404);
    if (!IsPaymentFrequency(frequency_) || !IsCompounding(compounding_))
        RaiseFinanceError(FinanceCodeOutOfRange);

    const long double rate = static_cast<long double>(annualRate_) / 100;
    const int32_t perYear = PaymentsPerYear[frequency_];
    const int32_t compoundings = CompoundingsPerYear[compounding_];
    // Continuous and simple compounding both use the continuous periodic rate.
    const long double i = compoundings <= 0 ? std::exp(rate / perYear) - 1
                                            : rate_.PeriodicRate(frequency_, compounding_, rate, 0);
    const long double g = TequPower::Power(1 + i, periods_);

    const Currency payment = Currency::FromDouble(i * fv_.ToExtended() / (g - 1));
    const Currency total = TimesPeriods(payment, periods_);
    const Currency gain = fv_ - total;
    float toDouble = YearsToDouble;
    if (compoundings != 0) {
        const long double u = compoundings > 0 ? compoundings : kContinuousPerYear;
        toDouble = static_cast<float>(std::log(2.0L) / (u * std::log1p(rate / u)));
    }

    Payment = payment;
    TotalInvested = total;
    Gain = gain;
    Years = static_cast<float>(static_cast<double>(periods_) / perYear);
    YearsToDouble = toDouble;
}

void TequROI::SetInputs(TStDate startDate, TStDate endDate, double invested, double returned)
{
    if (startDate >= endDate)
        RaiseFinanceError(411);
    if (!(std::fabs(invested) >= 1e-4))
        RaiseFinanceError(405);
    if (!(std::fabs(returned) >= 1e-4))
        RaiseFinanceError(405);
    if (!std::isfinite(invested) || !std::isfinite(returned))
        RaiseFinanceError(405);
    start_ = startDate;
    end_ = endDate;
    invested_ = invested;
    returned_ = returned;
}

void TequROI::Calculate()
{
    const double years = static_cast<double>(static_cast<int64_t>(end_) - start_) / 365;
    Gain = returned_ - invested_;
    GainPercent = Gain / invested_ * 100;
    Years = static_cast<float>(years);
    AnnualPercent = years > 0 ? GainPercent / years : 0;
}

} // namespace kelro
