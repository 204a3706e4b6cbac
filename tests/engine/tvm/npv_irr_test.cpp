#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tvm/finance_equations.h"
#include "engine/tvm/npv_irr.h"

using namespace kelro;

namespace {

struct Dmy {
    int d, m, y;
};

TCashFlowList Periodic(const std::vector<double>& amounts)
{
    TCashFlowList list;
    for (size_t i = 0; i < amounts.size(); ++i)
        list.push_back({static_cast<TStDate>(i), amounts[i]});
    return list;
}

TCashFlowList Dated(const std::vector<double>& amounts, const std::vector<Dmy>& dates)
{
    TCashFlowList list;
    for (size_t i = 0; i < amounts.size(); ++i)
        list.push_back({DMYtoStDate(dates[i].d, dates[i].m, dates[i].y), amounts[i]});
    return list;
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

const std::vector<double> kFourFlows = {-10000, 3000, 4200, 6800};
const std::vector<double> kSixFlows = {-70000, 12000, 15000, 18000, 21000, 26000};

// LibreOffice Calc's XIRR/XNPV help example.
const std::vector<double> kCalcAmounts = {-10000, 2750, 4250, 3250, 2750};
const std::vector<Dmy> kCalcDates = {{1, 1, 2008}, {1, 3, 2008}, {30, 10, 2008}, {15, 2, 2009}, {1, 4, 2009}};
// Outflows in a leap year, one inflow years later.
const std::vector<double> kLeapAmounts = {-1000, -2500, -500, 6000};
const std::vector<Dmy> kLeapDates = {{29, 2, 2020}, {30, 6, 2020}, {15, 1, 2021}, {31, 12, 2023}};

// ------------------------------------------------------------ periodic NPV

struct PeriodicNPVCase {
    std::vector<double> amounts;
    double rate, offset;
    long double expected;
    const char* source;
};
class PeriodicNPV : public ::testing::TestWithParam<PeriodicNPVCase> {};
TEST_P(PeriodicNPV, MatchesCalc)
{
    const auto& c = GetParam();
    TequNPV npv;
    npv.SetInputs(0, 12, c.rate, Periodic(c.amounts), c.offset, false);
    npv.Calculate();
    EXPECT_NEAR(static_cast<double>(npv.NPV), static_cast<double>(c.expected), 1e-8) << c.source;
}
// LibreOffice Calc NPV(r; v1..vn) discounts the first value by one period:
// sum v_i / (1 + r)^i, i = 1..n. Other offsets evaluated with
// sum a_i / (1 + r)^(i + offset) in Python (first amount undiscounted for an
// offset of 0 or below).
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodicNPV,
    ::testing::Values(
        PeriodicNPVCase{kFourFlows, 0.1, 0, 1307.287753568744L, "-10000 + NPV(0.1; 3000; 4200; 6800)"},
        PeriodicNPVCase{kFourFlows, 0.1, 1, 1188.4434123352216L, "NPV(0.1; -10000; 3000; 4200; 6800)"},
        PeriodicNPVCase{kFourFlows, 0.1, 0.5, 1246.4499664067075L, "offset 0.5: every flow half a period more"},
        PeriodicNPVCase{kFourFlows, 0.1, -0.5, 1859.1834447488945L, "offset -0.5: first flow undiscounted"},
        PeriodicNPVCase{kSixFlows, 0.08, 0, 1390.9637856040063L, "-70000 + NPV(0.08; 12000; ...; 26000)"},
        PeriodicNPVCase{{-1000, 1100}, 0.1, 0, 0, "1100 / 1.1 = 1000"},
        PeriodicNPVCase{{500}, 0.1, 0, 500, "a lone first flow is not discounted"},
        PeriodicNPVCase{{}, 0.1, 0, 0, "no flows"}));

// --------------------------------------------------------------- dated NPV

struct DatedNPVCase {
    std::vector<double> amounts;
    std::vector<Dmy> dates;
    double rate;
    long double expected;
    const char* source;
};
class DatedNPV : public ::testing::TestWithParam<DatedNPVCase> {};
TEST_P(DatedNPV, MatchesCalcXNPV)
{
    const auto& c = GetParam();
    TequNPV npv;
    npv.SetInputs(0, 1, c.rate, Dated(c.amounts, c.dates), 0, true);
    npv.Calculate();
    EXPECT_NEAR(static_cast<double>(npv.NPV), static_cast<double>(c.expected), 1e-8) << c.source;
}
// LibreOffice Calc XNPV(r; values; dates) = sum v_i / (1 + r)^((d_i - d_0) / 365), evaluated in Python.
INSTANTIATE_TEST_SUITE_P(
    Table, DatedNPV,
    ::testing::Values(DatedNPVCase{kCalcAmounts, kCalcDates, 0.09, 2086.647602031535L, "XNPV(0.09; ...)"},
                      DatedNPVCase{kLeapAmounts, kLeapDates, 0.05, 1036.7386211823518L, "XNPV(0.05; ...)"},
                      // Same day as the first: not discounted; 1100 after 365 days at 10 %: 1000.
                      DatedNPVCase{{-1000, 500, 1100}, {{1, 3, 2021}, {1, 3, 2021}, {1, 3, 2022}}, 0.1, 500,
                                   "hand: -1000 + 500 + 1100 / 1.1"},
                      // Later flows out of order (still after the first): 400 then 100 days.
                      DatedNPVCase{{-1000, 600, 500}, {{1, 3, 2021}, {5, 4, 2022}, {9, 6, 2021}}, 0.1,
                                   27.60496701412444L, "-1000 + 600 / 1.1^(400/365) + 500 / 1.1^(100/365)"}));

TEST(NPV, DatedFlowBeforeTheFirstRaises411AndClearsTheValue)
{
    TequNPV npv;
    npv.SetInputs(0, 1, 0.1, Dated({-1000, 500}, {{1, 3, 2021}, {28, 2, 2021}}), 0, true);
    npv.NPV = 123;
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), 411);
    EXPECT_EQ(npv.NPV, 0);
    // The sums were filled before the failure.
    EXPECT_EQ(npv.NegativeSum.Raw(), -1000 * 10000);
}

