// The advisors' printed reports at every printer font the font dialog
// offers: each report is printed to a PDF file and read back with
// pdftotext, as the paper shows it. Every figure the window shows (the
// narrative's and the inputs') reads back whole, none is a run of '#', no
// word lies within a quarter inch of the paper's edge and no two words are
// printed over one another.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "advisors/break_even_buffer.h"
#include "advisors/lease_buy_buffer.h"
#include "advisors/loan_compare_buffer.h"
#include "advisors/refinance_buffer.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "engine/dates/st_date.h"
#include "platform/report_qt.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

// A word as pdftotext reads it, its box in points from the page's top left.
struct PdfWord {
    std::string text;
    int page;
    double left, top, right, bottom;
};

struct PdfPage {
    double width, height;
};

struct PdfText {
    std::vector<PdfPage> pages;
    std::vector<PdfWord> words;
};

PdfText ReadPdf(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    PdfText text;
    for (auto m = tag.globalMatch(html); m.hasNext();) {
        const auto found = m.next();
        if (!found.captured(1).isEmpty()) {
            text.pages.push_back({found.captured(1).toDouble(), found.captured(2).toDouble()});
            continue;
        }
        // pdftotext writes &amp; and the like for the markup's own letters.
        QString word = found.captured(7);
        word.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        text.words.push_back({word.toStdString(), static_cast<int>(text.pages.size()) - 1,
                              found.captured(3).toDouble(), found.captured(4).toDouble(),
                              found.captured(5).toDouble(), found.captured(6).toDouble()});
    }
    return text;
}

// The words of a text that are figures: those with a digit.
std::vector<std::string> Figures(const std::string& text)
{
    std::vector<std::string> figures;
    size_t start = text.find_first_not_of(' ');
    while (start != std::string::npos) {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        if (word.find_first_of("0123456789") != std::string::npos)
            figures.push_back(word);
        start = text.find_first_not_of(' ', end);
    }
    return figures;
}

// Today is fixed, so the lease's depreciation starts in the same year.
class FixedClock {
public:
    FixedClock() { SetTodayProvider([] { return DMYtoStDate(16, 12, 2026, 0); }); }
    ~FixedClock() { SetTodayProvider({}); }
};

// Where a report is printed, in which printer font and on the paper of
// which locale.
struct PdfTarget {
    std::string path;
    std::string face;
    int size;
    const char* paper;
};

// Runs print, which sends one report job, and writes that job to the PDF
// file at the size asked for.
void PrintPdf(const PdfTarget& target, const std::function<void()>& print)
{
    int jobs = 0;
    const ReportRunner previous = SetReportRunner([&](const TReportJob& job) {
        TReportJob sized = job;
        sized.Font.Name = target.face;
        sized.Font.Size = target.size;
        PrintReportToPdf(sized, target.path, target.paper);
        ++jobs;
    });
    print();
    SetReportRunner(previous);
    EXPECT_EQ(jobs, 1);
}

void AddFigures(std::vector<std::string>& figures, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        for (const std::string& f : Figures(line))
            figures.push_back(f);
}

// A printing press of 48,500 (6 % sales tax, not financed), 6,500 down and
// 42 monthly payments at 7.25 %, or leased for 60 monthly payments of 925;
// 100 % business use, 28 % tax, 15 % on the sale, 1.5 % property tax on both
// sides, 7 years of 200 % declining balance: the analysis runs 42 months, a
// partial fourth year.
std::vector<std::string> LeaseBuyPrinted(const PdfTarget& target, bool narrative)
{
    TbufLeaseBuy b(KELRO_BINARY_DIR);
    auto& r = b.Rec;
    r.oedAsset = "Printing press";
    r.oedBuyerLessee = "Harbor Street Printers";
    r.oedDiscountRate = 8.5f;
    r.oedBusinessUsePercent = 100;
    r.oedTaxRate = 28;
    r.oedTaxRateSale = 15;
    r.oedTaxRateProperty = 1.5f;
    r.oedPropTaxOnPurchase = r.oedPropTaxOnLease = true;
    r.oedPrice = 48500;
    r.oedPurchaseSalesTax = 6;
    r.oedPurchaseDeposit = 6500;
    r.oedPurchaseRate = 7.25f;
    r.oedPurchaseNumPmts = 42;
    r.oedDeductablePercent = 100;
    r.oedLeasePmt = 925;
    r.oedLeaseNumPmts = 60;
    r.oedLeaseSalesTax = 6;
    r.oedLeaseDeposit = 1850;
    r.oedAcquisitionCosts = 750;
    r.oedLeaseMiscExpense = 1200;
    r.oedLeaseEndExpense = 450;
    r.oedLeaseEndOptionPrice = 9500;
    r.oedDepreciate = true;
    r.oedLife = 7;
    b.Calculate();
    b.PrintNarrative = narrative;
    b.PrintCashFlows = !narrative;
    PrintPdf(target, [&] { b.PrintReports(); });
    std::vector<std::string> figures;
    if (narrative) {
        AddFigures(figures, b.Narrative);
        for (const char* f : {"$48,500.00", "$6,500.00", "7.2500", "42", "$925.00", "60", "$1,850.00", "$750.00",
                              "$1,200.00", "$450.00", "$9,500.00", "8.5000", "100", "28.000", "15.000", "1.500", "7.0"})
            figures.push_back(f);
    } else {
        for (int row = 1; row <= TbufLeaseBuy::TableRows; ++row)
            for (int cell = 0; cell <= b.FinalColumn(); ++cell)
                AddFigures(figures, {b.Row(row).Cells[static_cast<size_t>(cell)]});
    }
    return figures;
}

