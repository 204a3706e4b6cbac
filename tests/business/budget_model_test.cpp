// The budget buffer's model: a new buffer, the totals of a month, the two
// orders of the accounts, copying the month before, and summing months.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "budget_test_support.h"
#include "business/budget_buffer.h"

namespace kelro {
namespace {

using namespace budget_test;
using R = TBudgetMonthRec;

class BudgetModel : public ::testing::Test {
protected:
    BudgetEnvironment env_;
};

TEST_F(BudgetModel, NewBufferHoldsZeroMonthsAndTheBuiltInNames)
{
    TbufBudget b;
    for (const TBudgetYear& year : b.Months)
        for (const R& rec : year)
            EXPECT_EQ(rec, R{});
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(1))], "&Mortgage/Rent Payments?:");
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(46))], "Loan Ad&vances?:");
    EXPECT_EQ(b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(13))], "He&alth Insurance?:");
    EXPECT_EQ(b.Prompts.Labels[static_cast<size_t>(BudgetAmountIndex(31))], "Sa&vings, IRAs etc?:");
    EXPECT_EQ(b.Display.lTotalMonInc, "Total Income for Month:");
    EXPECT_EQ(b.Display.lSurplusDeficit, "Surplus or Deficit This Period:");
    EXPECT_EQ(b.Display.strTotalMonExp, "0");
    // A month never calculated shows the totals of its amounts, all 0, and
    // keeps them for the next store.
    b.LoadMonth(BudgetActual, 4);
    EXPECT_EQ(b.Display.strTotalMonExp, "$0.00");
    EXPECT_EQ(b.Display.strTotalMonInc, "$0.00");
    EXPECT_EQ(b.Display.strSurplusDeficit, "$0.00");
    EXPECT_EQ(b.Months[BudgetActual][4], R{});
    EXPECT_EQ(b.Report.FirstMonth, 0);
    EXPECT_EQ(b.Report.LastMonth, 11);
    EXPECT_EQ(b.InitialCash, 0);
}

TEST_F(BudgetModel, TotalsOfAKnownMonthByHand)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetProjected, 2);
    const R& rec = b.Months[BudgetProjected][2];
    // Expected values: the hand calculation in budget_test_support.h.
    EXPECT_DOUBLE_EQ(rec.Results[R::TotalIncome], 6462.34);
    EXPECT_DOUBLE_EQ(rec.Results[R::IncomeExclLoanAdvances], 5962.34);
    EXPECT_DOUBLE_EQ(rec.Results[R::Shelter], 1801.74);
    EXPECT_DOUBLE_EQ(rec.Results[R::Transportation], 610.85);
    EXPECT_DOUBLE_EQ(rec.Results[R::HealthPersonalCare], 365.15);
    EXPECT_DOUBLE_EQ(rec.Results[R::FoodClothing], 576.25);
    EXPECT_DOUBLE_EQ(rec.Results[R::RecreationEducation], 520.60);
    EXPECT_DOUBLE_EQ(rec.Results[R::OtherExpenses], 680.25);
    EXPECT_DOUBLE_EQ(rec.Results[R::OtherExclSavings], 380.25);
    EXPECT_DOUBLE_EQ(rec.Results[R::TotalExpenses], 4554.84);
    EXPECT_DOUBLE_EQ(rec.Results[R::ExpensesExclSavings], 4254.84);
    EXPECT_DOUBLE_EQ(rec.Results[R::IncomeLessExpenses], 1907.50);
    EXPECT_EQ(rec.TotalExpensesText, "$4,554.84");
    EXPECT_EQ(rec.TotalIncomeText, "$6,462.34");
    EXPECT_EQ(rec.SurplusText, "$1,907.50");
    // The amounts were stored; the other months and type are untouched.
    EXPECT_DOUBLE_EQ(rec.Amount(13), 220.00);
    EXPECT_DOUBLE_EQ(rec.Amount(46), 500);
    EXPECT_EQ(b.Months[BudgetActual][2], R{});
    EXPECT_EQ(b.Months[BudgetProjected][3], R{});
    // The amount pages show the totals only once the month is loaded.
    EXPECT_EQ(b.Display.strTotalMonExp, "0");
    b.LoadMonth(BudgetProjected, 2);
    EXPECT_EQ(b.Display.strTotalMonExp, "$4,554.84");
    EXPECT_EQ(b.Display.strSurplusDeficit, "$1,907.50");
}

