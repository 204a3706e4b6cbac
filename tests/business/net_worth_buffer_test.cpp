// The net worth buffer without its window: totals, the clipboard text, the
// statement report, the .nwt and .nwp files byte for byte, hostile files,
// the names the user gives the items, and the last calculation in the
// registry. Expected files are packed by hand (file_packing.h).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "business/file_packing.h"
#include "business/net_worth_buffer.h"
#include "engine/amortization/amort_account_rec.h"
#include "engine/core/currency.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

using namespace testing_files;
using B = TbufNetWorth;

size_t At(const char* id)
{
    for (size_t i = 0; i < B::ItemCount; ++i)
        if (std::string(B::Items[i].Id) == id)
            return i;
    ADD_FAILURE() << id;
    return 0;
}

// A household: retirement 10,000 + 2,500.50; liquid 1,500 + 75.25;
// investment 1,000 + 20,000 + 300,000 + 12.34; personal 250,000 + 5,000;
// liabilities 100 + 200 + 50 short term, 90,000 + 5,000 long term. By hand:
// assets 590,088.09, liabilities 95,350, net worth 494,738.09.
void Household(B& b)
{
    const std::pair<const char*, double> amounts[] = {
        {"R1", 10000},  {"R2", 2500.5}, {"Q1", 1500}, {"Q6", 75.25},  {"I1", 1000},  {"I3", 20000},
        {"I7", 300000}, {"I9", 12.34},  {"P1", 250000}, {"P6", 5000}, {"L1", 100},   {"L2", 200},
        {"L5", 50},     {"L6", 90000},  {"L9", 5000}};
    for (const auto& [id, amount] : amounts)
        b.Rec.Amounts[At(id)] = amount;
    b.Rec.Labels[At("I3")] = "Shares && Funds?:";
}

TEST(NetWorth, TotalsTheGroups)
{
    B b;
    Household(b);
    b.Calculate();
    const auto& t = b.Totals().Totals;
    EXPECT_NEAR(t[TequNetWorth::RetirementAssets], 12500.50, 1e-9);
    EXPECT_NEAR(t[TequNetWorth::LiquidAssets], 1575.25, 1e-9);
    EXPECT_NEAR(t[TequNetWorth::InvestmentAssets], 321012.34, 1e-9);
    EXPECT_NEAR(t[TequNetWorth::PersonalAssets], 255000, 1e-9);
    EXPECT_NEAR(t[TequNetWorth::ShortTermLiabilities], 350, 1e-9);
    EXPECT_NEAR(t[TequNetWorth::LongTermLiabilities], 95000, 1e-9);
    EXPECT_EQ(b.Rec.strTotalAssets, "     $590,088.09");
    EXPECT_EQ(b.Rec.strTotalLiabilities, "      $95,350.00");
    EXPECT_EQ(b.Rec.strNetWorth, "     $494,738.09");
}

// Amounts are taken to 1/10000 before they are added: 2.71828 counts as
// 2.7183 and 1.00004 as 1.0000 (by hand), 3.7183 in all.
TEST(NetWorth, RoundsEachAmountToATenThousandthFirst)
{
    B b;
    b.Rec.Amounts[At("R1")] = 2.71828;
    b.Rec.Amounts[At("R2")] = 1.00004;
    b.Calculate();
    EXPECT_NEAR(b.Totals().Totals[TequNetWorth::RetirementAssets], 3.7183, 1e-12);
}

TEST(NetWorth, StartsWithTheLabelsAsTotalTexts)
{
    B b;
    EXPECT_EQ(b.Rec.strTotalAssets, "Total Assets:");
    EXPECT_EQ(b.Rec.strNetWorth, "Net Worth:");
    EXPECT_EQ(b.Rec.Labels[At("Q3")], "Savings Account?");
    EXPECT_EQ(b.MainRecord().ByteSize(), 10776u);
    EXPECT_EQ(b.Prompts.Names[At("P4")], "Art && Collectables?:");
}