TEST(NPV, RateAtOrBelowMinusOneIsRefusedNotANumber)
{
    TequNPV npv;
    npv.SetInputs(0, 1, -1.5, Dated({-1000, 500}, {{1, 3, 2021}, {1, 9, 2021}}), 0, true);
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), 401);
    EXPECT_EQ(npv.NPV, 0);
    npv.SetInputs(0, 1, -1, Periodic({-1000, 500}), 0, false);
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), 401);
    // Whole periods keep a value below -100 %: -1000 + 500 / (-0.5) = -2000 (hand).
    npv.SetInputs(0, 1, -1.5, Periodic({-1000, 500}), 0, false);
    npv.Calculate();
    EXPECT_NEAR(static_cast<double>(npv.NPV), -2000, 1e-9);
}

TEST(CashFlowSums, ZeroCountsAsOutflowAndYearsFollowThePeriods)
{
    TequNPV npv;
    npv.SetInputs(0, 12, 0.01, Periodic({-1000, 0, 300.25, 700.125}), 0, false);
    npv.Calculate();
    // Hand: outflows -1000 + 0; inflows 300.25 + 700.125 = 1000.375; net 0.375; 3 periods / 12.
    EXPECT_EQ(npv.NegativeSum.Raw(), -10000000);
    EXPECT_EQ(npv.PositiveSum.Raw(), 10003750);
    EXPECT_EQ(npv.NetSum.Raw(), 3750);
    EXPECT_DOUBLE_EQ(npv.Years, 0.25);
}

TEST(CashFlowSums, OverflowAndBadPeriodsRefused)
{
    TequNPV npv;
    npv.SetInputs(0, 12, 0.01, Periodic({9e14, 9e14}), 0, false);
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), 401);
    npv.SetInputs(0, 12, 0.01, Periodic({-1000, NAN}), 0, false);
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), 401);
    npv.SetInputs(0, 0, 0.01, Periodic({-1000, 1100}), 0, false);
    EXPECT_EQ(CodeOf([&] { npv.Calculate(); }), FinanceCodeOutOfRange);
}

// ------------------------------------------------------------ periodic IRR