// 400,000 over 360 months at 6.25 % and 1.5 points against 6.625 % without
// points, sold after 5 years.
std::vector<std::string> LoanComparisonPrinted(const PdfTarget& target)
{
    TbufLoanCompare b;
    b.Rec.oedPV1 = b.Rec.oedPV2 = 400000;
    b.Rec.oedNumPmts1 = b.Rec.oedNumPmts2 = 360;
    b.Rec.oedRate1 = 6.25f;
    b.Rec.oedRate2 = 6.625f;
    b.Rec.oedPoints1 = 1.5f;
    b.Rec.oedSoldAfter = 5;
    b.Calculate();
    PrintPdf(target, [&] { b.Print(); });
    std::vector<std::string> figures;
    AddFigures(figures, b.Rec.Memo1);
    for (const char* f : {"$400,000.00", "360", "6.25", "6.625", "1.50", "5"})
        figures.push_back(f);
    return figures;
}

// The home loan of 285,000 refinanced, interest and points deductible.
std::vector<std::string> RefinancePrinted(const PdfTarget& target)
{
    TbufRefinance b;
    b.Rec.oedAsset = "Home";
    b.Rec.oedSoldAfter = 7;
    b.Rec.oedProTaxBracket = 24;
    b.Rec.oedCurrentLender = "First Bank";
    b.Rec.oedCurrentloanbalance = 285000;
    b.Rec.oedPmtsRemaining = 312;
    b.Rec.oedCurrentRate = 7.25f;
    b.Rec.oedPossibleLender = "Credit Union";
    b.Rec.oedNewPV = 285000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedPossibleRate = 6;
    b.Rec.oedPoints = 1;
    b.Rec.oedMisc = 3500;
    b.Calculate();
    PrintPdf(target, [&] { b.Print(); });
    std::vector<std::string> figures;
    AddFigures(figures, b.Rec.Memo1);
    for (const char* f : {"$285,000.00", "312", "7.2500", "360", "6.0000", "1.00", "$3,500.00", "24.00"})
        figures.push_back(f);
    return figures;
}

// A product sold at 1,249.99 with 712.40 of components, fixed costs of
// 4,500 and 18,250.75, variable costs of 1,320.50.
std::vector<std::string> BreakEvenPrinted(const PdfTarget& target)
{
    TbufBreakEven b;
    b.Rec.oedPrice = 1249.99;
    b.FixedCosts[0] = {"Rent of the workshop", 4500};
    b.FixedCosts[1] = {"Salaries and wages", 18250.75};
    b.VariableCosts[0] = {"Utilities", 1320.50};
    b.ComponentCosts[0] = {"Parts and assembly", 712.40};
    b.Calculate();
    PrintPdf(target, [&] { b.Print(); });
    std::vector<std::string> figures;
    for (const char* f : {"$1,249.99", "$4,500.00", "$18,250.75", "$22,750.75", "$1,320.50", "$712.40"})
        figures.push_back(f);
    // The window puts the totals into the captions of the results.
    AddFigures(figures, {b.Rec.lFixCostSal, b.Rec.lVarCostSal, b.Rec.lMatCostSal,
                           Format("%.1n", {b.Rec.oedUnitBrkEven}), Format("%.2m", {b.Rec.oedSaleBrkEven}),
                           Format("%.1n", {b.Rec.oedFixCostSal}), Format("%.1n", {b.Rec.oedVarCostSal}),
                           Format("%.1n", {b.Rec.oedMatCostSal})});
    return figures;
}

// Lists long enough to run over pages: 45 fixed costs of 1,000.01 to
// 1,045.01 and 30 variable costs of 200.50 to 229.50, against a price of
// 99.95 with 40.00 of components.
std::vector<std::string> BreakEvenPagesPrinted(const PdfTarget& target)
{
    TbufBreakEven b;
    b.Rec.oedPrice = 99.95;
    std::vector<std::string> figures;
    for (int i = 0; i < 45; ++i) {
        b.FixedCosts[static_cast<size_t>(i)] = {"Fixed cost number " + std::to_string(i + 1), 1000.01 + i};
        figures.push_back(Format("%.2m", {1000.01 + i}));
    }
    for (int i = 0; i < 30; ++i) {
        b.VariableCosts[static_cast<size_t>(i)] = {"Variable cost number " + std::to_string(i + 1), 200.50 + i};
        figures.push_back(Format("%.2m", {200.50 + i}));
    }
    b.ComponentCosts[0] = {"Parts", 40};
    b.Calculate();
    PrintPdf(target, [&] { b.Print(); });
    return figures;
}

