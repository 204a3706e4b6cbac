#include <cmath>
#include <gtest/gtest.h>

#include "engine/core/currency.h"
#include "engine/core/finance_errors.h"
#include "engine/core/round_to.h"

using namespace kelro;

TEST(Currency, RoundsHalfToEven)
{
    EXPECT_EQ(Currency::FromDouble(1.00005L).Raw(), 10000); // 10000.5 -> even
    EXPECT_EQ(Currency::FromDouble(1.00015L).Raw(), 10002); // 10001.5 -> even
    EXPECT_EQ(Currency::FromDouble(-2.5).Raw(), -25000);
    EXPECT_DOUBLE_EQ(Currency::FromDouble(599.55).ToDouble(), 599.55);
}

TEST(Currency, RefusesNonFiniteAndOverflow)
{
    for (long double bad : {(long double)NAN, (long double)INFINITY, -(long double)INFINITY, 1e16L, -1e16L}) {
        try {
            Currency::FromDouble(bad);
            FAIL() << "accepted " << static_cast<double>(bad);
        } catch (const EFinanceException& e) {
            EXPECT_EQ(e.Code(), 401);
        }
    }
    auto big = Currency::FromRaw(INT64_MAX - 1);
    EXPECT_THROW(big + Currency::FromRaw(10), EFinanceException);
}

// Expected values by hand: half away from zero at the requested decimals.
struct RoundCase { int decimals; long double in; long double out; };
class RoundToTest : public ::testing::TestWithParam<RoundCase> {};
TEST_P(RoundToTest, HalfAwayFromZero)
{
    EXPECT_EQ(RoundTo(static_cast<uint8_t>(GetParam().decimals), GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, RoundToTest,
                         ::testing::Values(RoundCase{2, 599.5505L, 599.55L}, RoundCase{2, 2.675L, 2.68L},
                                           RoundCase{2, -2.675L, -2.68L}, RoundCase{2, 1.005L, 1.01L},
                                           RoundCase{0, 0.5L, 1.0L}, RoundCase{0, -0.5L, -1.0L},
                                           RoundCase{4, 0.12344L, 0.1234L}, RoundCase{2, 0.0L, 0.0L}));

TEST(RoundTo, TooLargeOrNotFiniteRaises401)
{
    for (long double bad : {1e16L, (long double)NAN, (long double)INFINITY}) {
        try {
            RoundTo(2, bad);
            FAIL();
        } catch (const EFinanceException& e) {
            EXPECT_EQ(e.Code(), 401);
            EXPECT_STREQ(e.what(), "Rounding Error.");
        }
    }
    EXPECT_EQ(RoundTo(2, 9999999999999.99L), 9999999999999.99L);
}

TEST(FinanceErrors, UnknownCodeText)
{
    EXPECT_EQ(FinanceErrorText(999), "Unknown schedule error.");
    EXPECT_EQ(FinanceErrorText(410), "Sorry, can't derive IRR.");
}

// Single-precision rates must reach the engine as the decimal that was typed.
struct WidenCase { float stored; double typed; };
class WidenSingleTest : public ::testing::TestWithParam<WidenCase> {};
TEST_P(WidenSingleTest, GivesTheTypedDecimal) { EXPECT_EQ(WidenSingle(GetParam().stored), GetParam().typed); }
INSTANTIATE_TEST_SUITE_P(Table, WidenSingleTest,
                         ::testing::Values(WidenCase{18.248f, 18.248}, WidenCase{6.5f, 6.5}, WidenCase{0.1f, 0.1},
                                           WidenCase{-7.125f, -7.125}, WidenCase{12.34567f, 12.34567},
                                           WidenCase{0.0f, 0.0}, WidenCase{99.9999f, 99.9999}));
