// The fixed income/bond buffer without its window: each page against
// LibreOffice Calc's bond functions, the choice of the unknown, the coded
// errors, the figures a calculation clears, the defaults and the last
// calculation in the registry, and the report and clipboard lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "business/fixed_income_buffer.h"
#include "engine/core/text_format.h"
#include "engine/core/coded_error.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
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

// Indexes of the day-count list ("30/360 NASD", "Act/360", "Act/365",
// "Act/Act", ...) and of the coupon frequencies (3 "Semiannually").
constexpr int32_t kNasd = 0, kActual360 = 1, kSemiannual = 3;

class BondBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(2026, 12, 14); }); // a Monday
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }

    // Page 0: the worked bond of LibreOffice's PRICE help, settled
    // 15 Feb 2008, maturing 15 Nov 2017, 5.75 % semiannual coupons on 30/360,
    // callable 15 Nov 2013 at 102.
    static void CouponBond(TbufFixedIncome& b, double price, long double yield)
    {
        auto& r = b.Rec;
        r.oedPV = price;
        r.oedYieldMaturity = yield;
        r.oedSettlementDate = D(2008, 2, 15);
        r.oedMaturityDate = D(2017, 11, 15);
        r.oedCallDate = D(2013, 11, 15);
        r.oedCallPrice = 102;
        r.oedRate = 5.75f;
        r.oedRedemption = 100;
        r.cbxFrequency.Select(kSemiannual);
        r.cbxDayCountMthd.Select(kNasd);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

TEST_F(BondBuffer, CouponBondPriceAndItsFiguresAgainstLibreOffice)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    const auto& r = b.Rec;
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedPrice);
    // PRICE(DATE(2008;2;15);DATE(2017;11;15);0.0575;0.065;100;2;0)
    EXPECT_NEAR(r.oedPV, 94.634361621322, 1e-9);
    // COUPPCD, COUPNCD and COUPNUM of the same bond (frequency 2, basis 0).
    EXPECT_EQ(r.oedPreviousDate, D(2007, 11, 15));
    EXPECT_EQ(r.oedNextDate, D(2008, 5, 15));
    EXPECT_FLOAT_EQ(r.oedRemainingCoupons, 20);
    // 100 x 0.0575 x COUPDAYBS(...;2;0) / 360 = 5.75 x 90 / 360.
    EXPECT_NEAR(r.oedAccruedInterest, 1.4375, 1e-12);
    EXPECT_NEAR(r.oedDirtyPrice, 94.634361621322 + 1.4375, 1e-9);
    // The whole current coupon: 100 x 0.0575 / 2.
    EXPECT_NEAR(r.oedAnticipatedInt, 2.875, 1e-12);
    // Annual coupon over the price: 5.75 / 94.634361621322 x 100.
    EXPECT_NEAR(static_cast<double>(r.oedCurrentYield), 6.076017105720, 1e-9);
    // YIELD(DATE(2008;2;15);DATE(2013;11;15);0.0575;94.634361621322;102;2;0)
    EXPECT_NEAR(static_cast<double>(r.oedYieldCall), 7.1900077101, 1e-6);
    // DURATION(...;0.0575;0.065;2;0) and MDURATION. The engine takes a
    // forward difference of step h = 1e-5, which is off by about h x
    // convexity / 2 (convexity near 70 here): 3.5e-4.
    EXPECT_NEAR(r.oedDuration, 7.416484696351, 5e-4);
    EXPECT_NEAR(r.oedModifiedDuration, 7.183036025521, 5e-4);
    // -modified duration x 100 basis points / 10000 x price, and as a percent.
    EXPECT_NEAR(r.oedPriceChange, -7.183036025521 * 0.01 * 94.634361621322, 5e-4);
    EXPECT_NEAR(r.oedPctChange, -7.183036025521, 2e-2);
    // 100 bonds (the built-in quantity).
    EXPECT_NEAR(r.oedPVSummary, 9463.4361621322, 1e-6);
    EXPECT_NEAR(r.oedAccruedIntSum, 9607.1861621322, 1e-6);
}

