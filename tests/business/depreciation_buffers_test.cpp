// The four depreciation buffers without their windows: schedules against IRS
// Publication 946 and LibreOffice Calc, the schedule kept with the inputs
// that made it, reports in one or two column groups at 37 lines a page,
// clipboard text, byte-exact case files and hostile ones, the registry and
// the defaults.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "business/declining_balance_buffer.h"
#include "business/macrs_buffer.h"
#include "business/straight_line_buffer.h"
#include "business/sum_years_buffer.h"
#include "engine/core/binary_io.h"
#include "engine/core/coded_error.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string AutoTablesFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

class Depreciation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(2026, 12, 14); });
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    static void Book(TBookDepreciationBuffer& b, double cost, double salvage, float life, int16_t percent, TStDate d)
    {
        b.Rec.oedAsset = "Lathe";
        b.Rec.oedBookValue = cost;
        b.Rec.oedSalvageValue = salvage;
        b.Rec.oedRecoveryPeriod = life;
        b.Rec.oedPercent = percent;
        b.Rec.oedDateInService = d;
    }
    static void Macrs(TbufMACRS& b, double cost, float life, int32_t method, int32_t convention, TStDate d)
    {
        b.Rec.oedBookValue = cost;
        b.Rec.oedRecoveryPeriod = life;
        b.Rec.cbxDepreciationMthd.Select(method);
        b.Rec.cbxIRSConvention.Select(convention);
        b.Rec.oedDateInService = d;
    }
    static std::vector<double> Amounts(const TDepreciationBuffer& b)
    {
        std::vector<double> out;
        for (const TDepreciationRow& r : b.Schedule())
            out.push_back(r.Depreciation);
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

// ---- schedules against outside figures ------------------------------------------------

struct IrsCase {
    const char* name;
    float life;
    int32_t method, convention;
    int month;
    std::vector<double> percents;
    double tolerance; // percentage points: one unit of the table's last printed digit
};

class MacrsPub946 : public Depreciation, public ::testing::WithParamInterface<IrsCase> {};

TEST_P(MacrsPub946, PercentagesOfACostOfOneHundredThousand)
{
    const IrsCase& c = GetParam();
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 100000, c.life, c.method, c.convention, D(2010, c.month, 15));
    b.Calculate();
    const std::vector<double> got = Amounts(b);
    ASSERT_EQ(got.size(), c.percents.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i] / 1000, c.percents[i], c.tolerance) << "year " << i + 1;
    EXPECT_EQ(b.Schedule().front().YearLabel, "2010");
    EXPECT_NEAR(b.Schedule().back().BookValue, 0, 1e-6);
}

std::vector<double> A6January()
{
    std::vector<double> p{3.485};
    p.insert(p.end(), 8, 3.636);
    for (int i = 0; i < 18; ++i)
        p.push_back(i % 2 == 0 ? 3.637 : 3.636);
    p.push_back(1.970);
    p.push_back(0);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MacrsPub946,
    ::testing::Values(
        // Table A-1: 5-year property, half-year convention, 200 % declining balance.
        IrsCase{"A1_5y", 5, 1, 0, 6, {20.00, 32.00, 19.20, 11.52, 11.52, 5.76}, 0.01},
        // Table A-6: residential rental property, 27.5 years, mid-month,
        // placed in service in January. The table prints three decimals and
        // the engine rounds its first-year factor to three: 0.003.
        IrsCase{"A6_27_5y", 27.5f, 2, 2, 1, A6January(), 0.003}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Depreciation, StraightLineAndSumOfYearsAgainstLibreOffice)
{
    TbufSLDep sl;
    Book(sl, 10000, 1000, 5, 100, D(2026, 1, 10));
    sl.Calculate();
    // SLN(10000;1000;5) = 1800 a year.
    EXPECT_EQ(Amounts(sl), (std::vector<double>{1800, 1800, 1800, 1800, 1800}));
    EXPECT_NEAR(sl.Schedule().back().BookValue, 1000, 1e-9);

    TbufSumofYears syd;
    Book(syd, 10000, 1000, 5, 100, D(2026, 1, 10));
    syd.Calculate();
    // SYD(10000;1000;5;1..5)
    EXPECT_EQ(Amounts(syd), (std::vector<double>{3000, 2400, 1800, 1200, 600}));
}

TEST_F(Depreciation, BusinessUseScalesTheDepreciationShownNotTheBookValue)
{
    TbufSLDep sl;
    // SLN(25000;2500;8) = 2812.50; half of it at 50 % business use.
    Book(sl, 25000, 2500, 8, 50, D(2026, 1, 10));
    sl.Calculate();
    ASSERT_EQ(sl.Schedule().size(), 8u);
    EXPECT_NEAR(sl.Schedule()[0].Depreciation, 1406.25, 1e-9);
    EXPECT_NEAR(sl.Schedule()[0].BookValue, 25000 - 2812.50, 1e-9);
    EXPECT_NEAR(sl.Schedule().back().BookValue, 2500, 1e-9);
}

TEST_F(Depreciation, DecliningBalanceIsCalcVDB)
{
    // 200 % on the book value over 5 years from January, never below the
    // 1000 salvage: LibreOffice Calc VDB(10000; 1000; 5; k - 1; k; 2) for
    // k = 1..5 gives 4000, 2400, 1440, 864, 296.
    TbufDecBal db;
    Book(db, 10000, 1000, 5, 200, D(2026, 1, 10));
    db.Calculate();
    const std::vector<double> got = Amounts(db);
    const std::vector<double> want{4000, 2400, 1440, 864, 296};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST_F(Depreciation, BuiltInPercentagesAreRefused)
{
    TbufSLDep sl;
    TbufDecBal db;
    Book(sl, 10000, 1000, 5, 0, D(2026, 1, 10));
    Book(db, 10000, 1000, 5, 0, D(2026, 1, 10));
    EXPECT_EQ(CodeOf([&] { sl.Calculate(); }), 305);
    EXPECT_EQ(CodeOf([&] { db.Calculate(); }), 306);
    // An amount the engine cannot hold.
    Book(sl, 1e16, 1000, 5, 100, D(2026, 1, 10));
    EXPECT_EQ(CodeOf([&] { sl.Calculate(); }), 312);
}

// ---- the schedule in cents ------------------------------------------------------------

// A money figure as the schedule writes it ("$1,285.71", "($0.01)") in cents.
int64_t MoneyCents(std::string text)
{
    const bool negative = text.find('(') != std::string::npos;
    std::string digits;
    for (char ch : text)
        if (std::isdigit(static_cast<unsigned char>(ch)))
            digits += ch;
    EXPECT_FALSE(digits.empty()) << text;
    const int64_t cents = digits.empty() ? 0 : std::stoll(digits);
    return negative ? -cents : cents;
}

// A year, its depreciation and the book value after it, in cents.
struct CentsRow {
    std::string year;
    int64_t depreciation, bookValue;
};

std::vector<CentsRow> FromSchedule(const TDepreciationRows& rows)
{
    std::vector<CentsRow> out;
    for (const TDepreciationRow& r : rows)
        out.push_back({r.YearLabel, std::llround(r.Depreciation * 100), std::llround(r.BookValue * 100)});
    return out;
}

// The rows of the clipboard text: the lines after the schedule's headings.
std::vector<CentsRow> FromClipboard(const std::string& text)
{
    std::vector<CentsRow> out;
    const std::string headings = "Adjusted Basis\r\n\r\n";
    size_t at = text.find(headings);
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos)
        return out;
    at += headings.size();
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::istringstream line(text.substr(at, end - at));
        std::string year, depreciation, basis;
        if (!(line >> year >> depreciation >> basis) || !std::isdigit(static_cast<unsigned char>(year[0])))
            break;
        out.push_back({year, MoneyCents(depreciation), MoneyCents(basis)});
    }
    return out;
}

