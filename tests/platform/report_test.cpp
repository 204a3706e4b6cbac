#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "platform/report.h"
#include "platform/report_qt.h"
#include "platform/report_recorder.h"

namespace kelro {
namespace {

// The recorder's fixed pitch: 0.6 x 10 pt / 72 = 1/12 inch per character.
constexpr double kChar10 = 1.0 / 12.0;

TReportJob Job(ReportBody body)
{
    TReportJob job;
    job.Title = "Test Report";
    job.Body = std::move(body);
    return job;
}

std::vector<RecordedItem> Texts(const TReportRecorder& rec)
{
    std::vector<RecordedItem> out;
    for (const auto& i : rec.Items())
        if (i.What == RecordedItem::Kind::Text)
            out.push_back(i);
    return out;
}

struct TabCase {
    const char* name;
    TabJustify justify;
    const char* text;
    double expectedX; // hand computed from position 2.0, width 3.0, margin 10 (0.1 in)
};

class TabJustifyTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabJustifyTest, TextSitsInItsColumn)
{
    const TabCase& c = GetParam();
    TReportRecorder rec;
    RenderReport(Job([&](TReport& r) {
                     r.ClearTabs();
                     r.SetTab(2.0, c.justify, 3.0, 10);
                     r.Print(std::string("\t") + c.text);
                 }),
                 rec);
    const auto texts = Texts(rec);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0].X, c.expectedX, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Report, TabJustifyTest,
    ::testing::Values(
        // left: position + margin = 2.0 + 0.1
        TabCase{"Left", TabJustify::Left, "abcdef", 2.1},
        // right: 2.0 + 3.0 - 0.1 - 6/12 = 4.4
        TabCase{"Right", TabJustify::Right, "abcdef", 4.4},
        // centre: 2.0 + (3.0 - 6/12) / 2 = 3.25
        TabCase{"Center", TabJustify::Center, "abcdef", 3.25}),
    [](const auto& info) { return std::string(info.param.name); });

// A line whose texts do not stand where they were put is laid out again:
// its texts move apart, a blank at least, inside the quarter inch of paper
// every printer leaves; what does not fit goes to a line of its own under
// it, and only a figure wider than the whole line becomes a run of '#' with
// its sign. The recorder's pitch is 1/12 inch, its paper 8.5 x 11 inches,
// so the printable line runs from 0.25 to 8.25 inches; each case prints on
// the line 1.0 inch down (lines 1/6 inch apart), and every place below is
// worked out by hand from those widths. The tabs are those of the
// single-page reports: tab 1 left-justified at 2.25, tab 2 right-justified
// at 4.25, both 2.0 wide with margin 0.02, so a caption starts at 2.27 and
// a value ends at 6.23.
constexpr double kLine1 = 1.0, kLine2 = 1.0 + 1.0 / 6.0, kLine3 = 1.0 + 2.0 / 6.0;
// The left end of n characters right-aligned at x.
constexpr double RightAt(double x, int n) { return x - n * kChar10; }
// 65 characters of money: "$1,000,...,000.00".
const std::string kWideMoney = [] {
    std::string text = "$1";
    for (int k = 0; k < 15; ++k)
        text += ",000";
    return text + ".00";
}();
// n times the word, a blank between.
std::string Words(const std::string& word, int n)
{
    std::string text = word;
    for (int k = 1; k < n; ++k)
        text += " " + word;
    return text;
}

struct ShownText {
    std::string text;
    double x;
    double y = kLine1;
};
struct LayoutCase {
    const char* name;
    std::function<void(TReport&)> body;
    std::vector<ShownText> shown; // every text drawn, in order
};
class LineLayout : public ::testing::TestWithParam<LayoutCase> {};

void SingleReportTabs(TReport& r)
{
    r.ClearTabs();
    r.SetTab(2.25, TabJustify::Left, 2.0, 2);
    r.SetTab(4.25, TabJustify::Right, 2.0, 2);
}

