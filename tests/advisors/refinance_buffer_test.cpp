// The refinance buffer: the limits of the terms, the .ref file byte by byte,
// the registry (both list indexes kept, also at 0), defaults and the
// clipboard text.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "advisors/loan_compare_buffer.h"
#include "advisors/refinance_buffer.h"
#include "engine/advisors/advisor_errors.h"
#include "engine/core/binary_io.h"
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

// A current loan of 150,000 at 8 % with 300 monthly payments left against a
// new loan of 150,000 at 6 % over 360 months, 1 point, 1,500 closing costs;
// sold after 7 years, 28 % tax bracket, 5 % discount rate.
void Case(TbufRefinance& b)
{
    b.Rec.oedAsset = "Home";
    b.Rec.oedSoldAfter = 7;
    b.Rec.oedProTaxBracket = 28;
    b.Rec.oedDiscountRate = 5;
    b.Rec.oedCurrentLender = "First Bank";
    b.Rec.oedCurrentloanbalance = 150000;
    b.Rec.oedPmtsRemaining = 300;
    b.Rec.oedCurrentRate = 8;
    b.Rec.oedPossibleLender = "Second Bank";
    b.Rec.oedNewPV = 150000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedPossibleRate = 6;
    b.Rec.oedPoints = 1;
    b.Rec.oedMisc = 1500;
}

TEST(RefinanceBuffer, BuiltInRecord)
{
    TbufRefinance b;
    EXPECT_EQ(b.MainRecord().ByteSize(), TbufRefinance::RecordBytes);
    EXPECT_EQ(b.Rec.lPoints, "Poin&ts? (%):");
    EXPECT_EQ(b.Rec.lCurrentPYR, "Current P&ayment Period ");
    EXPECT_EQ(b.Rec.lGenInfo1, "This Advisor will help you determine if it is advantagous");
    EXPECT_EQ(b.Rec.cbxCurrentPYR.Selected(), "Monthly");
}

struct LimitCase {
    const char* name;
    std::function<void(TbufRefinance&)> change;
    int code; // 0: calculates
};

class RefinanceLimits : public ::testing::TestWithParam<LimitCase> {};
TEST_P(RefinanceLimits, TermsAndZeros)
{
    TbufRefinance b;
    Case(b);
    GetParam().change(b);
    EXPECT_EQ(AdvisorCode([&] { b.Calculate(); }), GetParam().code);
    EXPECT_EQ(b.Rec.Memo1.empty(), GetParam().code != 0);
}
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RefinanceLimits,
    ::testing::Values(
        LimitCase{"Valid", [](auto&) {}, 0},
        // 492 / 12 = 41 years, over the 40-year limit; 480 / 12 = 40 passes.
        LimitCase{"Current492Months", [](auto& b) { b.Rec.oedPmtsRemaining = 492; }, 114},
        LimitCase{"Current480Months", [](auto& b) { b.Rec.oedPmtsRemaining = 480; }, 0},
        LimitCase{"New492Months", [](auto& b) { b.Rec.oedNumPmts = 492; }, 115},
        LimitCase{"New480Months", [](auto& b) { b.Rec.oedNumPmts = 480; }, 0},
        // Weekly (52 a year) against monthly (12 a year).
        LimitCase{"WeeklyAgainstMonthly", [](auto& b) { b.Rec.cbxCurrentPYR.Select(1); }, 116},
        LimitCase{"NoPeriodsRemaining", [](auto& b) { b.Rec.oedPmtsRemaining = 0; }, 117},
        LimitCase{"NoPaymentsDue", [](auto& b) { b.Rec.oedNumPmts = 0; }, 118},
        LimitCase{"NoCurrentRate", [](auto& b) { b.Rec.oedCurrentRate = 0; }, 119},
        LimitCase{"NoAnticipatedRate", [](auto& b) { b.Rec.oedPossibleRate = 0; }, 120},
        LimitCase{"SoldAtOnce", [](auto& b) { b.Rec.oedSoldAfter = 0; }, 121}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefinanceBuffer, NarrativeHasThreeParagraphs)
{
    TbufRefinance b;
    Case(b);
    b.Calculate();
    int empty = 0;
    for (const auto& line : b.Rec.Memo1) {
        EXPECT_LE(line.size(), 85u);
        empty += line.empty() ? 1 : 0;
    }
    EXPECT_EQ(empty, 2);
}