// The rows of a printed report: each table line holds a row per column
// group, year, depreciation and adjusted basis apart by tabs; across the
// groups before down, so they are read back in year order.
std::vector<CentsRow> FromReport(const TReportRecorder& report)
{
    std::vector<CentsRow> out;
    for (const std::string& line : report.TextLines()) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() % 3 != 0 || cells.empty() || cells[0].size() != 4 ||
            !std::all_of(cells[0].begin(), cells[0].end(), [](char ch) { return std::isdigit(ch); }))
            continue;
        for (size_t k = 0; k < cells.size(); k += 3)
            out.push_back({cells[k], MoneyCents(cells[k + 1]), MoneyCents(cells[k + 2])});
    }
    return out;
}

enum class Method { StraightLine, SumOfYears, DecliningBalance, Macrs };

struct CentsCase {
    const char* name;
    Method method;
    double cost, salvage;
    float life;
    int16_t percent; // business use, or acceleration
    TStDate inService;
    int32_t macrsMethod, convention;
    double section179;
    bool qualified, automobile;
    int64_t opening;   // the book value before the first row, by hand (cents)
    int64_t shown;     // what the depreciation column adds to, by hand (cents)
    int64_t closing;   // the last book value: the salvage value, or nothing
};
void PrintTo(const CentsCase& c, std::ostream* os) { *os << c.name; }

class ScheduleColumns : public Depreciation, public ::testing::WithParamInterface<CentsCase> {
protected:
    // The schedule of the case, or nullptr when the engine refused it.
    std::unique_ptr<TDepreciationBuffer> Calculated(const CentsCase& c)
    {
        std::unique_ptr<TDepreciationBuffer> b;
        if (c.method == Method::Macrs) {
            auto m = std::make_unique<TbufMACRS>(AutoTablesFolder());
            Macrs(*m, c.cost, c.life, c.macrsMethod, c.convention, c.inService);
            m->Rec.oedBusinessUsePct = c.percent;
            m->Rec.oed179Deduction = c.section179;
            m->Rec.cbQualified = c.qualified;
            m->Rec.cbAuto = c.automobile;
            b = std::move(m);
        } else {
            std::unique_ptr<TBookDepreciationBuffer> book;
            if (c.method == Method::StraightLine)
                book = std::make_unique<TbufSLDep>();
            else if (c.method == Method::SumOfYears)
                book = std::make_unique<TbufSumofYears>();
            else
                book = std::make_unique<TbufDecBal>();
            Book(*book, c.cost, c.salvage, c.life, c.percent, c.inService);
            b = std::move(book);
        }
        b->SetTitle("Depreciation");
        b->Calculate();
        return b;
    }
    // The column adds to the depreciable amount; the book value falls by
    // the figure shown, row by row, and ends at the salvage value. A
    // business share below 100 % shows that share of each year while the
    // book value falls by the whole year: the shown column then adds to the
    // share, and the rows' book values to the whole.
    static void ExpectAddsUp(const CentsCase& c, const std::vector<CentsRow>& rows, const char* where)
    {
        SCOPED_TRACE(where);
        ASSERT_FALSE(rows.empty());
        const bool share = c.method != Method::Macrs && c.method != Method::DecliningBalance && c.percent < 100;
        int64_t total = 0;
        int64_t before = c.opening;
        for (const CentsRow& r : rows) {
            total += r.depreciation;
            EXPECT_GE(r.depreciation, 0) << r.year;
            if (!share) {
                EXPECT_EQ(r.bookValue, before - r.depreciation) << r.year;
            }
            EXPECT_LE(r.bookValue, before) << r.year;
            before = r.bookValue;
        }
        EXPECT_EQ(total, c.shown);
        EXPECT_EQ(rows.back().bookValue, c.closing);
    }
};

TEST_P(ScheduleColumns, EachColumnAddsUpOnTheScheduleTheClipboardAndThePrint)
{
    const CentsCase& c = GetParam();
    const std::unique_ptr<TDepreciationBuffer> b = Calculated(c);
    const std::vector<CentsRow> rows = FromSchedule(b->Schedule());
    ExpectAddsUp(c, rows, "schedule");
    // Every figure is a whole cent.
    for (const TDepreciationRow& r : b->Schedule()) {
        EXPECT_DOUBLE_EQ(r.Depreciation * 100, static_cast<double>(std::llround(r.Depreciation * 100))) << r.YearLabel;
        EXPECT_DOUBLE_EQ(r.BookValue * 100, static_cast<double>(std::llround(r.BookValue * 100))) << r.YearLabel;
    }
    const std::vector<CentsRow> copied = FromClipboard(b->ClipboardText());
    ExpectAddsUp(c, copied, "clipboard");
    ScopedReportRecorder reports;
    b->PrintSchedule();
    const std::vector<CentsRow> printed = FromReport(reports.Last());
    ExpectAddsUp(c, printed, "report");
    // The same figures everywhere.
    ASSERT_EQ(copied.size(), rows.size());
    ASSERT_EQ(printed.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(copied[k].year, rows[k].year);
        EXPECT_EQ(printed[k].year, rows[k].year);
        EXPECT_EQ(copied[k].depreciation, rows[k].depreciation) << rows[k].year;
        EXPECT_EQ(printed[k].depreciation, rows[k].depreciation) << rows[k].year;
        EXPECT_EQ(copied[k].bookValue, rows[k].bookValue) << rows[k].year;
        EXPECT_EQ(printed[k].bookValue, rows[k].bookValue) << rows[k].year;
    }
}

