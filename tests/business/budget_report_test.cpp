// The budget's reports, recorded as lines, and its clipboard text. Every
// percentage below is worked from the known month of budget_test_support.h
// by hand (amount / total income 6,462.34 x 100, one decimal).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "budget_test_support.h"
#include "business/budget_buffer.h"
#include "engine/amortization/amort_account_rec.h"
#include "platform/report_recorder.h"

namespace kelro {
namespace {

using namespace budget_test;
using Lines = std::vector<std::string>;

bool Has(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const Lines& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

class BudgetReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefaultAccount() = TAmortAccountRec{};
        b_.SetTitle("Budget Calculator 1");
        PutMonth(b_, kKnownMonth);
        b_.Calculate(BudgetProjected, 2);
    }
    void TearDown() override { DefaultAccount() = TAmortAccountRec{}; }

    BudgetEnvironment env_;
    TbufBudget b_;
    ScopedReportRecorder recorder_;
};

TEST_F(BudgetReports, MonthlyPageOfAKnownProjectedMonth)
{
    b_.Report.RangeChoice = 0;
    b_.Report.CurrentMonth = 2;
    b_.Report.PrintWhat = 1;
    b_.Print();
    ASSERT_EQ(recorder_.Runs().size(), 1u);
    const TReportJob& job = recorder_.Runs()[0].Job;
    EXPECT_EQ(job.Delivery, ReportDelivery::Preview);
    EXPECT_EQ(job.Setup.MarginBottom, 1.0);
    EXPECT_EQ(job.Setup.MarginLeft, 0.5);
    EXPECT_EQ(recorder_.Last().Pages().size(), 1u);
    const Lines lines = recorder_.Last().TextLines();
    const std::string all = Joined(lines);
    EXPECT_TRUE(Has(lines, "Prepared On: 03/14/2026\tBudget Calculator\tPage: 1")) << all;
    EXPECT_TRUE(Has(lines, "Projected Budget for the Month of March")) << all;
    EXPECT_TRUE(Has(lines, "Expenses\tAmount\tPct.*\tAmount\tPct.*")) << all;
    // 1250 / 6462.34 = 19.3 %, 420.50 / 6462.34 = 6.5 %.
    EXPECT_TRUE(Has(lines, "Mortgage/Rent Payments?:\t$1,250.00\t19.3%\tGroceries?:\t$420.50\t6.5%")) << all;
    // 210.10 -> 3.3 %; the Food & Clothing total 576.25 -> 8.9 %.
    EXPECT_TRUE(Has(lines, "Electric, Gas & Water?:\t$210.10\t3.3%\tFood & Clothing Total:\t$576.25\t8.9%")) << all;
    // Shelter 1801.74 -> 27.9 %; account 22 (40.00 -> 0.6 %).
    EXPECT_TRUE(Has(lines, "Shelter Total:\t$1,801.74\t27.9%\tMovies, Shows, Events etc?:\t$40.00\t0.6%")) << all;
    // Account 9's name loses its accelerator and one of its "&&": 120.35 -> 1.9 %.
    EXPECT_TRUE(Has(lines, "Gas & Oil?:\t$120.35\t1.9%\tBabysitting & Child Care?:\t$200.00\t3.1%")) << all;
    // Row 17: Health Insurance (13) beside Liquor & Cigarettes (29, 0).
    EXPECT_TRUE(Has(lines, "Health Insurance?:\t$220.00\t3.4%\tLiquor & Cigarettes?:\t$0.00\t0.0%")) << all;
    EXPECT_TRUE(Has(lines, "Personal Care Total:\t$365.15\t5.7%")) << all;
    EXPECT_TRUE(Has(lines, "Total Expenses\t$4,554.84")) << all;
    // Income: 5200 -> 80.5 %, 500 -> 7.7 %.
    EXPECT_TRUE(Has(lines, "Salaries?:\t$5,200.00\t80.5%")) << all;
    EXPECT_TRUE(Has(lines, "Loan Advances?:\t$500.00\t7.7%")) << all;
    EXPECT_TRUE(Has(lines, "Total Income for Month:\t$6,462.34")) << all;
    EXPECT_TRUE(Has(lines, "Surplus or Deficit This Period:\t$1,907.50")) << all;
    // No footer without Prepared-For.
    EXPECT_EQ(all.find("Prepared For"), std::string::npos);
}

TEST_F(BudgetReports, ActualPercentagesArePercentsOfTheProjectedAmounts)
{
    PutMonth(b_, kKnownMonth);
    PutMonth(b_, {{1, 1375}, {7, 80}}); // rent 1375 against 1250; 80 against nothing
    b_.Calculate(BudgetActual, 2);
    b_.Report.RangeChoice = 0;
    b_.Report.CurrentMonth = 2;
    b_.Report.PrintWhat = 0;
    b_.Print();
    const Lines lines = recorder_.Last().TextLines();
    const std::string all = Joined(lines);
    EXPECT_TRUE(Has(lines, "Actual Budget for the Month of March")) << all;
    // 1375 / 1250 = 110.0 %; groceries equal: 100.0 %.
    EXPECT_TRUE(Has(lines, "Mortgage/Rent Payments?:\t$1,375.00\t110.0%\tGroceries?:\t$420.50\t100.0%")) << all;
    // An actual amount whose projected amount is 0: 0.0 %.
    EXPECT_TRUE(Has(lines, "Furniture & Appliances?:\t$80.00\t0.0%\tClubs & Membership Fees?:\t$25.00\t100.0%"))
        << all;
    // Shelter 1801.74 + 125 + 80 = 2006.74 against 1801.74: 111.4 %.
    EXPECT_TRUE(Has(lines, "Shelter Total:\t$2,006.74\t111.4%\tMovies, Shows, Events etc?:\t$40.00\t100.0%")) << all;
}

TEST_F(BudgetReports, ALabelIsCutBeforeItRunsIntoItsAmount)
{
    // 30 characters at 0.5 inch end at 3.0 (10 points: 1/12 inch each);
    // "$123,456.78" (11 characters) starts at 3.5 - 11/12 = 2.58. Room for
    // (3.5 - 12/12 - 0.5) x 12 = 24 characters before the amount and a blank.
    b_.Display.Labels[static_cast<size_t>(BudgetAmountIndex(1))] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    PutMonth(b_, {{1, 123456.78}});
    b_.Calculate(BudgetProjected, 2);
    b_.Report.CurrentMonth = 2;
    b_.Report.PrintWhat = 1;
    b_.Print();
    const Lines lines = recorder_.Last().TextLines();
    EXPECT_NE(Joined(lines).find("ABCDEFGHIJKLMNOPQRSTUVWX\t$123,456.78\t"), std::string::npos) << Joined(lines);
}

TEST_F(BudgetReports, ZeroProjectedIncomeGivesZeroPercentages)
{
    PutMonth(b_, {{41, 0}, {42, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 0}});
    b_.Calculate(BudgetProjected, 2);
    b_.Report.CurrentMonth = 2;
    b_.Report.PrintWhat = 1;
    b_.Print();
    const Lines lines = recorder_.Last().TextLines();
    EXPECT_TRUE(Has(lines, "Mortgage/Rent Payments?:\t$1,250.00\t0.0%\tGroceries?:\t$420.50\t0.0%")) << Joined(lines);
}

TEST_F(BudgetReports, BothTypesOverThreeMonthsWithTheCoverPage)
{
    DefaultAccount().FirstName = "Pat";
    DefaultAccount().MiddleInitial = "Q";
    DefaultAccount().LastName = "Jones";
    DefaultAccount().City = "Springfield";
    DefaultAccount().State = "IL";
    DefaultAccount().Phone1 = "--";
    DefaultAccount().Phone2 = "555-123-4567";
    env_.Settings().Store().SetPreparer("Lee Preparer");
    b_.Report.PreparedFor = true;
    b_.Report.RangeChoice = 1;
    b_.Report.FirstMonth = 1;
    b_.Report.LastMonth = 3;
    b_.Report.PrintWhat = 2;
    b_.Print();
    const TReportRecorder& rec = recorder_.Last();
    // The cover, then projected and actual for each of three months.
    ASSERT_EQ(rec.Pages().size(), 7u);
    const Lines cover = rec.TextLines(1);
    const std::string coverText = Joined(cover);
    EXPECT_NE(coverText.find("Budget Calculator"), std::string::npos);
    // "%-27s %25s": the label in 27, a blank, the name right in 25.
    EXPECT_NE(coverText.find("Prepared For:" + std::string(28, ' ') + "Pat Q. Jones"), std::string::npos) << coverText;
    EXPECT_NE(coverText.find("Springfield, IL"), std::string::npos) << coverText;
    EXPECT_EQ(coverText.find("Phone1:"), std::string::npos) << "a phone of dashes only is left out";
    EXPECT_NE(coverText.find("Phone2:"), std::string::npos);
    EXPECT_NE(coverText.find("Lee Preparer"), std::string::npos);
    const char* titles[] = {"Projected Budget for the Month of February", "Actual Budget for the Month of February",
                            "Projected Budget for the Month of March",    "Actual Budget for the Month of March",
                            "Projected Budget for the Month of April",    "Actual Budget for the Month of April"};
    const std::string projectedNote =
        "*Projected expense percentages are a percent of the projected total income for the month.";
    const std::string actualNote = "*Actual expense percentages are a percent of the projected budgeted expense.";
    for (int page = 2; page <= 7; ++page) {
        const Lines lines = rec.TextLines(page);
        const std::string all = Joined(lines);
        EXPECT_TRUE(Has(lines, titles[page - 2])) << page << "\n" << all;
        // The footer speaks of the body on its page.
        EXPECT_TRUE(Has(lines, page % 2 == 0 ? projectedNote : actualNote)) << page << "\n" << all;
        EXPECT_TRUE(Has(lines, "Prepared For: Pat Q. Jones\tPrepared By: Lee Preparer")) << page << "\n" << all;
        EXPECT_TRUE(Has(lines, "Prepared On: 03/14/2026\tBudget Calculator\tPage: " + std::to_string(page))) << all;
    }
}

TEST_F(BudgetReports, ARangeFromNovemberToFebruaryWrapsTheYear)
{
    b_.Report.RangeChoice = 1;
    b_.Report.FirstMonth = 10;
    b_.Report.LastMonth = 1;
    b_.Report.PrintWhat = 0;
    b_.Print();
    const TReportRecorder& rec = recorder_.Last();
    ASSERT_EQ(rec.Pages().size(), 4u);
    const char* months[] = {"November", "December", "January", "February"};
    for (int page = 1; page <= 4; ++page)
        EXPECT_TRUE(Has(rec.TextLines(page), std::string("Actual Budget for the Month of ") + months[page - 1]));
}

TEST_F(BudgetReports, AllMonthsOfOneTypePrintTwelvePages)
{
    b_.Report.RangeChoice = 2;
    b_.Report.FirstMonth = 5; // not used for all months
    b_.Report.LastMonth = 5;
    b_.Report.PrintWhat = 1;
    b_.Print();
    EXPECT_EQ(recorder_.Last().Pages().size(), 12u);
}

TEST_F(BudgetReports, MonthsOutsideTheYearAreRefusedBeforePrinting)
{
    b_.Report.RangeChoice = 1;
    b_.Report.FirstMonth = 0;
    b_.Report.LastMonth = 12;
    EXPECT_THROW(b_.Print(), std::out_of_range);
    EXPECT_TRUE(recorder_.Runs().empty());
}

TEST_F(BudgetReports, CashFlowsRunTheBalanceFromTheInitialCash)
{
    PutMonth(b_, kKnownMonth);
    b_.Calculate(BudgetActual, 0);
    PutMonth(b_, kKnownMonth, 2.0);
    b_.Calculate(BudgetActual, 1);
    b_.InitialCash = 1000;
    b_.SetReportMonth(false, 0);
    b_.SetReportMonth(true, 11);
    b_.PrintCashFlows(BudgetActual);
    const Lines lines = recorder_.Last().TextLines();
    const std::string all = Joined(lines);
    EXPECT_TRUE(Has(lines, "Budget Calculator 1")) << all;
    EXPECT_TRUE(Has(lines, "Page: 1")) << all;
    EXPECT_TRUE(Has(lines, "Actual Cash Flows")) << all;
    EXPECT_TRUE(Has(lines, "Month\tCash InFlows\tCash OutFlows\tMonthly Diff\tBalance")) << all;
    EXPECT_TRUE(Has(lines, "Initial Balance:\t$1,000.00")) << all;
    // 1000 + 1907.50 = 2907.50; + 3815.00 = 6722.50; then nothing more.
    EXPECT_TRUE(Has(lines, "Jan\t$6,462.34\t$4,554.84\t$1,907.50\t$2,907.50")) << all;
    EXPECT_TRUE(Has(lines, "Feb\t$12,924.68\t$9,109.68\t$3,815.00\t$6,722.50")) << all;
    EXPECT_TRUE(Has(lines, "Dec\t$0.00\t$0.00\t$0.00\t$6,722.50")) << all;
    // The projected cash flows: March is the known month.
    b_.PrintCashFlows(BudgetProjected);
    const Lines projected = recorder_.Last().TextLines();
    EXPECT_TRUE(Has(projected, "Projected Cash Flows")) << Joined(projected);
    EXPECT_TRUE(Has(projected, "Mar\t$6,462.34\t$4,554.84\t$1,907.50\t$2,907.50")) << Joined(projected);
}

TEST_F(BudgetReports, AnalysisSetsActualAgainstProjectedOverTheMonths)
{
    // Projected: the known month in March and in April; actual: the known
    // month with a salary of 5,720 (110 %) and other income 0, in March only.
    b_.Calculate(BudgetProjected, 3);
    PutMonth(b_, kKnownMonth);
    PutMonth(b_, {{41, 5720}, {45, 0}});
    b_.Calculate(BudgetActual, 2);
    b_.SetReportMonth(false, 0);
    b_.SetReportMonth(true, 11);
    b_.PrintAnalysis();
    const Lines lines = recorder_.Last().TextLines();
    const std::string all = Joined(lines);
    EXPECT_TRUE(Has(lines, "INCOME AND EXPENSE ANALYSIS")) << all;
    EXPECT_TRUE(Has(lines, "INCOME (Excluding Loan Advances)\tProjected\tActual\tActual vs")) << all;
    // 5720 / 10400 = 55 %.
    EXPECT_TRUE(Has(lines, "Salaries\t$10,400.00\t$5,720.00\t55%")) << all;
    // Pensions: nothing projected, 0 %.
    EXPECT_TRUE(Has(lines, "Pensions, Allowances\t$0.00\t$0.00\t0%")) << all;
    // Total income without loan advances: 2 x 5962.34 = 11924.68 against
    // 5720 + 12.34 + 650 = 6382.34: 53.52 % -> 54 %.
    EXPECT_TRUE(Has(lines, "Total Income\t$11,924.68\t$6,382.34\t54%")) << all;
    // Other expenses without the savings: 760.50 against 380.25: 50 %.
    EXPECT_TRUE(Has(lines, "Other Expenses\t$760.50\t$380.25\t50%")) << all;
    EXPECT_TRUE(Has(lines, "Total Expenses\t$8,509.68\t$4,254.84\t50%")) << all;
    // 11924.68 - 8509.68 = 3415.00; 6382.34 - 4254.84 = 2127.50: 62.3 % -> 62 %.
    EXPECT_TRUE(Has(lines, "Income Less Expenses:\t$3,415.00\t$2,127.50\t62%")) << all;
    EXPECT_EQ(b_.Report.FirstMonth, 0);
    EXPECT_EQ(b_.Report.LastMonth, 11);
}

// Whole percentages round half to even: 1/8 is 12.5 % -> 12, 3/8 is
// 37.5 % -> 38, 27/200 is 13.5 % -> 14; nothing projected gives 0.
TEST(BudgetPercentOf, RoundsHalfToEven)
{
    EXPECT_EQ(BudgetPercentOf(8, 1), 12);
    EXPECT_EQ(BudgetPercentOf(8, 3), 38);
    EXPECT_EQ(BudgetPercentOf(200, 27), 14);
    EXPECT_EQ(BudgetPercentOf(0, 500), 0);
    EXPECT_EQ(BudgetPercentOf(-100, 50), -50);
}

TEST_F(BudgetReports, ClipboardListingOfOneMonth)
{
    const std::string text = b_.ClipboardText(false, 2);
    // The lines as Python's "%-28s %16s" (35 for income) lays them out,
    // with the amounts written as money by hand.
    const std::string start =
        "\r\n\r\nProjected Budget For March\r\n\r\nExpenses\r\n\r\n"
        "Mortgage/Rent Payments?:            $1,250.00\t"
        "Groceries?:                           $420.50\r\n"
        "Property Taxes?:                      $180.25\t"
        "Restaurant Meals?:                     $95.75\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find("Gas & Oil?:                           $120.35\t"
                        "Babysitting & Child Care?:            $200.00\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Personal Grooming?:                    $30.00\t"
                        "Total Expenses                      $4,554.84\r\n"
                        "\r\n\r\nIncome\r\n\r\n"
                        "Salaries?:                                 $5,200.00\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Total Income for Month:                    $6,462.34\r\n\r\n"
                        "Surplus or Deficit This Period:            $1,907.50\r\n\r\n"
                        "Actual Budget For March\r\n\r\n"),
              std::string::npos)
        << text;
    // The actual month was never calculated: its totals are those of its
    // amounts, all 0, as the window shows them.
    EXPECT_NE(text.find("Actual Budget For March"), std::string::npos);
    EXPECT_NE(text.find("Total Income for Month:                        $0.00\r\n\r\n"
                        "Surplus or Deficit This Period:                $0.00\r\n\r\n"),
              std::string::npos)
        << text;
}

TEST_F(BudgetReports, ClipboardOfAllMonthsWithTheLongestNamesFitsItsOldBuffer)
{
    for (auto& label : b_.Display.Labels)
        label = std::string(30, 'N');
    const std::string text = b_.ClipboardText(true, 0);
    size_t count = 0;
    for (size_t at = text.find("Projected Budget For "); at != std::string::npos;
         at = text.find("Projected Budget For ", at + 1))
        ++count;
    EXPECT_EQ(count, 12u);
    EXPECT_NE(text.find("Actual Budget For December\r\n\r\n"), std::string::npos);
    EXPECT_LE(text.size(), 169560u);
}

} // namespace
} // namespace kelro
