#include <gtest/gtest.h>

#include "engine/core/global_types.h"
#include "engine/core/globals.h"

using namespace kelro;

TEST(Codes, FrequencyTablesAgreeWithNames)
{
    // Monthly: 12 payments, 30 nominal days, 1 month, 12 coupons.
    EXPECT_EQ(PaymentFrequencyNames[pfMonthly - 1], "Monthly");
    EXPECT_EQ(PaymentsPerYear[pfMonthly], 12);
    EXPECT_EQ(DaysPerPeriod[pfMonthly], 30);
    EXPECT_EQ(MonthsPerPeriod[pfMonthly], 1);
    EXPECT_EQ(CouponsPerYear[pfMonthly], 12);
    // Twice monthly: 24 payments, 15 days and no month length.
    EXPECT_EQ(PaymentFrequencyNames[pfTwiceMonthly - 1], "Twice Monthly");
    EXPECT_EQ(PaymentsPerYear[pfTwiceMonthly], 24);
    EXPECT_EQ(DaysPerPeriod[pfTwiceMonthly], 15);
    EXPECT_EQ(MonthsPerPeriod[pfTwiceMonthly], 0);
    // Compounding codes 1..10 match frequencies 1..10; 0 and 11 are markers.
    for (int code = 1; code <= 10; ++code) {
        EXPECT_EQ(CompoundingsPerYear[code], PaymentsPerYear[code]);
        EXPECT_EQ(CompoundingNames[code], PaymentFrequencyNames[code - 1]);
    }
    EXPECT_EQ(CompoundingsPerYear[0], -1);
    EXPECT_EQ(CompoundingsPerYear[11], 0);
    EXPECT_EQ(CompoundingNames.size(), 12u);
    EXPECT_EQ(TwiceMonthlyDayNames.size(), 13u);
    EXPECT_EQ(TwiceMonthlyDayNames[12], "2nd & 4th Fri.");
    EXPECT_EQ(OddDaysCalcNames[5], "Compound 365");
    EXPECT_EQ(FontStyleNames[3], "fsStrike Out");
}

TEST(CalcFileHeader, RoundTripAndAcceptance)
{
    auto bytes = TCalcFileHeader::For(NPVCalcRec).Encode();
    ASSERT_EQ(bytes.size(), 19u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 1);
    auto h = TCalcFileHeader::Decode(bytes);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->Matches(NPVCalcRec));
    EXPECT_FALSE(h->Matches(IRRCalcRec));
}

TEST(CalcFileHeader, OtherMinorVersionIsNotCurrent)
{
    auto h = TCalcFileHeader::For(NPVCalcRec);
    h.Minor = 0;
    EXPECT_FALSE(TCalcFileHeader::Decode(h.Encode())->Matches(NPVCalcRec));
}

TEST(CalcFileHeader, HostileInput)
{
    std::array<uint8_t, 18> shortBuf{};
    EXPECT_FALSE(TCalcFileHeader::Decode(shortBuf));
    std::array<uint8_t, 19> bad{};
    bad[0] = 255; // length byte beyond the field is clamped
    for (int i = 1; i <= 16; ++i)
        bad[i] = 'x';
    auto h = TCalcFileHeader::Decode(bad);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Signature.size(), 16u);
}

TEST(CalculatorRec, LastFileNames)
{
    EXPECT_EQ(NPVCalcRec.LastFileName(), "Last.npv");
    EXPECT_EQ(BudgetCalcRec.LastFileName(), "Last.bdg");
    EXPECT_EQ(WtAvgCalcRec.LastFileName(), "last.avg");
    EXPECT_EQ(PurPowerCalcRec.LastFileName(), "Last.pwr");
    EXPECT_EQ(NetWorthCalcRec.LastFileName(), "");
}

struct DeleteCase { char ch; const char* in; const char* out; };
class DeleteFirstCharTest : public ::testing::TestWithParam<DeleteCase> {};
TEST_P(DeleteFirstCharTest, RemovesOnlyTheFirst)
{
    EXPECT_EQ(DeleteFirstChar(GetParam().ch, GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Captions, DeleteFirstCharTest,
                         ::testing::Values(DeleteCase{'&', "Annual &Rate? (%):", "Annual Rate? (%):"},
                                           DeleteCase{'&', "A&B&C", "AB&C"},
                                           DeleteCase{'&', "None", "None"},
                                           DeleteCase{'&', "", ""}));

TEST(Globals, TabWidthForFontSize)
{
    const std::pair<int, double> cases[] = {{0, 3.25}, {1, 1.5},  {8, 1.5},  {9, 2.0},  {10, 2.0},
                                            {11, 2.5}, {12, 2.5}, {13, 3.0}, {14, 3.0}, {20, 3.25}, {-3, 3.25}};
    for (auto [size, width] : cases)
        EXPECT_DOUBLE_EQ(TabWidthForFontSize(size), width) << size;
}

TEST(Globals, FillStringsFromArrayReplacesAndClamps)
{
    std::vector<std::string> list = {"old"};
    FillStringsFromArray(WeekendAdjustNames, 1, list);
    EXPECT_EQ(list, (std::vector<std::string>{"No Adjustment", "Closest Day"}));
    FillStringsFromArray(NoYesNames, 10, list);
    EXPECT_EQ(list, (std::vector<std::string>{"No", "Yes"}));
}
