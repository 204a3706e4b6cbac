#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/currency.h"
#include "engine/core/finance_errors.h"
#include "engine/core/round_to.h"
#include "engine/tvm/finance_equations.h"

using namespace kelro;

TEST(Currency, RoundsHalfToEven)
{
    EXPECT_EQ(Currency::FromDouble(1.00005L).Raw(), 10000); // 10000.5 -> even
    EXPECT_EQ(Currency::FromDouble(1.00015L).Raw(), 10002); // 10001.5 -> even
    EXPECT_EQ(Currency::FromDouble(-2.5).Raw(), -25000);
    EXPECT_DOUBLE_EQ(Currency::FromDouble(599.55).ToDouble(), 599.55);
}

// FromDouble rounds by arithmetic below 2^62 ten-thousandths and by the
// library above; both must be the library's half-to-even rounding.
TEST(Currency, RoundsAsNearbyintOnEitherSideOfItsArithmeticLimit)
{
    std::mt19937_64 gen(1214);
    std::uniform_real_distribution<double> magnitude(-6, 14.9);
    std::vector<long double> values{0.00005L, 0.00015L, -0.00025L, 0x1p62L / 10000, -0x1p62L / 10000,
                                    std::nextafter(0x1p62L, 0.0L) / 10000, 0x1p62L / 10000 + 0.5L};
    for (int k = 0; k < 20000; ++k) {
        const long double v = std::pow(10.0L, magnitude(gen));
        values.push_back(v);
        values.push_back((std::floor(v * 10000) + 0.5L) / 10000); // a tie, where it is representable
    }
    for (long double v : values)
        for (long double signed_ : {v, -v})
            ASSERT_EQ(Currency::FromDouble(signed_).Raw(), static_cast<int64_t>(std::nearbyint(signed_ * 10000)))
                << std::setprecision(21) << signed_;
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

// An independent reference for RoundTo: the value read as its 15
// significant digits M x 10^s (as printed), rounded half away from zero to
// the requested decimals in integer arithmetic, then written as text and
// read back as the nearest long double.
long double RoundByDigits(long double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.14Le", value); // d.dddddddddddddde+X
    const bool negative = text[0] == '-';
    const char* p = text + (negative ? 1 : 0);
    int64_t mantissa = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            mantissa = mantissa * 10 + (*p - '0');
    const int exponent = std::atoi(p + 1);
    const int shift = exponent - 14 + decimals; // rounded = mantissa x 10^shift
    int64_t rounded = mantissa;
    if (shift >= 0) {
        for (int k = 0; k < shift; ++k)
            rounded *= 10;
    } else if (shift >= -18) {
        int64_t unit = 1;
        for (int k = 0; k < -shift; ++k)
            unit *= 10;
        rounded = mantissa / unit + (2 * (mantissa % unit) >= unit ? 1 : 0);
    } else {
        rounded = 0;
    }
    std::string digits = std::to_string(rounded);
    if (decimals > 0) {
        digits.insert(0, std::string(std::max(0, decimals + 1 - static_cast<int>(digits.size())), '0'));
        digits.insert(digits.size() - decimals, ".");
    }
    return std::strtold(((negative ? "-" : "") + digits).c_str(), nullptr);
}

TEST(RoundTo, AgreesWithDecimalRoundingOfTheFifteenDigitValue)
{
    std::mt19937_64 gen(20261214);
    std::uniform_real_distribution<double> magnitude(-6, 12);
    for (int k = 0; k < 300000; ++k) {
        long double v = std::pow(10.0L, magnitude(gen));
        // Above 1e10 four decimals would not fit the 17 characters of the text.
        const int decimals = static_cast<int>(gen() % (v < 1e10L ? 5 : 3));
        const long double sign = (gen() & 1) ? -1 : 1;
        const long double scale = std::pow(10.0L, decimals);
        // A third land on an exact half of the last kept digit (the hard
        // case), a third are doubles as the buffers hand them over.
        if (k % 3 == 0)
            v = (std::floor(v * scale) + 0.5L) / scale;
        else if (k % 3 == 1)
            v = static_cast<double>(v);
        v *= sign;
        ASSERT_EQ(RoundTo(static_cast<uint8_t>(decimals), v), RoundByDigits(v, decimals))
            << std::setprecision(20) << static_cast<double>(v) << " to " << decimals;
    }
}

// RoundTo answers most values by arithmetic and leaves values near a tie,
// wide values and values that are not finite to the text rounding. The two
// must give the very same long double (sign of zero included) or the same
// error: schedules that took either path would otherwise differ by a cent
// somewhere. The table stresses the cases where arithmetic could slip:
// exact halves of the last kept digit and their neighbours a few units of
// the last place away, decimal halves stored as doubles (2.675 is
// 2.67499999... in binary), negatives, zeros, tiny values, values around the
// arithmetic's 1e10 limit, values too wide for the text, and values just
// outside the band around a half that arithmetic declines.
std::vector<long double> RoundingStressValues(int decimals, std::mt19937_64& gen)
{
    std::vector<long double> values{0.0L, -0.0L, 1e-300L, -1e-4000L, 0.5L, 9999999999.995L, 9999999999.9949L,
                                    1e10L, 1e10L - 0.005L, 123456789012.345L, 9999999999999.995L, 1e15L};
    const long double scale = std::pow(10.0L, decimals);
    std::uniform_real_distribution<double> magnitude(-6, 13);
    for (int k = 0; k < 12000; ++k) {
        const long double v = std::pow(10.0L, magnitude(gen));
        const long double half = (std::floor(v * scale) + 0.5L) / scale;
        values.push_back(v);
        values.push_back(static_cast<double>(v));
        values.push_back(half);
        values.push_back(static_cast<double>(half));
        long double up = half, down = half;
        for (int step = 0; step < 3; ++step) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
            values.push_back(up);
            values.push_back(down);
        }
        // Just outside the band around a half that arithmetic leaves to the
        // text (1e-13 of the scaled value and 1e-9): the closest calls the
        // arithmetic makes.
        const long double scaledHalf = half * scale;
        for (long double beyond : {1.0001L, 1.5L, 4.0L}) {
            const long double offset = beyond * (scaledHalf * 1e-13L + 1e-9L);
            values.push_back((scaledHalf + offset) / scale);
            values.push_back((scaledHalf - offset) / scale);
        }
        // The half as a person types it, read from its decimal text.
        char text[64];
        std::snprintf(text, sizeof text, "%.0Lf5e-%d", std::floor(v * scale), decimals + 1);
        values.push_back(std::strtold(text, nullptr));
        values.push_back(std::strtod(text, nullptr));
    }
    const std::size_t positives = values.size();
    for (std::size_t k = 0; k < positives; ++k)
        values.push_back(-values[k]);
    return values;
}