// Expected text printed by Python's % operator with the same directives.
TEST(NetWorth, ClipboardSetsOutBothSidesOfTheStatement)
{
    B b;
    b.SetTitle("Net Worth Calculator 1");
    Household(b);
    b.Calculate();
    EXPECT_EQ(b.ClipboardText(),
              "Net Worth Calculator 1\r\n"
              "\r\n"
              "Assets\r\n"
              "\r\n"
              "IRAs?:                          $10,000.00\tCash On Hand?:                   $1,500.00\r\n"
              "Keogh Accounts?:                 $2,500.50\tChecking Balance?:                   $0.00\r\n"
              "Employer Pensions?:                  $0.00\tSavings Account?                     $0.00\r\n"
              "Profit Sharing Plans?:               $0.00\tShort Term Deposits?:                $0.00\r\n"
              "Other Retirement Assets?:            $0.00\tCash Value of Life Ins.?:            $0.00\r\n"
              "                                          \tOther Liquid Assets?:               $75.25\r\n"
              "\r\n"
              "TOTAL RETIREMENT ASSETS:        $12,500.50\tTOTAL LIQUID ASSETS:             $1,575.25\r\n"
              "\r\n"
              "US Savings Bonds?:               $1,000.00\tPrincipal Residence?:          $250,000.00\r\n"
              "Term Deposits?:                      $0.00\tVacation Property?:                  $0.00\r\n"
              "Shares & Funds?:                $20,000.00\tFurnishings?:                        $0.00\r\n"
              "Mutual Funds?:                       $0.00\tArt & Collectables?:                 $0.00\r\n"
              "Real Estate?:                        $0.00\tAutomobiles?:                        $0.00\r\n"
              "Loans Receivable?:                   $0.00\tOther Personal Property?:        $5,000.00\r\n"
              "Mortgages Receivable?:         $300,000.00\r\n"
              "Business Interests?:                 $0.00\r\n"
              "Other Investment Assets?:           $12.34\r\n"
              "TOTAL INVESTMENT ASSETS        $321,012.34\tTOTAL PERSONAL ASSETS:         $255,000.00\r\n"
              "\r\n"
              "TOTAL ASSETS:                  $590,088.09\r\n"
              "\r\n"
              "Liabilities\r\n"
              "\r\n"
              "Credit Cards Due?:                      $100.00\r\n"
              "Other Charges Due?:                     $200.00\r\n"
              "Short Term Loans?:                        $0.00\r\n"
              "Taxes Payable?:                           $0.00\r\n"
              "Other Short Term Obligations?:           $50.00\r\n"
              "Residential Mortgages?:              $90,000.00\r\n"
              "Investments Loans?:                       $0.00\r\n"
              "Personal Asset Loans?:                    $0.00\r\n"
              "Other Long Term Obligations?:         $5,000.00\r\n"
              "\r\n"
              "Total Liabilities:                   $95,350.00\r\n"
              "\r\n"
              "Net Worth:                          $494,738.09");
}

// ---- the statement --------------------------------------------------------------

class NetWorthReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetPreparer("R. Okafor");
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        saved_ = DefaultAccount();
        TAmortAccountRec a;
        a.FirstName = "Pat";
        a.MiddleInitial = "Q";
        a.LastName = "Lindqvist";
        a.Address1 = "12 Harbour Road";
        a.City = "Portland";
        a.State = "ME";
        a.Phone1 = "207-555-0147";
        a.Phone2 = "--"; // the mask alone
        DefaultAccount() = a;
        b_.SetTitle("Net Worth Calculator 1");
        Household(b_);
        b_.Calculate();
    }
    void TearDown() override
    {
        DefaultAccount() = saved_;
        SetTodayProvider({});
        settings_.reset();
    }
    const TReportRecorder& Print(bool preparedFor)
    {
        b_.PreparedFor = preparedFor;
        TReport report(recorder_, b_.PageSetup(), ReportFont{});
        b_.OnPrint(report);
        report.Finish();
        return recorder_;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    TAmortAccountRec saved_;
    TReportRecorder recorder_;
    B b_;
};

TEST_F(NetWorthReport, CoverNamesTheAccountWhenTheDialogWasConfirmed)
{
    const auto& r = Print(true);
    ASSERT_EQ(r.Pages(), (std::vector<int>{1, 2}));
    // Python: ("%-18s %30s" % (label, value)).strip()
    const std::vector<std::string> cover = {
        "Net Worth Calculator 1",
        "Prepared For:                    Pat Q. Lindqvist",
        "Address:                          12 Harbour Road",
        "Portland, ME",
        "Phone1:                              207-555-0147",
        "Prepared By:                            R. Okafor",
    };
    EXPECT_EQ(r.TextLines(1), cover);
    EXPECT_EQ(b_.PageSetup().MarginBottom, 0.5);
    EXPECT_EQ(b_.Delivery(), ReportDelivery::Preview);
}

TEST_F(NetWorthReport, SkippedDialogLeavesTheCoverWithItsTitleOnly)
{
    const auto& r = Print(false);
    EXPECT_EQ(r.TextLines(1), std::vector<std::string>{"Net Worth Calculator 1"});
    // The statement's heading names the account all the same.
    EXPECT_EQ(r.TextLines(2).front(), "Prepared For: Pat Q. Lindqvist\tPrepared By: R. Okafor");
}

