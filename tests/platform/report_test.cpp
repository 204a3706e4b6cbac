#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <fstream>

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

TEST(Report, TextBelowTheLastLineGoesOnANewPage)
{
    TReportRecorder rec;
    RenderReport(Job([](TReport& r) {
                     // 66 lines of 1/6 inch fill an 11-inch page with no margins.
                     for (int i = 1; i <= 70; ++i)
                         r.PrintLn("line " + std::to_string(i));
                 }),
                 rec);
    ASSERT_EQ(rec.Pages(), (std::vector<int>{1, 2}));
    const auto first = rec.TextLines(1);
    ASSERT_EQ(first.size(), 66u);
    EXPECT_EQ(first.back(), "line 66");
    EXPECT_EQ(rec.TextLines(2).front(), "line 67");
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
    QProcess p;
    p.start("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    QStringList texts;
    std::vector<std::pair<double, double>> edges;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto found = m.next();
        texts << found.captured(3);
        edges.push_back({found.captured(1).toDouble(), found.captured(2).toDouble()});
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

} // namespace
} // namespace kelro