TEST_F(BondBuffer, CouponBondYieldFromItsPriceAgainstLibreOffice)
{
    TbufFixedIncome b;
    CouponBond(b, 95.04287, 0);
    b.Rec.oedMaturityDate = D(2016, 11, 15);
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedRate);
    // YIELD(DATE(2008;2;15);DATE(2016;11;15);0.0575;95.04287;100;2;0) = 0.065000006881
    EXPECT_NEAR(static_cast<double>(b.Rec.oedYieldMaturity), 6.5000006881, 1e-6);
    EXPECT_NEAR(b.Rec.oedPV, 95.04287, 1e-12);
    // DURATION(...;DATE(2016;11;15);0.0575;0.0650000068809;2;0)
    EXPECT_NEAR(b.Rec.oedDuration, 6.842387753348, 5e-4);
}

TEST_F(BondBuffer, DiscountedPaperAgainstLibreOffice)
{
    TbufFixedIncome b;
    auto& r = b.Rec;
    r.oedPVDisc = 0;
    r.oedDiscountRateDisc = 5.25;
    r.oedSettlementDateDisc = D(2008, 2, 16);
    r.oedMaturityDateDisc = D(2008, 3, 1);
    r.oedCallDateDisc = D(2008, 4, 1);
    r.oedCallPriceDisc = 101;
    r.oedRedemptionDisc = 100;
    r.cbxDayCountMthdDisc.Select(kActual360);
    b.Calculate(TbufFixedIncome::DiscountBond);
    // PRICEDISC(DATE(2008;2;16);DATE(2008;3;1);0.0525;100;2)
    EXPECT_NEAR(r.oedPVDisc, 99.795833333333, 1e-9);
    // YIELDDISC(DATE(2008;2;16);DATE(2008;3;1);99.795833333333;100;2)
    EXPECT_NEAR(static_cast<double>(r.oedYieldMaturityDisc), 5.2607406789, 1e-7);
    // YIELDDISC(DATE(2008;2;16);DATE(2008;4;1);99.795833333333;101;2)
    EXPECT_NEAR(static_cast<double>(r.oedYieldCallDisc), 9.6530416267, 1e-7);
    EXPECT_NEAR(b.DiscountAmount, 100 - 99.795833333333, 1e-9);
    EXPECT_NEAR(r.oedPVSummaryDisc, 9979.5833333333, 1e-6);

    // The rate back from the price: DISC(...;99.795833333333;100;2) = 0.0525.
    r.oedDiscountRateDisc = 0;
    b.Calculate(TbufFixedIncome::DiscountBond);
    EXPECT_NEAR(static_cast<double>(r.oedDiscountRateDisc), 5.25, 1e-9);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedRate);
}

TEST_F(BondBuffer, InterestAtMaturityAgainstLibreOffice)
{
    TbufFixedIncome b;
    auto& r = b.Rec;
    r.oedPVMat = 0;
    r.oedYieldMaturityMat = 6.1;
    r.oedRateMat = 6.1f;
    r.oedIssueDateMat = D(2007, 11, 11);
    r.oedSettlementDateMat = D(2008, 2, 15);
    r.oedMaturityDateMat = D(2008, 4, 13);
    r.cbxDayCountMthdMat.Select(kNasd);
    b.Calculate(TbufFixedIncome::MaturityInterest);
    // PRICEMAT(DATE(2008;2;15);DATE(2008;4;13);DATE(2007;11;11);0.061;0.061;0)
    EXPECT_NEAR(r.oedPVMat, 99.984498875557, 1e-9);
    // ACCRINTM(DATE(2007;11;11);DATE(2008;2;15);0.061;100;0)
    EXPECT_NEAR(r.oedAccruedInterestMat, 1.592777777778, 1e-9);
    EXPECT_NEAR(r.oedDirtyPriceMat, 99.984498875557 + 1.592777777778, 1e-9);
    // ACCRINTM(DATE(2007;11;11);DATE(2008;4;13);0.061;100;0)
    EXPECT_NEAR(r.oedAnticipatedIntMat, 2.575555555556, 1e-9);
    EXPECT_NEAR(r.oedAccruedIntSumMat, 100 * (99.984498875557 + 1.592777777778), 1e-6);

    // YIELDMAT(DATE(2008;3;15);DATE(2008;11;3);DATE(2007;11;8);0.0625;100.0123;0)
    r.oedPVMat = 100.0123;
    r.oedYieldMaturityMat = 0;
    r.oedRateMat = 6.25f;
    r.oedIssueDateMat = D(2007, 11, 8);
    r.oedSettlementDateMat = D(2008, 3, 15);
    r.oedMaturityDateMat = D(2008, 11, 3);
    b.Calculate(TbufFixedIncome::MaturityInterest);
    EXPECT_NEAR(static_cast<double>(r.oedYieldMaturityMat), 6.0954333692, 1e-7);
    // ACCRINTM(DATE(2007;11;8);DATE(2008;3;15);0.0625;100;0) and to maturity.
    EXPECT_NEAR(r.oedAccruedInterestMat, 2.204861111111, 1e-9);
    EXPECT_NEAR(r.oedAnticipatedIntMat, 6.163194444444, 1e-9);
}