TEST_F(NetWorthReport, StatementListsTheGroupsWithTheirTotals)
{
    const auto lines = Print(false).TextLines(2);
    const auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_EQ(lines[1], "Prepared On: 12/14/26\tNet Worth Calculator 1\tPage: 2");
    EXPECT_EQ(lines[2], "ASSETS");
    EXPECT_EQ(lines[3], "IRAs:\t$10,000.00");
    EXPECT_EQ(lines[8], "TOTAL RETIREMENT ASSETS\t$12,500.50");
    EXPECT_EQ(lines[11], "Shares & Funds:\t$20,000.00"); // "&&" is a literal "&"
    // The investment total stands one line under its label.
    const auto investment = at("TOTAL INVESTMENT ASSETS");
    ASSERT_LT(investment, static_cast<long>(lines.size()) - 1);
    EXPECT_EQ(lines[investment + 1], "$321,012.34");
    EXPECT_NE(at("Savings Account\t$0.00"), static_cast<long>(lines.size())); // no "?" on the report
    EXPECT_NE(at("TOTAL ASSETS\t$590,088.09"), static_cast<long>(lines.size()));
    EXPECT_NE(at("TOTAL SHORT TERM LIABILITIES\t$350.00"), static_cast<long>(lines.size()));
    EXPECT_NE(at("TOTAL LONG TERM LIABILITIES\t$95,000.00"), static_cast<long>(lines.size()));
    EXPECT_EQ(lines[lines.size() - 2], "TOTAL LIABILITIES\t$95,350.00");
    EXPECT_EQ(lines.back(), "NET WORTH\t$494,738.09");
}

// ---- files ---------------------------------------------------------------------------

class NetWorthFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
};

// The header block: "Net Worth" 1.0 and the 35 names, 41 bytes each, in
// the group order L, R, Q, I, P.
void HeaderBlock(Packer& p, const std::array<std::string, B::ItemCount>& names)
{
    p.Header("Net Worth", 1, 0);
    for (const char* group : {"L", "R", "Q", "I", "P"})
        for (size_t i = 0; i < B::ItemCount; ++i)
            if (B::Items[i].Id[0] == group[0])
                p.Str(names[i], 40);
}

std::array<std::string, B::ItemCount> BuiltInNames()
{
    std::array<std::string, B::ItemCount> names;
    for (size_t i = 0; i < B::ItemCount; ++i)
        names[i] = B::Items[i].BuiltInName;
    return names;
}

// The record as the table of offsets lays it out.
void Record(Packer& p, const B::Record& r)
{
    p.Str(r.lTotalLiabilities, 255);
    p.Str(r.strTotalLiabilities, 255);
    p.Str(r.lNetWorth, 255);
    p.Str(r.strNetWorth, 255);
    const auto group = [&](size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i)
            p.Str(r.Labels[i], 255);
        for (size_t i = first; i < first + count; ++i)
            p.F64(r.Amounts[i]);
    };
    group(B::L1, 9);
    ASSERT_EQ(p.Bytes.size() - 1454, 0xD48u);
    p.Str(r.lTotalAssets, 255);
    p.Str(r.strTotalAssets, 255);
    group(B::Q1, 6);
    ASSERT_EQ(p.Bytes.size() - 1454, 0x1578u);
    group(B::R1, 5);
    group(B::I1, 9);
    ASSERT_EQ(p.Bytes.size() - 1454, 0x23E8u);
    group(B::P1, 6);
}

TEST_F(NetWorthFiles, CaseFileByteForByteBothWays)
{
    B b;
    Household(b);
    b.Calculate();
    b.Prompts.Names[At("L1")] = "Store cards?:";
    b.SaveToFile(Path("home.nwt"));
    Packer p;
    auto names = BuiltInNames();
    names[At("L1")] = "Store cards?:";
    HeaderBlock(p, names);
    ASSERT_EQ(p.Bytes.size(), 1454u);
    Record(p, b.Rec);
    ASSERT_EQ(p.Bytes.size(), 12230u);
    EXPECT_EQ(ReadWholeFile(Path("home.nwt")), p.Bytes);

    // Loading gives the header's names to the items; the names on the
    // prompt pages stay as they were.
    B loaded;
    loaded.LoadFromFile(Path("home.nwt"));
    EXPECT_EQ(loaded.Rec.Labels[At("L1")], "Store cards?:");
    EXPECT_EQ(loaded.Rec.Labels[At("I3")], "Stocks && Bonds?:"); // the header's, not the record's
    EXPECT_EQ(loaded.Prompts.Names[At("L1")], "C&redit Cards Due?:");
    EXPECT_EQ(loaded.Rec.Amounts[At("I7")], 300000);
    EXPECT_EQ(loaded.Rec.strNetWorth, "     $494,738.09");
    loaded.Prompts.Names = names;
    loaded.SaveToFile(Path("again.nwt"));
    Packer q;
    HeaderBlock(q, names);
    Record(q, loaded.Rec);
    EXPECT_EQ(ReadWholeFile(Path("again.nwt")), q.Bytes);
}