TEST_P(LineLayout, TextsStandApartOnThePrintablePaper)
{
    const LayoutCase& c = GetParam();
    TReportRecorder rec;
    RenderReport(Job([&](TReport& r) {
                     r.SetYPos(kLine1);
                     c.body(r);
                 }),
                 rec);
    const auto texts = Texts(rec);
    ASSERT_EQ(texts.size(), c.shown.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k].Text, c.shown[k].text) << k;
        EXPECT_NEAR(texts[k].X, c.shown[k].x, 1e-9) << texts[k].Text;
        EXPECT_NEAR(texts[k].Y, c.shown[k].y, 1e-9) << texts[k].Text;
        EXPECT_GE(texts[k].X, 0.25 - 1e-9) << texts[k].Text;
        EXPECT_LE(texts[k].X + static_cast<double>(texts[k].Text.size()) * kChar10, 8.25 + 1e-9) << texts[k].Text;
    }
    EXPECT_EQ(rec.Collisions(kChar10), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Report, LineLayout,
    ::testing::Values(
        // Apart and on the paper: as placed, the caption at 2.27 and the
        // value ending at 6.23.
        LayoutCase{"AsPlacedWhereItStands",
                   [](TReport& r) {
                       SingleReportTabs(r);
                       r.PrintLn("\tInterest For Term:\t$1,234.56");
                   },
                   {{"Interest For Term:", 2.27}, {"$1,234.56", RightAt(6.23, 9)}}},
        // 23 characters from 4.5 end at 6.4167; the figure right-aligned at
        // 7.0 would start at 6.0833, over them: it moves to a blank after,
        // 6.5.
        LayoutCase{"AFigureMovesRightOfItsCaption",
                   [](TReport& r) {
                       r.PrintLeft("Net Future Value (NFV):", 4.5);
                       r.PrintRight("$128,726.93", 7.0);
                       r.NewLine();
                   },
                   {{"Net Future Value (NFV):", 4.5}, {"$128,726.93", 4.5 + 24 * kChar10}}},
        // Eleven characters ending at 2.8, the next eleven would end at 3.7,
        // starting 0.0167 inch after the first: it moves to a blank after
        // it. Thirteen ending at 8.3 would pass the printable edge at 8.25.
        LayoutCase{"FiguresOfARowMoveAlongInsideThePaper",
                   [](TReport& r) {
                       r.PrintRight("$105,044.22", 2.8);
                       r.PrintRight("$130,000.00", 3.7);
                       r.PrintRight("($135,395.52)", 8.3);
                       r.NewLine();
                   },
                   {{"$105,044.22", RightAt(2.8, 11)},
                    {"$130,000.00", 2.8 + kChar10},
                    {"($135,395.52)", RightAt(8.25, 13)}}},
        // Nine characters right-aligned at 0.75 would start at 0.0.
        LayoutCase{"OffTheLeftEdgeMovesIn",
                   [](TReport& r) {
                       r.PrintRight("Period/Yr", 0.75);
                       r.NewLine();
                   },
                   {{"Period/Yr", 0.25}}},
        // A 34-character caption (2.8333 inches) and a 65-character figure
        // (5.4167) a blank apart take more than the 8 inches of a line: the
        // figure goes under, on the next line, where it was put (6.23 -
        // 65/12). The line after follows it.
        LayoutCase{"AFigureThatCannotFollowItsCaptionGoesUnderIt",
                   [](TReport& r) {
                       SingleReportTabs(r);
                       r.PrintLn("\tAccumulated Interest For The Term:\t" + kWideMoney);
                       r.PrintLn("\tNext:\t1");
                   },
                   {{"Accumulated Interest For The Term:", 2.27},
                    {kWideMoney, RightAt(6.23, 65), kLine2},
                    {"Next:", 2.27, kLine3},
                    {"1", RightAt(6.23, 1), kLine3}}},
        // Two captions and figures: the second caption, 60 characters from
        // 4.5, and its figure cannot follow the first pair on the line even
        // with every text pulled back from the printable edge (the caption
        // would start at 8.25 - 11/12 - 1/12 - 60/12 = 2.25, where the
        // first figure would have to end before 2.1667, inside its own
        // caption). Together they take the next line, pulled back from the
        // edge.
        LayoutCase{"ACaptionAndItsFigureMoveUnderTogether",
                   [](TReport& r) {
                       r.PrintLeft("Total Invested:", 0.5);
                       r.PrintRight("$130,000.00", 3.75);
                       r.PrintLeft(std::string(60, 'C'), 4.5);
                       r.PrintRight("$264,122.45", 7.75);
                       r.NewLine();
                   },
                   {{"Total Invested:", 0.5},
                    {"$130,000.00", RightAt(3.75, 11)},
                    {std::string(60, 'C'), RightAt(8.25, 72), kLine2},
                    {"$264,122.45", RightAt(8.25, 11), kLine2}}},
        // A figure of 104 characters is wider than the 8 inches (96
        // characters) of any line: on a line of its own, a run of '#' in its
        // parentheses fills the line. Its caption stays where it was.
        LayoutCase{"OnlyAFigureWiderThanTheLineIsARunWithItsSign",
                   [](TReport& r) {
                       SingleReportTabs(r);
                       r.PrintLn("\tFuture Value:\t($" + std::string(100, '9') + ")");
                   },
                   {{"Future Value:", 2.27}, {"(" + std::string(94, '#') + ")", 0.25, kLine2}}},
        // Alone on its line a figure of 123 characters is a minus sign and
        // 95 '#' across the 8 inches.
        LayoutCase{"ANegativeRunKeepsItsMinus",
                   [](TReport& r) {
                       r.PrintLeft("-" + std::string(120, '1') + ".5", 1.0);
                       r.NewLine();
                   },
                   {{"-" + std::string(95, '#'), 0.25}}},
        // 119 characters of words from 0.75: the 90 characters to 8.25 take
        // nine words of nine, the rest go on the next line from 0.75.
        LayoutCase{"TextWiderThanTheLineWrapsAtItsBlanks",
                   [](TReport& r) {
                       std::string text;
                       for (int k = 0; k < 12; ++k)
                           text += std::string(k == 0 ? "" : " ") + "ninechars";
                       r.PrintLeft(text, 0.75);
                       r.NewLine();
                   },
                   {{Words("ninechars", 9), 0.75}, {Words("ninechars", 3), 0.75, kLine2}}},
        // A line printed again where one stands (60 characters from 1.75):
        // a text that would run into it moves to the next line rather than
        // over it, and what follows it goes with it.
        LayoutCase{"NothingIsDrawnOverALineAlreadyShown",
                   [](TReport& r) {
                       r.PrintCenter(std::string(60, 'L'), 4.25);
                       r.NewLine();
                       r.SetYPos(kLine1);
                       r.PrintLeft("Prepared For: Pat Smith", 1.0);
                       r.PrintRight("Pat", 7.9);
                       r.NewLine();
                   },
                   {{std::string(60, 'L'), 4.25 - 30 * kChar10},
                    {"Prepared For: Pat Smith", 1.0, kLine2},
                    {"Pat", RightAt(7.9, 3), kLine2}}},
        // Text that is no figure moves too: "Page 12" would start at 3.9167
        // in the name ending at 4.3333, a date at 2.1667 in one ending at
        // 3.1667.
        LayoutCase{"TextThatIsNoFigureMovesApartToo",
                   [](TReport& r) {
                       r.PrintLeft("Prepared For: Alexandra Montgomery-Fitzwilliam", 0.5);
                       r.PrintRight("Page 12", 4.5);
                       r.NewLine();
                       r.PrintLeft("Alexandra Montgomery-Fitzwilliam", 0.5);
                       r.PrintRight("12/16/2026", 3.0);
                       r.NewLine();
                   },
                   {{"Prepared For: Alexandra Montgomery-Fitzwilliam", 0.5},
                    {"Page 12", 0.5 + 47 * kChar10},
                    {"Alexandra Montgomery-Fitzwilliam", 0.5, kLine2},
                    {"12/16/2026", 0.5 + 33 * kChar10, kLine2}}},
        // A caption and figure centred as one text, 30 + 83 characters,
        // would span 9.42 inches: they come apart at their blanks, the
        // caption from the printable edge and the figure under it, where it
        // ended centred (4.25 + 113/24).
        LayoutCase{"ACentredLineComesApartAtItsBlanks",
                   [](TReport& r) {
                       r.PrintCenter(
                           "Future Value:                 "
                           "$123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123.00",
                           4.25);
                       r.NewLine();
                   },
                   {{"Future Value:", 0.25},
                    {"$123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123,123.00",
                     RightAt(8.25, 83), kLine2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Report, EachTabMovesToTheNextStopAndTheLineEndResetsThem)
{
    // The common opening of a single-page report: c = 4.25, w = 2.0.
    TReportRecorder rec;
    RenderReport(Job([](TReport& r) {
                     r.ClearTabs();
                     r.SetTab(2.25, TabJustify::Left, 2.0, 2);
                     r.SetTab(4.25, TabJustify::Right, 2.0, 2);
                     r.Print("\tStart Date:   Monday");
                     r.Print("\t01/02/2026");
                     r.NewLine();
                     r.PrintLn("\tAmount:\t$5.00");
                 }),
                 rec);
    const auto t = Texts(rec);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(t[0].X, 2.27, 1e-9);                 // 2.25 + 0.02
    EXPECT_NEAR(t[1].X, 6.23 - 10 * kChar10, 1e-9);  // right edge 6.25 - 0.02, ten characters
    EXPECT_NEAR(t[2].X, 2.27, 1e-9);                 // a new line starts again at tab 1
    EXPECT_NEAR(t[3].X, 6.23 - 5 * kChar10, 1e-9);
    EXPECT_NEAR(t[2].Y - t[0].Y, 1.0 / 6.0, 1e-9);   // 6 lines per inch
    EXPECT_EQ(rec.TextLines(), (std::vector<std::string>{"Start Date:   Monday\t01/02/2026", "Amount:\t$5.00"}));
}

TEST(Report, PositionsLinesLeftAndCentring)
{
    TReportRecorder rec;
    int linesLeft = -1;
    RenderReport(Job([&](TReport& r) {
                     r.SetYPos(1.5);
                     r.SetBold(true);
                     r.PrintCenter("Title", 4.25);
                     r.SetBold(false);
                     // Page 11 in, margins 0, line 1/6 in, 0.2 of a line below
                     // the baseline: (11 - 1/30 - 1.5) * 6 = 56.8 -> 56 lines.
                     linesLeft = r.LinesLeft();
                     r.PrintRight("x", 7.9);
                 }),
                 rec);
    EXPECT_EQ(linesLeft, 56);
    const auto t = Texts(rec);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].X, 4.25 - 2.5 * kChar10, 1e-9); // five characters centred
    EXPECT_DOUBLE_EQ(t[0].Y, 1.5);
    EXPECT_TRUE(t[0].Font.Bold);
    EXPECT_FALSE(t[1].Font.Bold);
    EXPECT_NEAR(t[1].X, 7.9 - kChar10, 1e-9);
}

TEST(Report, PagesFollowNewPageAndTheRangeHidesOthers)
{
    TReportRecorder all;
    auto body = [](TReport& r) {
        r.PrintLn("one");
        r.NewPage();
        r.PrintLn("two");
        r.NewPage();
        r.PrintLn(std::to_string(r.CurrentPage()));
    };
    RenderReport(Job(body), all);
    EXPECT_EQ(all.Pages(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(all.TextLines(3), (std::vector<std::string>{"3"}));

    TReportRecorder second;
    TReportJob job = Job(body);
    job.Setup.FirstPage = 2;
    job.Setup.LastPage = 2;
    RenderReport(job, second);
    EXPECT_EQ(second.Pages(), (std::vector<int>{2}));
    EXPECT_EQ(second.TextLines(), (std::vector<std::string>{"two"}));
}

// Printers leave a quarter inch of the paper's edge unprinted. With no
// margins set, the first line moves down to where its characters (0.85 of
// 10 points above the baseline) start a quarter inch down: 0.25 + 8.5/72.
// Lines follow 1/6 inch apart while their characters (0.3 of 10 points
// below the baseline) end a quarter inch above the bottom, 10.75 - 3/72:
// 63 lines; the next one starts page 2, again a quarter inch down.
TEST(Report, TextBelowTheLastLineGoesOnANewPage)
{
    TReportRecorder rec;
    RenderReport(Job([](TReport& r) {
                     for (int i = 1; i <= 70; ++i)
                         r.PrintLn("line " + std::to_string(i));
                 }),
                 rec);
    ASSERT_EQ(rec.Pages(), (std::vector<int>{1, 2}));
    const auto first = rec.TextLines(1);
    ASSERT_EQ(first.size(), 63u);
    EXPECT_EQ(first.back(), "line 63");
    EXPECT_EQ(rec.TextLines(2).front(), "line 64");
    const double top = 0.25 + 8.5 / 72.0;
    for (const RecordedItem& i : rec.Items()) {
        EXPECT_GE(i.Y, top - 1e-9) << i.Text;
        EXPECT_LE(i.Y, 10.75 - 3.0 / 72.0 + 1e-9) << i.Text;
    }
    EXPECT_NEAR(Texts(rec)[0].Y, top, 1e-9);
    EXPECT_NEAR(Texts(rec)[1].Y, top + 1.0 / 6.0, 1e-9);
}

// Lines are 1/6 inch apart (6 to the inch) where the printer font's lines
// fit in that: up to 10 points. A larger body font spaces them 1.15 of its
// size apart so that they do not run into each other: 13.8 points at 12,
// 23 at 20. A title set larger than the body does not space them out, nor
// does a note set smaller than a large body.
struct LineHeightCase {
    const char* name;
    int printerFont;
    std::function<void(TReport&)> set; // before the first line ends
    double height;                     // inches
};
class LineHeight : public ::testing::TestWithParam<LineHeightCase> {};
TEST_P(LineHeight, FollowsTheFont)
{
    const LineHeightCase& c = GetParam();
    TReportRecorder rec;
    TReportJob job = Job([&](TReport& r) {
        r.SetYPos(1.0);
        c.set(r);
        r.PrintLn("first");
        r.PrintLn("second");
    });
    job.Font.Size = c.printerFont;
    RenderReport(job, rec);
    const auto t = Texts(rec);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[1].Y - t[0].Y, c.height, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(
    Report, LineHeight,
    ::testing::Values(LineHeightCase{"TenPoints", 10, [](TReport&) {}, 1.0 / 6.0},
                      LineHeightCase{"EightPoints", 8, [](TReport&) {}, 1.0 / 6.0},
                      LineHeightCase{"TwelvePoints", 12, [](TReport&) {}, 13.8 / 72.0},
                      LineHeightCase{"TwentyPoints", 20, [](TReport&) {}, 23.0 / 72.0},
                      LineHeightCase{"ATitleSetLarger", 10, [](TReport& r) { r.SetFontSize(14); }, 1.0 / 6.0},
                      LineHeightCase{"ANoteSetSmaller", 20, [](TReport& r) { r.SetFontSize(8); }, 1.0 / 6.0},
                      LineHeightCase{"ABodyFontOfTheReportsOwn", 20,
                                     [](TReport& r) { r.SetFont("Courier New", 10); }, 1.0 / 6.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule drawn in characters is made of texts that run into one another on
// purpose (18 underscores right-aligned a column of 12 apart): they stand.
TEST(Report, RulesOfCharactersMayMeet)
{
    TReportRecorder rec;
    RenderReport(Job([](TReport& r) {
                     r.SetYPos(1.0);
                     r.PrintLeft("Total:", 0.75);
                     r.PrintRight(std::string(18, '_'), 4.5);
                     r.PrintRight(std::string(18, '_'), 5.5);
                     r.NewLine();
                 }),
                 rec);
    const auto t = Texts(rec);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[1].X, RightAt(4.5, 18), 1e-9);
    EXPECT_NEAR(t[2].X, RightAt(5.5, 18), 1e-9);
    EXPECT_NEAR(t[2].Y, 1.0, 1e-9);
}

// Asking where the print position is ends the layout of the line: a rule
// drawn under it goes under the line its figure moved to.
TEST(Report, YPosIsBelowALineThatMovedUnder)
{
    TReportRecorder rec;
    double y = 0;
    RenderReport(Job([&](TReport& r) {
                     r.SetYPos(1.0);
                     r.PrintLeft(std::string(80, 'C'), 0.5);
                     r.PrintRight("$1,234,567,890.00", 6.0);
                     y = r.YPos();
                 }),
                 rec);
    // 80 characters from 0.5 end at 7.1667; the 17-character figure (1.4167
    // inches) a blank after them would end at 8.6667, and the two take more
    // than the 8 inches of the line: it goes under.
    EXPECT_NEAR(y, 1.0 + 1.0 / 6.0, 1e-9);
    EXPECT_EQ(rec.TextLines(), (std::vector<std::string>{std::string(80, 'C'), "$1,234,567,890.00"}));
}

TEST(Report, MarginsMoveTheFirstLineAndLinesAndBoxesAreKept)
{
    TReportRecorder rec;
    TReportJob job = Job([](TReport& r) {
        r.PrintLn("top");
        r.Line(0.2, 2.0, 8.0, 2.0);
        r.Box(1.0, 1.0, 2.0, 2.0);
    });
    job.Setup.MarginTop = 0.5;
    job.Setup.MarginLeft = 0.75;
    RenderReport(job, rec);
    ASSERT_EQ(rec.Items().size(), 3u);
    EXPECT_NEAR(rec.Items()[0].X, 0.75, 1e-9);
    EXPECT_NEAR(rec.Items()[0].Y, 0.5 + 0.8 / 6.0, 1e-9); // margin + ascent of one line
    EXPECT_EQ(rec.Items()[1].What, RecordedItem::Kind::Line);
    EXPECT_EQ(rec.Items()[2].What, RecordedItem::Kind::Box);
}

TEST(Report, ScopedRecorderTakesTheJobInsteadOfThePrinter)
{
    ScopedReportRecorder recorder;
    TReportJob job = Job([](TReport& r) { r.PrintLn("hello"); });
    job.PrinterName = "Office";
    RunReport(job);
    ASSERT_EQ(recorder.Runs().size(), 1u);
    EXPECT_EQ(recorder.Runs()[0].Job.PrinterName, "Office");
    EXPECT_EQ(recorder.Last().TextLines(), (std::vector<std::string>{"hello"}));
}

TEST(Report, PdfFileReadsBackWithTheExpectedLines)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("report.pdf").toStdString();
    TReportJob job = Job([](TReport& r) {
        r.ClearTabs();
        r.SetTab(2.25, TabJustify::Left, 2.0, 2);
        r.SetTab(4.25, TabJustify::Right, 2.0, 2);
        r.SetYPos(1.5);
        r.SetBold(true);
        r.PrintCenter("Loan Calculator 1", 4.25);
        r.SetBold(false);
        r.NewLine();
        r.NewLine();
        r.PrintLn("\tAmount of Loan?:\t$100,000.00");
        r.PrintLn("\tTotal Periods? (#):\t360");
        r.NewPage();
        r.PrintLn("\tSecond page\tend");
    });
    PrintReportToPdf(job, path);

    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList lines;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    EXPECT_EQ(lines, (QStringList{"Loan Calculator 1", "Amount of Loan?: $100,000.00", "Total Periods? (#): 360",
                                  "Second page end"}));
    EXPECT_EQ(text.count('\f'), 2); // two pages
}

// The words pdftotext reads from a PDF file's first page, each with its box
// in points (72 to the inch) from the page's top left corner.
struct PdfWord {
    QString text;
    double left, top, right, bottom;
};
std::vector<PdfWord> PdfWords(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    p.waitForFinished(20000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto found = m.next();
        words.push_back({found.captured(5), found.captured(1).toDouble(), found.captured(2).toDouble(),
                         found.captured(3).toDouble(), found.captured(4).toDouble()});
    }
    return words;
}

// Text in a fixed-pitch face goes to the page a line at a time; text it has
// no plain glyphs for (a dagger, an accent) and text in other faces is laid
// out on its own. Mixed on one line they must all read back, each word
// where it was put: a left-aligned word starting at its x, a right-aligned
// one ending there (in points, 72 to the inch, as pdftotext measures words
// by the widths the file gives its glyphs).
struct PlacedWord {
    QString text;
    bool rightAligned;
    double points;
};
struct MixedLineCase {
    const char* name;
    std::function<void(TReport&)> body;
    std::vector<PlacedWord> words;
};
class PdfMixedLines : public ::testing::TestWithParam<MixedLineCase> {};

TEST_P(PdfMixedLines, WordsReadBackWhereTheyWerePut)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const std::string path = dir.filePath("report.pdf").toStdString();
    PrintReportToPdf(Job(GetParam().body), path, "C");
    QStringList texts;
    std::vector<std::pair<double, double>> edges;
    for (const PdfWord& w : PdfWords(QString::fromStdString(path))) {
        texts << w.text;
        edges.push_back({w.left, w.right});
    }
    // pdftotext orders words by its own reading of the page: find each.
    const std::vector<PlacedWord>& want = GetParam().words;
    ASSERT_EQ(static_cast<size_t>(texts.size()), want.size()) << texts.join(' ').toStdString();
    for (const PlacedWord& w : want) {
        const qsizetype k = texts.indexOf(w.text);
        ASSERT_GE(k, 0) << w.text.toStdString() << " is missing from " << texts.join(' ').toStdString();
        const auto& [left, right] = edges[static_cast<size_t>(k)];
        EXPECT_NEAR(w.rightAligned ? right : left, w.points, 0.01) << w.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, PdfMixedLines,
    ::testing::Values(
        MixedLineCase{"AsciiAndDagger",
                      [](TReport& r) {
                          r.PrintRight("12/01", 1.0);
                          r.PrintRight("$1,264.14\u2020", 3.0);
                          r.PrintRight("$180.81", 5.0);
                          r.NewLine();
                      },
                      {{"12/01", true, 72}, {"$1,264.14\u2020", true, 216}, {"$180.81", true, 360}}},
        MixedLineCase{"AccentBetweenPlainTexts",
                      [](TReport& r) {
                          r.PrintLeft("Prepared", 0.5);
                          r.PrintLeft("Ren\u00e9e", 2.5);
                          r.PrintRight("Page:1", 7.5);
                          r.NewLine();
                      },
                      {{"Prepared", false, 36}, {"Ren\u00e9e", false, 180}, {"Page:1", true, 540}}},
        MixedLineCase{"StylesAndAProportionalFace",
                      [](TReport& r) {
                          r.SetBold(true);
                          r.PrintLeft("Bold", 0.5);
                          r.SetBold(false);
                          r.SetItalic(true);
                          r.PrintRight("Italic", 3.0);
                          r.SetItalic(false);
                          r.SetFont("Times New Roman", 10);
                          r.PrintRight("Serif", 5.0);
                          r.SetFont("Courier New", 10);
                          r.PrintRight("Mono", 7.5);
                          r.NewLine();
                          r.PrintLeft("Next", 0.5);
                          r.NewLine();
                      },
                      {{"Bold", false, 36}, {"Italic", true, 216}, {"Serif", true, 360}, {"Mono", true, 540},
                       {"Next", false, 36}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A figure too wide for its column on the printer's own face moves a blank
// after its caption, whole: its left end one character after the caption's
// right end (a character as wide as the face prints it, the caption's width
// over its nine characters).
TEST(Report, PdfFigureMovesABlankAfterItsCaption)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const std::string path = dir.filePath("report.pdf").toStdString();
    PrintReportToPdf(Job([](TReport& r) {
                         r.ClearTabs();
                         r.SetTab(2.25, TabJustify::Left, 2.0, 2);
                         r.SetTab(4.25, TabJustify::Right, 2.0, 2);
                         r.PrintLn("\tInterest:\t($1,234,567,890,123,456,789,012,345,678.00)");
                     }),
                     path, "C");
    const auto words = PdfWords(QString::fromStdString(path));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Interest:");
    EXPECT_EQ(words[1].text, "($1,234,567,890,123,456,789,012,345,678.00)");
    EXPECT_NEAR(words[0].left, 163.44, 0.01); // 2.27 inches
    const double character = (words[0].right - words[0].left) / 9;
    EXPECT_NEAR(words[1].left - words[0].right, character, 0.05);
}

// Paper by the locale's country: Letter where Unicode CLDR's measurement
// data lists US-Letter (BZ CA CL CO CR GT MX NI PA PH PR SV US VE), A4
// elsewhere, Letter when the locale names no country.
struct PaperCase {
    const char* locale;
    QPageSize::PageSizeId paper;
};
class LocalePaper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(LocalePaper, FollowsTheCountry)
{
    EXPECT_EQ(PaperOfLocale(GetParam().locale).id(), GetParam().paper) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Report, LocalePaper,
    ::testing::Values(PaperCase{"en_US.UTF-8", QPageSize::Letter}, PaperCase{"en_US", QPageSize::Letter},
                      PaperCase{"es_US.UTF-8", QPageSize::Letter}, PaperCase{"en_CA.UTF-8", QPageSize::Letter},
                      PaperCase{"fr_CA.UTF-8", QPageSize::Letter}, PaperCase{"es_MX.UTF-8", QPageSize::Letter},
                      PaperCase{"en_PH.UTF-8", QPageSize::Letter}, PaperCase{"de_DE.UTF-8", QPageSize::A4},
                      PaperCase{"en_GB.UTF-8", QPageSize::A4}, PaperCase{"fr_FR@euro", QPageSize::A4},
                      PaperCase{"sr_RS.UTF-8@latin", QPageSize::A4}, PaperCase{"ja_JP.eucJP", QPageSize::A4},
                      PaperCase{"C", QPageSize::Letter}, PaperCase{"C.UTF-8", QPageSize::Letter},
                      PaperCase{"POSIX", QPageSize::Letter}, PaperCase{"", QPageSize::Letter},
                      PaperCase{"en", QPageSize::Letter}));

TEST(Report, ChosenPrintersPaperComesBeforeTheLocales)
{
    EXPECT_EQ(ReportPaper(QPageSize(QPageSize::A5), "en_US.UTF-8").id(), QPageSize::A5);
    EXPECT_EQ(ReportPaper(QPageSize(QPageSize::Legal), "de_DE.UTF-8").id(), QPageSize::Legal);
    EXPECT_EQ(ReportPaper(QPageSize(), "en_US.UTF-8").id(), QPageSize::Letter);
    EXPECT_EQ(ReportPaper(QPageSize(), "de_DE.UTF-8").id(), QPageSize::A4);
}

// A PDF's page is the locale's paper: 612 x 792 points for Letter (8.5 x 11
// inches), 595 x 842 for A4 (210 x 297 mm), as the file's media box says.
struct PdfPaperCase {
    const char* locale;
    const char* mediaBox;
};
class PdfPaper : public ::testing::TestWithParam<PdfPaperCase> {};

TEST_P(PdfPaper, PdfPageIsTheLocalesPaper)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("report.pdf").toStdString();
    PrintReportToPdf(Job([](TReport& r) { r.PrintLn("hello"); }), path, GetParam().locale);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const qsizetype at = pdf.indexOf("/MediaBox");
    EXPECT_TRUE(pdf.contains(GetParam().mediaBox)) << GetParam().locale << ": " << pdf.mid(at, 40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Report, PdfPaper,
                         ::testing::Values(PdfPaperCase{"en_US.UTF-8", "/MediaBox [0 0 612.000000 792.000000]"},
                                           PdfPaperCase{"C", "/MediaBox [0 0 612.000000 792.000000]"},
                                           PdfPaperCase{"de_DE.UTF-8", "/MediaBox [0 0 595.000000 842.000000]"}));

TEST(Report, PdfSavedThroughALinkKeepsTheLinkAndThePermissions)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath("out");
    {
        QFile f(d.filePath("out/report.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(d.filePath("out/report.pdf"), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link("out/report.pdf", d.filePath("report.pdf")));
    PrintReportToPdf(Job([](TReport& r) { r.PrintLn("hello"); }), d.filePath("report.pdf").toStdString(), "C");
    EXPECT_TRUE(QFileInfo(d.filePath("report.pdf")).isSymLink());
    EXPECT_GT(QFileInfo(d.filePath("out/report.pdf")).size(), 0);
    EXPECT_EQ(QFile::permissions(d.filePath("out/report.pdf")) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// A PDF written next to the temporary a crash left behind while it was
// written takes that temporary away, and leaves none of its own or of
// another file's.
TEST(Report, PdfRemovesItsOwnTemporaryLeftByACrash)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    for (const char* name : {".report.pdf.kelro55-tmp-aB3x9Z", ".other.pdf.kelro55-tmp-aB3x9Z"}) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a page");
    }
    PrintReportToPdf(Job([](TReport& r) { r.PrintLn("hello"); }), d.filePath("report.pdf").toStdString(), "C");
    const QStringList left = d.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, QStringList({".other.pdf.kelro55-tmp-aB3x9Z", "report.pdf"}));
}

// The preview opens large enough to read a page: most of the screen.
TEST(Report, PreviewOpensOverMostOfTheScreen)
{
    QSize seen;
    QRect area;
    // Polls until the modal preview is up, so the test cannot hang on it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            seen = preview->size();
            area = preview->screen()->availableGeometry();
            preview->reject();
        }
    });
    poll.start(10);
    PreviewReport(Job([](TReport& r) { r.PrintLn("hello"); }));
    ASSERT_TRUE(seen.isValid());
    EXPECT_GE(seen.width(), area.width() * 7 / 10);
    EXPECT_GE(seen.height(), area.height() * 8 / 10);
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Seven pages of figures: a PDF of some tens of kilobytes.
TReportJob LongReport()
{
    return Job([](TReport& r) {
        for (int i = 1; i <= 400; ++i)
            r.PrintLn("Payment " + std::to_string(i) + "   $1,264.14   $180.81   $1,083.33   $" +
                      std::to_string(200000 - i * 181) + ".19");
    });
}

// How a disk runs out of room under a file being written: the system itself
// refuses the write, and nothing in the program is told beforehand.
enum class Shortage {
    FullDisk,  // a small file system of the test's own, filled up (mounting it takes root)
    SizeLimit, // the limit on the size of a file this process writes (anyone may set it)
};

// A folder where, once LeaveRoom is called, writes fail for want of room.
class ShortOfRoom {
public:
    explicit ShortOfRoom(Shortage how) : how_(how)
    {
        if (how_ != Shortage::FullDisk)
            return;
        mounted_ = ::mount("tmpfs", Local(Folder()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=1m,mode=0700") == 0;
        if (!mounted_) {
            skipReason_ = std::string("a small disk of the test's own cannot be mounted: ") + std::strerror(errno);
            return;
        }
        QDir(Folder()).mkdir("filler");
    }
    ~ShortOfRoom()
    {
        MakeRoom();
        if (mounted_)
            ::umount2(Local(Folder()).constData(), MNT_DETACH);
    }
    ShortOfRoom(const ShortOfRoom&) = delete;
    ShortOfRoom& operator=(const ShortOfRoom&) = delete;

    const std::string& SkipReason() const { return skipReason_; }
    QString Folder() const { return dir_.path(); }
    QString File(const char* name) const { return dir_.filePath(name); }

    // From now on at most `room` bytes more fit (in a file, for the limit).
    void LeaveRoom(off_t room)
    {
        if (how_ == Shortage::SizeLimit) {
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            // Past the limit the system also sends a signal that would end
            // the test; a full disk sends none.
            previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved_;
            limit.rlim_cur = static_cast<rlim_t>(room);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            limited_ = true;
            return;
        }
        const int fd = ::open(Local(Filler()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(64 * 1024, 'x');
        off_t size = 0;
        for (ssize_t w = 0; (w = ::write(fd, block.data(), block.size())) > 0;)
            size += w;
        ASSERT_EQ(errno, ENOSPC);
        // Every page of the disk is taken; whole pages go back.
        ASSERT_EQ(::ftruncate(fd, size - std::min(size, room)), 0);
        ::close(fd);
    }
    void MakeRoom()
    {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, previousHandler_);
            limited_ = false;
        }
        if (mounted_)
            QFile::remove(Filler());
    }

private:
    static QByteArray Local(const QString& path) { return QFile::encodeName(path); }
    QString Filler() const { return dir_.filePath("filler/filler"); }

    QTemporaryDir dir_;
    Shortage how_;
    bool mounted_ = false;
    bool limited_ = false;
    std::string skipReason_;
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// The two ways a PDF is written: asked for by name, and by a printer the
// print dialog set to print to a file.
enum class PdfRoute { ReportToPdf, PrinterToFile };

void WritePdf(PdfRoute route, const TReportJob& job, const QString& path)
{
    if (route == PdfRoute::ReportToPdf) {
        PrintReportToPdf(job, path.toStdString(), "C");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(path); // a .pdf name: the printer writes a PDF
    PaintReport(job, printer);
}

struct FullDiskCase {
    const char* name;
    Shortage how;
    off_t room;
    PdfRoute route;
    const char* reason; // the system's words for the refused write
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
class PdfOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(PdfOnAFullDisk, TheFailureIsRaisedAndTheOldFileKept)
{
    const FullDiskCase& c = GetParam();
    ShortOfRoom disk(c.how);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const QString path = disk.File("report.pdf");
    PrintReportToPdf(Job([](TReport& r) { r.PrintLn("The report printed before"); }), path.toStdString(), "C");
    const QByteArray old = Contents(path);
    ASSERT_TRUE(old.startsWith("%PDF-"));

    disk.LeaveRoom(c.room);
    std::string error;
    try {
        WritePdf(c.route, LongReport(), path);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    disk.MakeRoom();

    EXPECT_EQ(error, "Cannot write " + path.toStdString() + ": " + c.reason + ".");
    EXPECT_TRUE(Contents(path) == old) << "the old PDF was changed";
    EXPECT_EQ(FilesIn(disk.Folder()), QStringList{"report.pdf"}); // no temporary left
    // With room again the same report is written whole.
    WritePdf(c.route, LongReport(), path);
    const QByteArray written = Contents(path);
    EXPECT_GT(written.size(), c.room) << "the report must need more room than there was";
    EXPECT_TRUE(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF"));
}

INSTANTIATE_TEST_SUITE_P(
    Report, PdfOnAFullDisk,
    ::testing::Values(
        FullDiskCase{"FullDiskNoRoom", Shortage::FullDisk, 0, PdfRoute::ReportToPdf, "No space left on device"},
        FullDiskCase{"FullDisk16KiB", Shortage::FullDisk, 16384, PdfRoute::ReportToPdf, "No space left on device"},
        FullDiskCase{"FullDiskPrinterToFile", Shortage::FullDisk, 16384, PdfRoute::PrinterToFile,
                     "No space left on device"},
        FullDiskCase{"SizeLimitNoRoom", Shortage::SizeLimit, 0, PdfRoute::ReportToPdf, "File too large"},
        FullDiskCase{"SizeLimit16KiB", Shortage::SizeLimit, 16384, PdfRoute::ReportToPdf, "File too large"},
        FullDiskCase{"SizeLimitPrinterToFile", Shortage::SizeLimit, 16384, PdfRoute::PrinterToFile,
                     "File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// The preview's Print with the print dialog's "Print to File": on a full
// disk the user is told and the old file stays; with room the file is
// written.
class PreviewPrintToFile : public ::testing::TestWithParam<Shortage> {};

TEST_P(PreviewPrintToFile, AFullDiskIsReportedAndRoomWritesTheFile)
{
    ShortOfRoom disk(GetParam());
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const QString path = disk.File("report.pdf");
    PrintReportToPdf(Job([](TReport& r) { r.PrintLn("The report printed before"); }), path.toStdString(), "C");
    const QByteArray old = Contents(path);

    ScopedMessageRecorder boxes;
    std::vector<MessageRequest> onFullDisk;
    QByteArray afterFullDisk;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll.stop();
        // What the print dialog sets for "Print to File", and its OK.
        dialog->printer()->setOutputFileName(path);
        auto* pages = dialog->findChild<QPrintPreviewWidget*>();
        disk.LeaveRoom(0);
        pages->print();
        disk.MakeRoom();
        onFullDisk = boxes.Messages();
        afterFullDisk = Contents(path);
        pages->print();
        dialog->reject();
    });
    poll.start(10);
    PreviewReport(LongReport());

    ASSERT_EQ(onFullDisk.size(), 1u);
    EXPECT_EQ(onFullDisk[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(onFullDisk[0].Text.startsWith("Cannot write " + path + ": ")) << onFullDisk[0].Text.toStdString();
    EXPECT_TRUE(afterFullDisk == old) << "the old PDF was changed";
    EXPECT_EQ(boxes.Messages().size(), 1u); // none for the print with room
    const QByteArray written = Contents(path);
    EXPECT_TRUE(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF"));
    EXPECT_NE(written, old);
    EXPECT_EQ(FilesIn(disk.Folder()), QStringList{"report.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Report, PreviewPrintToFile, ::testing::Values(Shortage::FullDisk, Shortage::SizeLimit),
                         [](const auto& info) {
                             return std::string(info.param == Shortage::FullDisk ? "FullDisk" : "SizeLimit");
                         });

// The pages of a PDF file as poppler draws them, in grey, at dpi.
std::vector<QImage> PdfPages(const QString& pdf, int dpi)
{
    QTemporaryDir dir;
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", pdf, dir.filePath("page")});
    p.waitForFinished(60000);
    std::vector<QImage> pages;
    for (const QString& name : QDir(dir.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name))
        pages.push_back(QImage(dir.filePath(name)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The pages as the print preview shows them, each drawn alone at dpi, in
// grey.
std::vector<QImage> PreviewPages(const TReportJob& job, int dpi)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&job](QPrinter* p) { PaintReport(job, *p); });
    preview.updatePreview();
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Inch);
    const QSize size(qRound(paper.width() * dpi), qRound(paper.height() * dpi));
    // Each page is an item of the preview's scene, drawn with a border
    // (its shadow) as wide on every side.
    QGraphicsScene* scene = preview.findChild<QGraphicsView*>()->scene();
    QList<QGraphicsItem*> items = scene->items();
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->pos().y() < b->pos().y(); });
    std::vector<QImage> pages;
    for (QGraphicsItem* item : items) {
        const QRectF drawn = item->boundingRect();
        const QRectF page(0, 0, drawn.width() + 2 * drawn.left(), drawn.height() + 2 * drawn.top());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene->render(&painter, QRectF(image.rect()), item->mapRectToScene(page));
        painter.end();
        pages.push_back(image.convertToFormat(QImage::Format_Grayscale8));
    }
    return pages;
}

// Ink: the pixels of a grey page darker than middle grey.
std::vector<bool> Ink(const QImage& grey)
{
    std::vector<bool> ink(static_cast<size_t>(grey.width() * grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ink[static_cast<size_t>(y * grey.width() + x)] = grey.constScanLine(y)[x] < 192;
    return ink;
}

// Ink of one drawing of a page with no ink of the other within two pixels,
// counted both ways. Rasterisers shade a glyph's or a thin rule's edge
// differently and round a baseline to either of two rows, which moves ink
// by a pixel; a text drawn elsewhere or in another face does not find its
// ink again.
int InkApart(const QImage& one, const QImage& other)
{
    if (one.size() != other.size())
        return one.width() * one.height();
    const int w = one.width(), h = one.height();
    const std::vector<bool> a = Ink(one), b = Ink(other);
    auto near = [w, h](const std::vector<bool>& ink, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h &&
                    ink[static_cast<size_t>((y + dy) * w + x + dx)])
                    return true;
        return false;
    };
    int apart = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = static_cast<size_t>(y * w + x);
            apart += (a[k] && !near(b, x, y)) + (b[k] && !near(a, x, y));
        }
    return apart;
}

struct LookCase {
    const char* name;
    std::function<void(TReport&)> body;
    bool struckOut = false; // the printer font's style
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
class PreviewLikeThePdf : public ::testing::TestWithParam<LookCase> {};

// The preview draws texts one by one and the PDF a line of them at once:
// the preview's pages must still show what poppler shows of the PDF's.
// (At 100 dots per inch the two drawings of these pages leave no ink apart;
// the PDF's page moved 3 pixels, a third of a character, leaves 54 to 5,600.)
TEST_P(PreviewLikeThePdf, EveryPageShowsTheSame)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    constexpr int kDpi = 100;
    TReportJob job = Job(GetParam().body);
    job.Font.StrikeOut = GetParam().struckOut;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    PrintReportToPdf(job, pdf.toStdString(), "C");
    const std::vector<QImage> printed = PdfPages(pdf, kDpi);
    const std::vector<QImage> previewed = PreviewPages(job, kDpi);
    ASSERT_FALSE(printed.empty());
    ASSERT_EQ(previewed.size(), printed.size());
    for (size_t k = 0; k < printed.size(); ++k) {
        ASSERT_EQ(previewed[k].size(), printed[k].size()) << "page " << k + 1;
        EXPECT_LE(InkApart(previewed[k], printed[k]), 20) << "page " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, PreviewLikeThePdf,
    ::testing::Values(
        // A schedule: figures right-aligned at tab stops, bold and italic
        // heads, rules, pages after pages.
        LookCase{"ScheduleLines",
                 [](TReport& r) {
                     r.SetBold(true);
                     r.PrintCenter("Amortization Schedule", 4.25);
                     r.SetBold(false);
                     r.NewLine();
                     r.SetBold(true);
                     r.SetItalic(true);
                     r.PrintRight("Date", 2.0);
                     r.PrintRight("Payment", 3.5);
                     r.PrintRight("Balance", 7.75);
                     r.SetBold(false);
                     r.SetItalic(false);
                     r.SetYPos(r.YPos() + 0.07);
                     r.Line(0.3, r.YPos(), 8.0, r.YPos());
                     for (int i = 1; i <= 80; ++i) {
                         r.NewLine();
                         r.PrintRight(std::to_string(i) + "/01", 0.75);
                         r.PrintRight("02/01/2025", 2.0);
                         r.PrintRight("$1,264.14", 3.5);
                         r.PrintRight("$" + std::to_string(200000 - i * 181) + ".19", 7.75);
                     }
                 }},
        // Texts of other faces and marks among the fixed-pitch ones.
        LookCase{"FacesAndMarks",
                 [](TReport& r) {
                     r.PrintLeft("Prepared", 0.5);
                     r.PrintLeft("Ren\u00e9e \u2020", 2.5);
                     r.SetUnderline(true);
                     r.PrintRight("Totals", 7.5);
                     r.SetUnderline(false);
                     r.NewLine();
                     r.SetFont("Times New Roman", 12);
                     r.PrintLeft("Serif", 0.5);
                     r.SetFont("Arial", 10);
                     r.SetBold(true);
                     r.PrintLeft("Sans", 2.5);
                     r.SetBold(false);
                     r.NewLine();
                 }},
        // A printer font chosen struck out strikes out every text.
        LookCase{"StruckOutPrinterFont",
                 [](TReport& r) {
                     r.PrintLeft("Prepared", 0.5);
                     r.PrintRight("$1,264.14", 3.5);
                     r.PrintRight("$180.81", 4.75);
                     r.NewLine();
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest run of ink along a row of the rows from top to bottom that
// meets the columns from left to right, in pixels: a rule drawn there.
std::pair<int, int> LongestRun(const QImage& grey, int top, int bottom, int left, int right)
{
    std::pair<int, int> longest{0, -1};
    for (int y = std::max(top, 0); y <= std::min(bottom, grey.height() - 1); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width();) {
            if (row[x] >= 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < grey.width() && row[x] < 128)
                ++x;
            if (x - 1 >= left && start <= right && x - 1 - start > longest.second - longest.first)
                longest = {start, x - 1};
        }
    }
    return longest;
}

// An underlined or struck-out text carries its rule under or through itself
// alone: from where the text starts to where it ends, and no further (not
// from the page's edge, not across the gap to the next ruled text).
struct RuledCase {
    const char* name;
    bool struckOut; // else underlined
    std::function<void(TReport&)> body;
    std::vector<QString> words;
};
void PrintTo(const RuledCase& c, std::ostream* os) { *os << c.name; }
class PdfRuledWords : public ::testing::TestWithParam<RuledCase> {};

TEST_P(PdfRuledWords, EachRuleSpansItsOwnText)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftotext or pdftoppm is not installed";
    const RuledCase& c = GetParam();
    TReportJob job = Job(c.body);
    job.Font.Underline = !c.struckOut;
    job.Font.StrikeOut = c.struckOut;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    PrintReportToPdf(job, pdf.toStdString(), "C");
    constexpr double kPixelsPerPoint = 2; // 144 dots per inch
    const std::vector<QImage> pages = PdfPages(pdf, 144);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_EQ(words.size(), c.words.size());
    for (const QString& text : c.words) {
        const auto w = std::find_if(words.begin(), words.end(), [&](const PdfWord& x) { return x.text == text; });
        ASSERT_NE(w, words.end()) << text.toStdString();
        // pdftotext's box runs from the font's ascent to its descent: an
        // underline lies in its lower part, a strike-out line in its middle.
        const int left = qRound(w->left * kPixelsPerPoint), right = qRound(w->right * kPixelsPerPoint);
        const auto [start, end] = LongestRun(pages[0], qRound(w->top * kPixelsPerPoint),
                                             qRound(w->bottom * kPixelsPerPoint), left, right);
        // The rule is the longest run: longer than any stroke of a letter.
        EXPECT_GT(end - start, (right - left) * 3 / 4) << text.toStdString() << ": no rule found";
        EXPECT_NEAR(start, left, 3) << text.toStdString();
        EXPECT_NEAR(end, right, 3) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, PdfRuledWords,
    ::testing::Values(
        RuledCase{"UnderlinedLeftAndRight", false,
                  [](TReport& r) {
                      r.PrintLeft("Assets", 1.0);
                      r.PrintRight("$1,264.14", 7.5);
                      r.NewLine();
                  },
                  {"Assets", "$1,264.14"}},
        RuledCase{"UnderlinedBoldHeadsOnOneLine", false,
                  [](TReport& r) {
                      r.SetBold(true);
                      r.PrintRight("Payment", 3.5);
                      r.PrintRight("Principal", 4.75);
                      r.PrintRight("Interest", 6.5);
                      r.NewLine();
                  },
                  {"Payment", "Principal", "Interest"}},
        RuledCase{"StruckOut", true,
                  [](TReport& r) {
                      r.PrintLeft("Prepared", 0.5);
                      r.PrintRight("$180.81", 4.75);
                      r.NewLine();
                  },
                  {"Prepared", "$180.81"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
