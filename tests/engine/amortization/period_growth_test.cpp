// The kept growth factors must give the interest TequFV gives, to the last
// bit, whatever order rates and period lengths come in: the schedules rely on
// it to change no figure.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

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
        const double pv = k % 50 == 0 ? 0.004 : balance(rng);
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
        const double pv = balance(rng);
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

// The cents found in doubles must be those the long double rounding finds,
// on balances and growth factors of every size a schedule meets, and on
// products placed a hair from a half cent, where only refusing is safe.
struct CentsRange {
    const char* name;
    double lowBalance, highBalance; // balances drawn evenly in their logarithm
    double lowRate, highRate;       // periodic rates
};

class CentsInDoubles : public ::testing::TestWithParam<CentsRange> {};

// pv x growth rounded to cents as TequFV rounds a future value.
long double CentsByLongDouble(double pv, long double growth) { return TequFV::RoundFVToCents(pv * growth); }

TEST_P(CentsInDoubles, AgreeWithTheLongDoubleRounding)
{
    const CentsRange& c = GetParam();
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> logBalance(std::log(c.lowBalance), std::log(c.highBalance));
    std::uniform_real_distribution<double> rate(c.lowRate, c.highRate);
    std::uniform_int_distribution<int> periods(1, 31);
    int inRange = 0, answered = 0;
    for (int k = 0; k < 200000; ++k) {
        // Half the balances are whole cents, as schedules mostly hold.
        double pv = std::exp(logBalance(rng));
        if (k % 2 == 0)
            pv = std::round(pv * 100) / 100;
        const long double growth = TequPower::Power(1 + static_cast<long double>(rate(rng)), periods(rng));
        // Products of 1e10 and more are left to the long double rounding.
        inRange += pv * growth < 9.9e9L;
        double cents = 0;
        if (!TPeriodGrowth::NearestCentsInDoubles(pv, static_cast<double>(growth), cents))
            continue;
        ++answered;
        ASSERT_EQ(static_cast<long double>(cents) / 100, CentsByLongDouble(pv, growth))
            << "pv " << pv << " growth " << static_cast<double>(growth);
    }
    // Below that, refusals are for products within 2e-13 of themselves of a
    // half: a few in a hundred at 1e9, fewer below.
    EXPECT_GT(answered, inRange * 9 / 10);
}

TEST_P(CentsInDoubles, NearAHalfCentRefuseOrAgree)
{
    const CentsRange& c = GetParam();
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> logBalance(std::log(c.lowBalance), std::log(c.highBalance));
    std::uniform_real_distribution<double> rate(c.lowRate, c.highRate);
    for (int k = 0; k < 20000; ++k) {
        const long double growth = 1 + static_cast<long double>(rate(rng));
        // The balance whose product lies on a half cent, then its
        // neighbours a few units of the last place away.
        const double target = std::floor(std::exp(logBalance(rng)) * 100) + 0.5;
        const double onHalf = static_cast<double>(target / 100 / growth);
        double pv = onHalf;
        for (int step = 0; step < 8; ++step)
            pv = std::nextafter(pv, k % 2 ? 0.0 : 1e300);
        for (int n = 0; n < 17; ++n, pv = std::nextafter(pv, k % 2 ? 1e300 : 0.0)) {
            double cents = 0;
            if (TPeriodGrowth::NearestCentsInDoubles(pv, static_cast<double>(growth), cents)) {
                ASSERT_EQ(static_cast<long double>(cents) / 100, CentsByLongDouble(pv, growth))
                    << "pv " << pv << " growth " << static_cast<double>(growth);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CentsInDoubles,
    ::testing::Values(CentsRange{"SmallBalancesDailyRates", 0.01, 1000, 1e-7, 0.001},
                      CentsRange{"LoanBalancesMonthlyRates", 1000, 5e6, 0.0001, 0.03},
                      CentsRange{"LargeBalancesAnnualRates", 1e6, 9e9, 0.001, 0.3},
                      CentsRange{"AnyBalanceSteepRates", 0.01, 9e9, 0.3, 10}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
