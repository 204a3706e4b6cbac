// The day a budget or net worth report says it was prepared on, through the
// user's date pictures: the budget's with the four-digit-year picture, the
// net worth statement's with the two-digit one. Each picture's letters are
// read without regard to case; a run of m or d shows at least two digits;
// a run of one or two y two digits, a longer one four. The expected texts
// are written out from the pictures by hand.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "budget_test_support.h"
#include "business/budget_buffer.h"
#include "business/net_worth_buffer.h"
#include "engine/amortization/amort_account_rec.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

struct DateCase {
    const char* Name;
    const char* ShortPicture;  // the locale's picture with a two-digit year
    const char* LongPicture;   // and with a four-digit year
    int Day, Month, Year;
    const char* Budget;        // through the long picture
    const char* NetWorth;      // through the short picture
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }

class PreparedOn : public ::testing::TestWithParam<DateCase> {
protected:
    void SetUp() override
    {
        saved_ = GlobalMasks();
        account_ = DefaultAccount();
        DefaultAccount() = TAmortAccountRec{};
    }
    // The case's pictures and day.
    static void Pin()
    {
        const DateCase& c = GetParam();
        SetGlobalMasks(TMasks(1, c.ShortPicture, c.LongPicture));
        SetTodayProvider([d = c.Day, m = c.Month, y = c.Year] { return DMYtoStDate(d, m, y, 0); });
    }
    void TearDown() override
    {
        SetTodayProvider({});
        SetGlobalMasks(saved_);
        DefaultAccount() = account_;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TMasks saved_;
    TAmortAccountRec account_;
};

TEST_P(PreparedOn, BudgetReportThroughTheLongPicture)
{
    budget_test::BudgetEnvironment env;  // pins masks and a day of its own first
    Pin();
    ScopedReportRecorder recorder;
    TbufBudget b;
    b.SetTitle("Budget Calculator 1");
    b.Report.RangeChoice = 0;
    b.Report.CurrentMonth = 0;
    b.Report.PrintWhat = 1;
    b.Print();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    const auto lines = recorder.Last().TextLines();
    EXPECT_TRUE(Has(lines, std::string("Prepared On: ") + GetParam().Budget + "\tBudget Calculator\tPage: 1"))
        << (lines.empty() ? std::string() : lines.front());
}

TEST_P(PreparedOn, NetWorthStatementThroughTheShortPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedSettingsStore settings(dir.path());
    Pin();
    TbufNetWorth b;
    b.SetTitle("Net Worth Calculator 1");
    b.Calculate();
    b.PreparedFor = false;
    TReportRecorder recorder;
    TReport report(recorder, b.PageSetup(), ReportFont{});
    b.OnPrint(report);
    report.Finish();
    const auto lines = recorder.TextLines(2);
    EXPECT_TRUE(Has(lines, std::string("Prepared On: ") + GetParam().NetWorth + "\tNet Worth Calculator 1\tPage: 2"))
        << (lines.size() > 1 ? lines[1] : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PreparedOn,
    ::testing::Values(
        // mm/dd/yyyy on 5 March 2026: month 03, day 05, 2026; short 26.
        DateCase{"UnitedStates", "MM/dd/yy", "MM/dd/yyyy", 5, 3, 2026, "03/05/2026", "03/05/26"},
        // Single d and M still show two digits: 05.03.
        DateCase{"SingleLetters", "d.M.yy", "d.M.yyyy", 5, 3, 2026, "05.03.2026", "05.03.26"},
        // A short picture of four y's shows four digits: 2004, not 04.
        DateCase{"FourDigitShortPicture", "yyyy-MM-dd", "yyyy-MM-dd", 1, 7, 2004, "2004-07-01", "2004-07-01"},
        // Capitals read as the small letters: 14/12/2026 and 14/12/26.
        DateCase{"Capitals", "DD/MM/YY", "DD/MM/YYYY", 14, 12, 2026, "14/12/2026", "14/12/26"},
        // No picture: mm/dd/yyyy and mm/dd/yy; 2009 is 09 in two digits.
        DateCase{"NoPicture", "", "", 31, 1, 2009, "01/31/2009", "01/31/09"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kelro
