#include "engine/core/root_finding.h"

#include <cmath>
#include <limits>

namespace kelro {

RootResult NewtonFiniteDifference(const RealFunction& f, long double x0, long double step,
                                  long double tolerance, int maxIterations)
{
    // No comparison with NaN holds, so nothing is ever replaced.
    return NewtonFiniteDifference(f, x0, step, tolerance, maxIterations,
                                  IterateFloor{std::numeric_limits<long double>::quiet_NaN(), 0});
}

RootResult NewtonFiniteDifference(const RealFunction& f, long double x0, long double step,
                                  long double tolerance, int maxIterations, IterateFloor floor)
{
    RootResult r;
    long double x = x0;
    for (r.Iterations = 1; r.Iterations <= maxIterations; ++r.Iterations) {
        if (x <= floor.AtOrBelow)
            x = floor.ReplaceWith;
        const long double fx = f(x);
        const long double slope = (f(x + step) - fx) / step;
        if (!std::isfinite(fx) || !std::isfinite(slope) || slope == 0)
            break;
        const long double next = x - fx / slope;
        if (!std::isfinite(next))
            break;
        if (std::fabs(next - x) < tolerance) {
            r.Converged = true;
            r.X = next;
            return r;
        }
        x = next;
    }
    r.X = x;
    return r;
}

RootResult Newton(const DifferentiableFunction& f, long double x0, long double tolerance, int maxIterations,
                  IterateFloor floor)
{
    RootResult r;
    long double x = x0;
    for (r.Iterations = 1; r.Iterations <= maxIterations; ++r.Iterations) {
        if (x <= floor.AtOrBelow)
            x = floor.ReplaceWith;
        const ValueAndSlope v = f(x);
        if (!std::isfinite(v.Value) || !std::isfinite(v.Slope) || v.Slope == 0)
            break;
        const long double next = x - v.Value / v.Slope;
        if (!std::isfinite(next))
            break;
        if (std::fabs(next - x) < tolerance) {
            r.Converged = true;
            r.X = next;
            return r;
        }
        x = next;
    }
    r.X = x;
    return r;
}

bool BracketOnGrid(const RealFunction& f, std::span<const long double> grid, long double near, long double& lo,
                   long double& hi)
{
    bool found = false;
    long double bestDistance = 0;
    bool havePrevious = false;
    long double previousX = 0, previousF = 0;
    for (const long double x : grid) {
        const long double fx = f(x);
        if (!std::isfinite(fx)) {
            havePrevious = false;
            continue;
        }
        const bool exact = fx == 0;
        const bool change = havePrevious && ((previousF < 0) != (fx < 0)) && previousF != 0;
        if (exact || change) {
            const long double a = exact ? x : previousX;
            const long double distance = std::fabs((a + x) / 2 - near);
            if (!found || distance < bestDistance) {
                found = true;
                bestDistance = distance;
                lo = a;
                hi = x;
            }
        }
        havePrevious = true;
        previousX = x;
        previousF = fx;
    }
    return found;
}

RootResult Bisection(const RealFunction& f, long double lo, long double hi, long double tolerance, int maxIterations)
{
    RootResult r;
    long double flo = f(lo);
    if (!std::isfinite(flo))
        return r;
    for (r.Iterations = 1; r.Iterations <= maxIterations; ++r.Iterations) {
        const long double mid = (lo + hi) / 2;
        const long double fmid = f(mid);
        if (!std::isfinite(fmid))
            break;
        if (fmid == 0 || std::fabs(hi - lo) < tolerance) {
            r.Converged = true;
            r.X = mid;
            return r;
        }
        if ((fmid < 0) == (flo < 0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
        }
    }
    r.X = (lo + hi) / 2;
    return r;
}

RootResult BisectionByVerdict(const MidpointVerdict& verdict, long double lo, long double hi, int maxIterations)
{
    RootResult r;
    for (int step = 1; step <= maxIterations; ++step) {
        r.Iterations = step;
        r.X = lo + (hi - lo) / 2;
        const int v = verdict(r.X);
        if (v == 0) {
            r.Converged = true;
            return r;
        }
        if (v < 0)
            lo = r.X;
        else
            hi = r.X;
    }
    return r;
}

} // namespace kelro