TEST_F(BondBuffer, TreasuryBillAgainstLibreOffice)
{
    TbufFixedIncome b;
    auto& r = b.Rec;
    r.oedPVTB = 0;
    r.oedDiscountRateTB = 9;
    r.oedSettlementDateTB = D(2008, 3, 31);
    r.oedMaturityDateTB = D(2008, 6, 1);
    b.Calculate(TbufFixedIncome::TBill);
    // TBILLPRICE(DATE(2008;3;31);DATE(2008;6;1);0.09)
    EXPECT_NEAR(r.oedPVTB, 98.45, 1e-12);
    // TBILLYIELD(DATE(2008;3;31);DATE(2008;6;1);98.45)
    EXPECT_NEAR(static_cast<double>(r.oedYieldMaturityTB), 9.1416962925, 1e-8);
    // TBILLEQ(DATE(2008;3;31);DATE(2008;6;1);0.09)
    EXPECT_NEAR(static_cast<double>(r.oedEquivalentYieldTB), 9.2686642966, 1e-8);

    // The discount rate back from the price: 9 %.
    r.oedDiscountRateTB = 0;
    b.Calculate(TbufFixedIncome::TBill);
    EXPECT_NEAR(r.oedDiscountRateTB, 9.0, 1e-10);
}

// ---- the unknown -------------------------------------------------------------------

TEST_F(BondBuffer, FirstCalculationNeedsExactlyOneZero)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 0);
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::CouponBond); }), 409);
    CouponBond(b, 95, 6.5);
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::CouponBond); }), 418);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedNothing);
    // Once something was solved a yield below 0.1 % counts as unknown.
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    CouponBond(b, 95.04287, 0.05);
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedRate);
}

TEST_F(BondBuffer, AfterAYieldIsSolvedItIsSolvedAgainUntilThePriceIsZero)
{
    TbufFixedIncome b;
    CouponBond(b, 95, 0);
    b.Rec.oedMaturityDate = D(2016, 11, 15);
    b.Calculate(TbufFixedIncome::CouponBond);
    const long double first = b.Rec.oedYieldMaturity;
    // Both given: the yield is solved again, from the new price.
    b.Rec.oedPV = 96;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_LT(b.Rec.oedYieldMaturity, first);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedRate);
    // A price of 0 makes the price the unknown again.
    b.Rec.oedPV = 0;
    b.Rec.oedYieldMaturity = 6.5;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedPrice);
    // PRICE(DATE(2008;2;15);DATE(2016;11;15);0.0575;0.065;100;2;0)
    EXPECT_NEAR(b.Rec.oedPV, 95.042874399392, 1e-9);
}

TEST_F(BondBuffer, AYieldToSolveFromAPriceOfZeroIsRefused)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    // Price and yield both 0 once something was solved: two unknowns.
    b.Rec.oedPV = 0;
    b.Rec.oedYieldMaturity = 0;
    for (int page = 0; page < 4; ++page) {
        b.Rec.oedPVDisc = b.Rec.oedPVMat = b.Rec.oedPVTB = 0;
        b.Rec.oedDiscountRateDisc = b.Rec.oedYieldMaturityMat = 0;
        b.Rec.oedDiscountRateTB = 0;
        EXPECT_EQ(CodeOf([&] { b.Calculate(page); }), 420) << page;
    }
}

