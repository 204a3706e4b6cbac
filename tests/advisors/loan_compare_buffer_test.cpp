// The loan comparison buffer: figures against LibreOffice Calc, the .lcm
// file byte by byte, the registry names, defaults, clipboard text and
// report.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "advisors/loan_compare_buffer.h"
#include "advisors/refinance_buffer.h"
#include "engine/advisors/advisor_errors.h"
#include "engine/core/binary_io.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

// A text left- or right-justified in width (a longer one as it is).
std::string Left(const std::string& s, size_t width) { return s + std::string(width - std::min(width, s.size()), ' '); }
std::string Right(const std::string& s, size_t width) { return std::string(width - std::min(width, s.size()), ' ') + s; }

int AdvisorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAdvisorException& e) {
        return e.Code();
    }
    return 0;
}

// Loan 1: 100,000 at 6 % over 360 months, 1 point; loan 2: 100,000 at 5.5 %
// over 180 months, 2 points; both paid monthly, compounded monthly, points
// with the first payment; sold after `years`.
void TwoLoans(TbufLoanCompare& b, int16_t years)
{
    b.Rec.oedPV1 = b.Rec.oedPV2 = 100000;
    b.Rec.oedNumPmts1 = 360;
    b.Rec.oedNumPmts2 = 180;
    b.Rec.oedRate1 = 6;
    b.Rec.oedRate2 = 5.5f;
    b.Rec.oedPoints1 = 1;
    b.Rec.oedPoints2 = 2;
    b.Rec.oedSoldAfter = years;
}

TEST(LoanCompareBuffer, BuiltInRecordIsTheFileImageSize)
{
    TbufLoanCompare b;
    EXPECT_EQ(b.MainRecord().ByteSize(), TbufLoanCompare::RecordBytes);
    EXPECT_EQ(b.Rec.lPYR, "Pay&ment Period?:");
    EXPECT_EQ(b.Rec.cbxPYR1.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.cbxCmpPYR2.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.cbxPointsPaidMthdSimple1.Selected(), "With First");
}

// LibreOffice Calc: PMT(0.005;360;-100000) = 599.550525 (599.55 paid);
// 360 x 599.55 - 100000 = 115,838.00 when held to the end;
// PMT(5.5/1200;180;-100000) = 817.08.
TEST(LoanCompareBuffer, PaymentsAndInterestHeldToTheEnd)
{
    TbufLoanCompare b;
    TwoLoans(b, 30);
    b.Calculate();
    EXPECT_NEAR(b.Results().Payment1, 599.55, 0.005);
    EXPECT_NEAR(b.Results().Payment2, 817.08, 0.005);
    EXPECT_NEAR(b.Results().InterestPaid1, 115838.00, 0.005);
    ASSERT_FALSE(b.Rec.Memo1.empty());
    std::string all;
    for (const auto& line : b.Rec.Memo1)
        all += line + " ";
    EXPECT_NE(all.find("$599.55"), std::string::npos);
    EXPECT_NE(all.find("$115,838.00"), std::string::npos);
}

// Held 5 years: the advisor adds up the interest of the loan's schedule,
// which pays 599.55 and rounds each month's balance with interest to the
// cent, half away from zero. By hand (Python, decimal arithmetic, 6 % as
// typed, 0.005 a month):
//   balance = 100000; total = 0
//   60 times: interest = round_half_up(balance x 1.005, 2) - balance
//             total += interest; balance += interest - 599.55
// gives 29,027.37. (Calc's CUMIPMT(0.005;360;100000;1;60;0) = 29,027.39 has
// the exact payment 599.550525 and no rounding; the single-precision 6 %,
// 0.0599999986588955, gave 29,027.36.)
TEST(LoanCompareBuffer, InterestOfTheFirstFiveYears)
{
    TbufLoanCompare b;
    TwoLoans(b, 5);
    b.Calculate();
    EXPECT_NEAR(b.Results().InterestPaid1, 29027.37, 0.005);
}

struct ErrorCase {
    const char* name;
    std::function<void(TbufLoanCompare&)> spoil;
    int code;
};