// The depreciable amounts, by hand: cost less salvage for the book methods
// (10,000 - 1,000; 23,750 - 1,500), cost times business use less the section
// 179 deduction for MACRS, whose rows go on to nothing. December 17 leaves a
// first year of one month (book methods) or a mid-quarter or half year
// (MACRS); January a whole year.
INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ScheduleColumns,
    ::testing::Values(
        // Rounded one by one: 8,999.97.
        CentsCase{"StraightLinePartFirstYear", Method::StraightLine, 10000, 1000, 7, 100, D(2026, 12, 17), 0, 0, 0,
                  false, false, 1000000, 900000, 100000},
        CentsCase{"StraightLineWholeFirstYear", Method::StraightLine, 10000, 1000, 7, 100, D(2026, 1, 10), 0, 0, 0,
                  false, false, 1000000, 900000, 100000},
        // Half of 9,000 shown; the book value falls by the whole 9,000.
        CentsCase{"StraightLineHalfBusinessUse", Method::StraightLine, 10000, 1000, 7, 50, D(2026, 12, 17), 0, 0, 0,
                  false, false, 1000000, 450000, 100000},
        CentsCase{"SumOfYearsPartFirstYear", Method::SumOfYears, 10000, 1000, 7, 100, D(2026, 12, 17), 0, 0, 0, false,
                  false, 1000000, 900000, 100000},
        CentsCase{"SumOfYearsWholeFirstYear", Method::SumOfYears, 10000, 1000, 7, 100, D(2026, 1, 10), 0, 0, 0, false,
                  false, 1000000, 900000, 100000},
        // A third of 9,000 is 3,000 exactly; the years are not.
        CentsCase{"SumOfYearsThirdBusinessUse", Method::SumOfYears, 10000, 1000, 7, 33, D(2026, 5, 3), 0, 0, 0, false,
                  false, 1000000, 297000, 100000},
        CentsCase{"DecliningBalancePartFirstYear", Method::DecliningBalance, 23750, 1500, 7, 200, D(2026, 12, 17), 0, 0,
                  0, false, false, 2375000, 2225000, 150000},
        CentsCase{"DecliningBalanceWholeFirstYear", Method::DecliningBalance, 23750, 1500, 7, 200, D(2026, 1, 10), 0,
                  0, 0, false, false, 2375000, 2225000, 150000},
        CentsCase{"DecliningBalanceHalfYearLife", Method::DecliningBalance, 23750, 1500, 5.5f, 150, D(2026, 7, 1), 0,
                  0, 0, false, false, 2375000, 2225000, 150000},
        // IRS Publication 946 Table A-1 rounded one by one: 18,500.01.
        CentsCase{"Macrs7Year200HalfYear", Method::Macrs, 18500, 0, 7, 100, D(2026, 12, 17), 1, 0, 0, false, false,
                  1850000, 1850000, 0},
        CentsCase{"Macrs5Year150MidQuarter", Method::Macrs, 18500, 0, 5, 100, D(2026, 12, 17), 0, 1, 0, false, false,
                  1850000, 1850000, 0},
        CentsCase{"Macrs27HalfStraightLineMidMonth", Method::Macrs, 123456.78, 0, 27.5f, 100, D(2026, 3, 15), 2, 2, 0,
                  false, false, 12345678, 12345678, 0},
        // 33,333.33 x 73 % - 2,000 = 22,333.3309 -> 22,333.33.
        CentsCase{"MacrsBusinessUseAnd179", Method::Macrs, 33333.33, 0, 7, 73, D(2026, 1, 10), 1, 0, 2000, false,
                  false, 2233333, 2233333, 0},
        // A qualified car of 2004: the allowance in the first year, the
        // yearly limits, rows past the recovery period until nothing is left.
        CentsCase{"MacrsQualifiedCarPastItsRecovery", Method::Macrs, 40000, 0, 5, 100, D(2004, 6, 15), 1, 0, 0, true,
                  true, 4000000, 4000000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases of the complaint, by hand. Straight line, 10,000 less 1,000 over
// 7 years from 12/17/2026: 9,000 / 7 / 12 = 107.14 for December, then
// 9,000 / 7 = 1,285.71 a year, and 2033 takes the rest, 1,178.60; each
// book value the one before less the year. MACRS 18,500, 7-year 200 % DB,
// half year: within a unit of the last digit of the percentages of IRS
// Publication 946 Table A-1 (14.29, 24.49, 17.49, 12.49, 8.93, 8.92, 8.93,
// 4.46), 1.85, each year a cent from its exact share, the eighth taking
// the rest.
TEST_F(Depreciation, TheSchedulesOfTheComplaintByHand)
{
    TbufSLDep sl;
    sl.SetTitle("Straight Line Depreciation Calculator 1");
    Book(sl, 10000, 1000, 7, 100, D(2026, 12, 17));
    sl.Calculate();
    const std::string text = sl.ClipboardText();
    EXPECT_NE(text.find("2026                $107.14        $9,892.86\r\n"
                        "2027              $1,285.71        $8,607.15\r\n"
                        "2028              $1,285.71        $7,321.44\r\n"
                        "2029              $1,285.71        $6,035.73\r\n"
                        "2030              $1,285.71        $4,750.02\r\n"
                        "2031              $1,285.71        $3,464.31\r\n"
                        "2032              $1,285.71        $2,178.60\r\n"
                        "2033              $1,178.60        $1,000.00\r\n"),
              std::string::npos)
        << text;

    TbufMACRS m(AutoTablesFolder());
    Macrs(m, 18500, 7, 1, 0, D(2026, 1, 10));
    m.Calculate();
    const std::vector<double> table{14.29, 24.49, 17.49, 12.49, 8.93, 8.92, 8.93, 4.46};
    const std::vector<CentsRow> rows = FromSchedule(m.Schedule());
    ASSERT_EQ(rows.size(), table.size());
    int64_t total = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_NEAR(rows[k].depreciation / 100.0, 18500 * table[k] / 100, 1.85 + 0.005) << rows[k].year;
        total += rows[k].depreciation;
    }
    EXPECT_EQ(total, 1850000);
    // 200 % of 1/7 on the balance, half a year first (by hand): 2,642.86,
    // 4,530.61, 3,236.15, 2,311.54, then straight line 1,651.10 three times;
    // rounded one by one the eighth year, 825.5489, would make 18,500.01.
    EXPECT_EQ(rows.back().depreciation, 1850000 - (264286 + 453061 + 323615 + 231154 + 3 * 165110));
}

// ---- what Print and Copy show ------------------------------------------------------------

TEST_F(Depreciation, PrintAndCopyShowTheCalculatedInputsNotTheOnesTypedSince)
{
    TbufSLDep sl;
    sl.SetTitle("Straight Line Depreciation Calculator 1");
    EXPECT_EQ(CodeOf([&] { sl.ClipboardText(); }), 303);
    EXPECT_EQ(CodeOf([&] { sl.PrintSchedule(); }), 303);
    Book(sl, 10000, 1000, 5, 100, D(2026, 1, 10));
    sl.Calculate();
    // Typed after the calculation, then refused by the engine: the old
    // schedule stays, and so do the inputs it was made from.
    sl.Rec.oedBookValue = 99999;
    sl.Rec.oedPercent = 0;
    EXPECT_EQ(CodeOf([&] { sl.Calculate(); }), 305);
    ASSERT_EQ(sl.Schedule().size(), 5u);
    const std::string text = sl.ClipboardText();
    EXPECT_EQ(text,
              "Straight Line Depreciation Calculator 1\r\n\r\n"
              "Asset?:                             Lathe\r\n"
              "Book Value?:                   $10,000.00\r\n"
              "Salvage Value?:                 $1,000.00\r\n"
              "Recovery Period? (Yrs.):             5.00\r\n"
              "Business Use? (%):                    100\r\n"
              "Placed Into Service?:          01/10/2026\r\n"
              "\r\n"
              "Depreciation Schedule\r\n\r\n"
              "Year           Depreciation   Adjusted Basis\r\n\r\n"
              "2026              $1,800.00        $8,200.00\r\n"
              "2027              $1,800.00        $6,400.00\r\n"
              "2028              $1,800.00        $4,600.00\r\n"
              "2029              $1,800.00        $2,800.00\r\n"
              "2030              $1,800.00        $1,000.00\r\n");
    ScopedReportRecorder reports;
    sl.PrintSchedule();
    const std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Straight Line Depreciation Calculator 1");
    EXPECT_EQ(lines[2], "Book Value?:\t$10,000.00");
    EXPECT_EQ(lines[7], "Depreciation Schedule");
    EXPECT_EQ(lines[8], "Year\tDepreciation\tAdjusted Basis");
    EXPECT_EQ(lines[9], "2026\t$1,800.00\t$8,200.00");
}

TEST_F(Depreciation, DecliningBalanceClipboardWidthsAndBlankLines)
{
    TbufDecBal db;
    db.SetTitle("Declining Balance Depreciation Calculator 1");
    Book(db, 10000, 1000, 5, 200, D(2026, 1, 10));
    db.Rec.oedAsset = "Press";
    db.Calculate();
    const std::string text = db.ClipboardText();
    EXPECT_NE(text.find("Acceleration Percentage? (%):               200\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Placed Into Service?:                01/10/2026\r\n\r\n\r\nDepreciation Schedule"),
              std::string::npos)
        << text;
}

TEST_F(Depreciation, AFailedMacrsCalculationLeavesNothingToPrint)
{
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 10000, 5, 1, 0, D(2026, 1, 10));
    b.Calculate();
    ASSERT_TRUE(b.Calculated());
    b.Rec.oedBusinessUsePct = 0;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 305);
    EXPECT_FALSE(b.Calculated());
    EXPECT_EQ(CodeOf([&] { b.ClipboardText(); }), 303);
    EXPECT_EQ(CodeOf([&] { b.PrintSchedule(); }), 303);
}

