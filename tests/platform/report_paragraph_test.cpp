// Text flowed to a width: on the recording canvas every character of a
// 10-point font is 6 points wide, so an inch holds 12 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report_paragraph.h"
#include "platform/report_recorder.h"

namespace kelro {
namespace {

struct WrapCase {
    const char* name;
    std::string text;
    double inches;
    std::vector<std::string> lines;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapToWidthCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapToWidthCases, LinesFitTheWidth)
{
    TReportRecorder canvas;
    TReport report(canvas, ReportPageSetup{}, ReportFont{});
    const WrapCase& c = GetParam();
    EXPECT_EQ(WrapToWidth(report, c.text, c.inches), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, WrapToWidthCases,
    ::testing::Values(
        WrapCase{"FitsAsItIs", "a short one", 1.0, {"a short one"}},
        WrapCase{"EmptyText", "", 1.0, {""}},
        // Twelve characters a line; the blank where a line breaks is dropped.
        WrapCase{"BreaksAtBlanks", "the total of the payments", 1.0, {"the total of", "the payments"}},
        // A paragraph's indent stays on its first line only; two blanks
        // inside a line stay as they are.
        WrapCase{"IndentOnTheFirstLine", "   Bottom line?  Yes it is", 1.0, {"   Bottom", "line?  Yes", "it is"}},
        // A figure is never cut: wider than a line, it has one to itself.
        WrapCase{"FigureKeptWhole", "saves ($1,234,567.89). Yes", 1.0, {"saves", "($1,234,567.89).", "Yes"}},
        // A word of text wider than a line is cut where the line is full.
        WrapCase{"LongWordCut", "considerations, and", 0.75, {"consider-", "ations,", "and"}},
        // An indent that leaves no room for the first word is dropped.
        WrapCase{"IndentGivesWay", "     abcdefghijkl", 1.0, {"abcdefghijkl"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportParagraph, DigitsMakeAFigure)
{
    EXPECT_TRUE(HoldsDigit("($19,708.56)."));
    EXPECT_TRUE(HoldsDigit("42"));
    EXPECT_FALSE(HoldsDigit("considerations,"));
}

} // namespace
} // namespace kelro