TEST_F(NetWorthFiles, PromptFileByteForByteAndNamesCutToForty)
{
    B b;
    b.Prompts.Names[At("P5")] = std::string(50, 'c');
    b.SavePrompts(Path("names.nwp"));
    Packer p;
    auto names = BuiltInNames();
    names[At("P5")] = std::string(40, 'c');
    HeaderBlock(p, names);
    EXPECT_EQ(ReadWholeFile(Path("names.nwp")), p.Bytes);

    B other;
    ASSERT_TRUE(other.LoadPrompts(Path("names.nwp")));
    EXPECT_EQ(other.Prompts.Names[At("P5")], std::string(40, 'c'));
    EXPECT_EQ(other.Prompts.Labels[At("P5")], std::string(40, 'c'));
    EXPECT_EQ(other.Rec.Labels[At("P5")], std::string(40, 'c'));
    other.SavePrompts(Path("again.nwp"));
    EXPECT_EQ(ReadWholeFile(Path("again.nwp")), p.Bytes);
    // A case file's header block serves as well.
    b.Prompts.Names[At("R1")] = "Roth IRAs?:";
    b.SaveToFile(Path("case.nwt"));
    ASSERT_TRUE(other.LoadPrompts(Path("case.nwt")));
    EXPECT_EQ(other.Prompts.Names[At("R1")], "Roth IRAs?:");
}

TEST_F(NetWorthFiles, FileOfAnotherKindIsNoPromptFile)
{
    Packer p;
    p.Header("Net Worth", 1, 1);
    p.Zeros(1454 - 19);
    WriteBytes(Path("later.nwp"), p.Bytes);
    B b;
    b.Prompts.Names[At("Q2")] = "Mine";
    EXPECT_FALSE(b.LoadPrompts(Path("later.nwp")));
    EXPECT_EQ(b.Prompts.Names[At("Q2")], "Mine");
}

struct HostileNwt {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
};

class HostileNetWorthFile : public NetWorthFiles, public ::testing::WithParamInterface<HostileNwt> {};

