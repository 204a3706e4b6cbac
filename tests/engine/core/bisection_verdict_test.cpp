#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/root_finding.h"

using namespace kelro;

TEST(BisectionByVerdict, HomesInOnTheAcceptedMidpoint)
{
    // x^2 = 2 on [0, 2]: accepted within 1e-9 of sqrt(2) = 1.41421356237.
    int calls = 0;
    const RootResult r = BisectionByVerdict(
        [&](long double x) {
            ++calls;
            const long double f = x * x - 2;
            if (std::fabs(f) < 1e-9L)
                return 0;
            return f < 0 ? -1 : 1;
        },
        0, 2, 200);
    EXPECT_TRUE(r.Converged);
    EXPECT_NEAR(static_cast<double>(r.X), 1.41421356237, 1e-9);
    EXPECT_EQ(r.Iterations, calls); // every step judged once, none beforehand
}

TEST(BisectionByVerdict, EveryStepCountsTowardTheCap)
{
    // A verdict that never accepts (a trial that always fails the same way)
    // stops after exactly the cap.
    int calls = 0;
    const RootResult r = BisectionByVerdict([&](long double) { ++calls; return -1; }, 0, 1, 1001);
    EXPECT_FALSE(r.Converged);
    EXPECT_EQ(r.Iterations, 1001);
    EXPECT_EQ(calls, 1001);
}