TEST_F(BondBuffer, AFailedCalculationChangesNothing)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    const TbufFixedIncome::Record before = b.Rec;
    // A coupon rate of 0 stops at the interest of the period.
    b.Rec.oedRate = 0;
    b.Rec.oedQuantity = 7;
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::CouponBond); }), 420);
    EXPECT_EQ(b.Rec.oedPV, before.oedPV);
    EXPECT_EQ(b.Rec.oedQuantity, 7);
    EXPECT_EQ(b.Rec.oedDirtyPrice, before.oedDirtyPrice);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedPrice);
}

TEST_F(BondBuffer, AYieldThatCannotBeFoundClearsWhatDependsOnIt)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    ASSERT_GT(b.Rec.oedDuration, 0);
    // A premium price a few days before maturity: the yield would be
    // negative, so it shows 0 and no figure of the old yield stays.
    b.Rec.oedMaturityDate = D(2008, 2, 20);
    b.Rec.oedCallDate = D(2008, 2, 18);
    b.Rec.oedPV = 150;
    b.Rec.oedYieldMaturity = 0;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedRate);
    EXPECT_EQ(b.Rec.oedYieldMaturity, 0);
    EXPECT_EQ(b.Rec.oedYieldCall, 0);
    EXPECT_EQ(b.Rec.oedDirtyPrice, 0);
    EXPECT_EQ(b.Rec.oedDuration, 0);
    EXPECT_EQ(b.Rec.oedModifiedDuration, 0);
    EXPECT_EQ(b.Rec.oedPriceChange, 0);
    EXPECT_EQ(b.Rec.oedPctChange, 0);
    EXPECT_EQ(b.Rec.oedAccruedIntSum, 0);
}

TEST_F(BondBuffer, CallOnOrBeforeSettlementGivesNoYieldToCall)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Rec.oedCallDate = b.Rec.oedSettlementDate;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Rec.oedYieldCall, 0);
    EXPECT_GT(b.Rec.oedPV, 0);
}

TEST_F(BondBuffer, SettlementOnACouponDateHasNothingAccrued)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 5.75);
    b.Rec.oedSettlementDate = D(2007, 11, 15);
    b.Calculate(TbufFixedIncome::CouponBond);
    // Yield equal to the coupon on a coupon date: the price is par.
    EXPECT_NEAR(b.Rec.oedPV, 100, 1e-9);
    EXPECT_EQ(b.Rec.oedAccruedInterest, 0);
    EXPECT_EQ(b.Rec.oedPreviousDate, D(2007, 11, 15));
    EXPECT_NEAR(b.Rec.oedAnticipatedInt, 2.875, 1e-12);
}

TEST_F(BondBuffer, QuantityOfTheCouponPageIsRoundedHalfToEven)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Rec.oedQuantity = 2.5;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_EQ(b.Rec.oedQuantity, 2);
    EXPECT_NEAR(b.Rec.oedPVSummary, 2 * b.Rec.oedPV, 1e-9);
    // Without a quantity the present value gives it, not rounded.
    b.Rec.oedQuantity = 0;
    b.Rec.oedPVSummary = 1000;
    b.Calculate(TbufFixedIncome::CouponBond);
    EXPECT_NEAR(b.Rec.oedQuantity, 1000 / 94.634361621322, 1e-9);
    EXPECT_NEAR(b.Rec.oedAccruedIntSum, b.Rec.oedQuantity * b.Rec.oedDirtyPrice, 1e-9);

    // The discount page keeps a quantity as it is.
    b.Rec.oedDiscountRateDisc = 5;
    b.Rec.oedQuantityDisc = 2.5;
    b.Calculate(TbufFixedIncome::DiscountBond);
    EXPECT_EQ(b.Rec.oedQuantityDisc, 2.5);
    EXPECT_NEAR(b.Rec.oedPVSummaryDisc, 2.5 * b.Rec.oedPVDisc, 1e-9);
}

