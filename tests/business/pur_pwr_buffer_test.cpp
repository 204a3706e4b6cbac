// The purchasing power buffer without its window: the built-in rate table,
// both values over a span of years, the clipboard text and the report's
// rate table, the .pwr files of both versions byte for byte, hostile files,
// defaults and the options in the registry. Expected files are packed by
// hand (file_packing.h), apart from the buffer's own writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "business/file_packing.h"
#include "business/pur_pwr_buffer.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

using namespace testing_files;

void Record(Packer& p, double amount, int32_t first, int32_t last, double equal, double actual)
{
    for (const char* label : {"&Initial Amount:", "&First Year (yyyy):", "Last Ye&ar (yyyy):",
                              "&Value Equal to Initial Amount:", "&Actual Value of Initial Amount:"})
        p.Str(label, 255);
    p.F64(amount);
    p.I32(first);
    p.I32(last);
    p.F64(equal);
    p.F64(actual);
}

void Span(TbufPurPwr& b, double amount, int first, int last)
{
    b.Rec.oedPV = amount;
    b.Rec.oedFirstYear = first;
    b.Rec.oedLastYear = last;
}

// ---- the calculation -------------------------------------------------------------

struct SpanCase {
    const char* name;
    int first, last;
    double equal, actual;
};

class PurchasingPower : public ::testing::TestWithParam<SpanCase> {};

// 1,000 carried over the built-in rates. Expected values by hand (checked
// with Python, the rates rounded to single precision as the table holds
// them): 2000-2002 at 3.4, 1.6 and 2.4 % give 1000 x 1.034 x 1.016 x 1.024 =
// 1,075.757 and 1000 / (1.034 x 1.016 x 1.024) = 929.578; 1980 alone at
// 13.5 % gives 1,135 and 1000 / 1.135 = 881.057; 2003-2025 at the published
// December-to-December CPI-U changes (1.9, 3.3, 3.4, 2.5, 4.1, 0.1, 2.7, 1.5,
// 3.0, 1.7, 1.5, 0.8, 0.7, 2.1, 2.1, 1.9, 2.3, 1.4, 7.0, 6.5, 3.4, 2.9, 2.7 %;
// sources in business/cpi_rates_sources.md) multiply to 1.794459: 1,794.46
// and 557.27.
TEST_P(PurchasingPower, OfAThousandOverTheBuiltInRates)
{
    const SpanCase& c = GetParam();
    TbufPurPwr b;
    Span(b, 1000, c.first, c.last);
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedEqualValue, c.equal, 0.005);
    EXPECT_NEAR(b.Rec.oedActualValue, c.actual, 0.005);
}

