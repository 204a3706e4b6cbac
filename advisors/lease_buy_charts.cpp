#include "advisors/lease_buy_charts.h"

#include <cmath>
#include <functional>

#include "engine/advisors/advisor_errors.h"

namespace kelro {

namespace {

constexpr double kStep = 1.1;

// One chart: `varying` starts at `start` and grows by the step with x; the
// other side stays at `fixed`. `shown` turns the varying value into the
// plotted one. The left axis opens at the varying side's first value, its
// floor from the fixed side unless that lies above; once plotted, its top
// is 1.25 times the fixed side, or 1.05 times the varying side's last value
// when that is higher.
TLeaseBuyChart Chart(double base, double start, double fixed, const std::function<double(double)>& shown,
                     bool purchaseVaries)
{
    TLeaseBuyChart c;
    const double from = std::fabs(base * 0.5), to = std::fabs(base * 1.5);
    const double first = shown(start);
    c.LeftMax = first;
    c.LeftMin = fixed * 0.75 > first ? 0.9 * first : fixed * 0.75;
    c.BottomMax = 1.025 * to;
    c.BottomMin = 0.9 * from;
    double v = start;
    if (std::isfinite(base) && base > 0)
        for (double x = from; x <= to; x *= kStep, v *= kStep) {
            (purchaseVaries ? c.Purchase : c.Lease).push_back({x, shown(v)});
            (purchaseVaries ? c.Lease : c.Purchase).push_back({x, fixed});
        }
    const double reached = shown(v);
    c.LeftMax = fixed * 1.25 >= reached ? fixed * 1.25 : 1.05 * reached;
    return c;
}

} // namespace

void CheckChartInputs(const TLeaseBuyChartInputs& in)
{
    if (!(in.Price > 0) || !(in.NetPurchaseCost <= -1) || !(in.NetLeaseCost <= -1))
        RaiseAdvisorError(125);
}

TLeaseBuyChart AssetPriceChart(const TLeaseBuyChartInputs& in)
{
    const double p = std::fabs(in.NetPurchaseCost), l = std::fabs(in.NetLeaseCost);
    return Chart(in.Price, p * 0.5, l, [](double v) { return v; }, true);
}

TLeaseBuyChart LoanRateChart(const TLeaseBuyChartInputs& in)
{
    const double p = std::fabs(in.NetPurchaseCost), l = std::fabs(in.NetLeaseCost), i = in.TotalLoanInterest;
    return Chart(in.LoanRate, i * 0.5, l, [p, i](double v) { return p - (i - v); }, true);
}

TLeaseBuyChart LeasePaymentChart(const TLeaseBuyChartInputs& in)
{
    const double p = std::fabs(in.NetPurchaseCost), l = std::fabs(in.NetLeaseCost);
    return Chart(in.LeasePayment, l * 0.5, p, [](double v) { return v; }, false);
}

} // namespace kelro