TEST_F(BudgetModel, AmountsAreRoundedToCurrencyBeforeTheyAreSummed)
{
    TbufBudget b;
    // 10.123456 counts as 10.1235 and 10.12344 as 10.1234 (four decimals,
    // nearest): 20.2469, where the unrounded sum would be 20.246896.
    PutMonth(b, {{1, 10.123456}, {2, 10.12344}, {41, 10.123456}});
    b.Calculate(BudgetActual, 0);
    const R& rec = b.Months[BudgetActual][0];
    EXPECT_DOUBLE_EQ(rec.Results[R::Shelter], 20.2469);
    EXPECT_DOUBLE_EQ(rec.Results[R::TotalIncome], 10.1235);
    EXPECT_DOUBLE_EQ(rec.Results[R::IncomeLessExpenses], 10.1235 - 20.2469);
    // The amount itself is stored as it was given.
    EXPECT_DOUBLE_EQ(rec.Amount(1), 10.123456);
}

TEST_F(BudgetModel, MoneyTextsAreCutAtEighteenCharacters)
{
    TbufBudget b;
    // 37 x 999,999,999.99 of expenses: "($30,999,999,999.69)" is 20
    // characters; the record keeps the first 18.
    for (int code = 1; code <= 31; ++code)
        PutMonth(b, {{code, 999999999.99}});
    b.Calculate(BudgetActual, 5);
    const R& rec = b.Months[BudgetActual][5];
    EXPECT_EQ(rec.TotalExpensesText, "$30,999,999,999.69");
    EXPECT_EQ(rec.SurplusText, "($30,999,999,999.6");
    EXPECT_EQ(rec.TotalIncomeText, "$0.00");
    // Shown, the cut text is the whole figure again.
    b.LoadMonth(BudgetActual, 5);
    EXPECT_EQ(b.Display.strSurplusDeficit, "($30,999,999,999.69)");
    EXPECT_EQ(b.Display.strTotalMonExp, "$30,999,999,999.69");
}

// A stored text that is not its month's figure (written by hand, or by an
// older program) is shown as it was stored.
TEST_F(BudgetModel, AStoredTextThatIsNotTheFigureIsShownAsStored)
{
    TbufBudget b;
    R& rec = b.Months[BudgetActual][5];
    rec.Results[R::IncomeLessExpenses] = -1234567890.12;
    rec.SurplusText = "($9,999,999,999.99";
    b.LoadMonth(BudgetActual, 5);
    EXPECT_EQ(b.Display.strSurplusDeficit, "($9,999,999,999.99");
}

TEST_F(BudgetModel, AnAmountBeyondCurrencyChangesNothing)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetActual, 1);
    const R before = b.Months[BudgetActual][1];
    PutMonth(b, {{5, 1e300}});
    EXPECT_ANY_THROW(b.Calculate(BudgetActual, 1));
    EXPECT_EQ(b.Months[BudgetActual][1], before);
}

TEST_F(BudgetModel, TypeAndMonthOutsideTheirRangesAreRefused)
{
    TbufBudget b;
    EXPECT_THROW(b.LoadMonth(2, 0), std::out_of_range);
    EXPECT_THROW(b.StoreMonth(BudgetActual, 12), std::out_of_range);
    EXPECT_THROW(b.Calculate(BudgetActual, -1), std::out_of_range);
    EXPECT_THROW(b.SumMonths(0, 12, BudgetActual), std::out_of_range);
}

