#include "platform/chart_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelro {

namespace {

// A step of 1, 2 or 5 times a power of ten that splits span into about
// `parts` parts.
double NiceStep(double span, int parts)
{
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power * (1 + 1e-9))
            return m * power;
    return 10 * power;
}

// A range the caller set; one that is empty, reversed or not finite (a
// chart without points) still gives the axis a width.
TChartRange Given(const TChartAxis& axis)
{
    double low = std::isfinite(axis.Min) ? axis.Min : 0;
    double high = std::isfinite(axis.Max) ? axis.Max : low;
    if (high <= low)
        high = low + 1;
    return {low, high, NiceStep(high - low, 5)};
}

// The lowest and highest finite x of the points; low > high when there
// are none.
std::pair<double, double> XSpan(const std::vector<TChartSeries>& series)
{
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const TChartSeries& s : series)
        for (const TChartPoint& p : s.Points)
            if (std::isfinite(p.X)) {
                low = std::min(low, p.X);
                high = std::max(high, p.X);
            }
    return {low, high};
}

} // namespace

bool TChartData::HasBars() const
{
    return std::any_of(Series.begin(), Series.end(),
                       [](const TChartSeries& s) { return s.Type == TChartSeries::Kind::Bar; });
}

size_t TChartData::BarCount(size_t index) const
{
    if (index >= Series.size() || Series[index].Type != TChartSeries::Kind::Bar)
        return 0;
    return Series[index].Points.size();
}

std::vector<int> TChartData::Categories() const
{
    // The ends as set, not widened as a value axis would be: an axis from
    // 1 to 0 (a loan shorter than a year) holds no category at all.
    auto [low, high] = Bottom.Automatic ? XSpan(Series) : std::make_pair(Bottom.Min, Bottom.Max);
    std::vector<int> categories;
    if (!std::isfinite(low) || !std::isfinite(high))
        return categories;
    for (double x = std::ceil(low - 1e-9); x <= high + 1e-9; ++x)
        categories.push_back(static_cast<int>(x));
    return categories;
}

TChartRange TChartData::LeftRange() const
{
    if (!Left.Automatic)
        return Given(Left);
    double low = 0, high = 0;
    for (const TChartSeries& s : Series)
        for (const TChartPoint& p : s.Points)
            if (std::isfinite(p.Y)) {
                low = std::min(low, p.Y);
                high = std::max(high, p.Y);
            }
    if (high <= low)
        high = low + 1;
    const double step = NiceStep(high - low, 5);
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

TChartRange TChartData::BottomRange() const
{
    if (!Bottom.Automatic)
        return Given(Bottom);
    auto [low, high] = XSpan(Series);
    if (!(low <= high))
        low = high = 0;
    if (high <= low)
        high = low + 1;
    return {low, high, NiceStep(high - low, 5)};
}

} // namespace kelro