TEST_F(BondBuffer, InterestAtMaturitySettledOnTheIssueDateHasNothingAccrued)
{
    TbufFixedIncome b;
    auto& r = b.Rec;
    r.oedYieldMaturityMat = 5;
    r.oedRateMat = 5;
    r.oedIssueDateMat = D(2026, 1, 15);
    r.oedSettlementDateMat = D(2026, 1, 15);
    r.oedMaturityDateMat = D(2027, 1, 15);
    b.Calculate(TbufFixedIncome::MaturityInterest);
    // Rate equal to yield bought at issue: par, by PRICEMAT's formula
    // (100 + 5) / (1 + 0.05) - 0 = 100 on 30/360.
    EXPECT_NEAR(r.oedPVMat, 100, 1e-9);
    EXPECT_EQ(r.oedAccruedInterestMat, 0);
    EXPECT_NEAR(r.oedAnticipatedIntMat, 5, 1e-9);
    // An annual rate of 0 is refused at the interest at maturity.
    r.oedRateMat = 0;
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::MaturityInterest); }), 420);
}

TEST_F(BondBuffer, PageErrors)
{
    TbufFixedIncome b;
    auto& r = b.Rec;
    // A T-bill at par has a discount rate of 0, which the bond-equivalent
    // yield refuses.
    r.oedPVTB = 100;
    r.oedDiscountRateTB = 0;
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::TBill); }), 420);
    // More than a year (367 days).
    r.oedPVTB = 0;
    r.oedDiscountRateTB = 5;
    r.oedMaturityDateTB = r.oedSettlementDateTB + 367;
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::TBill); }), 421);
    // Discounted paper maturing before settlement.
    r.oedDiscountRateDisc = 5;
    r.oedMaturityDateDisc = r.oedSettlementDateDisc - 1;
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::DiscountBond); }), 419);
    // The Options page calculates nothing.
    EXPECT_EQ(CodeOf([&] { b.Calculate(TbufFixedIncome::OptionsPage); }), 0);
    EXPECT_EQ(b.LastPage, TbufFixedIncome::OptionsPage);
}

TEST_F(BondBuffer, ResetPutsEveryResultBack)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Calculate(TbufFixedIncome::CouponBond);
    b.InitInputs();
    EXPECT_EQ(b.Rec.oedPctChange, 0);
    EXPECT_EQ(b.Rec.oedDuration, 0);
    EXPECT_EQ(b.Rec.oedPV, 0);
    EXPECT_EQ(b.Rec.oedPreviousDate, D(2026, 12, 14));
    EXPECT_EQ(b.Solved, TbufFixedIncome::SolvedPrice); // kept
}

// ---- creation and defaults ------------------------------------------------------

struct OpeningCase {
    const char* name;
    TStDate today;
    TStDate settlement, call, maturity;
};

class BondOpening : public BondBuffer, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(BondOpening, SettlementThreeDaysOnAndOffTheWeekend)
{
    const OpeningCase& c = GetParam();
    SetTodayProvider([&c] { return c.today; });
    TbufFixedIncome b;
    EXPECT_EQ(b.Rec.oedSettlementDate, c.settlement);
    EXPECT_EQ(b.Rec.oedCallDate, c.call);
    EXPECT_EQ(b.Rec.oedMaturityDate, c.maturity);
}