TEST_F(Depreciation, MacrsNoteOnTheReportAndTheClipboard)
{
    TbufMACRS b(AutoTablesFolder());
    b.SetTitle("MACRS Depreciation Calculator 1");
    // A qualified asset placed in service in 2004: 30 % of 10,000.
    Macrs(b, 10000, 5, 1, 0, D(2004, 3, 15));
    b.Rec.cbQualified = true;
    b.Calculate();
    EXPECT_DOUBLE_EQ(b.SpecialAllowance, 3000);
    EXPECT_EQ(b.Rec.lQualifiedAmount, "A $3,000.00 special depreciation allowance is included in the first year.");
    // 30 % first, then the 5-year table on the 7,000 left: 3000 + 20 % of 7000.
    EXPECT_NEAR(b.Schedule()[0].Depreciation, 4400, 1e-6);
    const std::string text = b.ClipboardText();
    EXPECT_NE(text.find("179 Deduction?:                      0.00\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Qualified or Liberty Zone Asset?:     Yes\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Is Asset Electric Auto?:               No\r\n\r\nDepreciation Schedule"), std::string::npos)
        << text;
    const std::string tail = "\r\nA $3,000.00 special depreciation allowance is included in the first year.\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    ScopedReportRecorder reports;
    b.PrintSchedule();
    const std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "A $3,000.00 special depreciation allowance");
    EXPECT_EQ(lines.back(), "is included in the first year.");

    // Without the flag there is no note on the report, and a line of 44
    // blanks ends the clipboard text.
    b.Rec.cbQualified = false;
    b.Calculate();
    EXPECT_EQ(b.ClipboardText().substr(b.ClipboardText().size() - 48), "\r\n" + std::string(44, ' ') + "\r\n");
    b.PrintSchedule();
    EXPECT_EQ(reports.Last().TextLines().back(), "2009\t$576.00\t$0.00"); // 5.76 % of 10,000
}

// The note names the allowance the first year holds. An automobile's first
// year is held to its limit, the allowance included (IRS Publication 946,
// Rev. Proc. 2004-20: 10,610 for a car placed in service in 2004 with the
// special allowance): where the limit is below the 30 % allowance, the note
// names the limit's share, never the whole allowance. By hand, 5-year 200 %
// DB, half year, 100 % business use, no section 179:
struct AllowanceNoteCase {
    const char* name;
    double cost;
    bool automobile;
    double firstYear; // the first row's depreciation
    const char* amount; // the allowance the note names
};
void PrintTo(const AllowanceNoteCase& c, std::ostream* os) { *os << c.name; }

class MacrsAllowanceNote : public Depreciation, public ::testing::WithParamInterface<AllowanceNoteCase> {};

TEST_P(MacrsAllowanceNote, NamesTheAllowanceTheFirstYearHolds)
{
    const AllowanceNoteCase& c = GetParam();
    TbufMACRS b(AutoTablesFolder());
    b.SetTitle("MACRS Depreciation Calculator 1");
    Macrs(b, c.cost, 5, 1, 0, D(2004, 6, 15));
    b.Rec.cbQualified = true;
    b.Rec.cbAuto = c.automobile;
    b.Calculate();
    ASSERT_TRUE(b.Calculated());
    EXPECT_NEAR(b.Schedule()[0].Depreciation, c.firstYear, 1e-6);
    const std::string note = std::string("A ") + c.amount + " special depreciation allowance is included in the first year.";
    EXPECT_EQ(b.Rec.lQualifiedAmount, note);
    const std::string text = b.ClipboardText();
    EXPECT_EQ(text.substr(text.size() - note.size() - 2), note + "\r\n") << text;
    ScopedReportRecorder reports;
    b.PrintSchedule();
    const std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2] + " " + lines.back(), note);
}

INSTANTIATE_TEST_SUITE_P(
    Pub946, MacrsAllowanceNote,
    ::testing::Values(
        // 30 % of 40,000 = 12,000 over the 10,610 limit: the first year is
        // 10,610, all of it allowance (its regular depreciation is -1,390).
        AllowanceNoteCase{"LimitBelowTheAllowance", 40000, true, 10610, "$10,610.00"},
        // 30 % of 30,000 = 9,000 and 20 % of the 21,000 left = 4,200, held
        // to 10,610: the whole allowance fits.
        AllowanceNoteCase{"AllowanceUnderTheLimit", 30000, true, 10610, "$9,000.00"},
        // No limit: 3,000, then 20 % of 7,000.
        AllowanceNoteCase{"NotAnAutomobile", 10000, false, 4400, "$3,000.00"}),
    [](const ::testing::TestParamInfo<AllowanceNoteCase>& info) { return std::string(info.param.name); });

// ---- the report's column groups and pages ---------------------------------------------

struct GroupCase {
    const char* name;
    float life;
    int groups;
    int firstPageLines;
    int pages;
};