// The window's record lists each expense group's labels in name order, then
// its amounts in amount order: Health & Personal Care differs, and each
// label must stay with its own account.
TEST_F(BudgetModel, DisplayRecordKeepsTheWindowOrderAndEachLabelWithItsAccount)
{
    TbufBudget b;
    const TTransferList list = b.MainRecord();
    ASSERT_EQ(list.Slots().size(), 80u);
    std::vector<std::string> names;
    for (const TTransferSlot& s : list.Slots())
        names.push_back(s.Control);
    const std::vector<std::string> start = {"lSaleries",      "lPensions",      "lInterestInc",  "lRealEstateInc",
                                            "lOtherInc",      "lLoanAdvances",  "lTotalMonInc",  "strTotalMonInc",
                                            "lSurplusDeficit", "strSurplusDeficit", "oedSaleries", "oedPensions"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 12), start);
    const auto health = std::find(names.begin(), names.end(), "lMeds");
    ASSERT_NE(health, names.end());
    const std::vector<std::string> group = {"lMeds",        "lDocDentistFees", "lPersonalGroom",    "lHealthIns",
                                            "oedHealthIns", "oedMeds",         "oedDocDentistFees", "oedPersonalGroom"};
    EXPECT_EQ(std::vector<std::string>(health, health + 8), group);
    EXPECT_EQ(names.back(), "oedInvestments");
    // The label slot of Medicines holds Medicines' name.
    const TTransferSlot* meds = list.Find("lMeds");
    ASSERT_NE(meds, nullptr);
    EXPECT_EQ(*static_cast<const std::string*>(meds->Field), "Medicines, Glasses etc?:");
    const TTransferSlot* healthIns = list.Find("oedHealthIns");
    *static_cast<double*>(healthIns->Field) = 99;
    EXPECT_EQ(DisplayAmount(b, 13), 99);
    // The prompt record: 74 slots, Health & Personal Care by code.
    const TTransferList prompts = b.PromptRecordList();
    ASSERT_EQ(prompts.Slots().size(), 74u);
    EXPECT_EQ(prompts.Slots()[0].Control, "lSaleriesPrmpt");
    EXPECT_EQ(prompts.Slots()[6].Control, "oedSaleriesPrmpt");
    const TTransferSlot* healthPrompt = prompts.Find("lHealthInsPrmpt");
    EXPECT_EQ(*static_cast<const std::string*>(healthPrompt->Field), "He&alth Insurance?:");
    EXPECT_EQ(b.OptionsRecord().Slots().size(), 7u);
}

TEST_F(BudgetModel, AppliedPromptsBecomeTheAmountPagesLabels)
{
    TbufBudget b;
    b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(14))] = "Pharmacy";
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(14))], "Medicines, Glasses etc?:");
    b.ApplyPrompts();
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(14))], "Pharmacy");
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(13))], "He&alth Insurance?:");
}

// Dupe: one part of the month before, of the same type; the other part
// stays, and the totals follow the copied amounts.
struct DupeCase {
    const char* name;
    int month;
    int prior;
    bool incomePage;
};

class BudgetDupe : public BudgetModel, public ::testing::WithParamInterface<DupeCase> {};

