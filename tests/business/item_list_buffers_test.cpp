// The gross profit and weighted average buffers without their windows:
// totals over the item list, the clipboard text and the report, the case
// files of both versions byte for byte, hostile files and the Last files.
// Expected files are packed by hand (file_packing.h), apart from the
// buffers' own writers.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/file_packing.h"
#include "business/gross_pro_buffer.h"
#include "business/wt_avg_buffer.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"

namespace kelro {
namespace {

using namespace testing_files;

struct Item {
    int32_t Row;
    std::string Description;
    int32_t Quantity;
    double Cost, Price;
};

void PackItem(Packer& p, const Item& i, double totalCost, double totalPrice)
{
    p.I32(i.Row);
    p.Str(i.Description, 27);
    p.I32(i.Quantity);
    p.Zeros(4);
    p.F64(i.Cost);
    p.F64(i.Price);
    p.F64(totalCost);
    p.F64(totalPrice);
}

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void Fill(TItemListBuffer& b, const std::vector<Item>& items)
{
    for (const Item& i : items) {
        TItemRec& r = b.Items[i.Row - 1];
        r.Description = i.Description;
        r.Quantity = i.Quantity;
        r.UnitCost = i.Cost;
        r.UnitPrice = i.Price;
    }
}

// Rows 1 to 3 filled, row 4 empty, row 5 filled again.
const std::vector<Item> kItems = {
    {1, "Bolts", 10, 2.5, 4.0}, {2, "Washers", 5, 10, 12.5}, {3, "Hinges", 2, 100, 150}, {5, "Spare", 3, 1, 1}};

class ItemListFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
};

// ---- gross profit ------------------------------------------------------------------

// By hand: sale 40 + 62.50 + 300 + 3 = 405.50, cost 25 + 50 + 200 + 3 =
// 278, gross profit 127.50, margin 127.5 / 405.5 = 31.4427 %, return
// 127.5 / 278 = 45.8633 %, quantity 20. The empty row 4 is skipped; row 5
// after it counts.
TEST(GrossProfit, SkipsTheEmptyRow)
{
    TbufGrossProfit b;
    Fill(b, kItems);
    b.Calculate();
    EXPECT_DOUBLE_EQ(b.Rec.oedTotalSale, 405.5);
    EXPECT_DOUBLE_EQ(b.Rec.oedTotalcost, 278);
    EXPECT_DOUBLE_EQ(b.Rec.oedGrossProfit, 127.5);
    EXPECT_NEAR(b.Rec.oedGrossProfitMargin, 127.5 / 405.5 * 100, 1e-9);
    EXPECT_NEAR(b.Rec.oedROI, 127.5 / 278 * 100, 1e-9);
    EXPECT_EQ(b.Rec.oedQuantity, 20);
    EXPECT_EQ(b.Items[2].TotalPrice, 300);
    EXPECT_EQ(b.Items[3].TotalCost, 0);
    EXPECT_EQ(b.Items[4].TotalCost, 3);
    ASSERT_EQ(b.CountedRows().size(), 4u);
    EXPECT_EQ(b.CountedRows()[3].RowNumber, 5);
}

// Unit costs all 0: the whole sale is profit (margin 100 %), and with no
// cost there is no return to state (0).
TEST(GrossProfit, MarginIsAHundredWhenNothingCosts)
{
    TbufGrossProfit b;
    Fill(b, {{1, "Gift", 4, 0, 5}, {2, "Sample", 2, 0, 7.5}});
    b.Calculate();
    EXPECT_EQ(b.Rec.oedTotalSale, 35);
    EXPECT_EQ(b.Rec.oedGrossProfitMargin, 100);
    EXPECT_EQ(b.Rec.oedROI, 0);
}

// 22 rows of 99,999,999 (what the quantity column takes) sum to
// 2,199,999,978, past 2^31 - 1 = 2,147,483,647: refused with 610 wherever
// the blank rows stand, the totals on screen kept. (Past a blank first row
// the sum wrapped round to -2,094,967,318 beside a sale of 4,399,999,956.)
struct OverflowLayout {
    const char* name;
    int firstFull; // rows before it are blank
    int step;      // 1: adjacent rows; 2: a blank row after each
};
class GrossProfitOverflow : public ::testing::TestWithParam<OverflowLayout> {};
TEST_P(GrossProfitOverflow, IsRefusedWhereverTheBlankRowsStand)
{
    const OverflowLayout& layout = GetParam();
    TbufGrossProfit b;
    for (int i = 0; i < 22; ++i)
        b.Items[static_cast<size_t>(layout.firstFull + i * layout.step)].Quantity = 99'999'999;
    for (TItemRec& r : b.Items)
        r.UnitPrice = 2;
    b.Rec.oedQuantity = 7;
    b.Rec.oedTotalSale = 14;
    try {
        b.Calculate();
        ADD_FAILURE() << "calculated a total quantity of " << b.Rec.oedQuantity;
    } catch (const EGeneralBusinessException& e) {
        EXPECT_EQ(e.Code(), 610);
        EXPECT_STREQ(e.what(), "The total quantity is too large. Enter smaller quantities.");
    }
    EXPECT_EQ(b.Rec.oedQuantity, 7);
    EXPECT_EQ(b.Rec.oedTotalSale, 14);
}
// Saved, such rows would make a file its own loader refuses: Save says why
// and leaves the file there as it was.
TEST_P(GrossProfitOverflow, IsNotSavedToAFileThatWouldNotOpen)
{
    const OverflowLayout& layout = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/sales.grs").toStdString();
    TbufGrossProfit saved;
    Fill(saved, kItems);
    saved.Calculate();
    saved.SaveToFile(path);
    const std::vector<uint8_t> before = ReadWholeFile(path);

    TbufGrossProfit b;
    for (int i = 0; i < 22; ++i)
        b.Items[static_cast<size_t>(layout.firstFull + i * layout.step)].Quantity = 99'999'999;
    try {
        b.SaveToFile(path);
        ADD_FAILURE() << "saved rows whose total quantity does not fit";
    } catch (const EGeneralBusinessException& e) {
        EXPECT_EQ(e.Code(), 610);
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sales.grs"});
}
INSTANTIATE_TEST_SUITE_P(Layouts, GrossProfitOverflow,
                         ::testing::Values(OverflowLayout{"NoBlankRow", 0, 1}, OverflowLayout{"BlankFirstRow", 1, 1},
                                           OverflowLayout{"BlankRowsBetween", 0, 2},
                                           OverflowLayout{"BlankRowsFirstAndBetween", 5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected text printed by Python's % operator with the same directives
// ("%16.2n" as "{:,.2f}", money as "$" + "{:,.2f}"), each field of a line
// apart from the next by a tab.
TEST(GrossProfit, ClipboardListsTheRowsItTotals)
{
    TbufGrossProfit b;
    b.SetTitle("Gross Profit Calculator 1");
    Fill(b, kItems);
    b.Calculate();
    EXPECT_EQ(b.ClipboardText(),
              "Gross Profit Calculator 1\r\n\r\n"
              "Row\t              Description\t  Qty.\t       Unit Cost\t      Unit Price\t      Total Cost\t     Total Price\r\n"
              "  1\t                    Bolts\t    10\t            2.50\t            4.00\t           25.00\t           40.00\r\n"
              "  2\t                  Washers\t     5\t           10.00\t           12.50\t           50.00\t           62.50\r\n"
              "  3\t                   Hinges\t     2\t          100.00\t          150.00\t          200.00\t          300.00\r\n"
              "  5\t                    Spare\t     3\t            1.00\t            1.00\t            3.00\t            3.00\r\n"
              "\r\n\r\n"
              "Total Sale:    \t         $405.50\tTotal Cost:              \t         $278.00\r\n"
              "Gross Profit:  \t         $127.50\tGross Profit Margin (%): \t           31.44\r\n"
              "Quantity:      \t              20\tReturn on Investment (%):\t           45.86\r\n");
}

// The report's columns are those of the fixed-width lines it once printed
// ("%3d %-31s%6d%16.2n%16.2n" at 0.5 inch, 1/12 inch a character in the
// recorder): each figure ends where its field did, the description starts
// where it did. Python: "{:,.2f}" of each figure.
TEST(GrossProfit, ReportListsEachRowOnTwoLinesThenTheTotals)
{
    TbufGrossProfit b;
    b.SetTitle("Gross Profit Calculator 1");
    Fill(b, kItems);
    b.Calculate();
    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    b.OnPrint(report);
    report.Finish();
    const std::vector<std::string> expected = {
        "Gross Profit Calculator 1",
        "Row\tDescription\tQty.\tUnit Cost/\tTotal Cost/",
        "Unit Price\tTotal Price\tProfit",
        "1\tBolts\t10\t2.50\t25.00",
        "4.00\t40.00\t15.00",
        "2\tWashers\t5\t10.00\t50.00",
        "12.50\t62.50\t12.50",
        "3\tHinges\t2\t100.00\t200.00",
        "150.00\t300.00\t100.00",
        "5\tSpare\t3\t1.00\t3.00",
        "1.00\t3.00\t0.00",
        "Total Sale:\t$405.50\tTotal Cost:\t$278.00",
        "Gross Profit:\t$127.50\tGross Profit Margin (%):\t31.44",
        "Quantity:\t20\tReturn on Investment (%):\t45.86",
    };
    EXPECT_EQ(recorder.TextLines(), expected);
    // Row 2: "  2 Washers ..." puts "2" in character 3, "Washers" from
    // character 5, "5" in character 41, "10.00" ending at character 57.
    const auto at = [&](const std::string& text) {
        for (const RecordedItem& i : recorder.Items())
            if (i.Text == text)
                return i.X;
        return -1.0;
    };
    constexpr double kChar = 1.0 / 12.0;
    EXPECT_NEAR(at("2"), 0.5 + 2 * kChar, 1e-9);
    EXPECT_NEAR(at("Washers"), 0.5 + 4 * kChar, 1e-9);
    EXPECT_NEAR(at("5"), 0.5 + 40 * kChar, 1e-9);
    EXPECT_NEAR(at("10.00"), 0.5 + 52 * kChar, 1e-9);
    EXPECT_NEAR(at("$278.00"), 0.5 + 82 * kChar, 1e-9);
    EXPECT_NEAR(at("Total Cost:"), 0.5 + 48 * kChar, 1e-9);
}

// With a larger printer font the columns keep to the part of the paper a
// printer prints on: from 11 points a character (0.6 x size / 72 inch in
// the recorder) is wider than the 7.75 / 89 inch the 89 characters from 0.5
// inch may take before the quarter inch at the paper's edge, so the columns
// close up and the last one ends at 8.25 (where a row's figures crowd each
// other there, they move apart along the line). Every figure of the rows
// still prints whole, a blank from the next.
class ItemListReportFont : public ::testing::TestWithParam<int> {};
TEST_P(ItemListReportFont, KeepsEveryColumnOnThePaper)
{
    const int size = GetParam();
    TbufGrossProfit b;
    b.SetTitle("Gross Profit Calculator 1");
    Fill(b, kItems);
    b.Calculate();
    TReportRecorder recorder;
    ReportFont font;
    font.Size = size;
    TReport report(recorder, ReportPageSetup{}, font);
    b.OnPrint(report);
    report.Finish();
    const double character = 0.6 * size / 72.0;
    EXPECT_EQ(recorder.Collisions(character), std::vector<std::string>{});
    const auto lines = recorder.TextLines();
    for (const char* line :
         {"1\tBolts\t10\t2.50\t25.00", "4.00\t40.00\t15.00", "Total Sale:\t$405.50\tTotal Cost:\t$278.00"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    for (const RecordedItem& i : recorder.Items()) {
        if (i.Text == "15.00") {
            EXPECT_NEAR(i.X + 5 * character, std::min(0.5 + 89 * character, 8.25), 1e-9);
        }
        EXPECT_GE(i.X, 0.25 - 1e-9) << i.Text;
        EXPECT_LE(i.X + static_cast<double>(i.Text.size()) * character, 8.25 + 1e-9) << i.Text;
    }
}
INSTANTIATE_TEST_SUITE_P(GrossProfit, ItemListReportFont, ::testing::Values(8, 10, 11, 12, 14),
                         [](const auto& info) { return std::to_string(info.param) + "Points"; });

// A list of 50 full rows runs over a page: every page starts with the
// heading lines again.
TEST(GrossProfit, ReportRepeatsItsHeadingOnEachPage)
{
    TbufGrossProfit b;
    b.SetTitle("Gross Profit Calculator 1");
    for (TItemRec& r : b.Items)
        r.Quantity = 1;
    b.Calculate();
    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    b.OnPrint(report);
    report.Finish();
    ASSERT_GE(recorder.Pages().size(), 2u);
    for (int page : recorder.Pages()) {
        const auto lines = recorder.TextLines(page);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Gross Profit Calculator 1") << "page " << page;
        EXPECT_EQ(lines[1].rfind("Row\tDescription", 0), 0u) << "page " << page;
    }
    const auto all = recorder.TextLines();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("50\t", 0) == 0; }), 1);
}

// ---- weighted average --------------------------------------------------------------

// By hand: cost 10 x 3 + 5 x 1 + 5 x 2 + 9 x 0.5 = 49.50, sale 10 x 4 +
// 5 x 2 + 5 x 3 + 9 x 99 = 956 over 29 units (row 4 is empty and skipped,
// row 5 after it counts): averages 1.7069 and 32.9655; lowest 0.5 and 2,
// highest 3 and 99.
TEST(WeightedAverage, WeighsByQuantity)
{
    TbufWtAvg b;
    Fill(b, {{1, "", 10, 3, 4}, {2, "", 5, 1, 2}, {3, "", 5, 2, 3}, {5, "", 9, 0.5, 99}});
    b.Calculate();
    EXPECT_EQ(b.Rec.oedTotalCost, 49.5);
    EXPECT_EQ(b.Rec.oedTotalSale, 956);
    EXPECT_NEAR(b.Rec.oedWtAvgCost, 49.5 / 29, 1e-12);
    EXPECT_NEAR(b.Rec.oedWtAvgSale, 956.0 / 29, 1e-12);
    EXPECT_EQ(b.Rec.oedLowCost, 0.5);
    EXPECT_EQ(b.Rec.oedLowSale, 2);
    EXPECT_EQ(b.Rec.oedHighCost, 3);
    EXPECT_EQ(b.Rec.oedHighSale, 99);
    // Calc writes each row's totals, as the gross profit calculator does
    // (they were once left to the window): 10 x 3 = 30, 9 x 99 = 891.
    EXPECT_EQ(b.Items[0].TotalCost, 30);
    EXPECT_EQ(b.Items[4].TotalPrice, 891);
}

// Three rows around a blank one: A 10 x 4 / 6, B 30 x 5.50 / 9, a blank row, C 10 x 2 /
// 12, row C's total selling price still 0 as the grid held it after Enter
// in its price and Calc. By hand: C 10 x 12 = 120.00, total sale 60 + 270 +
// 120 = 450.00, total cost 40 + 165 + 20 = 225.00. The clipboard, the report
// and the saved file carry the same 120.00 as the total.
TEST_F(ItemListFiles, WeightedAverageRowTotalsAgreeEverywhereAfterCalc)
{
    TbufWtAvg b;
    b.SetTitle("Weighted Average Calculator 1");
    Fill(b, {{1, "A", 10, 4, 6}, {2, "B", 30, 5.5, 9}, {4, "C", 10, 2, 12}});
    b.Calculate();
    EXPECT_EQ(b.Items[3].TotalPrice, 120);
    EXPECT_EQ(b.Items[3].TotalCost, 20);
    EXPECT_EQ(b.Rec.oedTotalSale, 450);
    EXPECT_EQ(b.Rec.oedTotalCost, 225);
    // Python: "%3d\t%25s\t%6d\t%16s\t%16s\t%16s\t%16s" % (4, "C", 10, "2.00", "12.00", "20.00", "120.00")
    const std::string rowC =
        "  4\t                        C\t    10\t            2.00\t           12.00\t           20.00\t          120.00\r\n";
    EXPECT_NE(b.ClipboardText().find(rowC), std::string::npos) << b.ClipboardText();
    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    b.OnPrint(report);
    report.Finish();
    // 10 x 12 = 120.00, less 20.00 of cost: 100.00 of profit.
    const auto lines = recorder.TextLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "12.00\t120.00\t100.00"), lines.end());
    b.SaveToFile(Path("issue.avg"));
    TbufWtAvg reread;
    reread.LoadFromFile(Path("issue.avg"));
    EXPECT_EQ(reread.Items[3].TotalPrice, 120);
    EXPECT_EQ(reread.Rec.oedTotalSale, 450);
}

// An empty first row (quantity 0, unit values 5 and 6) is skipped: only
// row 2, 3 x 1 / 1, counts, for the totals and the lowest and highest alike.
TEST(WeightedAverage, EmptyFirstRowIsSkipped)
{
    TbufWtAvg b;
    Fill(b, {{1, "", 0, 5, 6}, {2, "", 3, 1, 1}});
    b.Calculate();
    EXPECT_EQ(b.Rec.oedTotalCost, 3);
    EXPECT_EQ(b.Rec.oedWtAvgCost, 1);
    EXPECT_EQ(b.Rec.oedLowCost, 1);
    EXPECT_EQ(b.Rec.oedLowSale, 1);
    EXPECT_EQ(b.Rec.oedHighCost, 1);
    EXPECT_EQ(b.Rec.oedHighSale, 1);
}

// Quantities 4 and -4 sum to 0: no average to state.
TEST(WeightedAverage, QuantitiesSummingToZeroGiveNoAverage)
{
    TbufWtAvg b;
    Fill(b, {{1, "", 4, 2, 3}, {2, "", -4, 1, 1}});
    b.Calculate();
    EXPECT_EQ(b.Rec.oedTotalCost, 4);
    EXPECT_EQ(b.Rec.oedWtAvgCost, 0);
    EXPECT_EQ(b.Rec.oedWtAvgSale, 0);
}

// Python: "%-22s\t%16s\t%-25s\t%16s" of each label pair and money text.
TEST(WeightedAverage, ClipboardTotalsComeInFourLines)
{
    TbufWtAvg b;
    b.SetTitle("Weighted Average Calculator 2");
    Fill(b, {{1, "Lot A", 10, 3, 4}, {2, "Lot B", 5, 1, 2}});
    b.Calculate();
    const std::string text = b.ClipboardText();
    EXPECT_EQ(text.substr(text.find("\r\n\r\n\r\n")),
              "\r\n\r\n\r\n"
              "Total Cost:           \t          $35.00\tTotal Sale:              \t          $50.00\r\n"
              "Weighted Average Cost:\t           $2.33\tWeighted Average Sale:   \t           $3.33\r\n"
              "Lowest Cost:          \t           $1.00\tLowest Sale:             \t           $2.00\r\n"
              "Highest Cost:         \t           $3.00\tHighest Sale:            \t           $4.00\r\n");
}

// ---- figures of every width, each apart from the next ------------------------------

// A figure as the listing and its totals write it.
enum class Form {
    Count,   // "2000000", "-300"
    Number,  // "1,234.50", "-0.05"
    Money,   // "$1,234.50", "($0.05)"
    Percent, // "31.44", "-1234.50"
};

// The value a text of the form gives back, or nullopt where the text is not
// a whole figure of that form (digits grouped by threes where the form
// groups them, two decimals where it has them, its sign as the form writes
// it): a run of '#', a figure cut short or run into another.
std::optional<long double> WholeFigure(const std::string& text, Form form)
{
    static const std::regex count(R"(-?\d+)"), number(R"(-?\d{1,3}(,\d{3})*\.\d\d)"),
        money(R"(\$\d{1,3}(,\d{3})*\.\d\d|\(\$\d{1,3}(,\d{3})*\.\d\d\))"), percent(R"(-?\d+\.\d\d)");
    const std::regex& shape = form == Form::Count    ? count
                              : form == Form::Number ? number
                              : form == Form::Money  ? money
                                                     : percent;
    if (!std::regex_match(text, shape))
        return std::nullopt;
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
    const long double magnitude = std::strtold(digits.c_str(), nullptr);
    return text.front() == '-' || text.front() == '(' ? -magnitude : magnitude;
}

// The text is the whole figure of the value: to the cent, or to the 15
// significant digits every figure of the suite is written with.
bool GivesBack(const std::string& text, Form form, long double value)
{
    const auto back = WholeFigure(text, form);
    return back && std::fabs(*back - value) <= std::max(0.005L, std::fabs(value) * 1e-14L);
}

enum class Calculator { GrossProfit, WeightedAverage };

// One width of the figures: a row's quantity of `digits` digits (at most
// what the calculator's quantity column takes: 8, or 10 up to 2^31 - 1), its
// unit values of up to 9 (what "###,###,###.##" takes), and negative
// quantities and unit costs where `negative`.
struct WidthCase {
    Calculator calculator;
    int digits;
    bool negative;
};

std::string WidthCaseName(const ::testing::TestParamInfo<WidthCase>& info)
{
    return std::string(info.param.calculator == Calculator::GrossProfit ? "GrossProfit" : "WeightedAverage") +
           std::to_string(info.param.digits) + "Digits" + (info.param.negative ? "Negative" : "");
}

std::vector<WidthCase> WidthCases()
{
    std::vector<WidthCase> cases;
    for (const Calculator c : {Calculator::GrossProfit, Calculator::WeightedAverage})
        for (int digits = 1; digits <= (c == Calculator::GrossProfit ? 9 : 10); ++digits)
            for (const bool negative : {false, true})
                cases.push_back({c, digits, negative});
    return cases;
}

// A figure expected where the report prints it: a text, or a figure of a
// form, right-aligned at a column's end or left-aligned at its start (in
// characters from 0.5 inch); centred texts are not placed by column.
struct Placed {
    std::string Text;
    std::optional<Form> Figure;
    long double Value = 0;
    int Column = 0;
    enum { Left, Right, Centre } Align = Right;
};

class FiguresOfEveryWidth : public ::testing::TestWithParam<WidthCase> {
protected:
    void SetUp() override
    {
        const WidthCase& c = GetParam();
        if (c.calculator == Calculator::GrossProfit)
            buffer_ = std::make_unique<TbufGrossProfit>();
        else
            buffer_ = std::make_unique<TbufWtAvg>();
        buffer_->SetTitle("Calculator 1");
        const int quantityDigits = std::min(c.digits, c.calculator == Calculator::GrossProfit ? 8 : 10);
        const int32_t quantity =
            quantityDigits == 10 ? INT32_MAX : static_cast<int32_t>(std::pow(10.0, quantityDigits) - 1);
        const double unit = std::pow(10.0, std::min(c.digits, 9)) - 0.01; // 9.99, 99.99, ...
        const int sign = c.negative ? -1 : 1;
        // A description of the 24 characters the grid takes beside the
        // widest quantity; a blank row between the rows, skipped.
        Fill(*buffer_, {{1, std::string(24, 'W'), sign * quantity, unit, 1.0},
                        {2, "Steel", sign, sign * unit, unit},
                        {4, "Copper", 300, 12.5, 15.0}});
        buffer_->Calculate();
    }

    // The totals under the listing, a line of two each, as the record holds
    // them.
    std::vector<std::array<std::pair<std::string, std::pair<Form, long double>>, 2>> Totals() const
    {
        if (auto* g = dynamic_cast<TbufGrossProfit*>(buffer_.get())) {
            const TbufGrossProfit::Record& r = g->Rec;
            return {{{{r.lTotalSale, {Form::Money, r.oedTotalSale}}, {r.lTotalCost, {Form::Money, r.oedTotalcost}}}},
                    {{{r.lGrossProfit, {Form::Money, r.oedGrossProfit}},
                      {r.lGrossProfitMargin, {Form::Percent, r.oedGrossProfitMargin}}}},
                    {{{r.lQuantity, {Form::Count, r.oedQuantity}}, {r.lROI, {Form::Percent, r.oedROI}}}}};
        }
        const TbufWtAvg::Record& r = dynamic_cast<TbufWtAvg&>(*buffer_).Rec;
        const auto money = [](const std::string& l, double v, const std::string& l2, double v2) {
            return std::array<std::pair<std::string, std::pair<Form, long double>>, 2>{
                {{l, {Form::Money, v}}, {l2, {Form::Money, v2}}}};
        };
        return {money(r.lTotalCost, r.oedTotalCost, r.lTotalSale, r.oedTotalSale),
                money(r.lWtAvgCost, r.oedWtAvgCost, r.lWtAvgSale, r.oedWtAvgSale),
                money(r.lLowCost, r.oedLowCost, r.lLowSale, r.oedLowSale),
                money(r.lHighCost, r.oedHighCost, r.lHighSale, r.oedHighSale)};
    }

    std::unique_ptr<TItemListBuffer> buffer_;
};

// The totals are the sums of the rows (by hand: quantity x unit value of
// each listed row), whatever the width: what is printed and copied below is
// what was added.
TEST_P(FiguresOfEveryWidth, TotalsAreTheRowsSums)
{
    long double cost = 0, sale = 0;
    for (const TItemRec& r : buffer_->CountedRows()) {
        cost += static_cast<long double>(r.Quantity) * r.UnitCost;
        sale += static_cast<long double>(r.Quantity) * r.UnitPrice;
    }
    const long double tolerance = std::max(0.005L, std::fabs(cost) * 1e-14L);
    if (auto* g = dynamic_cast<TbufGrossProfit*>(buffer_.get())) {
        EXPECT_NEAR(g->Rec.oedTotalcost, cost, tolerance);
        EXPECT_NEAR(g->Rec.oedTotalSale, sale, std::max(0.005L, std::fabs(sale) * 1e-14L));
    } else {
        const auto& w = dynamic_cast<TbufWtAvg&>(*buffer_);
        EXPECT_NEAR(w.Rec.oedTotalCost, cost, tolerance);
        EXPECT_NEAR(w.Rec.oedTotalSale, sale, std::max(0.005L, std::fabs(sale) * 1e-14L));
    }
}

// Split by its tabs, every line of the copy gives back each figure whole:
// seven fields a row, four a line of totals.
TEST_P(FiguresOfEveryWidth, TheCopySplitByTabsGivesBackEveryWholeFigure)
{
    const std::string text = buffer_->ClipboardText();
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    const std::vector<TItemRec> rows = buffer_->CountedRows();
    const auto totals = Totals();
    ASSERT_EQ(lines.size(), 3 + rows.size() + 2 + totals.size()) << text;
    const auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::stringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            out.push_back(Trimmed(f));
        return out;
    };
    EXPECT_EQ(fields(lines[2]), (std::vector<std::string>{"Row", "Description", "Qty.", "Unit Cost", "Unit Price",
                                                          "Total Cost", "Total Price"}));
    for (size_t k = 0; k < rows.size(); ++k) {
        const TItemRec& r = rows[k];
        const std::vector<std::string> f = fields(lines[3 + k]);
        ASSERT_EQ(f.size(), 7u) << lines[3 + k];
        EXPECT_EQ(f[0], std::to_string(r.RowNumber));
        EXPECT_EQ(f[1], r.Description);
        EXPECT_TRUE(GivesBack(f[2], Form::Count, r.Quantity)) << f[2];
        EXPECT_TRUE(GivesBack(f[3], Form::Number, r.UnitCost)) << f[3];
        EXPECT_TRUE(GivesBack(f[4], Form::Number, r.UnitPrice)) << f[4];
        EXPECT_TRUE(GivesBack(f[5], Form::Number, r.TotalCost)) << f[5];
        EXPECT_TRUE(GivesBack(f[6], Form::Number, r.TotalPrice)) << f[6];
    }
    for (size_t k = 0; k < totals.size(); ++k) {
        const std::vector<std::string> f = fields(lines[5 + rows.size() + k]);
        ASSERT_EQ(f.size(), 4u) << lines[5 + rows.size() + k];
        for (size_t side = 0; side < 2; ++side) {
            const auto& [label, figure] = totals[k][side];
            EXPECT_EQ(f[2 * side], label);
            EXPECT_TRUE(GivesBack(f[2 * side + 1], figure.first, figure.second)) << f[2 * side + 1];
        }
    }
}

// On the printed page no two texts of a line come within a blank of each
// other and every figure is whole: it ends at its column's end (a text at
// its column's start) wherever its line, so placed, stands a blank apart on
// the printable paper (a quarter inch in from each edge); where the line
// does not, its figures move apart along it, never to a run of '#'.
TEST_P(FiguresOfEveryWidth, ThePrintKeepsEachFigureApartAndWhole)
{
    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    buffer_->OnPrint(report);
    report.Finish();
    constexpr double kPitch = 1.0 / 12.0; // the recorder's character at 10 points
    EXPECT_EQ(recorder.Collisions(kPitch), std::vector<std::string>{});

    std::vector<Placed> expected = {
        {"Calculator 1", {}, 0, 0, Placed::Centre}, {"Row", {}, 0, 3},       {"Description", {}, 0, 4, Placed::Left},
        {"Qty.", {}, 0, 41},                       {"Unit Cost/", {}, 0, 57}, {"Total Cost/", {}, 0, 73},
        {"Unit Price", {}, 0, 57},                 {"Total Price", {}, 0, 73}, {"Profit", {}, 0, 89}};
    for (const TItemRec& r : buffer_->CountedRows()) {
        expected.push_back({"", Form::Count, static_cast<long double>(r.RowNumber), 3});
        expected.push_back({r.Description, {}, 0, 4, Placed::Left});
        expected.push_back({"", Form::Count, static_cast<long double>(r.Quantity), 41});
        expected.push_back({"", Form::Number, r.UnitCost, 57});
        expected.push_back({"", Form::Number, r.TotalCost, 73});
        expected.push_back({"", Form::Number, r.UnitPrice, 57});
        expected.push_back({"", Form::Number, r.TotalPrice, 73});
        expected.push_back({"", Form::Number, static_cast<long double>(r.TotalPrice - r.TotalCost), 89});
    }
    for (const auto& line : Totals()) {
        expected.push_back({line[0].first, {}, 0, 0, Placed::Left});
        expected.push_back({"", line[0].second.first, line[0].second.second, 38});
        expected.push_back({line[1].first, {}, 0, 48, Placed::Left});
        expected.push_back({"", line[1].second.first, line[1].second.second, 89});
    }

    std::vector<RecordedItem> texts;
    for (const RecordedItem& i : recorder.Items())
        if (i.What == RecordedItem::Kind::Text)
            texts.push_back(i);
    ASSERT_EQ(texts.size(), expected.size());
    // Where each text would stand at its column, and whether its line so
    // placed would stand: a blank apart, on the printable paper.
    const auto natural = [&](size_t k) {
        const double column = 0.5 + expected[k].Column * kPitch;
        const double width = static_cast<double>(texts[k].Text.size()) * kPitch;
        return expected[k].Align == Placed::Left ? std::pair{column, column + width} : std::pair{column - width, column};
    };
    std::map<long, bool> lineStands;
    std::map<long, std::vector<std::pair<double, double>>> lines;
    for (size_t k = 0; k < texts.size(); ++k)
        if (expected[k].Align != Placed::Centre)
            lines[std::lround(texts[k].Y * 1000)].push_back(natural(k));
    for (auto& [y, spans] : lines) {
        std::sort(spans.begin(), spans.end());
        bool stands = spans.front().first >= 0.25 - 1e-9 && spans.back().second <= 8.25 + 1e-9;
        for (size_t i = 1; i < spans.size(); ++i)
            stands = stands && spans[i].first >= spans[i - 1].second + kPitch - 1e-9;
        lineStands[y] = stands;
    }
    for (size_t k = 0; k < texts.size(); ++k) {
        const RecordedItem& t = texts[k];
        const Placed& e = expected[k];
        EXPECT_GE(t.X, 0.25 - 1e-9) << t.Text;
        EXPECT_LE(t.X + static_cast<double>(t.Text.size()) * kPitch, 8.25 + 1e-9) << t.Text;
        if (e.Align != Placed::Centre && lineStands[std::lround(t.Y * 1000)]) {
            EXPECT_NEAR(t.X, natural(k).first, 1e-9) << t.Text;
        }
        if (!e.Figure) {
            EXPECT_EQ(t.Text, e.Text);
            continue;
        }
        EXPECT_TRUE(GivesBack(t.Text, *e.Figure, e.Value)) << t.Text << " stands for " << static_cast<double>(e.Value);
    }
}

INSTANTIATE_TEST_SUITE_P(ItemLists, FiguresOfEveryWidth, ::testing::ValuesIn(WidthCases()), WidthCaseName);

// ---- case files ----------------------------------------------------------------------

// The version 1.1 file of a gross profit case, packed by hand.
std::vector<uint8_t> GrossProfitFile()
{
    Packer p;
    p.Header("grs", 1, 1);
    for (const char* label : {"Total Sale:", "Total Cost:", "Gross Profit:", "Gross Profit Margin (%):", "Quantity:",
                              "Return on Investment (%):"})
        p.Str(label, 255);
    p.F64(405.5);
    p.F64(278);
    p.F64(127.5);
    p.F64(127.5 / 405.5 * 100);
    p.I32(20);
    p.F64(127.5 / 278 * 100);
    p.I32(50);
    for (int row = 1; row <= 50; ++row) {
        Item it{row, "", 0, 0, 0};
        double tc = 0, tp = 0;
        for (const Item& k : kItems)
            if (k.Row == row) {
                it = k;
                tc = k.Quantity * k.Cost;
                tp = k.Quantity * k.Price;
            }
        PackItem(p, it, tc, tp);
    }
    return p.Bytes;
}

TEST_F(ItemListFiles, GrossProfitWritesItsVersionByteForByte)
{
    TbufGrossProfit b;
    Fill(b, kItems);
    b.Calculate();
    b.SaveToFile(Path("case.grs"));
    const auto expected = GrossProfitFile();
    ASSERT_EQ(expected.size(), 19u + 1580 + 4 + 50 * 72);
    EXPECT_EQ(ReadWholeFile(Path("case.grs")), expected);
}

TEST_F(ItemListFiles, GrossProfitReadsItsVersionAndWritesItBackUnchanged)
{
    WriteBytes(Path("in.grs"), GrossProfitFile());
    TbufGrossProfit b;
    b.LoadFromFile(Path("in.grs"));
    EXPECT_EQ(b.Items[1].Description, "Washers");
    EXPECT_EQ(b.Items[4].Quantity, 3);
    EXPECT_EQ(b.Rec.oedQuantity, 20);
    b.SaveToFile(Path("out.grs"));
    EXPECT_EQ(ReadWholeFile(Path("out.grs")), GrossProfitFile());
}

// A version 1.0 image: 51,200 bytes the calculators never read, the 50
// items (16-bit quantity, unit cost, unit price) and then the bytes of the
// old record, filled here with a pattern nobody should take.
std::vector<uint8_t> Version10File(const std::string& signature, size_t imageSize)
{
    Packer p;
    p.Header(signature, 1, 0);
    p.Fill(51200, 0xAB);
    for (int n = 1; n <= 50; ++n) {
        p.I16(static_cast<int16_t>(n <= 3 ? n * 10 : 0));
        p.F64(n <= 3 ? n * 1.25 : 0);
        p.F64(n <= 3 ? n * 2.0 : 0);
    }
    p.Bytes.resize(19 + imageSize, 0xCD);
    return p.Bytes;
}

// The weighted average buffer reads a gross profit file of version 1.0:
// quantities 10, 20, 30 at unit costs 1.25, 2.50, 3.75 and prices 2, 4, 6;
// the row totals come from them (12.50/20, 50/80, 112.50/180); the labels
// stay the buffer's. Saved again it is a version 1.1 weighted average file
// with exactly those rows.
TEST_F(ItemListFiles, Version10FileOfEitherCalculatorIsReadAndSavedAsTheCurrentVersion)
{
    WriteBytes(Path("old.grs"), Version10File("grs", 53680));
    TbufWtAvg b;
    b.Rec.lTotalCost = "Kept:";
    b.LoadFromFile(Path("old.grs"));
    ASSERT_EQ(b.Items.size(), 50u);
    EXPECT_EQ(b.Rec.lTotalCost, "Kept:");
    EXPECT_EQ(b.Items[2].Quantity, 30);
    EXPECT_EQ(b.Items[2].TotalCost, 112.5);
    EXPECT_EQ(b.Items[2].TotalPrice, 180);
    EXPECT_EQ(b.Items[2].Description, "");
    EXPECT_EQ(b.Rec.oedTotalCost, 12.5 + 50 + 112.5); // calculated after reading
    b.SaveToFile(Path("new.avg"));

    Packer p;
    p.Header("avg", 1, 1);
    const auto image = b.MainRecord().Image();
    p.Bytes.insert(p.Bytes.end(), image.begin(), image.end());
    p.I32(50);
    for (int n = 1; n <= 50; ++n) {
        const int q = n <= 3 ? n * 10 : 0;
        const double c = n <= 3 ? n * 1.25 : 0, s = n <= 3 ? n * 2.0 : 0;
        PackItem(p, {n, "", q, c, s}, q * c, q * s);
    }
    EXPECT_EQ(ReadWholeFile(Path("new.avg")), p.Bytes);
    TbufWtAvg reread;
    reread.LoadFromFile(Path("new.avg"));
    reread.SaveToFile(Path("again.avg"));
    EXPECT_EQ(ReadWholeFile(Path("again.avg")), p.Bytes);

    WriteBytes(Path("old.avg"), Version10File("avg", 54212));
    TbufGrossProfit g;
    g.LoadFromFile(Path("old.avg"));
    EXPECT_EQ(g.Rec.oedQuantity, 60);
    EXPECT_EQ(g.Rec.oedTotalSale, 20 + 80 + 180);
}

// A description may hold a tab (pasted into the grid) or a line break (read
// from a case file): the copy and the print show each as a blank, so every
// figure after it stays in its own field. By hand: 2 x 1.50 = 3.00 of cost,
// 2 x 2.00 = 4.00 of sale.
TEST_F(ItemListFiles, ATabOrLineBreakInADescriptionLeavesEveryFigureInItsField)
{
    TbufWtAvg saved;
    Fill(saved, {{1, "Nuts\tand\r\nbolts", 2, 1.5, 2}});
    saved.SaveToFile(Path("nuts.avg"));
    TbufWtAvg b;
    b.LoadFromFile(Path("nuts.avg"));
    ASSERT_EQ(b.Items[0].Description, "Nuts\tand\r\nbolts");
    const std::string text = b.ClipboardText();
    const size_t row = text.find("\r\n  1\t") + 2;
    std::vector<std::string> fields;
    std::stringstream line(text.substr(row, text.find("\r\n", row) - row));
    for (std::string f; std::getline(line, f, '\t');)
        fields.push_back(Trimmed(f));
    EXPECT_EQ(fields, (std::vector<std::string>{"1", "Nuts and  bolts", "2", "1.50", "2.00", "3.00", "4.00"}));

    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    b.OnPrint(report);
    report.Finish();
    const auto lines = recorder.TextLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1\tNuts and  bolts\t2\t1.50\t3.00"), lines.end());
}

TEST_F(ItemListFiles, LastFilesKeepTheirOwnNames)
{
    SetLastFileFolder(dir_.path().toStdString());
    TbufGrossProfit g;
    Fill(g, kItems);
    g.SaveLast();
    TbufWtAvg w;
    w.Items[0].Quantity = 4;
    w.SaveLast();
    EXPECT_TRUE(std::filesystem::exists(Path("Last.grs")));
    EXPECT_TRUE(std::filesystem::exists(Path("last.avg")));
    TbufGrossProfit again;
    again.LoadLast();
    EXPECT_EQ(again.Items[2].Description, "Hinges");
    EXPECT_EQ(again.Rec.oedQuantity, 20);
    SetLastFileFolder({});
}

// ---- hostile files -----------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
};