class ReportGroups : public Depreciation, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ReportGroups, RowsAcrossTheGroupsAndPages)
{
    const GroupCase& c = GetParam();
    TbufSLDep sl;
    sl.SetTitle("Straight Line Depreciation Calculator 1");
    // From January a life of n years gives n rows.
    Book(sl, 1000000, 0, c.life, 100, D(2000, 1, 3));
    sl.Calculate();
    ASSERT_EQ(sl.Schedule().size(), static_cast<size_t>(c.life));
    EXPECT_EQ(TDepreciationBuffer::GroupsFor(sl.Schedule().size()), c.groups);
    ScopedReportRecorder reports;
    sl.PrintSchedule();
    const TReportRecorder& rec = reports.Last();
    EXPECT_EQ(static_cast<int>(rec.Pages().size()), c.pages);
    // Table lines: those that start with a year of the schedule.
    const auto tableLines = [&](int page) {
        std::vector<std::string> rows;
        for (const std::string& line : rec.TextLines(page))
            if (line.size() > 4 && line.compare(0, 2, "20") == 0 && line[4] == '\t')
                rows.push_back(line);
        return rows;
    };
    const std::vector<std::string> first = tableLines(1);
    ASSERT_EQ(static_cast<int>(first.size()), c.firstPageLines);
    if (c.groups == 2) {
        // Across before down: the first line holds 2000 and 2001.
        EXPECT_EQ(first[0].substr(0, 4), "2000");
        EXPECT_NE(first[0].find("\t2001\t"), std::string::npos) << first[0];
    }
    if (c.pages > 1) {
        const std::vector<std::string> headings = rec.TextLines(2);
        ASSERT_FALSE(headings.empty());
        EXPECT_EQ(headings[0], "Year\tDepreciation\tAdjusted Basis\tYear\tDepreciation\tAdjusted Basis");
        EXPECT_EQ(tableLines(2)[0].substr(0, 4), "2074");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReportGroups,
                         ::testing::Values(GroupCase{"OneGroup36", 36, 1, 36, 1},
                                           // 19 lines, the last with one row.
                                           GroupCase{"TwoGroups37", 37, 2, 19, 1},
                                           // 74 rows on 37 lines, the 75th on page 2.
                                           GroupCase{"NextPage75", 75, 2, 37, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Depreciation, TheTableStartsANewPageWhereTheInputsLeftLessRoom)
{
    // MACRS has twelve input lines: fewer than 37 table lines fit below
    // them; the table goes on, headings first, on the next page.
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 100000, 70, 2, 2, D(2010, 1, 15));
    b.Calculate();
    ASSERT_EQ(b.Schedule().size(), 71u);
    ScopedReportRecorder reports;
    b.PrintSchedule();
    const TReportRecorder& rec = reports.Last();
    ASSERT_EQ(rec.Pages().size(), 2u);
    EXPECT_EQ(rec.TextLines(2)[0], "Year\tDepreciation\tAdjusted Basis\tYear\tDepreciation\tAdjusted Basis");
    for (const RecordedItem& item : rec.Items())
        EXPECT_LE(item.Y, 11.0 - 1.0 + 1e-9) << item.Text; // above the bottom margin
}

// ---- case files ------------------------------------------------------------------------

TEST_F(Depreciation, MacrsFileBytesAtTheirOffsets)
{
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 12345.5, 7, 0, 1, D(2026, 3, 1));
    b.Rec.oedAsset = "Forklift";
    b.Rec.oedBusinessUsePct = 80;
    b.Rec.oed179Deduction = 500;
    b.Rec.cbListed = true;
    b.Rec.cbAuto = false;
    const std::string path = Path("case.mac");
    EXPECT_EQ(CodeOf([&] { b.SaveToFile(path); }), 303);
    EXPECT_FALSE(std::filesystem::exists(path));
    b.Calculate();
    b.SaveToFile(path);
    const std::vector<uint8_t> bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), 96u);
    ByteReader r(bytes);
    EXPECT_EQ(r.ShortString(16), "MACRS");
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.ShortString(40), "Forklift");
    EXPECT_EQ(r.I16(), 80);
    EXPECT_EQ(r.U16(), 0); // reserved
    EXPECT_EQ(r.F64(), 12345.5);
    EXPECT_EQ(r.I32(), D(2026, 3, 1));
    EXPECT_EQ(r.F32(), 7.0f);
    EXPECT_EQ(r.F64(), 500.0);
    EXPECT_EQ(r.I16(), 0);
    EXPECT_EQ(r.I16(), 1);
    EXPECT_EQ(r.U8(), 0);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U8(), 0);
    EXPECT_EQ(r.U8(), 0);
    // Unused characters of the strings are zero.
    for (size_t i = 1 + 5; i < 17; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    TbufMACRS again(AutoTablesFolder());
    again.LoadFromFile(path);
    EXPECT_EQ(again.Rec.oedAsset, "Forklift");
    EXPECT_EQ(again.Rec.oedBookValue, 12345.5);
    EXPECT_EQ(again.Rec.cbxIRSConvention.ItemIndex, 1);
    EXPECT_TRUE(again.Rec.cbListed);
    EXPECT_FALSE(again.Calculated());
    // Saved again after a calculation: the same bytes.
    again.Calculate();
    again.SaveToFile(Path("again.mac"));
    EXPECT_EQ(Bytes(Path("again.mac")), bytes);
}

TEST_F(Depreciation, MacrsVersionOneZeroFilesKeepTheFlags)
{
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 5000, 5, 2, 0, D(2020, 6, 1));
    b.Rec.oedAsset = "Old file";
    std::vector<uint8_t> bytes = b.FileImage();
    bytes[18] = 0;     // minor version 0
    bytes.resize(92);  // no flags
    Write(Path("old.mac"), bytes);
    TbufMACRS loaded(AutoTablesFolder());
    loaded.Rec.cbQualified = true;
    loaded.Rec.cbAuto = true;
    loaded.LoadFromFile(Path("old.mac"));
    EXPECT_EQ(loaded.Rec.oedAsset, "Old file");
    EXPECT_EQ(loaded.Rec.oedBookValue, 5000);
    EXPECT_EQ(loaded.Rec.cbxDepreciationMthd.ItemIndex, 2);
    EXPECT_TRUE(loaded.Rec.cbQualified);
    EXPECT_TRUE(loaded.Rec.cbAuto);
}

struct HostileMac {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class HostileMacFiles : public Depreciation, public ::testing::WithParamInterface<HostileMac> {};

TEST_P(HostileMacFiles, AreRefusedWholeWith309)
{
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 5000, 5, 1, 0, D(2020, 6, 1));
    b.Rec.oedAsset = "Good";
    std::vector<uint8_t> bytes = b.FileImage();
    GetParam().spoil(bytes);
    Write(Path("bad.mac"), bytes);
    TbufMACRS target(AutoTablesFolder());
    Macrs(target, 777, 7, 0, 2, D(2019, 1, 1));
    target.Calculate();
    EXPECT_EQ(CodeOf([&] { target.LoadFromFile(Path("bad.mac")); }), 309);
    EXPECT_EQ(target.Rec.oedBookValue, 777);
    EXPECT_EQ(target.Rec.cbxIRSConvention.ItemIndex, 2);
    EXPECT_TRUE(target.Calculated());
}

