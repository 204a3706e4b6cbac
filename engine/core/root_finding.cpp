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

RootResult Secant(const RealFunction& f, long double x0, long double x1, long double tolerance, int maxIterations)
{
    RootResult r;
    long double f0 = f(x0);
    for (r.Iterations = 1; r.Iterations <= maxIterations; ++r.Iterations) {
        const long double f1 = f(x1);
        if (!std::isfinite(f0) || !std::isfinite(f1) || f1 == f0)
            break;
        const long double next = x1 - f1 * (x1 - x0) / (f1 - f0);
        if (!std::isfinite(next))
            break;
        if (std::fabs(next - x1) < tolerance) {
            r.Converged = true;
            r.X = next;
            return r;
        }
        x0 = x1;
        f0 = f1;
        x1 = next;
    }
    r.X = x1;
    return r;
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