class LoanCompareErrors : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(LoanCompareErrors, RaiseTheirCodeAndKeepTheNarrative)
{
    TbufLoanCompare b;
    TwoLoans(b, 5);
    b.Calculate();
    const auto narrative = b.Rec.Memo1;
    GetParam().spoil(b);
    EXPECT_EQ(AdvisorCode([&] { b.Calculate(); }), GetParam().code);
    EXPECT_EQ(b.Rec.Memo1, narrative);
}
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoanCompareErrors,
    ::testing::Values(ErrorCase{"ZeroAmount", [](auto& b) { b.Rec.oedPV2 = 0; }, 110},
                      ErrorCase{"ZeroTerm", [](auto& b) { b.Rec.oedNumPmts1 = 0; }, 111},
                      ErrorCase{"ZeroRate", [](auto& b) { b.Rec.oedRate2 = 0; }, 112},
                      ErrorCase{"ZeroYears", [](auto& b) { b.Rec.oedSoldAfter = 0; }, 113}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoanCompareBuffer, ClipboardText)
{
    TbufLoanCompare b;
    TwoLoans(b, 5);
    b.Calculate();
    std::string want = "Loan Comparison Advisor\r\n\r\n";
    want += Right("Loan 1", 49) + " " + Right("Loan 2", 20) + " \r\n\r\n";
    want += Left("Amount of loan? ($):", 32) + " " + Right("$100,000.00", 16) + " " + Right("$100,000.00", 20) + " \r\n";
    want += Left("Term, Number of Periods? (#):", 32) + " " + Right("360", 16) + " " + Right("180", 20) + " \r\n";
    want += Left("Annual Interest rate? (%):", 32) + " " + Right("6.000", 16) + " " + Right("5.500", 20) + " \r\n";
    want += Left("Payment Period?:", 32) + " " + Right("Monthly", 16) + Right("Monthly", 21) + "\r\n";
    want += Left("Compounding Period?:", 28) + " " + Right("Monthly", 20) + Right("Monthly", 21) + "\r\n";
    want += Left("Points? (#):", 32) + " " + Right("1.000", 16) + " " + Right("2.000", 20) + " \r\n";
    want += Left("Points Paid How?:", 28) + " " + Right("With First", 20) + Right("With First", 21) + "\r\n\r\n";
    want += Left("Property sold after how many years? (#)?", 32) + " " + Right("5", 12) + "\r\n\r\n";
    const std::string text = b.ClipboardText();
    ASSERT_GE(text.size(), want.size());
    EXPECT_EQ(text.substr(0, want.size()), want);
    // Each narrative paragraph on one line: the wrapped lines joined by a blank.
    EXPECT_NE(text.find("the Monthly payment for loan 2 will be $817.08. \r\n\r\n"), std::string::npos);
    EXPECT_EQ(text.find("for\r\n"), std::string::npos);
}

TEST(LoanCompareBuffer, ReportKeepsOneNarrativeLinePerLine)
{
    TbufLoanCompare b;
    TwoLoans(b, 5);
    b.Calculate();
    TReportRecorder canvas;
    TReportJob job;
    job.Setup = b.PageSetup();
    job.Body = [&](TReport& r) { b.OnPrint(r); };
    RenderReport(job, canvas);
    const auto lines = canvas.TextLines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Loan Comparison Advisor");
    EXPECT_EQ(lines[1], "Loan 1\tLoan 2");
    EXPECT_EQ(lines[2], "Amount of loan? ($):\t$100,000.00\t$100,000.00");
    EXPECT_EQ(lines[3], "Term, Number of Periods? (#):\t360\t180");
    EXPECT_EQ(lines[4], "Annual Interest rate? (%):\t6.00\t5.50");
    EXPECT_EQ(lines[9], "Property sold after how many years? (#)?\t5");
    // The narrative follows, one printed line per line (the recording trims
    // the indent of a paragraph's first line).
    std::vector<std::string> narrative;
    for (const std::string& line : b.Rec.Memo1)
        if (!line.empty())
            narrative.push_back(line.substr(line.find_first_not_of(' '), line.find_last_not_of(' ') + 1 - line.find_first_not_of(' ')));
    ASSERT_EQ(lines.size(), 10u + narrative.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end()), narrative);
}

// A rate or points with more decimals than two print with all of them, as
// the fields show them: 6.625 % is not 6.63 %.
TEST(LoanCompareBuffer, ReportShowsRatesAndPointsAsTyped)
{
    TbufLoanCompare b;
    TwoLoans(b, 5);
    b.Rec.oedRate1 = 6.625f;
    b.Rec.oedPoints2 = 1.125f;
    b.Rec.oedRate2 = 5.4375f;
    b.Calculate();
    TReportRecorder canvas;
    TReportJob job;
    job.Setup = b.PageSetup();
    job.Body = [&](TReport& r) { b.OnPrint(r); };
    RenderReport(job, canvas);
    const auto lines = canvas.TextLines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[4], "Annual Interest rate? (%):\t6.625\t5.4375");
    EXPECT_EQ(lines[7], "Points? (#):\t1.00\t1.125");
}

// ---- files and registry ----------------------------------------------------------

class LoanCompareFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(LoanCompareFiles, LayoutAndByteExactRoundTrip)
{
    TbufLoanCompare a;
    TwoLoans(a, 5);
    a.Rec.cbxCmpPYR2.Select(4);
    a.Calculate();
    a.SaveToFile(Path("a.lcm"));
    const auto bytes = ReadWholeFile(Path("a.lcm"));
    ASSERT_EQ(bytes.size(), 5229u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "pnt");
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 0);
    // The narrative reference at 0 and each combo's list reference are zero.
    for (size_t offset : {0u, 3112u + 260u, 3376u + 260u, 3898u + 260u, 4418u + 260u, 4682u + 260u, 4946u + 260u})
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(bytes[19 + offset + i], 0) << offset;
    ByteReader pv(std::span<const uint8_t>(bytes).subspan(19 + 3076, 8));
    EXPECT_EQ(pv.F64(), 100000.0);
    ByteReader cmp(std::span<const uint8_t>(bytes).subspan(19 + 4946, 5));
    EXPECT_EQ(cmp.I32(), 4);
    EXPECT_EQ(cmp.U8(), a.Rec.cbxCmpPYR2.Selected().size()); // the item's text follows its index

    TbufLoanCompare b;
    b.Rec.Memo1 = {"Earlier narrative"};
    b.LoadFromFile(Path("a.lcm"));
    // The narrative is not in the file, and the one shown before told of
    // other loans: it goes (it once stayed beside the loaded loans).
    EXPECT_TRUE(b.Rec.Memo1.empty());
    EXPECT_EQ(b.Rec.cbxCmpPYR2.ItemIndex, 4);
    EXPECT_EQ(b.Rec.cbxCmpPYR2.Items.size(), 12u); // its own list
    b.SaveToFile(Path("b.lcm"));
    EXPECT_EQ(ReadWholeFile(Path("b.lcm")), bytes);
}

TEST_F(LoanCompareFiles, RefinanceFileIsAVersionMismatch)
{
    TbufRefinance r;
    r.SaveToFile(Path("r.ref"));
    TbufLoanCompare b;
    TwoLoans(b, 5);
    const auto before = b.MainRecord().Image();
    EXPECT_EQ(AdvisorCode([&] { b.LoadFromFile(Path("r.ref")); }), 124);
    EXPECT_EQ(b.MainRecord().Image(), before);
    // A loan comparison file cut short changes nothing either.
    b.SaveToFile(Path("whole.lcm"));
    auto bytes = ReadWholeFile(Path("whole.lcm"));
    bytes.resize(bytes.size() - 10);
    WriteFileAtomically(Path("short.lcm"), bytes);
    TbufLoanCompare c;
    const auto fresh = c.MainRecord().Image();
    EXPECT_EQ(AdvisorCode([&] { c.LoadFromFile(Path("short.lcm")); }), 124);
    EXPECT_EQ(c.MainRecord().Image(), fresh);
}

TEST_F(LoanCompareFiles, LastCalculationNamesInTheRegistry)
{
    ScopedSettingsStore settings(dir_.path());
    TbufLoanCompare a;
    TwoLoans(a, 5);
    a.Rec.cbxPYR2.Select(2);
    a.SaveLast();
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Loan Comparison Advisor");
    EXPECT_EQ(store.ReadFloat("&Amount of loan? ($):", 0), 100000);
    EXPECT_EQ(store.ReadFloat("lPVText", 0), 100000);
    EXPECT_EQ(store.ReadInteger("lNumPmtsText", 0), 180);
    EXPECT_EQ(store.ReadFloat("lRateText", 0), 5.5);
    EXPECT_EQ(store.ReadFloat("lPointsText", 0), 2);
    EXPECT_EQ(store.ReadInteger("lPYRText", 0), 2);
    EXPECT_EQ(store.ReadInteger("Pay&ment Period?:", 0), 5);
    EXPECT_EQ(store.ReadInteger("P&roperty sold after how many years? (#)?", 0), 5);
    TbufLoanCompare b;
    b.LoadLast();
    EXPECT_EQ(b.MainRecord().Image(), a.MainRecord().Image());
}

TEST_F(LoanCompareFiles, LocalDefaultsSetBothLoansGlobalOnesLeaveThePointsPaid)
{
    ScopedSettingsStore settings(dir_.path());
    TbufLoanCompare b;
    b.Opt.oedDefaultRate = 7;
    b.Opt.oedDefaultPoints = 1.5f;
    b.Opt.cbxDefaultPointsPd.Select(1);
    b.Opt.cbxDefaultPYR.Select(7);
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedRate1, 7);
    EXPECT_EQ(b.Rec.oedRate2, 7);
    EXPECT_EQ(b.Rec.oedPoints2, 1.5f);
    EXPECT_EQ(b.Rec.cbxPointsPaidMthdSimple2.Selected(), "Amortized");
    EXPECT_EQ(b.Rec.cbxPYR2.Selected(), "Quarterly");
    SettingsStore().SetAnnualRate(4.25f);
    SettingsStore().SetPaymentPeriod(99); // past the list: its last item
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.oedRate1, 4.25f);
    EXPECT_EQ(b.Rec.cbxPYR1.Selected(), "Annually");
    EXPECT_EQ(b.Rec.cbxPointsPaidMthdSimple1.Selected(), "Amortized");
}

TEST(LoanCompareBuffer, CopyInputsTakesEverythingButTheNarrative)
{
    TbufLoanCompare a, b;
    TwoLoans(a, 5);
    a.Calculate();
    b.Rec.Memo1 = {"Mine"};
    b.CopyInputsFrom(a);
    EXPECT_EQ(b.Rec.oedNumPmts2, 180);
    EXPECT_EQ(b.Rec.Memo1, std::vector<std::string>{"Mine"});
}

} // namespace
} // namespace kelro
