#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "engine/tvm/finance_equations.h"

using namespace kelro;

namespace {

void ExpectClose(long double got, long double want, const std::string& what = {})
{
    const long double tol = 1e-11L * std::max(1.0L, std::fabs(want));
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), static_cast<double>(tol)) << what;
}

template <class F>
int CodeOf(F&& f)
{
    try {
        f();
    } catch (const EFinanceException& e) {
        return e.Code();
    }
    return 0;
}

// ------------------------------------------------------------ present value

struct AnnuityPVCase {
    int32_t periods;
    bool advance;
    double rate;
    long double payment, futureValue, expected;
    const char* source;
};
class AnnuityPVTable : public ::testing::TestWithParam<AnnuityPVCase> {};
TEST_P(AnnuityPVTable, IsMinusCalcPV)
{
    const auto& c = GetParam();
    ExpectClose(TequPV::AnnuityPV(c.periods, c.advance, c.rate, c.payment, c.futureValue), c.expected, c.source);
}
// LibreOffice Calc PV(r; n; pmt; fv; type) = -(pmt(1 + r type)(1 - (1 + r)^-n)/r + fv(1 + r)^-n);
// the engine returns its negative. Values evaluated with that formula in Python.
INSTANTIATE_TEST_SUITE_P(
    Table, AnnuityPVTable,
    ::testing::Values(
        AnnuityPVCase{360, false, 0.005, 599.55L, 0, 99999.91240892386L, "-PV(0.005;360;599.55;0;0)"},
        AnnuityPVCase{12, true, 0.01, 100, 1000, 2024.2120500871024L, "-PV(0.01;12;100;1000;1)"},
        AnnuityPVCase{10, false, 0.08, 0, 1000, 463.1934880846842L, "-PV(0.08;10;0;1000;0)"},
        AnnuityPVCase{48, true, 0.0075, -250, 5000, -6628.471258023948L, "-PV(0.0075;48;-250;5000;1)"},
        AnnuityPVCase{0, false, 0.01, 100, 1000, 1000, "no periods: the future value itself"}));

TEST(AnnuityPV, RateOfZeroOrBelowRaises407)
{
    EXPECT_EQ(CodeOf([] { TequPV::AnnuityPV(12, false, 0.0, 100, 0); }), 407);
    EXPECT_EQ(CodeOf([] { TequPV::AnnuityPV(12, false, -0.01, 100, 0); }), 407);
    EXPECT_EQ(CodeOf([] { TequPV::AnnuityPV(12, false, NAN, 100, 0); }), 407);
}

TEST(LumpPV, SimpleAndCompound)
{
    ExpectClose(TequPV::LumpPV(10, false, 0.05, 1000), 613.9132535407591L);     // 1000 / 1.05^10
    ExpectClose(TequPV::LumpPV(10, true, 0.05, 1000), 666.6666666666666L);      // 1000 / (1 + 10 x 0.05)
    ExpectClose(TequPV::ContinuousPV(0.05, 2, 1000), 904.8374180512399L);       // 1000 x 2.718281828^-0.1
}

// ------------------------------------------------------------- future value

struct AnnuityFVCase {
    int32_t periods;
    bool advance;
    double rate;
    long double payment, pv, expected;
    const char* source;
};
class AnnuityFVTable : public ::testing::TestWithParam<AnnuityFVCase> {};
TEST_P(AnnuityFVTable, IsMinusCalcFVInCents)
{
    const auto& c = GetParam();
    TequFV fv;
    const long double got = fv.AnnuityFV(c.periods, c.advance, c.rate, c.payment, c.pv);
    EXPECT_EQ(got, fv.FV);
    ExpectClose(fv.FV, c.expected, c.source);
    ExpectClose(fv.PV, c.pv);
    ExpectClose(fv.Interest, c.expected - c.pv);
}
// LibreOffice Calc FV(r; n; pmt; pv; type) = -(pv(1 + r)^n + pmt(1 + r type)((1 + r)^n - 1)/r); the
// engine returns its negative, rounded to cents (raw value from Python in each comment).
INSTANTIATE_TEST_SUITE_P(
    Table, AnnuityFVTable,
    ::testing::Values(
        AnnuityFVCase{12, false, 0.01, 100, 0, 1268.25L, "-FV(0.01;12;100;0;0) = 1268.2503"},
        AnnuityFVCase{12, true, 0.01, 100, 1000, 2407.76L, "-FV(0.01;12;100;1000;1) = 2407.7578"},
        AnnuityFVCase{360, false, 0.005, -599.55L, 100000, 0.53L, "-FV(0.005;360;-599.55;100000;0) = 0.5275"},
        AnnuityFVCase{24, true, 0.0025, 50, -2000, -885.29L, "-FV(0.0025;24;50;-2000;1) = -885.2854"},
        AnnuityFVCase{0, false, 0.01, 100, 1234.567L, 1234.57L, "no periods: PV in cents"},
        AnnuityFVCase{12, false, 0.0, 100, 1000, 2200, "zero rate: PV + 12 x 100"}));