std::vector<uint8_t> Patched(const std::function<void(std::vector<uint8_t>&)>& patch)
{
    auto bytes = GrossProfitFile();
    patch(bytes);
    return bytes;
}

constexpr size_t kCountAt = 19 + 1580;
constexpr size_t kRowsAt = kCountAt + 4;

class HostileItemListFile : public ItemListFiles, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileItemListFile, IsRefusedWith601AndChangesNothing)
{
    WriteBytes(Path("bad.grs"), GetParam().bytes());
    TbufGrossProfit b;
    Fill(b, {{1, "Mine", 7, 1, 2}});
    b.Calculate();
    const auto image = b.MainRecord().Image();
    EXPECT_EQ(BusinessCode([&] { b.LoadFromFile(Path("bad.grs")); }), 601);
    EXPECT_EQ(b.MainRecord().Image(), image);
    EXPECT_EQ(b.Items.size(), 50u);
    EXPECT_EQ(b.Items[0].Description, "Mine");
    EXPECT_EQ(b.Items[0].Quantity, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileItemListFile,
    ::testing::Values(
        HostileCase{"Empty", [] { return std::vector<uint8_t>{}; }},
        HostileCase{"HeaderOnly", [] { auto b = GrossProfitFile(); b.resize(19); return b; }},
        HostileCase{"OtherCalculator", [] { return Patched([](auto& b) { b[1] = 'a'; b[2] = 'v'; b[3] = 'g'; }); }},
        HostileCase{"SignatureInCapitals", [] { return Patched([](auto& b) { b[1] = 'G'; }); }},
        HostileCase{"LaterVersion", [] { return Patched([](auto& b) { b[18] = 2; }); }},
        HostileCase{"CutInsideTheRows", [] { auto b = GrossProfitFile(); b.resize(b.size() - 1); return b; }},
        HostileCase{"TrailingBytes", [] { auto b = GrossProfitFile(); b.push_back(0); return b; }},
        HostileCase{"MoreRowsThanFifty", [] {
            return Patched([](auto& b) {
                b[kCountAt] = 51;
                b.insert(b.end(), b.end() - 72, b.end());
            });
        }},
        HostileCase{"NegativeCount", [] { return Patched([](auto& b) { std::memset(&b[kCountAt], 0xFF, 4); }); }},
        HostileCase{"CountBeyondTheFile", [] { return Patched([](auto& b) { b[kCountAt] = 0; b[kCountAt + 1] = 1; }); }},
        HostileCase{"RowNumberZero", [] { return Patched([](auto& b) { b[kRowsAt] = 0; }); }},
        HostileCase{"NotANumberInARow", [] {
            return Patched([](auto& b) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                std::memcpy(&b[kRowsAt + 72 + 40], &nan, 8);
            });
        }},
        HostileCase{"InfinityInTheRecord", [] {
            return Patched([](auto& b) {
                const double inf = std::numeric_limits<double>::infinity();
                std::memcpy(&b[19 + 1536], &inf, 8);
            });
        }},
        // A blank first row, then 22 rows of 99,999,999: 2,199,999,978
        // units do not fit the 32-bit total quantity.
        HostileCase{"QuantityTooLargeAfterABlankRow", [] {
            return Patched([](auto& b) {
                for (int row = 1; row <= 22; ++row) {
                    const int32_t q = 99'999'999;
                    std::memcpy(&b[kRowsAt + row * 72 + 32], &q, 4);
                }
                std::memset(&b[kRowsAt + 32], 0, 4);
            });
        }},
        HostileCase{"AmountsTooLargeToTotal", [] {
            return Patched([](auto& b) {
                const double huge = 1e308;
                std::memcpy(&b[kRowsAt + 40], &huge, 8); // 10 x 1e308 overflows
            });
        }},
        HostileCase{"Version10CutShort", [] { auto b = Version10File("grs", 53680); b.resize(19 + 52000); return b; }},
        HostileCase{"Version10OfAnotherKind", [] { return Version10File("pwr", 53680); }},
        HostileCase{"Version10NotANumber", [] {
            auto b = Version10File("grs", 53680);
            const double nan = std::numeric_limits<double>::quiet_NaN();
            std::memcpy(&b[19 + 51200 + 2], &nan, 8);
            return b;
        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read at all is the file system's error, not 601.
TEST_F(ItemListFiles, MissingFileIsAFileError)
{
    TbufWtAvg b;
    EXPECT_THROW(b.LoadFromFile(Path("none.avg")), ECaseFile);
}

// Another window's record comes over whole, labels included; the rows stay.
TEST(ItemList, CopyInputsTakesTheWholeRecord)
{
    TbufGrossProfit a, b;
    Fill(a, kItems);
    a.Rec.lQuantity = "Units:";
    a.Calculate();
    b.CopyInputsFrom(a);
    EXPECT_EQ(b.Rec.lQuantity, "Units:");
    EXPECT_EQ(b.Rec.oedTotalSale, 405.5);
    EXPECT_EQ(b.Items[0].Quantity, 0);
}

} // namespace
} // namespace kelro