TEST_P(BudgetDupe, CopiesOnePartOfTheMonthBeforeAndTotalsAgain)
{
    const DupeCase& c = GetParam();
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetActual, c.prior);
    // The same month projected holds other figures, which must not come.
    PutMonth(b, kKnownMonth, 3.0);
    b.Calculate(BudgetProjected, c.prior);
    // The current month: 10 in every account.
    for (const auto& [code, amount] : kKnownMonth)
        PutMonth(b, {{code, 10.0}});
    b.Calculate(BudgetActual, c.month);

    b.CopyPriorMonth(c.month, BudgetActual, c.incomePage);
    const R& rec = b.Months[BudgetActual][static_cast<size_t>(c.month)];
    if (c.incomePage) {
        // Income of the known month, expenses 31 x 10 = 310.
        EXPECT_DOUBLE_EQ(rec.Amount(43), 12.34);
        EXPECT_DOUBLE_EQ(rec.Amount(1), 10.0);
        EXPECT_DOUBLE_EQ(rec.Results[R::TotalIncome], 6462.34);
        EXPECT_DOUBLE_EQ(rec.Results[R::TotalExpenses], 310.0);
        EXPECT_DOUBLE_EQ(rec.Results[R::IncomeLessExpenses], 6462.34 - 310.0);
        EXPECT_EQ(rec.SurplusText, "$6,152.34");
    } else {
        // Expenses of the known month, income 6 x 10 = 60.
        EXPECT_DOUBLE_EQ(rec.Amount(17), 420.50);
        EXPECT_DOUBLE_EQ(rec.Amount(41), 10.0);
        EXPECT_DOUBLE_EQ(rec.Results[R::TotalExpenses], 4554.84);
        EXPECT_DOUBLE_EQ(rec.Results[R::TotalIncome], 60.0);
        EXPECT_EQ(rec.TotalExpensesText, "$4,554.84");
        EXPECT_EQ(rec.SurplusText, "($4,494.84)");
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, BudgetDupe,
                         ::testing::Values(DupeCase{"JanuaryExpensesFromDecember", 0, 11, false},
                                           DupeCase{"JanuaryIncomeFromDecember", 0, 11, true},
                                           DupeCase{"JulyExpensesFromJune", 6, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BudgetModel, SumsAreZeroWhenTheRangeRunsBackwardsAndOneMonthForASingleMonth)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetActual, 3);
    b.SumMonths(5, 2, BudgetActual);
    EXPECT_EQ(b.Sums[BudgetActual], R{});
    EXPECT_EQ(b.Report.FirstMonth, 5);
    EXPECT_EQ(b.Report.LastMonth, 2);

    b.SumMonths(3, 3, BudgetActual);
    const R& one = b.Sums[BudgetActual];
    const R& month = b.Months[BudgetActual][3];
    EXPECT_EQ(one.Expenses, month.Expenses);
    EXPECT_EQ(one.Income, month.Income);
    EXPECT_EQ(one.Results, month.Results);
    EXPECT_EQ(one.TotalExpensesText, "") << "texts are not summed";
}

TEST_F(BudgetModel, SumsAddAmountsAndResultsOfTheRange)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetProjected, 0);
    PutMonth(b, kKnownMonth, 2.0);
    b.Calculate(BudgetProjected, 1);
    b.Calculate(BudgetProjected, 4); // outside the range
    b.SumMonths(0, 2, BudgetProjected);
    const R& sum = b.Sums[BudgetProjected];
    // Once and twice the known month: three times its figures.
    EXPECT_DOUBLE_EQ(sum.Amount(1), 3 * 1250.00);
    EXPECT_DOUBLE_EQ(sum.Results[R::TotalExpenses], 3 * 4554.84);
    EXPECT_DOUBLE_EQ(sum.Results[R::IncomeExclLoanAdvances], 3 * 5962.34);
    EXPECT_EQ(b.Sums[BudgetActual], R{});
}

TEST_F(BudgetModel, ClearValuesKeepsLabelsAndSurplusText)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetActual, 0);
    b.LoadMonth(BudgetActual, 0);
    b.Display.Labels[0] = "Rent";
    b.ClearValues();
    EXPECT_EQ(b.Display.strTotalMonExp, "0");
    EXPECT_EQ(b.Display.strTotalMonInc, "0");
    EXPECT_EQ(b.Display.strSurplusDeficit, "$1,907.50");
    EXPECT_EQ(b.Display.Labels[0], "Rent");
    for (double v : b.Display.Amounts)
        EXPECT_EQ(v, 0);
    // The month record takes the zeros only when stored.
    EXPECT_DOUBLE_EQ(b.Months[BudgetActual][0].Amount(1), 1250.00);
}

TEST_F(BudgetModel, AnotherWindowsRecordBringsItsNamesAndItsOwnMonthsStay)
{
    TbufBudget first, second;
    first.Display.Labels[static_cast<size_t>(BudgetAmountIndex(1))] = "Rent";
    PutMonth(first, kKnownMonth);
    second.CopyInputsFrom(first);
    second.LoadMonth(BudgetActual, 0);
    EXPECT_EQ(second.Display.Labels[static_cast<size_t>(BudgetAmountIndex(1))], "Rent");
    EXPECT_EQ(DisplayAmount(second, 1), 0);
}

} // namespace
} // namespace kelro