struct PeriodicIRRCase {
    std::vector<double> amounts;
    double guess, periodsPerYear, offset, expectedPercent;
    const char* source;
};
class PeriodicIRR : public ::testing::TestWithParam<PeriodicIRRCase> {};
TEST_P(PeriodicIRR, FindsTheRoot)
{
    const auto& c = GetParam();
    const double irr = TequIRR::SolvePeriodic(Periodic(c.amounts), c.guess, c.periodsPerYear, c.offset);
    EXPECT_NEAR(irr, c.expectedPercent, 1e-6 * std::max(1.0, std::fabs(c.expectedPercent))) << c.source;
}
// Expected: LibreOffice Calc IRR(values) (the rate r with v_0 + NPV(r; v_1..) = 0), as a percent times
// periods per year; roots found by bisection in Python, or by hand where noted.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodicIRR,
    ::testing::Values(
        PeriodicIRRCase{kFourFlows, 0, 1, 0, 16.340560068898935, "IRR(-10000; 3000; 4200; 6800)"},
        PeriodicIRRCase{kSixFlows, 0, 1, 0, 8.66309480365316, "IRR(-70000; 12000; ...; 26000)"},
        PeriodicIRRCase{{-1000, 1100}, 0, 12, 0, 120, "hand: 10 % a period x 12"},
        PeriodicIRRCase{{-1000, 1100}, 0, 1, 1, 10, "a positive offset moves every flow alike"},
        PeriodicIRRCase{{-1000, 1100}, 0, 1, -0.5, 21, "hand: 1100 / (1 + r)^0.5 = 1000, r = 0.21"},
        // Several sign changes: (1 + r) = 1.1 and 1.2 are both roots of -100 + 230 v^-1 - 132 v^-2
        // (hand). The guess decides: none (or one below 0.1 %) starts at 10 %, 19 % reaches 20 %.
        PeriodicIRRCase{{-100, 230, -132}, 0, 1, 0, 10, "roots 10 % and 20 %, no guess"},
        PeriodicIRRCase{{-100, 230, -132}, 0.05, 1, 0, 10, "guess 0.05 % counts as none"},
        PeriodicIRRCase{{-100, 230, -132}, 19, 1, 0, 20, "guess 19 % starts at 0.19"},
        // 1000 (1 + r)^3 - 3600 (1 + r)^2 + 4310 (1 + r) - 1716 = 1000 (y - 1.1)(y - 1.2)(y - 1.3), y = 1 + r.
        PeriodicIRRCase{{-1000, 3600, -4310, 1716}, 0, 1, 0, 10, "three roots, no guess"},
        PeriodicIRRCase{{-1000, 3600, -4310, 1716}, 29, 1, 0, 30, "three roots, guess 29 %"},
        // Near -100 %: 2 / 1000 - 1 = -0.998 (hand); -1000 + v + v^2 + v^3 by bisection.
        PeriodicIRRCase{{-1000, 2}, 0, 1, 0, -99.8, "hand: -99.8 %"},
        PeriodicIRRCase{{-1000, 2}, 25, 1, 0, -99.8, "hand: -99.8 % from a guess far above"},
        PeriodicIRRCase{{-1000, 1, 1, 1}, 0, 1, 0, -89.6322674370506, "IRR(-1000; 1; 1; 1)"},
        // Very large: 1000 / (1 + r) = 1, r = 999 (hand).
        PeriodicIRRCase{{-1, 1000}, 0, 1, 0, 99900, "hand: 99 900 %"}));

TEST(PeriodicIRR, VerySmallRate)
{
    // Hand: 1000.0001 / 1000 - 1 = 1e-7 a period, 1e-5 percent.
    const double irr = TequIRR::SolvePeriodic(Periodic({-1000, 1000.0001}), 0, 1, 0);
    EXPECT_NEAR(irr, 1.0000000005838672e-05, 1e-12);
}

TEST(PeriodicIRR, TenThousandPeriods)
{
    // -5 000 000 now, then 10 000 monthly flows of 1000: r solves
    // 1000 (1 - (1 + r)^-10000) / r = 5 000 000; bisection in Python gives
    // r = 0.00015935373354340835, i.e. 0.19122448025209002 % a year nominal.
    std::vector<double> amounts(10001, 1000.0);
    amounts[0] = -5000000;
    const double irr = TequIRR::SolvePeriodic(Periodic(amounts), 0, 12, 0);
    EXPECT_NEAR(irr, 0.19122448025209002, 1e-10);
}

// The answer is a root of the value itself, however close to -100 %: the
// finite-difference search came back 1.1e-6 points off here (hand: 2 / 1000
// - 1 = -0.998).
TEST(PeriodicIRR, NearMinusOneHundredIsExact)
{
    EXPECT_NEAR(TequIRR::SolvePeriodic(Periodic({-1000, 2}), 0, 1, 0), -99.8, 1e-11);
    EXPECT_NEAR(TequIRR::SolveDated(Dated({-1000, 2}, {{1, 1, 2021}, {1, 1, 2022}}), 0), -99.8, 1e-11);
}