struct LumpFVCase {
    int32_t periods;
    bool simple;
    double rate;
    long double pv, expected;
    const char* source;
};
class LumpFVTable : public ::testing::TestWithParam<LumpFVCase> {};
TEST_P(LumpFVTable, CentsAndInterest)
{
    const auto& c = GetParam();
    TequFV fv;
    EXPECT_EQ(fv.LumpFV(c.periods, c.simple, c.rate, c.pv), fv.FV);
    ExpectClose(fv.FV, c.expected, c.source);
    ExpectClose(fv.Interest, c.expected - c.pv, c.source);
}
INSTANTIATE_TEST_SUITE_P(
    Table, LumpFVTable,
    ::testing::Values(
        LumpFVCase{12, false, 0.01, 1000, 1126.83L, "1000 x 1.01^12 = 1126.8250"},
        LumpFVCase{12, false, 0.01, -1000, -1126.83L, "sign kept"},
        LumpFVCase{12, true, 0.01, 1000, 1120, "1000 x (1 + 12 x 0.01)"},
        LumpFVCase{12, false, 1e-5, 1000.004L, 1000, "rate below 2e-5: PV in cents, interest the difference"},
        LumpFVCase{0, false, 0.01, 500.126L, 500.13L, "no periods: PV in cents"},
        LumpFVCase{12, false, 0.01, 0.004L, 0, "PV below a cent is not grown"}));

TEST(LumpFVReal, FractionalPeriodsAndThresholds)
{
    TequFV fv;
    ExpectClose(fv.LumpFVReal(false, 0.01, 2.5L, 1000), 1025.19L); // 1000 x 1.01^2.5 = 1025.1878
    ExpectClose(fv.LumpFVReal(true, 0.01, 2.5L, 1000), 1025);      // 1000 x (1 + 2.5 x 0.01)
    ExpectClose(fv.LumpFVReal(false, 0.01, 0.00005L, 1000), 1000); // periods below 1e-4
    ExpectClose(fv.LumpFVReal(false, 0.00005, 10, 1000), 1000);    // rate below 1e-4
}

TEST(ContinuousFV, TruncatedEAndThresholds)
{
    TequFV fv;
    ExpectClose(fv.ContinuousFV(0.05, 2, 1000), 1105.17L); // 1000 x 2.718281828^0.1 = 1105.1709
    ExpectClose(fv.Interest, 105.17L);
    ExpectClose(fv.ContinuousFV(0.00005, 2, 1000), 1000); // rate below 1e-4
    ExpectClose(fv.ContinuousFV(0.05, 0.00005L, 1000), 1000);
}

