#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/root_finding.h"

using namespace kelro;

namespace {

// f(x) = 1/(1 + x) - 0.5 lives above x = -1 and has its root at x = 1 (hand).
// Newton from 5 overshoots to -7, outside the domain.
long double Reciprocal(long double x) { return 1 / (1 + x) - 0.5L; }

TEST(NewtonIterateFloor, PullsAnIterateBackIntoTheDomain)
{
    const RootResult kept = NewtonFiniteDifference(Reciprocal, 5, 1e-5L, 1e-5L, 200, IterateFloor{-1, -0.999L});
    ASSERT_TRUE(kept.Converged);
    EXPECT_NEAR(static_cast<double>(kept.X), 1.0, 1e-6);
    // Unguarded, the same start runs away and gives up.
    const RootResult lost = NewtonFiniteDifference(Reciprocal, 5, 1e-5L, 1e-5L, 200);
    EXPECT_FALSE(lost.Converged);
    EXPECT_TRUE(std::isfinite(lost.X));
}

} // namespace