// The rounding of `value` by `round`, or the finance error it raised.
template <class Round>
std::pair<long double, int> Outcome(Round round, long double value)
{
    try {
        return {round(value), 0};
    } catch (const EFinanceException& e) {
        return {0, e.Code()};
    }
}

class RoundToPathsTest : public ::testing::TestWithParam<int> {};
TEST_P(RoundToPathsTest, ArithmeticGivesTheTextResultExactly)
{
    const int decimals = GetParam();
    std::mt19937_64 gen(20261214 + decimals);
    int answeredByArithmetic = 0;
    for (long double v : RoundingStressValues(decimals, gen)) {
        const auto d = static_cast<uint8_t>(decimals);
        const auto fast = Outcome([d](long double x) { return RoundTo(d, x); }, v);
        const auto text = Outcome([d](long double x) { return RoundToByText(d, x); }, v);
        ASSERT_EQ(fast.second, text.second) << std::setprecision(21) << v;
        ASSERT_EQ(fast.first, text.first) << std::setprecision(21) << v;
        ASSERT_EQ(std::signbit(fast.first), std::signbit(text.first)) << std::setprecision(21) << v;
        // Future values take the same arithmetic inline, below the width
        // where they stop using the text.
        if (decimals == 2 && std::fabs(v) < 1e13L) {
            const auto fv = Outcome([](long double x) { return TequFV::RoundFVToCents(x); }, v);
            ASSERT_EQ(fv.second, text.second) << std::setprecision(21) << v;
            ASSERT_EQ(fv.first, text.first) << std::setprecision(21) << v;
            ASSERT_EQ(std::signbit(fv.first), std::signbit(text.first)) << std::setprecision(21) << v;
        }
        long double unused;
        if (round_to_detail::RoundFast(std::pow(10.0L, decimals), v, unused))
            ++answeredByArithmetic;
    }
    // Otherwise the comparison above would prove nothing about the arithmetic.
    EXPECT_GT(answeredByArithmetic, 50000);
}
INSTANTIATE_TEST_SUITE_P(Decimals, RoundToPathsTest, ::testing::Range(0, 5));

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
