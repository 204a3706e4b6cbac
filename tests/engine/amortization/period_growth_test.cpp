// The kept growth factors must give the interest TequFV gives, to the last
// bit, whatever order rates and period lengths come in: the schedules rely on
// it to change no figure.
#include <gtest/gtest.h>

#include <random>

#include "engine/amortization/period_growth.h"
#include "engine/tvm/finance_equations.h"

using namespace kelro;

namespace {

TEST(PeriodGrowth, WholePeriodsGiveTequFVsInterest)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> days(0, 40), rateChoice(0, 5), coin(0, 1);
    std::uniform_real_distribution<double> balance(-1000, 500000);
    // A few rates, some below the thresholds, repeated so the kept factors serve.
    const double rates[] = {0.0001780821917808, 0.005416666666666667, 1e-5, 0.0, -0.002, 0.0833};
    TPeriodGrowth growth;
    for (int k = 0; k < 20000; ++k) {
        const int32_t periods = days(rng);
        const bool simple = coin(rng) == 1;
        const double rate = rates[rateChoice(rng)];
        const long double pv = k % 50 == 0 ? 0.004L : balance(rng);
        TequFV fv;
        fv.LumpFV(periods, simple, rate, pv);
        ASSERT_EQ(growth.LumpInterest(periods, simple, rate, pv), fv.Interest)
            << "periods " << periods << " simple " << simple << " rate " << rate << " pv " << pv;
    }
}

TEST(PeriodGrowth, FractionalPeriodsGiveTequFVsInterest)
{
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> choice(0, 11), rateChoice(0, 4), coin(0, 1);
    std::uniform_real_distribution<double> balance(-1000, 500000);
    // Whole periods, the fractions of short and long first periods, and
    // lengths below the threshold; more lengths than the table keeps.
    const long double lengths[] = {1.0L,   0.5L, 0.3333333333L, 1.25L, 2.0L, 0.0L,
                                   5e-5L, 0.9L, 1.1L,           3.0L,  0.1L, 12.0L};
    const double rates[] = {0.005416666666666667, 0.01, 5e-5, 0.0, 0.0296};
    TPeriodGrowth growth;
    for (int k = 0; k < 20000; ++k) {
        const long double periods = lengths[choice(rng)];
        const bool simple = coin(rng) == 1;
        const double rate = rates[rateChoice(rng)];
        const long double pv = balance(rng);
        TequFV fv;
        fv.LumpFVReal(simple, rate, periods, pv);
        ASSERT_EQ(growth.LumpInterestReal(simple, rate, periods, pv), fv.Interest)
            << "periods " << static_cast<double>(periods) << " simple " << simple << " rate " << rate;
    }
}

// Hand calculation: 200,000 for one month at 6.5 % / 12 grows by 1,083.333...,
// which rounds to 1,083.33; over 30 days at 6.5 % / 365 a day compounded it
// grows to 200,000 x (1 + 0.065 / 365)^30 = 201,071.2568, interest 1,071.26.
TEST(PeriodGrowth, HandChecked)
{
    TPeriodGrowth growth;
    EXPECT_NEAR(static_cast<double>(growth.LumpInterestReal(false, 0.065 / 12, 1.0L, 200000)), 1083.33, 1e-9);
    EXPECT_NEAR(static_cast<double>(growth.LumpInterest(30, false, 0.065 / 365, 200000)), 1071.26, 1e-9);
}

} // namespace