INSTANTIATE_TEST_SUITE_P(
    Days, BondOpening,
    ::testing::Values(
        // Monday + 3 is a Thursday: call and maturity the day after.
        OpeningCase{"Weekday", D(2026, 12, 14), D(2026, 12, 17), D(2026, 12, 18), D(2026, 12, 18)},
        // Thursday + 3 is a Sunday: Monday, the day the call and maturity
        // dates already hold.
        OpeningCase{"Sunday", D(2026, 12, 17), D(2026, 12, 21), D(2026, 12, 21), D(2026, 12, 21)},
        // Wednesday + 3 is a Saturday: Monday, after the call and maturity
        // dates, which move to a year and two years on.
        OpeningCase{"Saturday", D(2026, 12, 16), D(2026, 12, 21), D(2027, 12, 21), D(2028, 12, 21)},
        // Wednesday 24 Feb 2016 + 3 is Saturday: Monday 29 February, and
        // the years after clip to 28 February.
        OpeningCase{"LeapDay", D(2016, 2, 24), D(2016, 2, 29), D(2017, 2, 28), D(2018, 2, 28)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BondBuffer, LocalDefaultsIncludingTheRedemptionValue)
{
    TbufFixedIncome b;
    b.Opt.cbxDefaultFrequency.Select(1);
    b.Opt.cbxDefaultDayCountMthd.Select(3);
    b.Opt.oedDefaultRate = 7.25f;
    b.Opt.oedDefaultSettmentDays = 5;
    b.Opt.oedDefaultRedemption = 105;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.cbxFrequency.ItemIndex, 1);
    EXPECT_EQ(b.Rec.cbxDayCountMthd.ItemIndex, 3);
    EXPECT_EQ(b.Rec.cbxDayCountMthdDisc.ItemIndex, 3);
    EXPECT_EQ(b.Rec.cbxDayCountMthdMat.ItemIndex, 3);
    EXPECT_FLOAT_EQ(b.Rec.oedRate, 7.25f);
    EXPECT_EQ(b.Rec.oedSettlementDate, D(2026, 12, 19)); // no weekend shift
    EXPECT_EQ(b.Rec.oedCallDate, D(2026, 12, 20));
    EXPECT_EQ(b.Rec.oedMaturityDate, D(2026, 12, 20));
    EXPECT_EQ(b.Rec.oedRedemption, 105);
    EXPECT_EQ(b.Rec.oedRedemptionDisc, 105);
    // No local redemption value leaves the page's as it is.
    b.Rec.oedRedemption = 100;
    b.Opt.oedDefaultRedemption = 0;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedRedemption, 100);
}

TEST_F(BondBuffer, GlobalDefaultsTakeMonthlyCouponsTheStoredBasisAndRate)
{
    TStRegIniEx& store = settings_->Store();
    store.SetAnnualRate(8.5f);
    store.SetCurSubKey(ProductKey);
    store.WriteInteger("Fixed Income Rate Basis", 2);
    settings_->Reopen();
    TbufFixedIncome b;
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxFrequency.ItemIndex, 0);
    EXPECT_EQ(b.Rec.cbxDayCountMthd.ItemIndex, 2);
    EXPECT_EQ(b.Rec.cbxDayCountMthdMat.ItemIndex, 2);
    EXPECT_FLOAT_EQ(b.Rec.oedRate, 8.5f);
}

TEST_F(BondBuffer, LastCalculationAndOptionsUnderTheirNames)
{
    {
        TbufFixedIncome b;
        CouponBond(b, 0, 6.5);
        b.Rec.oedPVTB = 98.45;
        b.Rec.oedPVSummaryTB = 1234.5;
        b.Rec.cbxDayCountMthdDisc.Select(4);
        b.Rec.oedQuantityMat = 12;
        b.Opt.oedDefaultRedemption = 104;
        b.Opt.oedDefaultSettmentDays = -2;
        b.SaveLast();
        b.WriteOptions();
    }
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + FixedIncomeTitle);
    EXPECT_DOUBLE_EQ(store.ReadFloat("TB Cu&rrent Price?:", 0), 98.45);
    EXPECT_DOUBLE_EQ(store.ReadFloat("TB T bills", 0), 1234.5);
    EXPECT_EQ(store.ReadInteger("Disc Accrued Interest:", -1), 4);
    EXPECT_DOUBLE_EQ(store.ReadFloat("Mat Quantity", 0), 12);
    EXPECT_EQ(store.ReadDate("&Settlement Date?:", 0), D(2008, 2, 15));
    EXPECT_DOUBLE_EQ(store.ReadFloat("Redemption Value (Par)?:", 0), 100);
    EXPECT_DOUBLE_EQ(store.ReadFloat("DefaultRedemption Value (Par)?:", 0), 104);
    EXPECT_EQ(store.ReadInteger("Days to Settlement?:", 0), -2);
    EXPECT_FALSE(store.ValueExists("DefaultDays to Settlement?:"));

    TbufFixedIncome again;
    again.LoadLast();
    again.ReadOptions();
    EXPECT_EQ(again.Rec.oedMaturityDate, D(2017, 11, 15));
    EXPECT_EQ(again.Rec.oedPVTB, 98.45);
    EXPECT_EQ(again.Rec.cbxDayCountMthdDisc.ItemIndex, 4);
    EXPECT_EQ(again.Opt.oedDefaultRedemption, 104);
    EXPECT_EQ(again.Opt.oedDefaultSettmentDays, -2);
    // Results that are not kept.
    EXPECT_EQ(again.Rec.oedDirtyPrice, 0);

    // A days value outside the field is refused.
    store.SetCurSubKey(ProductKey + "\\" + FixedIncomeTitle);
    store.WriteInteger("Days to Settlement?:", 300);
    again.ReadOptions();
    EXPECT_EQ(again.Opt.oedDefaultSettmentDays, -2);
}