TEST_P(HostileNetWorthFile, IsRefusedWith601AndChangesNothing)
{
    {
        B source;
        Household(source);
        source.Calculate();
        source.SaveToFile(Path("good.nwt"));
    }
    auto bytes = ReadWholeFile(Path("good.nwt"));
    GetParam().patch(bytes);
    WriteBytes(Path("bad.nwt"), bytes);
    B b;
    b.Rec.Amounts[At("P2")] = 42;
    b.Rec.Labels[At("P2")] = "Boat?:";
    const auto image = b.MainRecord().Image();
    EXPECT_EQ(BusinessCode([&] { b.LoadFromFile(Path("bad.nwt")); }), 601);
    EXPECT_EQ(b.MainRecord().Image(), image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileNetWorthFile,
    ::testing::Values(
        HostileNwt{"Empty", [](auto& b) { b.clear(); }},
        HostileNwt{"OtherSignature", [](auto& b) { b[1] = 'n'; }},
        HostileNwt{"LaterVersion", [](auto& b) { b[18] = 1; }},
        HostileNwt{"HeaderOnly", [](auto& b) { b.resize(1454); }},
        HostileNwt{"EndsInsideTheRecord", [](auto& b) { b.resize(b.size() - 100); }},
        HostileNwt{"TrailingBytes", [](auto& b) { b.push_back(0); }},
        HostileNwt{"AmountNotANumber",
                   [](auto& b) {
                       const double nan = std::numeric_limits<double>::quiet_NaN();
                       std::memcpy(&b[1454 + 0xD00], &nan, 8);
                   }},
        HostileNwt{"AmountBeyondCurrency",
                   [](auto& b) {
                       const double huge = 1e300;
                       std::memcpy(&b[1454 + 0x29E8], &huge, 8);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- names at start-up -------------------------------------------------------------

// A prompt file whose R1 name is empty is read (its names reach the items)
// and then replaced on the prompt pages by the built-in names.
TEST_F(NetWorthFiles, PromptFileWithoutAnR1NameGivesWayToTheBuiltInNames)
{
    B writer;
    writer.Prompts.Names[At("R1")] = "";
    writer.Prompts.Names[At("Q1")] = "Wallet?:";
    writer.SavePrompts(Path("start.nwp"));
    B b;
    b.PromptFile.oedPromptFile = Path("start.nwp");
    b.InitPrompts();
    EXPECT_EQ(b.Prompts.Names[At("Q1")], "C&ash On Hand?:");
    EXPECT_EQ(b.Rec.Labels[At("Q1")], "Wallet?:");

    writer.Prompts.Names[At("R1")] = "Pensions?:";
    writer.SavePrompts(Path("start.nwp"));
    B c;
    c.PromptFile.oedPromptFile = Path("start.nwp");
    c.InitPrompts();
    EXPECT_EQ(c.Prompts.Names[At("Q1")], "Wallet?:");

    B missing;
    missing.PromptFile.oedPromptFile = Path("gone.nwp");
    missing.InitPrompts();
    EXPECT_EQ(missing.Prompts.Names[At("Q1")], "C&ash On Hand?:");
}

// ---- last calculation ---------------------------------------------------------------

class NetWorthLast : public NetWorthFiles {
protected:
    void SetUp() override
    {
        NetWorthFiles::SetUp();
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
    }
    void TearDown() override { settings_.reset(); }
    TStRegIniEx& Key()
    {
        TStRegIniEx& s = settings_->Store();
        s.SetCurSubKey(ProductKey + "\\Net Worth Calculator");
        return s;
    }
    std::unique_ptr<ScopedSettingsStore> settings_;
};

// Each amount is stored under its item's own name, not the name the user
// gave it: renaming an item keeps its amount, and two items given one name
// keep theirs apart.
TEST_F(NetWorthLast, AmountsAreKeyedByTheItemNotByItsName)
{
    B b;
    Household(b);
    b.Rec.Labels[At("R1")] = "Pensions?:";
    b.Rec.Labels[At("R2")] = "Pensions?:";
    b.Calculate();
    b.SaveLast();
    EXPECT_EQ(Key().ReadFloat("&IRAs?:", 0), 10000);
    EXPECT_EQ(Key().ReadFloat("Keogh Accounts?:", 0), 2500.5);
    EXPECT_EQ(Key().ReadString("Net Worth:", ""), "     $494,738.09");
    EXPECT_FALSE(Key().ValueExists("Pensions?:"));

    B again;
    again.LoadLast();
    EXPECT_EQ(again.Rec.Amounts[At("R1")], 10000);
    EXPECT_EQ(again.Rec.Amounts[At("R2")], 2500.5);
    // All three totals follow from the amounts, the total assets too.
    EXPECT_EQ(again.Rec.strTotalAssets, "     $590,088.09");
    EXPECT_EQ(again.Rec.strNetWorth, "     $494,738.09");
}

TEST_F(NetWorthLast, UnusableStoredAmountChangesNothing)
{
    Key().WriteFloat("&IRAs?:", 5);
    Key().WriteFloat("Automobiles?:", 1e300); // no currency amount
    B b;
    b.Rec.Amounts[At("R1")] = 7;
    EXPECT_ANY_THROW(b.LoadLast());
    EXPECT_EQ(b.Rec.Amounts[At("R1")], 7);
    EXPECT_EQ(b.Rec.strTotalAssets, "Total Assets:");
}

TEST_F(NetWorthLast, OptionsKeepThePromptFileUnderItsLabel)
{
    B b;
    b.PromptFile.oedPromptFile = "/home/pat/names.nwp";
    b.WriteOptions();
    EXPECT_EQ(Key().ReadString("Default&Prompt File Path:", ""), "/home/pat/names.nwp");
    B other;
    other.ReadOptions();
    EXPECT_EQ(other.PromptFile.oedPromptFile, "/home/pat/names.nwp");
}

TEST(NetWorthCopy, TakesTheWholeRecordOfTheOtherWindow)
{
    B a, b;
    Household(a);
    a.Rec.Labels[At("P1")] = "Home?:";
    a.Calculate();
    b.CopyInputsFrom(a);
    EXPECT_EQ(b.Rec.Labels[At("P1")], "Home?:");
    EXPECT_EQ(b.Rec.Amounts[At("P1")], 250000);
    EXPECT_EQ(b.Rec.strNetWorth, "     $494,738.09");
}

} // namespace
} // namespace kelro