// Within 1e-10 of -100 % a step of 1e-11 is no sign of a root: the search
// stopped at -99.99999999998 %, where the value is still 4 million. Flows:
// -500,000 on 1 January 2021, 1000 every 15 days for 90 days; the root,
// found by bisection on 1 + r in 60-digit arithmetic (Python mpmath), is
// 1 + r = 8.0119359808047e-11, -99.999999991988064 %.
TEST(DatedIRR, RootWithinATenBillionthOfMinusOneHundred)
{
    TCashFlowList list;
    const TStDate start = DMYtoStDate(1, 1, 2021);
    list.push_back({start, -500000});
    for (int day = 15; day <= 90; day += 15)
        list.push_back({start + day, 1000});
    EXPECT_NEAR(TequIRR::SolveDated(list, 0), -99.999999991988064, 1e-12);
}

// A hundred thousand flows converge (they failed with 410 after seconds).
// Periodic: -166,666.67 now and 99,999 monthly flows of 1000, whose value
// is 0 at 0.6 % a period, since 1000 (1 - 1.006^-99999) / 0.006 =
// 166,666.666... (Python, decimal arithmetic): 7.2 % a year nominal.
TEST(PeriodicIRR, AHundredThousandFlows)
{
    std::vector<double> amounts(100000, 1000.0);
    amounts[0] = -166666.66666666666;
    EXPECT_NEAR(TequIRR::SolvePeriodic(Periodic(amounts), 0, 12, 0), 7.2, 1e-9);
}

// Dated: -74,805.04 on 1 January 2000, then 10 every day for 99,999 days;
// sum 10 x 1.05^(-t/365), t = 1..99999, is 74,805.0432193597 (Python,
// decimal arithmetic), so XIRR is 5 %.
TEST(DatedIRR, AHundredThousandFlows)
{
    TCashFlowList list;
    const TStDate start = DMYtoStDate(1, 1, 2000);
    list.push_back({start, -74805.04321935971});
    for (TStDate t = 1; t < 100000; ++t)
        list.push_back({start + t, 10.0});
    EXPECT_NEAR(TequIRR::SolveDated(list, 0), 5, 1e-9);
}

// --------------------------------------------------------------- dated IRR

struct DatedIRRCase {
    std::vector<double> amounts;
    std::vector<Dmy> dates;
    double guess, expectedPercent;
    const char* source;
};
class DatedIRR : public ::testing::TestWithParam<DatedIRRCase> {};
TEST_P(DatedIRR, MatchesCalcXIRR)
{
    const auto& c = GetParam();
    EXPECT_NEAR(TequIRR::SolveDated(Dated(c.amounts, c.dates), c.guess), c.expectedPercent, 1e-6) << c.source;
}
// LibreOffice Calc XIRR(values; dates): the r with XNPV(r; ...) = 0 (bisection in Python), in percent.
const std::vector<Dmy> kYearly = {{1, 1, 2021}, {1, 1, 2022}, {1, 1, 2023}}; // 365 days apart
INSTANTIATE_TEST_SUITE_P(
    Table, DatedIRR,
    ::testing::Values(
        DatedIRRCase{kCalcAmounts, kCalcDates, 0, 37.33625335188314, "XIRR(...) = 0.373362535"},
        DatedIRRCase{kCalcAmounts, kCalcDates, 0.5, 37.33625335188314, "with a guess of 50 %"},
        DatedIRRCase{kCalcAmounts, kCalcDates, 12, 37.33625335188314, "a guess of 1200 %"},
        DatedIRRCase{kLeapAmounts, kLeapDates, 0, 12.1967260776353, "XIRR(...) across a leap day"},
        // The dated guess is a fraction: 0.19 reaches the 20 % root, 0.0005 counts as none.
        DatedIRRCase{{-100, 230, -132}, kYearly, 0.19, 20, "hand: roots 10 % and 20 %"},
        DatedIRRCase{{-100, 230, -132}, kYearly, 0.0005, 10, "hand: roots 10 % and 20 %"}));

// ---------------------------------------------------------------- failures

struct NoRootCase {
    std::vector<double> amounts;
    bool dated;
    const char* why;
    int gap = 30; // days between dated flows
};
class IRRWithoutRoot : public ::testing::TestWithParam<NoRootCase> {};
TEST_P(IRRWithoutRoot, Raises410AndLeavesIRRZero)
{
    const auto& c = GetParam();
    TCashFlowList list = Periodic(c.amounts);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].Date = DMYtoStDate(1, 1, 2021) + static_cast<TStDate>(c.gap * i);
    TequIRR irr;
    irr.SetInputs(12, list, 0, 0, c.dated);
    irr.IRR = 55;
    EXPECT_EQ(CodeOf([&] { irr.Calculate(); }), 410) << c.why;
    EXPECT_EQ(irr.IRR, 0) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Table, IRRWithoutRoot,
    ::testing::Values(NoRootCase{{1000, 200, 300}, false, "all inflows"},
                      NoRootCase{{-1000, -200, -300}, true, "all outflows"},
                      NoRootCase{{0, 0, 0}, false, "all zero"}, NoRootCase{{}, false, "no flows"},
                      NoRootCase{{-1000}, true, "a single flow"},
                      // 100 - 300 v + 250 v^2 has a negative discriminant (90000 - 100000): no real root.
                      NoRootCase{{100, -300, 250}, false, "two sign changes, no real root"},
                      NoRootCase{{100, -300, 250}, true, "two sign changes, no real root"},
                      // Flows all on one day are worth their sum at any rate:
                      // summing to zero every rate would do, else none does.
                      NoRootCase{{-1000, 400, 600}, true, "one day, summing to zero", 0},
                      NoRootCase{{-1000, 400, 500}, true, "one day, summing to -100", 0}));