INSTANTIATE_TEST_SUITE_P(BuiltInRates, PurchasingPower,
                         ::testing::Values(SpanCase{"From2000To2002", 2000, 2002, 1075.76, 929.58},
                                           SpanCase{"In1980Alone", 1980, 1980, 1135.00, 881.06},
                                           SpanCase{"From2003To2025", 2003, 2025, 1794.46, 557.27},
                                           SpanCase{"LastBeforeFirst", 2001, 2000, 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PurchasingPowerTable, HoldsTheYears1960To2059WithTheRatesInSinglePrecision)
{
    TbufPurPwr b;
    ASSERT_EQ(b.Rates.size(), 100u);
    EXPECT_EQ(b.Rates.front().Year, 1960);
    EXPECT_EQ(b.Rates.back().Year, 2059);
    EXPECT_EQ(b.Rates[0].Rate, 1.60000002384185791015625); // 1.6f widened
    EXPECT_EQ(b.Rates[42].Rate, static_cast<double>(2.4f));
    EXPECT_EQ(b.Rates[43].Rate, static_cast<double>(1.9f)); // 2003
    EXPECT_EQ(b.Rates[65].Rate, static_cast<double>(2.7f)); // 2025
    EXPECT_TRUE(std::isnan(b.Rates[66].Rate));              // 2026: nothing published yet
    EXPECT_TRUE(std::isnan(b.Rates[99].Rate));
    EXPECT_EQ(b.FindYear(1980), 20);
    EXPECT_EQ(b.FindYear(1959), -1);
}

// A year without a published figure is never taken as 0 %: a span that
// reaches one is refused, naming the years, and the results stay.
TEST(PurchasingPowerTable, YearsWithoutARateAreRefused)
{
    TbufPurPwr b;
    Span(b, 1000, 2020, 2040);
    b.Rec.oedEqualValue = 5;
    std::string text;
    try {
        b.Calculate();
        FAIL() << "no refusal";
    } catch (const EGeneralBusinessException& e) {
        EXPECT_EQ(e.Code(), 609);
        text = e.what();
    }
    EXPECT_EQ(text, "There is no inflation rate for 2026 to 2040.\r\rThe published CPI figures end with 2025; type "
                    "the rates you expect for later years.");
    EXPECT_EQ(b.Rec.oedEqualValue, 5);
    // One year typed in the middle: the two stretches on either side are
    // still without a rate.
    b.Rates[2030 - 1960].Rate = 2;
    EXPECT_EQ(BusinessCode([&] { b.Calculate(); }), 609);
    // Every year typed (0 % included): calculated.
    for (int y = 2026; y <= 2040; ++y)
        b.Rates[y - 1960].Rate = 0;
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedEqualValue, 1000 * (1 + 1.4f / 100.0) * (1 + 7.0f / 100.0) * (1 + 6.5f / 100.0) *
                                         (1 + 3.4f / 100.0) * (1 + 2.9f / 100.0) * (1 + 2.7f / 100.0),
                1e-9);
}

TEST(PurchasingPowerTable, FirstYearBefore1960IsRefusedWith603)
{
    TbufPurPwr b;
    Span(b, 1000, 0, 0);
    b.Rec.oedEqualValue = 5;
    EXPECT_EQ(BusinessCode([&] { b.Calculate(); }), 603);
    EXPECT_EQ(b.Rec.oedEqualValue, 5);
}

// The built-in span starts this year and runs 48 years on, but never past
// the table's last year (the last year field stops at 2059 too).
TEST(PurchasingPowerTable, BuiltInSpanStaysInsideTheTable)
{
    SetTodayProvider([] { return DMYtoStDate(1, 7, 2003, 0); });
    TbufPurPwr early;
    EXPECT_EQ(early.Rec.oedFirstYear, 2003);
    EXPECT_EQ(early.Rec.oedLastYear, 2051);
    SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
    TbufPurPwr late;
    EXPECT_EQ(late.Rec.oedFirstYear, 2026);
    EXPECT_EQ(late.Rec.oedLastYear, 2059);
    SetTodayProvider({});
}

// ---- clipboard and report ------------------------------------------------------------

// Expected text by Python's % operator with the same directives.
TEST(PurchasingPowerText, ClipboardListsExactlyTheSpan)
{
    TbufPurPwr b;
    b.SetTitle("Purchasing Power Calculator 1");
    Span(b, 1000, 2000, 2002);
    b.Calculate();
    EXPECT_EQ(b.ClipboardText(), "Purchasing Power Calculator 1\r\n\r\n"
                                 "Initial Amount:                          $1,000.00\r\n"
                                 "First Year (yyyy):                            2000\r\n"
                                 "Last Year (yyyy):                             2002\r\n\r\n"
                                 "Year                                       CPI (%)\r\n"
                                 "2000                                           3.4\r\n"
                                 "2001                                           1.6\r\n"
                                 "2002                                           2.4\r\n"
                                 "\r\nValue Equal to Initial Amount:           $1,075.76\r\n"
                                 "Actual Value of Initial Amount:            $929.58\r\n");
}

std::vector<std::string> ReportLines(TbufPurPwr& b)
{
    TReportRecorder recorder;
    TReport report(recorder, ReportPageSetup{}, ReportFont{});
    b.OnPrint(report);
    report.Finish();
    return recorder.TextLines();
}

TEST(PurchasingPowerText, ReportHoldsTheInputsTheRatesAndTheValues)
{
    TbufPurPwr b;
    b.SetTitle("Purchasing Power Calculator 1");
    Span(b, 1000, 2000, 2002);
    b.Calculate();
    const std::vector<std::string> expected = {
        "Purchasing Power Calculator 1",
        "Initial Amount:\t$1,000.00",
        "First Year (yyyy):\t2000",
        "Last Year (yyyy):\t2002",
        "Year\tRate",
        "2000\t3.4",
        "2001\t1.6",
        "2002\t2.4",
        "Value Equal to Initial Amount:\t$1,075.76",
        "Actual Value of Initial Amount:\t$929.58",
        "Years:\t3",
    };
    EXPECT_EQ(ReportLines(b), expected);
}

// The line of the report's rate table that holds a year.
std::string LineWith(const std::vector<std::string>& lines, int year)
{
    for (const std::string& l : lines)
        if (l.rfind(std::to_string(year) + "\t", 0) == 0 || l.find("\t" + std::to_string(year) + "\t") != std::string::npos)
            return l;
    return {};
}

// Sixty years take two groups of columns on a letter page: even years
// stand first on a line and odd years second, whatever the first year, so
// an odd first year stands alone on the first line. A hundred years take
// three groups: 1960, 1963, 1966 ... start the lines.
TEST(PurchasingPowerText, ReportGroupsTheYearsByTheirDistanceFrom1960)
{
    TbufPurPwr b;
    Span(b, 1000, 1961, 2020);
    b.Calculate();
    auto lines = ReportLines(b);
    EXPECT_EQ(LineWith(lines, 1962), "1962\t1.1\t1963\t1.2");
    EXPECT_EQ(LineWith(lines, 1961), "1961\t1.0");
    EXPECT_EQ(LineWith(lines, 2020), "2020\t1.4");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Year\tRate\tYear\tRate"), 1);

    // The years without a rate print without one.
    Span(b, 1000, 1960, 2059);
    lines = ReportLines(b);
    EXPECT_EQ(LineWith(lines, 1963), "1963\t1.2\t1964\t1.3\t1965\t1.7");
    EXPECT_EQ(LineWith(lines, 2025), "2023\t3.4\t2024\t2.9\t2025\t2.7");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "2056\t2057\t2058"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "2059"), 1);
    EXPECT_EQ(lines.back(), "Years:\t100");
}