// ---- report and clipboard -----------------------------------------------------------

TEST_F(BondBuffer, TBillClipboardAndReportLines)
{
    TbufFixedIncome b;
    b.SetTitle("Fixed Income/Bond Calculator 1");
    auto& r = b.Rec;
    r.oedDiscountRateTB = 9;
    r.oedSettlementDateTB = D(2008, 3, 31);
    r.oedMaturityDateTB = D(2008, 6, 1);
    r.oedQuantityTB = 10;
    b.Calculate(TbufFixedIncome::TBill);
    EXPECT_EQ(b.ClipboardText(),
              "Fixed Income/Bond Calculator 1\r\n"
              "US T-bill\r\n\r\n"
              "Current Price?:                         $98.45000000\r\n"
              "Discount Rate? (%):                    9.00000000000\r\n\r\n"
              "Settlement Date?:                         03/31/2008\r\n"
              "Maturity Date?:                           06/01/2008\r\n"
              "Yield-to-Maturity? (%):                9.14169629253\r\n"
              "Bond Equivalent Yield? (%):            9.26866429660\r\n\r\n"
              "Present value of 10.0 T bills:\r\n"
              "$984.50\r\n");

    ScopedReportRecorder reports;
    b.Print();
    const std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Fixed Income/Bond Calculator 1");
    EXPECT_EQ(lines[1], "US T-bill");
    EXPECT_EQ(lines[2], "Current Price?:\t$98.45000000");
    EXPECT_EQ(lines[3], "Discount Rate? (%):\t9.00000000000");
    EXPECT_EQ(lines[4], "Settlement Date?:\t03/31/2008");
    EXPECT_EQ(lines.back(), "$984.50");
}

TEST_F(BondBuffer, NegativePriceChangeIsInParentheses)
{
    TbufFixedIncome b;
    CouponBond(b, 0, 6.5);
    b.Rec.oedBasisChange = 50;
    b.Calculate(TbufFixedIncome::CouponBond);
    b.LastPage = TbufFixedIncome::CouponBond;
    const std::string text = b.ClipboardText();
    EXPECT_NE(text.find("Anticipated price change per 50 basis point change:\r\n($3.39"), std::string::npos) << text;
    EXPECT_NE(text.find(" or -3.6%\r\n\r\n\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Present value of 100.0 bonds:\r\n$9,463.44 or with accrued interest $9,607.19\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Current Price?:"), std::string::npos); // "&" removed
    EXPECT_EQ(FormatMoney(-1234.5, 2), "($1,234.50)");
    EXPECT_EQ(FormatMoney(-0.000001, 2), "$0.00");
}

TEST_F(BondBuffer, TheOptionsPageCopiesAndPrintsTheTitleAlone)
{
    TbufFixedIncome b;
    b.SetTitle("Fixed Income/Bond Calculator 2");
    b.LastPage = TbufFixedIncome::OptionsPage;
    EXPECT_EQ(b.ClipboardText(), "Fixed Income/Bond Calculator 2\r\n");
    ScopedReportRecorder reports;
    b.Print();
    EXPECT_EQ(reports.Last().TextLines(), std::vector<std::string>{"Fixed Income/Bond Calculator 2"});
}

} // namespace
} // namespace kelro