TEST(IRR, SumsStayAfterAFailure)
{
    TequIRR irr;
    irr.SetInputs(4, Periodic({1000, 250.5, 0}), 0, 0, false);
    EXPECT_EQ(CodeOf([&] { irr.Calculate(); }), 410);
    // Hand: inflows 1250.5, outflows 0, net 1250.5, 2 periods / 4 = half a year.
    EXPECT_EQ(irr.PositiveSum.Raw(), 12505000);
    EXPECT_EQ(irr.NegativeSum.Raw(), 0);
    EXPECT_EQ(irr.NetSum.Raw(), 12505000);
    EXPECT_DOUBLE_EQ(irr.Years, 0.5);
}

TEST(IRR, DatedFlowBeforeTheFirstRaises411)
{
    TequIRR irr;
    irr.SetInputs(1, Dated({-1000, 1100}, {{1, 3, 2021}, {1, 3, 2020}}), 0, 0, true);
    EXPECT_EQ(CodeOf([&] { irr.Calculate(); }), 411);
    EXPECT_EQ(irr.IRR, 0);
}

TEST(IRR, CalculateUsesStoredInputs)
{
    TequIRR irr;
    // Periodic with 12 a year: 10 % a period (hand) is 120 % nominal; dated
    // over 365 days it is 10 % a year.
    irr.SetInputs(12, Periodic({-1000, 1100}), 0, 0, false);
    irr.Calculate();
    EXPECT_NEAR(irr.IRR, 120, 1e-6);
    irr.SetInputs(12, Dated({-1000, 1100}, {{1, 3, 2021}, {1, 3, 2022}}), 0, 0, true);
    irr.Calculate();
    EXPECT_NEAR(irr.IRR, 10, 1e-6);
    // SetInputs clears the last results.
    irr.SetInputs(12, Periodic({-1000, 1100}), 0, 0, false);
    EXPECT_EQ(irr.IRR, 0);
    EXPECT_EQ(irr.NetSum.Raw(), 0);
}

TEST(IRR, NonFiniteGuessFallsBackToTheStartValues)
{
    // Hand: 10 % a period.
    EXPECT_NEAR(TequIRR::SolvePeriodic(Periodic({-1000, 1100}), NAN, 1, 0), 10, 1e-6);
    EXPECT_NEAR(TequIRR::SolvePeriodic(Periodic({-1000, 1100}), INFINITY, 1, 0), 10, 1e-6);
}

// ------------------------------------------------------------- disk record

TEST(CashFlowNode, SixteenBytesWithZeroedGap)
{
    ByteWriter out;
    WriteCashFlowNode(out, {DMYtoStDate(1, 1, 1600) + 0x01020304, -2.5});
    const auto bytes = out.Take();
    ASSERT_EQ(bytes.size(), CashFlowNodeSize);
    // Little-endian date 0x01020304, four zero bytes, then -2.5 as an IEEE double (0xC004000000000000).
    const std::vector<uint8_t> want = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xC0};
    EXPECT_EQ(bytes, want);
    ByteReader in(bytes);
    const TCashFlowNode back = ReadCashFlowNode(in);
    EXPECT_EQ(back.Date, 0x01020304);
    EXPECT_EQ(back.Amount, -2.5);
}

TEST(CashFlowNode, ShortOrNonFiniteInputRefused)
{
    const std::vector<uint8_t> shortNode(12, 0);
    ByteReader shortIn(shortNode);
    EXPECT_THROW(ReadCashFlowNode(shortIn), EBinaryFormat);
    std::vector<uint8_t> nanNode = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    ByteReader nanIn(nanNode);
    EXPECT_THROW(ReadCashFlowNode(nanIn), EBinaryFormat);
}

} // namespace