// ---- files ----------------------------------------------------------------------------

class PurchasingPowerFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
};

// 1,000 over 2000-2002 with the built-in rates, and a rate typed for 1975
// (outside the span) of 7.25. A year without a rate (2026 on) is marked 1
// in the row's reserved word, its rate written as 0.
std::vector<uint8_t> CurrentFile(double equal, double actual)
{
    Packer p;
    p.Header("pwr", 1, 1);
    Record(p, 1000, 2000, 2002, equal, actual);
    TbufPurPwr builtIn;
    for (int y = 1960; y <= 2059; ++y) {
        p.I32(y);
        p.I32(y >= 2026 ? 1 : 0);
        p.F64(y == 1975 ? 7.25 : y >= 2026 ? 0 : builtIn.Rates[y - 1960].Rate);
    }
    return p.Bytes;
}

TEST_F(PurchasingPowerFiles, CurrentVersionByteForByteBothWays)
{
    TbufPurPwr b;
    Span(b, 1000, 2000, 2002);
    b.Rates[15].Rate = 7.25;
    b.Calculate();
    b.SaveToFile(Path("a.pwr"));
    const auto expected = CurrentFile(b.Rec.oedEqualValue, b.Rec.oedActualValue);
    ASSERT_EQ(expected.size(), 19u + 1312 + 1600);
    EXPECT_EQ(ReadWholeFile(Path("a.pwr")), expected);

    TbufPurPwr loaded;
    loaded.LoadFromFile(Path("a.pwr"));
    EXPECT_EQ(loaded.Rates[15].Rate, 7.25);
    EXPECT_TRUE(std::isnan(loaded.Rates[70].Rate));
    EXPECT_NEAR(loaded.Rec.oedEqualValue, 1075.76, 0.005);
    loaded.SaveToFile(Path("b.pwr"));
    EXPECT_EQ(ReadWholeFile(Path("b.pwr")), expected);
}

