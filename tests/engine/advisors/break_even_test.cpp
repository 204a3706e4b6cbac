#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/advisors/break_even.h"
#include "engine/core/finance_errors.h"

using namespace kelro;

namespace {

std::vector<TCostRow> Rows(std::initializer_list<double> amounts)
{
    std::vector<TCostRow> rows;
    for (double a : amounts)
        rows.push_back({"Cost?:", a});
    return rows;
}

Currency Money(double v) { return Currency::FromDouble(v); }

} // namespace

// Expected values by hand: units = (F + V) / (P - U), sales = P x units,
// percentages of sales F x 100 / sales, V x 100 / sales, U x units x 100 / sales.
struct BreakEvenCase {
    const char* name;
    std::vector<TCostRow> fixed, variable, component;
    double price;
    double units, sales, fixedPct, variablePct, componentPct;
};

class BreakEvenTest : public ::testing::TestWithParam<BreakEvenCase> {};
TEST_P(BreakEvenTest, UnitsSalesAndShares)
{
    const auto& c = GetParam();
    TadvBreakEven be;
    be.Calculate(c.fixed, c.variable, Money(c.price), c.component);
    EXPECT_NEAR(be.BreakEvenUnits, c.units, 1e-9);
    EXPECT_EQ(be.BreakEvenSales, Money(c.sales));
    EXPECT_NEAR(be.FixedPct, c.fixedPct, 1e-6);
    EXPECT_NEAR(be.VariablePct, c.variablePct, 1e-6);
    EXPECT_NEAR(be.ComponentPct, c.componentPct, 1e-6);
}
INSTANTIATE_TEST_SUITE_P(
    Hand, BreakEvenTest,
    ::testing::Values(
        // 1200 / (10 - 6) = 300 units, 3000 sales; 1000/3000, 200/3000, 300 x 6 / 3000.
        BreakEvenCase{"Textbook", Rows({1000}), Rows({200}), Rows({6}), 10, 300, 3000, 100.0 / 3, 20.0 / 3, 60},
        // Rows are summed: F = 600 + 400, V = 150 + 50, U = 2.5 + 3.5.
        BreakEvenCase{"SeveralRows", Rows({600, 400}), Rows({150, 50}), Rows({2.5, 3.5}), 10, 300, 3000, 100.0 / 3,
                      20.0 / 3, 60},
        // 1000 / (25 - 17.5) = 133.333..; sales 25 x 133.333.. = 3333.3333 (to 1/10000).
        BreakEvenCase{"FractionalUnits", Rows({1000}), Rows({}), Rows({17.5}), 25, 1000.0 / 7.5, 3333.3333,
                      1000 * 100 / 3333.3333, 0, (1000.0 / 7.5) * 17.5 * 100 / 3333.3333},
        // Price equal to component cost: no break-even point, nothing reported.
        BreakEvenCase{"PriceEqualsCost", Rows({1000}), Rows({200}), Rows({10}), 10, 0, 0, 0, 0, 0},
        // No fixed or variable costs: zero units and sales, so no shares.
        BreakEvenCase{"NoCosts", Rows({}), Rows({}), Rows({4}), 10, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakEvenTest, TotalsEachList)
{
    TadvBreakEven be;
    be.Calculate(Rows({1000, 0.00004, 250.5}), Rows({200}), Money(10), Rows({1, 2}));
    // 0.00004 rounds to 0.0000 (half to even of 0.4 hundredths of a cent).
    EXPECT_EQ(be.FixedTotal, Money(1250.5));
    EXPECT_EQ(be.VariableTotal, Money(200));
    EXPECT_EQ(be.ComponentTotal, Money(3));
}

TEST(BreakEvenTest, ComponentsAbovePriceRaise122AndKeepResults)
{
    TadvBreakEven be;
    be.Calculate(Rows({1000}), Rows({200}), Money(10), Rows({6}));
    try {
        be.Calculate(Rows({1}), Rows({1}), Money(10), Rows({6, 4.01}));
        FAIL() << "no exception";
    } catch (const EAdvisorException& e) {
        EXPECT_EQ(e.Code(), 122);
    }
    EXPECT_DOUBLE_EQ(be.BreakEvenUnits, 300);
    EXPECT_EQ(be.BreakEvenSales, Money(3000));
    EXPECT_EQ(be.FixedTotal, Money(1000));
}

TEST(BreakEvenTest, PriceEqualToCostClearsEarlierFigures)
{
    TadvBreakEven be;
    be.Calculate(Rows({1000}), Rows({200}), Money(10), Rows({6}));
    be.Calculate(Rows({1000}), Rows({200}), Money(10), Rows({6, 4}));
    EXPECT_EQ(be.BreakEvenUnits, 0);
    EXPECT_EQ(be.BreakEvenSales.Raw(), 0);
    EXPECT_EQ(be.FixedPct, 0);
    EXPECT_EQ(be.ComponentPct, 0);
}

TEST(BreakEvenTest, AmountThatIsNotANumberIsRefused)
{
    TadvBreakEven be;
    EXPECT_THROW(be.Calculate(Rows({std::numeric_limits<double>::quiet_NaN()}), Rows({}), Money(10), Rows({})),
                 EFinanceException);
}