TEST(RefinanceBuffer, ClipboardText)
{
    TbufRefinance b;
    Case(b);
    b.Calculate();
    const auto l45 = [](const std::string& label, const std::string& value) {
        return Left(label, 45) + " " + Right(value, 16) + "\r\n";
    };
    const auto l31 = [](const std::string& label, const std::string& value) {
        return Left(label, 31) + " " + Right(value, 30) + "\r\n";
    };
    std::string want = "Refinance Advisor\r\n\r\nGeneral Information: \r\n\r\n";
    want += l31("Asset being financed?:", "Home");
    want += l45("Interest & Points are?:", "Deductible");
    want += l45("Points are?:", "With First");
    want += l45("Property Sold After? (Yrs):", "7");
    want += l45("Projected Tax Bracket?:", "28.00");
    want += l45("Discount Rate? (%):", "5.0000") + "\r\n";
    want += "Current Financing: \r\n\r\n";
    want += l31("Current lender?:", "First Bank");
    want += l45("Current loan balance?:", "$150,000.00");
    want += l45("Periods remaining until paid off?:", "300");
    want += l45("Annual Rate? (%):", "8.0000");
    want += l45("Current Payment Period ", "Monthly") + "\r\n";
    want += "Possible Financing: \r\n\r\n";
    want += l31("Possible lender?:", "Second Bank");
    want += l45("New Loan Amount?:", "$150,000.00");
    want += l45("Number of payments due?:", "360");
    want += l45("Anticipated Annual Rate? (%):", "6.0000");
    want += l45("Possible Payment Period", "Monthly");
    want += l45("Points? (%):", "1.0000");
    want += l45("Misc. Closing Costs?:", "$1,500.00");
    want += l45("Prepayment Penalty?:", "$0.00") + "\r\n";
    const std::string text = b.ClipboardText();
    ASSERT_GE(text.size(), want.size());
    EXPECT_EQ(text.substr(0, want.size()), want);
    // Then the three paragraphs, each on one line.
    size_t paragraphs = 0;
    for (size_t at = text.find("\r\n\r\n", want.size()); at != std::string::npos; at = text.find("\r\n\r\n", at + 4))
        ++paragraphs;
    EXPECT_EQ(paragraphs, 2u); // between the paragraphs; the text ends with the last one
}

// ---- files and registry ----------------------------------------------------------

class RefinanceStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
    }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

TEST_F(RefinanceStore, FileLayoutAndByteExactRoundTrip)
{
    TbufRefinance a;
    Case(a);
    a.Rec.cbxDeduct.Select(1);
    a.Calculate();
    a.SaveToFile(Path("a.ref"));
    const auto bytes = ReadWholeFile(Path("a.ref"));
    ASSERT_EQ(bytes.size(), 8662u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 1 + bytes[0]), "ref");
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 0);
    // Record offsets: the asset at 2816, the deductibility index at 2847,
    // the balance at 5472, the narrative reference (zero) at 8639.
    EXPECT_EQ(bytes[19 + 2816], 4);
    ByteReader deduct(std::span<const uint8_t>(bytes).subspan(19 + 2847, 4));
    EXPECT_EQ(deduct.I32(), 1);
    ByteReader balance(std::span<const uint8_t>(bytes).subspan(19 + 5472, 8));
    EXPECT_EQ(balance.F64(), 150000.0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[19 + 8639 + i], 0);

    TbufRefinance b;
    b.LoadFromFile(Path("a.ref"));
    EXPECT_TRUE(b.Rec.Memo1.empty()); // the narrative is not in the file
    b.SaveToFile(Path("b.ref"));
    EXPECT_EQ(ReadWholeFile(Path("b.ref")), bytes);
}

TEST_F(RefinanceStore, LoanComparisonFileIsAVersionMismatch)
{
    TbufLoanCompare c;
    c.SaveToFile(Path("c.lcm"));
    TbufRefinance b;
    Case(b);
    const auto before = b.MainRecord().Image();
    EXPECT_EQ(AdvisorCode([&] { b.LoadFromFile(Path("c.lcm")); }), 124);
    EXPECT_EQ(b.MainRecord().Image(), before);
}