// Version 1.0: the old record (amount 5,000, years 1999 to 2001) and one
// 24-byte row a year with the rate as an extended real: 2.5 (1.25 x 2^1),
// 4 (1.0 x 2^2) and 0.5 (1.0 x 2^-1). Only the years and these three rates
// are taken: the amount stays 100 and every other rate becomes 0. By hand:
// 100 x 1.025 x 1.04 x 1.005 = 107.133, 100 / (1.025 x 1.04 x 1.005) = 93.3419.
TEST_F(PurchasingPowerFiles, Version10TakesItsSpanAndClearsTheOtherRates)
{
    Packer p;
    p.Header("pwr", 1, 0);
    Record(p, 5000, 1999, 2001, 1, 2);
    const std::pair<uint64_t, uint16_t> rates[] = {
        {0xA000000000000000ull, 0x4000}, {0x8000000000000000ull, 0x4001}, {0x8000000000000000ull, 0x3FFE}};
    for (const auto& [mantissa, exponent] : rates) {
        p.Fill(8, 0xEE); // not read
        p.Extended(mantissa, exponent);
        p.Fill(6, 0xEE);
    }
    WriteBytes(Path("old.pwr"), p.Bytes);

    TbufPurPwr b;
    b.Rec.oedPV = 100;
    b.LoadFromFile(Path("old.pwr"));
    EXPECT_EQ(b.Rec.oedPV, 100);
    EXPECT_EQ(b.Rec.oedFirstYear, 1999);
    EXPECT_EQ(b.Rec.oedLastYear, 2001);
    EXPECT_EQ(b.Rates[39].Rate, 2.5);
    EXPECT_EQ(b.Rates[41].Rate, 0.5);
    EXPECT_EQ(b.Rates[38].Rate, 0); // 1998: outside the file's span
    EXPECT_NEAR(b.Rec.oedEqualValue, 107.133, 1e-9);
    EXPECT_NEAR(b.Rec.oedActualValue, 100 / (1.025 * 1.04 * 1.005), 1e-9);

    b.SaveToFile(Path("new.pwr"));
    Packer q;
    q.Header("pwr", 1, 1);
    Record(q, 100, 1999, 2001, b.Rec.oedEqualValue, b.Rec.oedActualValue);
    for (int y = 1960; y <= 2059; ++y) {
        q.I32(y);
        q.Zeros(4);
        q.F64(y == 1999 ? 2.5 : y == 2000 ? 4 : y == 2001 ? 0.5 : 0);
    }
    EXPECT_EQ(ReadWholeFile(Path("new.pwr")), q.Bytes);
}

// A first year the table does not hold leaves the results as the file has
// them, and so does a span that reaches a year without a rate; a span past
// 2059 is taken up to 2059.
TEST_F(PurchasingPowerFiles, YearsOutsideTheTableFromAFile)
{
    WriteBytes(Path("early.pwr"), [] {
        auto bytes = CurrentFile(11, 22);
        const int32_t first = 1950;
        std::memcpy(&bytes[19 + 1288], &first, 4);
        return bytes;
    }());
    TbufPurPwr b;
    b.LoadFromFile(Path("early.pwr"));
    EXPECT_EQ(b.Rec.oedFirstYear, 1950);
    EXPECT_EQ(b.Rec.oedEqualValue, 11);
    EXPECT_EQ(b.Rec.oedActualValue, 22);

    WriteBytes(Path("future.pwr"), [] {
        auto bytes = CurrentFile(33, 44);
        const int32_t last = 2030;
        std::memcpy(&bytes[19 + 1292], &last, 4);
        return bytes;
    }());
    b.LoadFromFile(Path("future.pwr"));
    EXPECT_EQ(b.Rec.oedLastYear, 2030);
    EXPECT_EQ(b.Rec.oedEqualValue, 33);

    // With 2003 on typed as 0 % (as "Clear inflation rates..." does).
    for (int y = 2003; y <= 2059; ++y)
        b.Rates[y - 1960].Rate = 0;
    Span(b, 1000, 2001, 2070);
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedEqualValue, 1000 * (1 + 1.6f / 100.0) * (1 + 2.4f / 100.0), 1e-9);
}

struct HostilePwr {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
};

std::vector<uint8_t> PatchedPwr(const std::function<void(std::vector<uint8_t>&)>& patch)
{
    auto bytes = CurrentFile(1, 2);
    patch(bytes);
    return bytes;
}

std::vector<uint8_t> Version10(int32_t first, int32_t last, size_t rows, uint16_t exponent = 0x3FFF)
{
    Packer p;
    p.Header("pwr", 1, 0);
    Record(p, 1, first, last, 0, 0);
    for (size_t i = 0; i < rows; ++i) {
        p.Zeros(8);
        p.Extended(0x8000000000000000ull, exponent);
        p.Zeros(6);
    }
    return p.Bytes;
}

constexpr size_t kRowsAt = 19 + 1312;

class HostilePurchasingPowerFile : public PurchasingPowerFiles, public ::testing::WithParamInterface<HostilePwr> {};

