#pragma once
// The few root finders every solver of the engine is built on. Each takes the
// method's parameters from its caller, always stops at its iteration cap and
// reports failure instead of looping or returning NaN.
#include <functional>
#include <span>

namespace kelro {

using RealFunction = std::function<long double(long double)>;

struct RootResult {
    bool Converged = false;
    long double X = 0;
    int Iterations = 0;
};

// Newton's method with the derivative taken as (f(x + step) - f(x)) / step.
// Converged when |x(k+1) - x(k)| < tolerance. Stops on a zero or non-finite
// derivative or value.
RootResult NewtonFiniteDifference(const RealFunction& f, long double x0, long double step,
                                  long double tolerance, int maxIterations);

// Keeps Newton's iterates inside f's domain: an iterate at or below AtOrBelow
// is replaced by ReplaceWith before f is evaluated there (a rate solver keeps
// its trial rate above -100 %).
struct IterateFloor {
    long double AtOrBelow;
    long double ReplaceWith;
};
RootResult NewtonFiniteDifference(const RealFunction& f, long double x0, long double step,
                                  long double tolerance, int maxIterations, IterateFloor floor);


// Bisection on [lo, hi] where f changes sign; converged when the interval is
// narrower than tolerance or f is exactly 0. Every step counts toward the cap.
RootResult Bisection(const RealFunction& f, long double lo, long double hi, long double tolerance, int maxIterations);

// Newton's method with the slope given by the function itself (value and
// slope from one evaluation). Converged when |x(k+1) - x(k)| < tolerance;
// iterates at or below floor.AtOrBelow are replaced as above.
struct ValueAndSlope {
    long double Value = 0;
    long double Slope = 0;
};
using DifferentiableFunction = std::function<ValueAndSlope(long double)>;
RootResult Newton(const DifferentiableFunction& f, long double x0, long double tolerance, int maxIterations,
                  IterateFloor floor);

// Scans an ascending grid for a change of sign of f (points where f is not
// finite are skipped) and returns the bracket whose middle lies nearest
// `near`; false when f changes sign nowhere on the grid. A grid point where f
// is exactly 0 is a bracket of width 0.
bool BracketOnGrid(const RealFunction& f, std::span<const long double> grid, long double near, long double& lo,
                   long double& hi);

// Bisection steered by a verdict on each midpoint instead of the signs at the
// ends, for searches whose trial can fail to give a value (a schedule that
// ends early, say): verdict(mid) < 0 means the root lies above mid, > 0 below
// it, 0 accepts mid. Every step counts toward the cap; Iterations is the
// number of steps taken and X the last midpoint.
using MidpointVerdict = std::function<int(long double)>;
RootResult BisectionByVerdict(const MidpointVerdict& verdict, long double lo, long double hi, int maxIterations);

} // namespace kelro