// The cent rounding is done once, half away from zero, on the value itself,
// as LibreOffice Calc's ROUND(x; 2) does: 123.4549 is 123.45 (a sub-cent
// part of 0.49 of a cent is not half a cent), 123.455 is 123.46.
struct CentsCase {
    long double in, out;
};
class CentRounding : public ::testing::TestWithParam<CentsCase> {};
TEST_P(CentRounding, AsCalcRound)
{
    ExpectClose(TequFV::RoundFVToCents(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, CentRounding,
                         ::testing::Values(CentsCase{123.454L, 123.45L}, CentsCase{123.455L, 123.46L},
                                           CentsCase{123.4549L, 123.45L}, CentsCase{123.4544L, 123.45L},
                                           CentsCase{-123.4549L, -123.45L}, CentsCase{-123.451L, -123.45L},
                                           CentsCase{-123.455L, -123.46L}, CentsCase{99.999L, 100},
                                           CentsCase{-0.005L, -0.01L}, CentsCase{0, 0}, CentsCase{1.005, 1.01L},
                                           CentsCase{0.0049999L, 0}, CentsCase{2.675, 2.68L}));

// A future value whose sub-cent part lies between 0.45 and 0.5 of a cent
// stays on its cent: 100 x 1.000047 = 100.0047, and ROUND(100.0047; 2) in
// Calc is 100. Rounding the sub-cent part to one digit first sent it up.
TEST(CentRounding, FutureValueRoundsOnce)
{
    TequFV fv;
    ExpectClose(fv.LumpFV(1, false, 0.000047, 100), 100);
    ExpectClose(fv.Interest, 0);
    ExpectClose(fv.LumpFV(1, false, 0.000047, -100), -100);
}

// A future value too wide for cents text is still answered: 1000 x 1.1^360
// = 8.1e17 (hand), far past the 17 characters, is kept to its cents.
TEST(CentRounding, HugeValuesAreNotRefused)
{
    TequFV fv;
    const long double big = fv.LumpFV(360, false, 0.1, 1000);
    EXPECT_NEAR(static_cast<double>(big / (1000 * std::pow(1.1L, 360))), 1.0, 1e-12);
    ExpectClose(TequFV::RoundFVToCents(12345678901234.567L), 12345678901234.57L);
}

TEST(CentRounding, NotFiniteRaises401)
{
    EXPECT_EQ(CodeOf([] { TequFV::RoundFVToCents(INFINITY); }), 401);
    EXPECT_EQ(CodeOf([] { TequFV::RoundFVToCents(NAN); }), 401);
    TequFV fv;
    EXPECT_EQ(CodeOf([&] { fv.LumpFV(100000, false, 1e6, 1000); }), 401); // overflows to infinity
}

TEST(EffectiveYield, AnnualisesTheLastInterest)
{
    TequFV fv;
    // 1000 at 12%/365 daily for 182 days: 1061.6516 -> 1061.65 in cents;
    // yield ((1 + 61.65/1000)^(365/182) - 1) x 100 = 12.747126698782063 (Python).
    fv.LumpFV(182, false, 0.12 / 365, 1000);
    fv.YieldYearDays = 365;
    fv.YieldDays = 182;
    ExpectClose(fv.EffectiveYield(), 12.747126698782063L);
}

TEST(EffectiveYield, ZeroPVOrZeroDaysRefused)
{
    TequFV fv;
    fv.YieldYearDays = 365;
    fv.YieldDays = 30;
    fv.LumpFV(12, false, 0.01, 0);
    EXPECT_EQ(CodeOf([&] { fv.EffectiveYield(); }), 405);
    fv.LumpFV(12, false, 0.01, 1000);
    fv.YieldDays = 0;
    EXPECT_EQ(CodeOf([&] { fv.EffectiveYield(); }), 404);
}

// A rate that is not a number, or that loses everything in a period, has no
// time value: each function refuses it with the family's error instead of
// answering NaN or infinity.
struct BadRateCase {
    const char* name;
    std::function<void()> call;
};
class BadRate : public ::testing::TestWithParam<BadRateCase> {};
TEST_P(BadRate, RaisesRateOutOfRange)
{
    EXPECT_EQ(CodeOf(GetParam().call), FinanceRateOutOfRange) << GetParam().name;
}
INSTANTIATE_TEST_SUITE_P(
    Table, BadRate,
    ::testing::Values(
        BadRateCase{"LumpPV NaN", [] { TequPV::LumpPV(12, false, NAN, 1000); }},
        BadRateCase{"LumpPV -100 %", [] { TequPV::LumpPV(12, false, -1, 1000); }},
        BadRateCase{"LumpPV simple used up", [] { TequPV::LumpPV(10, true, -0.1, 1000); }},
        BadRateCase{"ContinuousPV NaN", [] { TequPV::ContinuousPV(NAN, 1, 1000); }},
        BadRateCase{"LumpFV NaN", [] { TequFV().LumpFV(12, false, NAN, 1000); }},
        BadRateCase{"LumpFV -100 %", [] { TequFV().LumpFV(12, false, -1, 1000); }},
        BadRateCase{"LumpFVReal -150 %", [] { TequFV().LumpFVReal(false, -1.5, 0.5L, 1000); }},
        BadRateCase{"AnnuityFV NaN", [] { TequFV().AnnuityFV(12, false, NAN, -100, 1000); }},
        BadRateCase{"AnnuityFV -100 %", [] { TequFV().AnnuityFV(12, true, -1, -100, 1000); }},
        BadRateCase{"ContinuousFV NaN", [] { TequFV().ContinuousFV(NAN, 1, 1000); }},
        BadRateCase{"ConvertNominal NaN", [] { TequRate::ConvertNominal(1, 12, NAN); }},
        BadRateCase{"ConvertNominal -1200 % monthly", [] { TequRate::ConvertNominal(1, 12, -12); }},
        // An effective rate of -150 % has no nominal rate at any compounding.
        BadRateCase{"ConvertNominalBack -150 % monthly", [] { TequRate::ConvertNominalBack(1, 12, -1.5L); }},
        BadRateCase{"ConvertNominalBack -100 % continuous", [] { TequRate::ConvertNominalBack(1, -1, -1); }},
        BadRateCase{"PeriodicRate NaN", [] { TequRate().PeriodicRate(6, 6, NAN, 0); }},
        BadRateCase{"SimplePeriodicRate NaN", [] { TequRate().SimplePeriodicRate(6, 0, NAN); }},
        BadRateCase{"PeriodicRateAt NaN", [] { TequRate().PeriodicRateAt(6, 6, NAN, 5, 150000); }}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Rates just above -100 % still have a value: 1000 x (1 - 0.999)^2 = 0.001,
// rounded to cents 0 (hand).
TEST(BadRate, JustAboveMinusOneHundredStillCounts)
{
    TequFV fv;
    ExpectClose(fv.LumpFV(2, false, -0.999, 1000), 0);
    ExpectClose(TequPV::LumpPV(1, false, -0.5, 1000), 2000); // 1000 / 0.5
}

} // namespace