TEST_P(HostilePurchasingPowerFile, IsRefusedWith601AndChangesNothing)
{
    WriteBytes(Path("bad.pwr"), GetParam().bytes());
    TbufPurPwr b;
    Span(b, 250, 1990, 1995);
    b.Rates[30].Rate = 9.75;
    b.Calculate();
    const auto image = b.MainRecord().Image();
    EXPECT_EQ(BusinessCode([&] { b.LoadFromFile(Path("bad.pwr")); }), 601);
    EXPECT_EQ(b.MainRecord().Image(), image);
    EXPECT_EQ(b.Rates[30].Rate, 9.75);
    EXPECT_EQ(b.Rates[0].Rate, 1.60000002384185791015625);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostilePurchasingPowerFile,
    ::testing::Values(
        HostilePwr{"Empty", [] { return std::vector<uint8_t>{}; }},
        HostilePwr{"OtherCalculator", [] { return PatchedPwr([](auto& b) { b[1] = 'g'; b[2] = 'r'; b[3] = 's'; }); }},
        HostilePwr{"LaterVersion", [] { return PatchedPwr([](auto& b) { b[18] = 2; }); }},
        HostilePwr{"MajorVersion2", [] { return PatchedPwr([](auto& b) { b[17] = 2; }); }},
        HostilePwr{"CutShort", [] { auto b = CurrentFile(1, 2); b.resize(b.size() - 8); return b; }},
        HostilePwr{"TrailingBytes", [] { auto b = CurrentFile(1, 2); b.push_back(0); return b; }},
        HostilePwr{"YearsOutOfOrder", [] {
            return PatchedPwr([](auto& b) { std::swap_ranges(&b[kRowsAt], &b[kRowsAt + 4], &b[kRowsAt + 16]); });
        }},
        HostilePwr{"TableStartsLater", [] {
            return PatchedPwr([](auto& b) {
                for (size_t i = 0; i < 100; ++i)
                    b[kRowsAt + 16 * i] += 1;
            });
        }},
        HostilePwr{"RateNotANumber", [] {
            return PatchedPwr([](auto& b) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                std::memcpy(&b[kRowsAt + 16 * 7 + 8], &nan, 8);
            });
        }},
        HostilePwr{"AmountInfinite", [] {
            return PatchedPwr([](auto& b) {
                const double inf = std::numeric_limits<double>::infinity();
                std::memcpy(&b[19 + 1280], &inf, 8);
            });
        }},
        HostilePwr{"Version10RowsMissing", [] { return Version10(2000, 2002, 2); }},
        HostilePwr{"Version10RowsLeftOver", [] { return Version10(2000, 2002, 4); }},
        HostilePwr{"Version10EndlessSpan", [] { return Version10(1960, std::numeric_limits<int32_t>::max(), 3); }},
        HostilePwr{"Version10RateInfinite", [] { return Version10(2000, 2000, 1, 0x7FFF); }},
        HostilePwr{"Version10RateBeyondADouble", [] { return Version10(2000, 2000, 1, 0x3FFF + 2000); }},
        HostilePwr{"Version10RecordCutShort", [] { auto b = Version10(2000, 1999, 0); b.resize(19 + 1290); return b; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchasingPowerFiles, LastFileIsLastPwr)
{
    SetLastFileFolder(dir_.path().toStdString());
    TbufPurPwr b;
    Span(b, 1000, 1980, 1980);
    b.Rates[20].Rate = 10;
    b.SaveLast();
    TbufPurPwr again;
    again.LoadLast();
    EXPECT_EQ(again.Rec.oedFirstYear, 1980);
    EXPECT_EQ(again.Rec.oedEqualValue, 1100);
    EXPECT_TRUE(std::filesystem::exists(Path("Last.pwr")));
    SetLastFileFolder({});
}

// ---- defaults and options --------------------------------------------------------------

TEST_F(PurchasingPowerFiles, DefaultsComeFromTheOptionsAndTheGlobalLoanAmount)
{
    ScopedSettingsStore settings(dir_.path());
    TStRegIniEx& store = settings.Store();
    store.SetLoanAmount(2500);
    TbufPurPwr b;
    b.Local.oedDefaultFirstYear = 1970;
    b.Local.oedDefaultLastYear = 1979;
    b.Open.rbDefaults = true;
    b.Open.rbLastCalc = false;
    b.WriteOptions();
    store.SetCurSubKey(ProductKey + "\\Purchasing Power Calculator");
    EXPECT_EQ(store.ReadInteger("DefaultDefault First Year:", 0), 1970);
    EXPECT_EQ(store.ReadInteger("DefaultDefault Last Year:", 0), 1979);
    EXPECT_TRUE(store.ReadBoolean("DefaultDefaults", false));

    TbufPurPwr other;
    other.ReadOptions();
    other.ApplyLocalDefaults();
    EXPECT_EQ(other.Rec.oedFirstYear, 1970);
    EXPECT_EQ(other.Rec.oedLastYear, 1979);
    other.ApplyGlobalDefaults();
    EXPECT_EQ(other.Rec.oedPV, 2500);
}

} // namespace
} // namespace kelro