// Choosing the first item of either list after another item was stored is
// remembered: both indexes are written whatever their value.
TEST_F(RefinanceStore, BothIndexesAreStoredAlsoWhenZero)
{
    TbufRefinance a;
    Case(a);
    a.Rec.cbxDeduct.Select(1);
    a.Rec.cbxPointsAre.Select(1);
    a.SaveLast();
    a.Rec.cbxDeduct.Select(0);
    a.Rec.cbxPointsAre.Select(0);
    a.SaveLast();
    TbufRefinance b;
    b.Rec.cbxDeduct.Select(1);
    b.Rec.cbxPointsAre.Select(1);
    b.LoadLast();
    EXPECT_EQ(b.Rec.cbxDeduct.ItemIndex, 0);
    EXPECT_EQ(b.Rec.cbxPointsAre.ItemIndex, 0);
    EXPECT_EQ(b.Rec.oedCurrentLender, "First Bank");
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Refinance Advisor");
    EXPECT_EQ(store.ReadInteger("I&nterest && Points are?:", 9), 0);
    EXPECT_EQ(store.ReadInteger("Points &are?:", 9), 0);
    EXPECT_EQ(store.ReadFloat("Poin&ts? (%):", 0), 1);
    EXPECT_EQ(store.ReadInteger("Current P&ayment Period ", 9), 5);
}

TEST_F(RefinanceStore, LongStoredNamesAreCutTo30Characters)
{
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Refinance Advisor");
    store.WriteString("Current &lender?:", QString(40, 'x'));
    TbufRefinance b;
    b.LoadLast();
    EXPECT_EQ(b.Rec.oedCurrentLender, std::string(30, 'x'));
}

struct GlobalPointsCase {
    int global;
    const char* item;
};

class RefinanceGlobalPoints : public RefinanceStore, public ::testing::WithParamInterface<GlobalPointsCase> {};
TEST_P(RefinanceGlobalPoints, GlobalChoiceSelectsTheItemOfTheSameName)
{
    SettingsStore().SetPointsAre(static_cast<uint8_t>(GetParam().global));
    TbufRefinance b;
    b.Rec.cbxPointsAre.Select(1);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxPointsAre.Selected(), GetParam().item);
}
// The global list: "With Origination", "With First", "Amortized".
INSTANTIATE_TEST_SUITE_P(Global, RefinanceGlobalPoints,
                         ::testing::Values(GlobalPointsCase{0, "With First"}, GlobalPointsCase{1, "With First"},
                                           GlobalPointsCase{2, "Amortized"}, GlobalPointsCase{9, "Amortized"}));

TEST_F(RefinanceStore, LocalDefaultsLeaveTheInvestChoiceAndThePossibleLoan)
{
    TbufRefinance b;
    Case(b);
    b.Opt.oedDefaultAnnualRate = 7.5f;
    b.Opt.oedDefaultPoints = 2;
    b.Opt.cbxDefaultInvestDifference.Select(1);
    b.Opt.cbxDefaultCurrentPYR.Select(7);
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedCurrentRate, 7.5f);
    EXPECT_EQ(b.Rec.oedPoints, 2);
    EXPECT_EQ(b.Rec.cbxCurrentPYR.Selected(), "Quarterly");
    EXPECT_EQ(b.Rec.cbxInvestDifference.ItemIndex, 0);
    EXPECT_EQ(b.Rec.oedPossibleRate, 6);
    EXPECT_EQ(b.Rec.cbxPossiblePYR.Selected(), "Monthly");
}

TEST_F(RefinanceStore, OptionsAndLocalDefaultsInTheRegistry)
{
    TbufRefinance a;
    a.Opt.oedDefaultAnnualRate = 7.5f;
    a.Opt.cbxDefaultInvestDifference.Select(1);
    a.Open.rbLastCalc = false;
    a.WriteOptions();
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Refinance Advisor");
    EXPECT_EQ(store.ReadFloat("DefaultAnnual &Rate? (%):", 0), 7.5);
    EXPECT_EQ(store.ReadInteger("DefaultInvest difference if 2nd loan greater?:", 0), 1);
    EXPECT_FALSE(store.ReadBoolean("DefaultLast entered calculation", true));
    TbufRefinance b;
    b.ReadOptions();
    EXPECT_EQ(b.Opt.oedDefaultAnnualRate, 7.5f);
    EXPECT_FALSE(b.Open.rbLastCalc);
}

} // namespace
} // namespace kelro