void PutF64(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

INSTANTIATE_TEST_SUITE_P(
    MacFiles, HostileMacFiles,
    ::testing::Values(HostileMac{"MinorTwo", [](auto& b) { b[18] = 2; }},
                      HostileMac{"OtherCalculator", [](auto& b) { b[0] = 3; b[1] = 's'; b[2] = 'l'; b[3] = 'd'; }},
                      HostileMac{"Truncated", [](auto& b) { b.resize(50); }},
                      HostileMac{"OneByteShort", [](auto& b) { b.resize(95); }},
                      HostileMac{"Longer", [](auto& b) { b.push_back(0); }},
                      HostileMac{"Empty", [](auto& b) { b.clear(); }},
                      HostileMac{"MethodOutOfRange", [](auto& b) { b[88] = 7; }},
                      HostileMac{"NegativeConvention", [](auto& b) { b[90] = 0xFF; b[91] = 0xFF; }},
                      HostileMac{"CostNotANumber", [](auto& b) { PutF64(b, 64, std::nan("")); }},
                      HostileMac{"DeductionInfinite", [](auto& b) { PutF64(b, 80, INFINITY); }},
                      HostileMac{"DateOutOfCalendar", [](auto& b) { b[75] = 0x7F; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Depreciation, MacrsAssetNameLengthByteIsTakenAsForty)
{
    TbufMACRS b(AutoTablesFolder());
    b.Rec.oedAsset = std::string(40, 'A');
    std::vector<uint8_t> bytes = b.FileImage();
    bytes[19] = 255;
    Write(Path("long.mac"), bytes);
    b.LoadFromFile(Path("long.mac"));
    EXPECT_EQ(b.Rec.oedAsset, std::string(40, 'A'));
}

// A length byte of 99 over "Business Car #1" (15 characters, the rest of
// the field zero) is taken as 40, and the name ends at the first NUL: no
// NUL reaches the name, the clipboard or the settings file.
TEST_F(Depreciation, MacrsAssetNameEndsAtItsFirstNul)
{
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 5000, 5, 1, 0, D(2020, 6, 1));
    std::vector<uint8_t> bytes = b.FileImage();
    ASSERT_EQ(bytes[19], 15);
    bytes[19] = 99;
    Write(Path("padded.mac"), bytes);
    b.LoadFromFile(Path("padded.mac"));
    EXPECT_EQ(b.Rec.oedAsset, "Business Car #1");
    b.Calculate();
    EXPECT_EQ(b.ClipboardText().find('\0'), std::string::npos);
    b.SaveLast();
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + MACRSTitle);
    EXPECT_EQ(store.ReadString("&Asset?:", "").toStdString(), "Business Car #1");
}

// Each numeric input of a .mac file is held to what its field takes when
// typed: business use 0 to 100 (a share of the asset's use), the cost
// within "$###,###,###.##" (999,999,999.99), the recovery period within
// "###.#" (999.9), the section 179 deduction within "$#,###,###.##"
// (9,999,999.99), a sign allowed before the amounts. Outside: 309 and
// nothing changes; at the limits the file loads (code 0).
struct MacField {
    const char* name;
    size_t offset; // in the file
    char kind;     // 'i' int16, 'd' double, 'f' single
    double value;
    int expected;
};

class MacFieldRanges : public Depreciation, public ::testing::WithParamInterface<MacField> {};

void Put(std::vector<uint8_t>& b, size_t at, char kind, double value)
{
    if (kind == 'i') {
        const auto v = static_cast<int16_t>(value);
        std::memcpy(b.data() + at, &v, 2);
    } else if (kind == 'f') {
        const auto v = static_cast<float>(value);
        std::memcpy(b.data() + at, &v, 4);
    } else {
        std::memcpy(b.data() + at, &value, 8);
    }
}

TEST_P(MacFieldRanges, FileTakesWhatTheFieldTakes)
{
    const MacField& c = GetParam();
    TbufMACRS b(AutoTablesFolder());
    Macrs(b, 5000, 5, 1, 0, D(2020, 6, 1));
    b.Rec.oed179Deduction = 100;
    std::vector<uint8_t> bytes = b.FileImage();
    Put(bytes, c.offset, c.kind, c.value);
    Write(Path("field.mac"), bytes);
    TbufMACRS target(AutoTablesFolder());
    Macrs(target, 777, 7, 0, 2, D(2019, 1, 1));
    target.Rec.oedBusinessUsePct = 60;
    target.Calculate();
    EXPECT_EQ(CodeOf([&] { target.LoadFromFile(Path("field.mac")); }), c.expected);
    if (c.expected != 0) {
        EXPECT_EQ(target.Rec.oedBookValue, 777);
        EXPECT_EQ(target.Rec.oedBusinessUsePct, 60);
        EXPECT_TRUE(target.Calculated());
    } else {
        EXPECT_EQ(target.Rec.oedBookValue, c.offset == 64 ? c.value : 5000);
        EXPECT_FALSE(target.Calculated());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MacFieldRanges,
    ::testing::Values(MacField{"BusinessUse500", 60, 'i', 500, 309}, MacField{"BusinessUse101", 60, 'i', 101, 309},
                      MacField{"BusinessUseNegative", 60, 'i', -1, 309},
                      MacField{"BusinessUse100", 60, 'i', 100, 0}, MacField{"BusinessUse0", 60, 'i', 0, 0},
                      MacField{"CostPastNineDigits", 64, 'd', 1'000'000'000.0, 309},
                      MacField{"CostBelowNineDigits", 64, 'd', -1'000'000'000.0, 309},
                      MacField{"CostLargest", 64, 'd', 999'999'999.99, 0},
                      MacField{"CostNegativeLargest", 64, 'd', -999'999'999.99, 0},
                      MacField{"RecoveryPastThreeDigits", 76, 'f', 1000, 309},
                      MacField{"RecoveryLargest", 76, 'f', 999.9, 0},
                      MacField{"DeductionPastSevenDigits", 80, 'd', 10'000'000.0, 309},
                      MacField{"DeductionLargest", 80, 'd', 9'999'999.99, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BookFileCase {
    const char* name;
    std::function<std::unique_ptr<TBookDepreciationBuffer>()> make;
    size_t size;
    const char* signature;
    size_t assetOffset, costOffset, percentOffset, dateOffset;
};

class BookFiles : public Depreciation, public ::testing::WithParamInterface<BookFileCase> {};

TEST_P(BookFiles, HeaderAndWholeRecordByteForByte)
{
    const BookFileCase& c = GetParam();
    std::unique_ptr<TBookDepreciationBuffer> b = c.make();
    Book(*b, 10000, 1000, 5, 100, D(2026, 1, 10));
    b->Rec.oedAsset = "Kiln";
    b->Calculate();
    const std::string path = Path("case.dat");
    b->SaveToFile(path);
    const std::vector<uint8_t> bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), c.size);
    ByteReader r(bytes);
    EXPECT_EQ(r.ShortString(16), c.signature);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U8(), 0);
    r.Seek(c.assetOffset);
    EXPECT_EQ(r.U8(), 4);
    r.Seek(c.costOffset);
    EXPECT_EQ(r.F64(), 10000.0);
    EXPECT_EQ(r.F64(), 1000.0);
    EXPECT_EQ(r.F32(), 5.0f);
    r.Seek(c.percentOffset);
    EXPECT_EQ(r.I16(), 100);
    r.Seek(c.dateOffset);
    EXPECT_EQ(r.I32(), D(2026, 1, 10));
    r.Seek(19);
    EXPECT_EQ(r.ShortString(255), c.signature == std::string("dec") ? "&Book Value?:" : "&Asset?:");

    // Captions in the file replace the window's until Reset; the registry
    // keeps each value under its own field's name.
    std::vector<uint8_t> renamed = bytes;
    renamed[20] = 'Z';
    Write(Path("renamed.dat"), renamed);
    std::unique_ptr<TBookDepreciationBuffer> loaded = c.make();
    loaded->LoadFromFile(Path("renamed.dat"));
    EXPECT_FALSE(loaded->Calculated());
    EXPECT_EQ(loaded->Rec.oedAsset, "Kiln");
    EXPECT_EQ(loaded->Rec.oedPercent, 100);
    const std::string& renamedCaption =
        c.signature == std::string("dec") ? loaded->Rec.lBookValue : loaded->Rec.lAsset;
    EXPECT_EQ(renamedCaption[0], 'Z');
    loaded->SaveLast();
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(QString::fromStdString(loaded->CalculatorKey()));
    EXPECT_EQ(store.ReadString("&Asset?:", "").toStdString(), "Kiln");
    EXPECT_DOUBLE_EQ(store.ReadFloat(loaded->Kind().BookValueCaption, 0), 10000);
    EXPECT_FALSE(store.ValueExists(QString::fromStdString(renamedCaption)));
    loaded->InitInputs();
    EXPECT_EQ(loaded->Rec.lAsset, "&Asset?:");

    // Saved again: the same bytes.
    loaded->LoadFromFile(path);
    loaded->Calculate();
    loaded->SaveToFile(Path("again.dat"));
    EXPECT_EQ(Bytes(Path("again.dat")), bytes);

    // Truncated, a stray byte, a number that is not one: refused whole.
    for (const auto& spoil : std::vector<std::function<void(std::vector<uint8_t>&)>>{
             [](auto& v) { v.pop_back(); }, [](auto& v) { v.push_back(0); },
             [&](auto& v) { PutF64(v, c.costOffset, std::nan("")); }, [](auto& v) { v[17] = 2; }}) {
        std::vector<uint8_t> bad = bytes;
        spoil(bad);
        Write(Path("bad.dat"), bad);
        loaded->Rec.oedBookValue = 4321;
        EXPECT_EQ(CodeOf([&] { loaded->LoadFromFile(Path("bad.dat")); }), 309);
        EXPECT_EQ(loaded->Rec.oedBookValue, 4321);
    }
}

// Offsets in the file: the record's plus the 19-byte header.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BookFiles,
    ::testing::Values(
        BookFileCase{"StraightLine", [] { return std::make_unique<TbufSLDep>(); }, 3158, "sld", 19 + 3072, 19 + 3113,
                     19 + 3133, 19 + 3135},
        BookFileCase{"SumOfYears", [] { return std::make_unique<TbufSumofYears>(); }, 3158, "sum", 19 + 3072,
                     19 + 3113, 19 + 3133, 19 + 3135},
        BookFileCase{"DecliningBalance", [] { return std::make_unique<TbufDecBal>(); }, 3133, "dec", 19 + 3098,
                     19 + 1280, 19 + 1300, 19 + 1302}),
    [](const auto& info) { return std::string(info.param.name); });

// The book-depreciation files hold their inputs to their fields too: cost
// and salvage within "$###,###,###.##", the recovery period within "##.#"
// (99.9), business use 0 to 100 (straight line, sum of years), the
// acceleration within "iii" (999). Outside: 309 and nothing changes.
struct BookField {
    const char* name;
    std::function<std::unique_ptr<TBookDepreciationBuffer>()> make;
    size_t offset; // in the file
    char kind;
    double value;
    int expected;
};

class BookFieldRanges : public Depreciation, public ::testing::WithParamInterface<BookField> {};

TEST_P(BookFieldRanges, FileTakesWhatTheFieldTakes)
{
    const BookField& c = GetParam();
    std::unique_ptr<TBookDepreciationBuffer> b = c.make();
    Book(*b, 10000, 1000, 5, 100, D(2026, 1, 10));
    b->Calculate();
    b->SaveToFile(Path("case.dat"));
    std::vector<uint8_t> bytes = Bytes(Path("case.dat"));
    Put(bytes, c.offset, c.kind, c.value);
    Write(Path("field.dat"), bytes);
    std::unique_ptr<TBookDepreciationBuffer> target = c.make();
    Book(*target, 777, 7, 7, 100, D(2019, 1, 1));
    target->Calculate();
    EXPECT_EQ(CodeOf([&] { target->LoadFromFile(Path("field.dat")); }), c.expected);
    if (c.expected != 0) {
        EXPECT_EQ(target->Rec.oedBookValue, 777);
        EXPECT_EQ(target->Rec.oedAsset, "Lathe");
        EXPECT_TRUE(target->Calculated());
    } else {
        EXPECT_FALSE(target->Calculated());
    }
}

std::unique_ptr<TBookDepreciationBuffer> MakeSL() { return std::make_unique<TbufSLDep>(); }
std::unique_ptr<TBookDepreciationBuffer> MakeSYD() { return std::make_unique<TbufSumofYears>(); }
std::unique_ptr<TBookDepreciationBuffer> MakeDB() { return std::make_unique<TbufDecBal>(); }

// Record offsets plus the 19-byte header: straight line and sum of years
// cost 3113, salvage 3121, life 3129, business use 3133; declining balance
// cost 1280, salvage 1288, life 1296, acceleration 1300.
INSTANTIATE_TEST_SUITE_P(
    Fields, BookFieldRanges,
    ::testing::Values(BookField{"StraightLineBusinessUse500", MakeSL, 19 + 3133, 'i', 500, 309},
                      BookField{"StraightLineBusinessUseNegative", MakeSL, 19 + 3133, 'i', -5, 309},
                      BookField{"StraightLineBusinessUse0", MakeSL, 19 + 3133, 'i', 0, 0},
                      BookField{"StraightLineCostPastNineDigits", MakeSL, 19 + 3113, 'd', 1e9, 309},
                      BookField{"StraightLineSalvagePastNineDigits", MakeSL, 19 + 3121, 'd', -1e9, 309},
                      BookField{"StraightLineLifePastTwoDigits", MakeSL, 19 + 3129, 'f', 100, 309},
                      BookField{"StraightLineLifeLargest", MakeSL, 19 + 3129, 'f', 99.9, 0},
                      BookField{"SumOfYearsBusinessUse500", MakeSYD, 19 + 3133, 'i', 500, 309},
                      BookField{"SumOfYearsBusinessUse100", MakeSYD, 19 + 3133, 'i', 100, 0},
                      BookField{"SumOfYearsSalvageLargest", MakeSYD, 19 + 3121, 'd', 999'999'999.99, 0},
                      BookField{"DecliningBalanceAcceleration1000", MakeDB, 19 + 1300, 'i', 1000, 309},
                      BookField{"DecliningBalanceAcceleration999", MakeDB, 19 + 1300, 'i', 999, 0},
                      BookField{"DecliningBalanceCostPastNineDigits", MakeDB, 19 + 1280, 'd', 1e9, 309},
                      BookField{"DecliningBalanceLifePastTwoDigits", MakeDB, 19 + 1296, 'f', 150, 309}),
    [](const auto& info) { return std::string(info.param.name); });

// A length byte that counts the zero fill after the asset name, and one of
// 255 over a caption: both end at their first NUL, so no NUL reaches the
// window, the clipboard or the settings file.
TEST_F(Depreciation, BookFileTextsEndAtTheirFirstNul)
{
    TbufSLDep b;
    Book(b, 10000, 1000, 5, 100, D(2026, 1, 10));
    b.SaveToFile(Path("case.sld"));
    std::vector<uint8_t> bytes = Bytes(Path("case.sld"));
    ASSERT_EQ(bytes[19 + 3072], 5); // "Lathe"
    bytes[19 + 3072] = 40;
    ASSERT_EQ(bytes[19 + 256], 13); // "Boo&k Value?:"
    bytes[19 + 256] = 255;
    Write(Path("padded.sld"), bytes);
    TbufSLDep loaded;
    loaded.LoadFromFile(Path("padded.sld"));
    EXPECT_EQ(loaded.Rec.oedAsset, "Lathe");
    EXPECT_EQ(loaded.Rec.lBookValue, "Boo&k Value?:");
    loaded.Calculate();
    EXPECT_EQ(loaded.ClipboardText().find('\0'), std::string::npos);
    loaded.SaveLast();
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(QString::fromStdString(loaded.CalculatorKey()));
    EXPECT_EQ(store.ReadString("&Asset?:", "").toStdString(), "Lathe");
    EXPECT_DOUBLE_EQ(store.ReadFloat("Boo&k Value?:", 0), 10000);
}

TEST_F(Depreciation, FilesOfOtherCalculatorsAndSavesWithoutASchedule)
{
    TbufSumofYears syd;
    syd.SaveToFile(Path("case.sum")); // allowed without a schedule
    TbufSLDep sl;
    EXPECT_EQ(CodeOf([&] { sl.LoadFromFile(Path("case.sum")); }), 309);
    TbufDecBal db;
    EXPECT_EQ(CodeOf([&] { db.SaveToFile(Path("case.dec")); }), 303);
    EXPECT_FALSE(std::filesystem::exists(Path("case.dec")));

    // A declining-balance asset name with a length byte above 15 is 15 long.
    Book(db, 10000, 1000, 5, 200, D(2026, 1, 10));
    db.Rec.oedAsset = std::string(15, 'Q');
    db.Calculate();
    db.SaveToFile(Path("case.dec"));
    std::vector<uint8_t> bytes = Bytes(Path("case.dec"));
    bytes[19 + 3098] = 200;
    Write(Path("case.dec"), bytes);
    TbufDecBal other;
    other.LoadFromFile(Path("case.dec"));
    EXPECT_EQ(other.Rec.oedAsset, std::string(15, 'Q'));
}

// ---- registry and defaults ---------------------------------------------------------------

TEST_F(Depreciation, MacrsLastCalculationAndOptionsByField)
{
    TStRegIniEx& store = settings_->Store();
    {
        TbufMACRS b(AutoTablesFolder());
        Macrs(b, 8000, 7, 0, 1, D(2025, 5, 5));
        b.Rec.cbAuto = true;
        b.Opt.cbDefaultListed = true;
        b.Opt.oedDefaultBusinessUsePct = 75;
        b.SaveLast();
        b.WriteOptions();
    }
    store.SetCurSubKey(ProductKey + "\\" + MACRSTitle);
    EXPECT_DOUBLE_EQ(store.ReadFloat("&Book Value?:", 0), 8000);
    EXPECT_EQ(store.ReadInteger("IRS Con&vention?:", -1), 1);
    EXPECT_TRUE(store.ReadBoolean("Is Asset an Auto?:", false));
    EXPECT_EQ(store.ReadDate("Placed I&nto Service?:", 0), D(2025, 5, 5));
    EXPECT_TRUE(store.ReadBoolean("DefaultListed?:", false));
    EXPECT_EQ(store.ReadInteger("DefaultBus&iness Use? (%):", 0), 75);
    // A stored asset name of 41 characters comes back cut to 40.
    store.WriteString("&Asset?:", QString(41, 'x'));
    TbufMACRS b(AutoTablesFolder());
    b.LoadLast();
    b.ReadOptions();
    EXPECT_EQ(b.Rec.oedAsset, std::string(40, 'x'));
    EXPECT_EQ(b.Rec.oedBookValue, 8000);
    EXPECT_TRUE(b.Rec.cbAuto);
    EXPECT_TRUE(b.Opt.cbDefaultListed);
}

// A stored value the field would refuse when typed (a settings file edited
// by hand, or written by another program) is passed over: the field keeps
// what it held, and the values around it are still taken.
TEST_F(Depreciation, StoredInputsOutsideTheirRangesAreNotTaken)
{
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + MACRSTitle);
    store.WriteFloat("&Book Value?:", 8000);
    store.WriteInteger("Bus&iness Use? (%):", 500);
    store.WriteFloat("&179 Deduction?:", 1e12);
    store.WriteInteger("DefaultBus&iness Use? (%):", -3);
    TbufMACRS macrs(AutoTablesFolder());
    macrs.Opt.oedDefaultBusinessUsePct = 80;
    macrs.LoadLast();
    macrs.ReadOptions();
    EXPECT_EQ(macrs.Rec.oedBookValue, 8000);
    EXPECT_EQ(macrs.Rec.oedBusinessUsePct, 100);
    EXPECT_EQ(macrs.Rec.oed179Deduction, 0);
    EXPECT_EQ(macrs.Opt.oedDefaultBusinessUsePct, 80);
    // Within range, the stored value is taken.
    store.SetCurSubKey(ProductKey + "\\" + MACRSTitle);
    store.WriteInteger("Bus&iness Use? (%):", 40);
    macrs.LoadLast();
    EXPECT_EQ(macrs.Rec.oedBusinessUsePct, 40);

    TbufSLDep sl;
    sl.Rec.oedRecoveryPeriod = 5;
    store.SetCurSubKey(QString::fromStdString(sl.CalculatorKey()));
    const TTransferList record = sl.MainRecord();
    store.WriteFloat(QString::fromStdString(record.Find("oedRecoveryPeriod")->StoredName()), 250);
    store.WriteFloat(QString::fromStdString(record.Find("oedSalvageValue")->StoredName()), 500);
    sl.LoadLast();
    EXPECT_EQ(sl.Rec.oedRecoveryPeriod, 5);
    EXPECT_EQ(sl.Rec.oedSalvageValue, 500);
}

TEST_F(Depreciation, MacrsDefaults)
{
    TbufMACRS b(AutoTablesFolder());
    b.Opt.oedDefaultBusinessUsePct = 60;
    b.Opt.cbxDefaultDepreciationMthd.Select(2);
    b.Opt.cbxDefaultIRSConvention.Select(2);
    b.Opt.cbDefaultAuto = true;
    b.Opt.cbDefaultElectricAuto = true;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedBusinessUsePct, 60);
    EXPECT_EQ(b.Rec.cbxDepreciationMthd.ItemIndex, 2);
    EXPECT_EQ(b.Rec.cbxIRSConvention.ItemIndex, 2);
    EXPECT_TRUE(b.Rec.cbAuto);
    EXPECT_TRUE(b.Rec.cbElectricAuto);
    // The global ones: method, business use and convention; the flags stay.
    TStRegIniEx& store = settings_->Store();
    store.SetDepreciationMethod(0);
    store.SetBusinessUse(90);
    store.SetIRSConvention(1);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxDepreciationMthd.ItemIndex, 0);
    EXPECT_EQ(b.Rec.oedBusinessUsePct, 90);
    EXPECT_EQ(b.Rec.cbxIRSConvention.ItemIndex, 1);
    EXPECT_TRUE(b.Rec.cbElectricAuto);
}

TEST_F(Depreciation, BookDefaultsOfThePercentage)
{
    TStRegIniEx& store = settings_->Store();
    store.SetBusinessUse(85);
    store.SetAccelerationPercentage(150);
    TbufSLDep sl;
    TbufDecBal db;
    sl.ApplyGlobalDefaults();
    db.ApplyGlobalDefaults();
    EXPECT_EQ(sl.Rec.oedPercent, 85);
    EXPECT_EQ(db.Rec.oedPercent, 150);
    db.Opt.oedDefaultPercent = 175;
    db.ApplyLocalDefaults();
    EXPECT_EQ(db.Rec.oedPercent, 175);
    db.WriteOptions();
    store.SetCurSubKey(ProductKey + "\\" + DecBalTitle);
    EXPECT_EQ(store.ReadInteger("DefaultAcceleration Percen&tage? (%):", 0), 175);
    EXPECT_EQ(db.Rec.oedAsset, " ");
}

} // namespace
} // namespace kelro