struct ReportCase {
    const char* name;
    std::function<std::vector<std::string>(const PdfTarget&)> print;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

struct PrinterFontCase {
    const char* face;
    int size;
    const char* paper = "C"; // US Letter; "de_DE.UTF-8" prints on A4
};
void PrintTo(const PrinterFontCase& c, std::ostream* os) { *os << c.face << " " << c.size << " " << c.paper; }

// Every size the printer font dialog offers for the report face, and the
// sizes between that a user types; the faces a user may pick instead at a
// few sizes.
std::vector<PrinterFontCase> PrinterFonts()
{
    const QList<int> offered = QFontDatabase::pointSizes(InstalledFaceOf("Courier New"));
    std::set<int> sizes(offered.begin(), offered.end());
    for (int size : {10, 11, 12, 13, 14, 16})
        sizes.insert(size);
    std::vector<PrinterFontCase> fonts;
    for (int size : sizes)
        fonts.push_back({"Courier New", size});
    for (int size : {10, 14, 20}) {
        fonts.push_back({"Times New Roman", size});
        fonts.push_back({"Arial", size});
    }
    // A4 is narrower than Letter.
    for (int size : {10, 12, 16})
        fonts.push_back({"Courier New", size, "de_DE.UTF-8"});
    return fonts;
}

class AdvisorReportAtFont : public ::testing::TestWithParam<std::tuple<ReportCase, PrinterFontCase>> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    FixedClock clock_;
};

TEST_P(AdvisorReportAtFont, EveryFigureWholeInsideThePrintableArea)
{
    const auto& [report, font] = GetParam();
    const QString path = dir_.filePath("report.pdf");
    const std::vector<std::string> figures = report.print({path.toStdString(), font.face, font.size, font.paper});
    if (const char* keep = std::getenv("KELRO_KEEP_REPORTS"))
        QFile::copy(path, QString("%1/%2-%3-%4-%5.pdf")
                              .arg(keep, report.name, QString(font.face).remove(' '))
                              .arg(font.size)
                              .arg(QString(font.paper).left(2)));
    const PdfText text = ReadPdf(path);
    ASSERT_FALSE(text.pages.empty());

    // A quarter inch: 18 points.
    constexpr double kEdge = 18.0;
    std::multiset<std::string> read;
    for (const PdfWord& w : text.words) {
        read.insert(w.text);
        const PdfPage& page = text.pages[static_cast<size_t>(w.page)];
        EXPECT_GE(w.left, kEdge - 0.01) << w.text << " on page " << w.page + 1;
        EXPECT_LE(w.right, page.width - kEdge + 0.01) << w.text << " on page " << w.page + 1;
        EXPECT_GE(w.top, kEdge - 0.01) << w.text << " on page " << w.page + 1;
        EXPECT_LE(w.bottom, page.height - kEdge + 0.01) << w.text << " on page " << w.page + 1;
        // A figure hashed for want of room: a run of '#' with its sign.
        static const QRegularExpression hashed(R"(^\(?-?#+\)?[.,;]?$)");
        EXPECT_FALSE(hashed.match(QString::fromStdString(w.text)).hasMatch()) << w.text << " on page " << w.page + 1;
    }
    for (const std::string& figure : figures) {
        const auto found = read.find(figure);
        EXPECT_NE(found, read.end()) << figure << " is not printed whole";
        if (found != read.end())
            read.erase(found);
    }
    // No word printed over another.
    for (size_t i = 0; i < text.words.size(); ++i)
        for (size_t j = i + 1; j < text.words.size(); ++j) {
            const PdfWord& a = text.words[i];
            const PdfWord& b = text.words[j];
            // The cash flows' separator rows underline the row above on purpose.
            const auto rule = [](const PdfWord& w) { return w.text.find_first_not_of('_') == std::string::npos; };
            if (a.page != b.page || rule(a) || rule(b))
                continue;
            const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
            const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            EXPECT_FALSE(across > 0.5 && down > 0.5)
                << a.text << " and " << b.text << " overlap on page " << a.page + 1;
        }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFont, AdvisorReportAtFont,
    ::testing::Combine(::testing::Values(ReportCase{"LeaseBuyNarrative", [](const PdfTarget& t) { return LeaseBuyPrinted(t, true); }},
                                         ReportCase{"LeaseBuyCashFlows", [](const PdfTarget& t) { return LeaseBuyPrinted(t, false); }},
                                         ReportCase{"LoanComparison", LoanComparisonPrinted},
                                         ReportCase{"Refinance", RefinancePrinted},
                                         ReportCase{"BreakEven", BreakEvenPrinted},
                                         ReportCase{"BreakEvenPages", BreakEvenPagesPrinted}),
                       ::testing::ValuesIn(PrinterFonts())),
    [](const auto& info) {
        const PrinterFontCase& font = std::get<1>(info.param);
        std::string face = font.face;
        face.erase(std::remove(face.begin(), face.end(), ' '), face.end());
        return std::string(std::get<0>(info.param).name) + "_" + face + "_" + std::to_string(font.size) + "pt" +
               (std::string(font.paper) == "C" ? "" : "_A4");
    });

} // namespace
} // namespace kelro
