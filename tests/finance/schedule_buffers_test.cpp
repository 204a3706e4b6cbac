// The buffers of the present value of a series, annuity and future value
// schedules without their windows: schedules against LibreOffice Calc,
// recalculation after edits in the middle of a schedule, resets, the adjust
// list, errors, clipboard texts and reports.
#include <cmath>
#include <functional>
#include <string>

#include "engine/amortization/amort_account_rec.h"
#include "finance/annuity_buffer.h"
#include "finance/annuity_details_form.h"
#include "finance/fv_details_form.h"
#include "finance/pv_ser_details_form.h"
#include "finance/fv_buffer.h"
#include "finance/pv_series_buffer.h"
#include "platform/report_recorder.h"
#include "schedule_test_support.h"

namespace kelro {
namespace {

class ScheduleBuffers : public ScheduleTest {
protected:
    // 100 a month for 12 months at 12 % a year, monthly, from 01/15/2004.
    static void MonthlySeries(TbufPVSeries& b, int periods = 12)
    {
        b.Rec.oedCashFlowAmount = 100;
        b.Rec.oedNumPmts = static_cast<int16_t>(periods);
        b.Rec.oedRate = 12;
        b.Rec.oedStartDate = Date(15, 1, 2004);
        b.Rec.cbxPYR.Select(5);
        b.Rec.cbxCmpPYR.Select(6);
        b.Rec.cbxRateBasis.Select(0);
    }
    static void MonthlyDeposits(TbufFV& b, double pv = 0, int periods = 12)
    {
        b.Rec.oedPV = pv;
        b.Rec.oedDeposit = 100;
        b.Rec.oedNumPmts = static_cast<int16_t>(periods);
        b.Rec.oedRate = 12;
        b.Rec.oedStartingDate = Date(15, 1, 2004);
        b.Rec.cbxPYR.Select(5);
        b.Rec.cbxCmpPYR.Select(6);
        b.Rec.cbxRateBasis.Select(0);
        b.Rec.cbxPmtMthd.Select(0);
    }
    // 100,000 paid down by 1,000 a month at 6 % a year, monthly.
    static void PaidDown(TbufAnnuity& b, double withdrawal = -1000)
    {
        b.Rec.oedPV = 100000;
        b.Rec.oedWithdrawal = withdrawal;
        b.Rec.oedRate = 6;
        b.Rec.oedStartingDate = Date(15, 1, 2004);
        b.Rec.cbxPYR.Select(5);
        b.Rec.cbxCmpPYR.Select(6);
        b.Rec.cbxRateBasis.Select(0);
        b.Rec.cbxPmtMthd.Select(0);
        b.Rec.oedInflationRate = 0;
        b.Rec.oedTaxRate = 0;
    }
};

// ---- settings names ------------------------------------------------------------------

// The payment period's label shows its accelerator on the "o" (the "n" is
// the Navigate menu's), while its value keeps the name settings written
// before hold: "Payme&nt Period?:", with "Default" before it for the local
// default. Written, read back into a new buffer, and read from a value set
// under that name alone.
struct PaymentPeriodCase {
    const char* name;
    const char* stored;
    std::function<std::string()> key; // the calculator's settings key
    std::function<std::string()> label;
    std::function<void(int index)> write; // a new buffer with the index, written
    std::function<int()> read;            // a new buffer, read: its index
};
void PrintTo(const PaymentPeriodCase& c, std::ostream* os) { *os << c.name; }

class PaymentPeriodName : public ScheduleTest, public ::testing::WithParamInterface<PaymentPeriodCase> {};

TEST_P(PaymentPeriodName, KeepsTheSettingsNameWhileTheLabelMovesItsAccelerator)
{
    const PaymentPeriodCase& c = GetParam();
    EXPECT_EQ(c.label(), "Payment Peri&od?:");
    TStRegIniEx& store = store_->Store();
    const QString key = QString::fromStdString(c.key());
    c.write(3);
    store.SetCurSubKey(key);
    EXPECT_EQ(store.ReadInteger(c.stored, -1), 3);
    EXPECT_FALSE(store.ValueExists(QString(c.stored).replace("Payme&nt Period", "Payment Peri&od")));
    EXPECT_EQ(c.read(), 3);
    store.SetCurSubKey(key);
    store.WriteInteger(c.stored, 8);
    EXPECT_EQ(c.read(), 8);
}

// The buffer's payment-period combo and label through slot and label;
// written and read by write and read.
template <class Buffer>
PaymentPeriodCase Case(const char* name, const char* stored, TComboSlot& (*slot)(Buffer&),
                       const std::string& (*label)(Buffer&), void (TCalcBuffer::*write)(),
                       void (TCalcBuffer::*read)())
{
    return {name, stored, [] { return Buffer().CalculatorKey(); },
            [label] {
                Buffer b;
                return label(b);
            },
            [slot, write](int index) {
                Buffer b;
                slot(b).Select(index);
                (b.*write)();
            },
            [slot, read] {
                Buffer b;
                slot(b).Select(0);
                (b.*read)();
                return static_cast<int>(slot(b).ItemIndex);
            }};
}

template <class Buffer>
PaymentPeriodCase LocalDefault(const char* name)
{
    return Case<Buffer>(
        name, "DefaultPayme&nt Period?:", [](Buffer& b) -> TComboSlot& { return b.Opt.cbxDefaultPYR; },
        [](Buffer& b) -> const std::string& { return b.Opt.lDefaultPYR; }, &TCalcBuffer::WriteOptions,
        &TCalcBuffer::ReadOptions);
}

INSTANTIATE_TEST_SUITE_P(
    ScheduleWindows, PaymentPeriodName,
    ::testing::Values(LocalDefault<TbufPVSeries>("SeriesLocalDefault"), LocalDefault<TbufAnnuity>("AnnuityLocalDefault"),
                      LocalDefault<TbufFV>("FutureValueLocalDefault"),
                      Case<TbufFV>(
                          "FutureValueLastCalculation", "Payme&nt Period?:",
                          [](TbufFV& b) -> TComboSlot& { return b.Rec.cbxPYR; },
                          [](TbufFV& b) -> const std::string& { return b.Rec.lPYR; }, &TCalcBuffer::SaveLast,
                          &TCalcBuffer::LoadLast)),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the schedules against outside figures ------------------------------------------

TEST_F(ScheduleBuffers, SeriesOfTwelveMonthlyAmountsIsWorthPVOfCalc)
{
    TbufPVSeries b;
    MonthlySeries(b);
    b.Calculate();
    // LibreOffice Calc: =PV(0.01;12;-100) = 1125.50774734846.
    EXPECT_NEAR(b.Rec.oedPV, 1125.51, 0.005);
    EXPECT_DOUBLE_EQ(b.Rec.oedTotCF, 1200.0);
    EXPECT_FLOAT_EQ(b.Rec.oedTotalYears, 1.0f);
    ASSERT_EQ(b.RowCount(), 13);
    // Row 0 contributes nothing; row 1 is discounted one month: 100 / 1.01.
    EXPECT_DOUBLE_EQ(b.Schedule[0].PresentValue, 0.0);
    EXPECT_NEAR(b.Schedule[1].PresentValue, 100 / 1.01, 1e-9);
    EXPECT_EQ(b.Schedule[1].Label, "1/01");
    EXPECT_EQ(b.LastYear(), 2); // January 2005 is the twelfth period
}

TEST_F(ScheduleBuffers, DepositsOfTwelveMonthsGrowToFVOfCalc)
{
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    // LibreOffice Calc: =FV(0.01;12;-100) = 1268.2503013197; the schedule
    // rounds each period's balance to the cent.
    EXPECT_NEAR(b.Rec.oedFV, 1268.25, 0.01);
    EXPECT_DOUBLE_EQ(b.Rec.oedPrincipal, 1200.0);
    EXPECT_NEAR(b.Rec.oedGain, b.Rec.oedFV - 1200.0, 1e-9);
    EXPECT_EQ(b.RowCount(), 13);
    EXPECT_DOUBLE_EQ(b.Schedule[0].Amount, 0.0);
    EXPECT_EQ(b.Rec.oedEndingDate, Date(15, 1, 2005));
}

TEST_F(ScheduleBuffers, BalancePaidDownByAThousandAMonthEndsInPeriodOfNper)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    // Hand: 100,000 x 6 % / 12 = 500 of interest in the first month.
    ASSERT_GE(b.RowCount(), 2);
    EXPECT_DOUBLE_EQ(b.Schedule[1].Interest, 500.0);
    EXPECT_DOUBLE_EQ(b.Schedule[1].Balance, 99500.0);
    // LibreOffice Calc: =NPER(0.005;-1000;100000) = 138.975721610694, so
    // the balance runs out in period 139 with a smaller last withdrawal.
    EXPECT_EQ(b.RowCount(), 140);
    EXPECT_DOUBLE_EQ(b.Rec.oedTotPmts, 139.0);
    EXPECT_DOUBLE_EQ(b.Schedule.back().Balance, 0.0);
    EXPECT_GT(b.Schedule.back().Withdrawal, -1000.0);
    EXPECT_TRUE(b.Rec.lGrowingBalance.empty());
    EXPECT_EQ(b.Rec.oedEndingDate, b.Schedule.back().Date);
}

TEST_F(ScheduleBuffers, WithdrawalBelowTheInterestLeavesTheBalanceGrowing)
{
    TbufAnnuity b;
    PaidDown(b, -400);
    b.Calculate();
    // LibreOffice Calc: =NPER(0.005;-400;100000) is #NUM!: 400 a month
    // never pays down a balance that earns 500.
    EXPECT_EQ(b.Rec.lGrowingBalance, "Balance is still growing.");
    EXPECT_GT(b.Schedule.back().Balance, b.Schedule.front().Balance);
}

// ---- edits in the middle of a schedule, recalculated ---------------------------------

TEST_F(ScheduleBuffers, SeriesRecalculatedAfterAnAmountEditedMidSchedule)
{
    TbufPVSeries b;
    MonthlySeries(b);
    b.Calculate();
    b.Schedule[6].Amount = 500;
    b.Recalculate();
    // LibreOffice Calc: =PV(0.01;12;-100)+400/1.01^6 = 1502.32584145015.
    EXPECT_NEAR(b.Rec.oedPV, 1502.33, 0.005);
    EXPECT_DOUBLE_EQ(b.Rec.oedTotCF, 1600.0);
    EXPECT_DOUBLE_EQ(b.Schedule[6].Amount, 500.0); // the edit is kept
}

TEST_F(ScheduleBuffers, FutureValueRecalculatedAfterARateAndAnAmountEditedMidSchedule)
{
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    // From period 5 on the rate is 6 % (it earns from period 6), and the
    // deposit of period 6 is 500.
    for (size_t k = 5; k < b.Schedule.size(); ++k)
        b.Schedule[k].Rate = 6;
    b.Schedule[6].Amount = 500;
    b.Recalculate();
    // LibreOffice Calc: =FV(0.005;6;-100;-(FV(0.01;5;-100)*1.005+500)) =
    // 1650.96300675188 (the schedule rounds each period to the cent).
    EXPECT_NEAR(b.Rec.oedFV, 1650.96, 0.02);
    EXPECT_DOUBLE_EQ(b.Rec.oedPrincipal, 1600.0);
    EXPECT_DOUBLE_EQ(b.Schedule[6].Amount, 500.0);
    EXPECT_DOUBLE_EQ(b.Schedule[12].Rate, 6.0);
}

TEST_F(ScheduleBuffers, AnnuityRecalculatedAfterARateAndAWithdrawalEditedMidSchedule)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    // From period 12 on the rate is 3 % (it earns from period 13), and
    // period 24 takes 5,000.
    for (size_t k = 12; k < b.Schedule.size(); ++k)
        b.Schedule[k].Rate = 3;
    b.Schedule[24].Withdrawal = -5000;
    b.Recalculate();
    // LibreOffice Calc: the balance after period 12 is
    // =-FV(0.005;12;-1000;100000) = 93832.2188135502; after period 24
    // =-FV(0.0025;11;-1000;<that>)*1.0025-5000 = 80519.8327726792; then
    // =NPER(0.0025;-1000;<that>) = 90.0200777554928 more periods: the
    // balance runs out in period 24 + 91 = 115. Each period's interest is
    // rounded to the cent, half a cent at most each time.
    EXPECT_NEAR(b.Schedule[12].Balance, 93832.22, 12 * 0.005);
    EXPECT_NEAR(b.Schedule[24].Balance, 80519.83, 24 * 0.005);
    EXPECT_EQ(b.RowCount(), 116);
    EXPECT_DOUBLE_EQ(b.Schedule.back().Balance, 0.0);
    EXPECT_TRUE(b.Rec.lGrowingBalance.empty());
    EXPECT_DOUBLE_EQ(b.Rec.oedTotPmts, 115.0);
}

// ---- resets ---------------------------------------------------------------------------

TEST_F(ScheduleBuffers, ResetCashFlowsPutsTheAmountIntoEveryRowTheOpeningOneIncluded)
{
    TbufPVSeries b;
    MonthlySeries(b);
    b.Calculate();
    b.Schedule[3].Amount = 250;
    b.ResetAmounts(b.RegularAmount());
    b.Recalculate();
    // The opening row is never discounted, so the value is the plain
    // series' again (LibreOffice Calc =PV(0.01;12;-100) plus row 0's 100
    // undiscounted), while the cash flows now count 13 amounts.
    EXPECT_NEAR(b.Rec.oedPV, 1125.51 + 100, 0.005);
    EXPECT_DOUBLE_EQ(b.Rec.oedTotCF, 1300.0);
}

TEST_F(ScheduleBuffers, ResetDepositsMakesTheDepositTheScheduleStartingBalance)
{
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    b.ResetAmounts(b.RegularAmount());
    b.Recalculate();
    EXPECT_DOUBLE_EQ(b.Schedule[0].Amount, 100.0);
    // LibreOffice Calc =FV(0.01;12;-100) = 1268.25, plus the opening 100
    // grown twelve months: 100 x 1.01^12 = 112.68 (hand).
    EXPECT_NEAR(b.Rec.oedFV, 1268.25 + 112.68, 0.02);
}

TEST_F(ScheduleBuffers, ResetRatesGivesEveryRowTheAnnualRate)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    for (auto& r : b.Schedule)
        r.Rate = 9;
    b.ResetRates(b.AnnualRate());
    b.Recalculate();
    EXPECT_EQ(b.RowCount(), 140); // the schedule of 6 % again
    for (const auto& r : b.Schedule)
        EXPECT_DOUBLE_EQ(r.Rate, 6.0);
}

// ---- the adjust list ----------------------------------------------------------------------

TEST_F(ScheduleBuffers, AdjustListCarriesEveryRowAndComesBackRowByRow)
{
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    TAdjustList list;
    b.CopyToAdjustList(&list);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[12].Position, 12);
    EXPECT_EQ(list[12].Label, b.Schedule[12].Label);
    EXPECT_EQ(list[12].Date, b.Schedule[12].Date);
    list[4].Amount = 321;
    list[4].Rate = 7.5;
    list.resize(5); // only the indexes below both counts are taken
    b.LoadAdjustedList(&list);
    EXPECT_DOUBLE_EQ(b.Schedule[4].Amount, 321.0);
    EXPECT_DOUBLE_EQ(b.Schedule[4].Rate, 7.5);
    EXPECT_DOUBLE_EQ(b.Schedule[5].Amount, 100.0);
}

TEST_F(ScheduleBuffers, MissingAdjustListIsAProgrammingError)
{
    TbufPVSeries pv;
    TbufAnnuity annuity;
    TbufFV fv;
    for (TScheduleBuffer* b : std::initializer_list<TScheduleBuffer*>{&pv, &annuity, &fv}) {
        EXPECT_EQ(ErrorCode([&] { b->CopyToAdjustList(nullptr); }), 517);
        EXPECT_EQ(ErrorCode([&] { b->LoadAdjustedList(nullptr); }), 517);
    }
}

// ---- errors ----------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::function<void(TbufPVSeries&, TbufFV&)> change;
    bool future; // the future-value buffer calculates, else the series
    int code;
};

class ScheduleErrors : public ScheduleBuffers, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScheduleErrors, RefusedWithTheCashFlowCode)
{
    TbufPVSeries pv;
    TbufFV fv;
    MonthlySeries(pv);
    MonthlyDeposits(fv, 1000);
    GetParam().change(pv, fv);
    EXPECT_EQ(ErrorCode([&] { GetParam().future ? fv.Calculate() : pv.Calculate(); }), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ScheduleErrors,
    ::testing::Values(
        ErrorCase{"SeriesWithoutPeriods", [](TbufPVSeries& p, TbufFV&) { p.Rec.oedNumPmts = 0; }, false, 507},
        ErrorCase{"SeriesOfZeroAmounts", [](TbufPVSeries& p, TbufFV&) { p.Rec.oedCashFlowAmount = 0; }, false, 510},
        ErrorCase{"SeriesAtNoRate", [](TbufPVSeries& p, TbufFV&) { p.Rec.oedRate = 0; }, false, 509},
        ErrorCase{"FutureValueOfOnePeriod", [](TbufPVSeries&, TbufFV& f) { f.Rec.oedNumPmts = 1; }, true, 530},
        ErrorCase{"FutureValueOfNothing",
                  [](TbufPVSeries&, TbufFV& f) {
                      f.Rec.oedPV = 0.005;
                      f.Rec.oedDeposit = 0.005;
                  },
                  true, 531},
        ErrorCase{"FutureValueAtNoRate", [](TbufPVSeries&, TbufFV& f) { f.Rec.oedRate = 0; }, true, 509},
        ErrorCase{"FutureValueTwoPeriodsWork", [](TbufPVSeries&, TbufFV& f) { f.Rec.oedNumPmts = 2; }, true, 0},
        ErrorCase{"FutureValueOfDepositsOnly", [](TbufPVSeries&, TbufFV& f) { f.Rec.oedPV = 0; }, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleBuffers, RecalculationWithoutRowsIsRefused)
{
    TbufPVSeries pv;
    TbufAnnuity annuity;
    TbufFV fv;
    MonthlySeries(pv);
    PaidDown(annuity);
    MonthlyDeposits(fv);
    for (TScheduleBuffer* b : std::initializer_list<TScheduleBuffer*>{&pv, &annuity, &fv})
        EXPECT_EQ(ErrorCode([&] { b->Recalculate(); }), 517);
}

// ---- clipboard ----------------------------------------------------------------------------

TEST_F(ScheduleBuffers, SeriesClipboardTextsFollowTheirFormats)
{
    TbufPVSeries b;
    MonthlySeries(b);
    b.Calculate();
    const std::string summary = b.ClipboardText();
    EXPECT_EQ(summary.rfind("Present Value of a Series\r\n\r\n", 0), 0u);
    // "%-30s %16.2m\r\n", "%-30s %16s\r\n" (two-digit year), "%-30s %16.4f\r\n".
    EXPECT_NE(summary.find("Periodic Amount?:                       $100.00\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Starting Date?:                        01/15/04\r\n"), std::string::npos);
    EXPECT_NE(summary.find("Assumed Rate (%)?:                      12.0000\r\n"), std::string::npos);
    EXPECT_NE(summary.find("Rate Basis?:                           Ordinary\r\n\r\n"), std::string::npos);
    EXPECT_NE(summary.find("Present Value:                        $1,125.51\r\n"), std::string::npos);

    DefaultAccount() = TAmortAccountRec{};
    DefaultAccount().FirstName = "Jane";
    DefaultAccount().LastName = "Public";
    DefaultAccount().City = "Springfield";
    DefaultAccount().State = "IL";
    DefaultAccount().Phone1 = "217-555-0100";
    DefaultAccount().Phone2 = "   -   -";  // an empty phone as the mask leaves it
    const std::string schedule = b.ScheduleClipboardText();
    DefaultAccount() = TAmortAccountRec{};
    EXPECT_NE(schedule.find("Prepared For:                       Jane Public\r\n"), std::string::npos) << schedule;
    EXPECT_NE(schedule.find("                                Springfield, IL\r\n"), std::string::npos);
    EXPECT_NE(schedule.find("Phone1:                            217-555-0100\r\n"), std::string::npos);
    EXPECT_EQ(schedule.find("Phone2:"), std::string::npos);
    EXPECT_NE(schedule.find("Per/Yr\t      Date\t         Amount\t         Amount\t        Deposit\t             PV\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(schedule.find("1/01 \t02/15/2004\t        $100.00\t        $100.00\t         $99.01\t         $99.01\r\n"),
              std::string::npos);
    EXPECT_NE(schedule.find("** PV of accumulated deposits through period N.\r\n\r\n"), std::string::npos);
    EXPECT_EQ(schedule.find("Prepared By:"), std::string::npos);
}

TEST_F(ScheduleBuffers, FutureValueClipboardPairsItsLinesAndNamesTheRateBasis)
{
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    const std::string text = b.ClipboardText();
    // "%-28s %16s\t" of the rate basis, then the payment method.
    EXPECT_NE(text.find("Rate Basis?:                         Ordinary\tPayment Method?:                      Arrears\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Future Value:                       $1,268.25\t"), std::string::npos);
    // The Calculator page's text ends with the years, no line end.
    EXPECT_EQ(text.substr(text.size() - 6), "  1.00");
    store_->Store().SetPreparer("Pat Preparer");
    const std::string schedule = b.ScheduleClipboardText();
    EXPECT_NE(schedule.find("Per/Yr\t      Date\t         Amount\t       Interest\t  Rate\t Running Interest\t"
                            " Running Amount\t         Amount\t     Taxes Paid\t Inflation Loss\t         Net FV\r\n\r\n"),
              std::string::npos)
        << schedule;
    EXPECT_EQ(schedule.substr(schedule.size() - 47), "\r\nPrepared By:                     Pat Preparer");
}

TEST_F(ScheduleBuffers, AnnuityClipboardTextsShowTheAfterTaxTotalAndEveryRow)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    const std::string text = b.ClipboardText();
    // Hand (a Python decimal run of the 139 months, each month's balance
    // rounded to the cent half up): 38,975.73 of interest, so 138,975.73
    // withdrawn.
    EXPECT_NE(text.find("Net Cash Flow:               ($138,975.73)\t\tInterest Earned:                $38,975.73\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("After Tax Withdrawal:        ($138,975.73)\t\tNumber of Cash Flows:                  139\r\n"),
              std::string::npos);
    const std::string schedule = b.ScheduleClipboardText();
    EXPECT_NE(schedule.find("Present Value?: $100,000.00\t\t"), std::string::npos) << schedule;
    EXPECT_NE(schedule.find("1/1  \t02/15/2004\t    ($1,000.00)\t  6.00\t        $500.00\t        $500.00\t"
                            "      ($1,000.00)\t     $99,500.00\t    ($1,000.00)\r\n"),
              std::string::npos);
    size_t rows = 0;
    for (size_t at = schedule.find("/2015\t"); at != std::string::npos; at = schedule.find("/2015\t", at + 1))
        ++rows;
    EXPECT_EQ(rows, 8u); // January to August 2015
}

// ---- reports ------------------------------------------------------------------------------

class ScheduleReports : public ScheduleBuffers {
protected:
    std::vector<std::string> Schedule(TScheduleBuffer& b, bool accepted)
    {
        ScopedReportRecorder recorder;
        b.PrintSchedule(accepted);
        EXPECT_EQ(recorder.Runs().size(), 1u);
        EXPECT_EQ(recorder.Runs()[0].Job.Delivery, ReportDelivery::Preview);
        pages_ = static_cast<int>(recorder.Last().Pages().size());
        return recorder.Last().TextLines();
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text)
    {
        int n = 0;
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }
    int pages_ = 0;
};

TEST_F(ScheduleReports, SummaryPrintsAtOnceAndTheScheduleGoesToThePreview)
{
    TbufPVSeries b;
    MonthlySeries(b);
    b.Calculate();
    ScopedReportRecorder recorder;
    b.PrintSummary();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    EXPECT_EQ(recorder.Runs()[0].Job.Delivery, ReportDelivery::Direct);
    EXPECT_DOUBLE_EQ(recorder.Runs()[0].Job.Setup.MarginLeft, 0.15);
    const auto lines = recorder.Last().TextLines();
    EXPECT_EQ(Count(lines, "Present Value:                        $1,125.51"), 1);
    EXPECT_EQ(Count(lines, "Assumed Rate (%)?:                     12.0000%"), 1);
    b.PrintSchedule(false);
    ASSERT_EQ(recorder.Runs().size(), 2u);
    EXPECT_DOUBLE_EQ(recorder.Runs()[1].Job.Setup.MarginLeft, 1.0);
    // The next print from the Calculator page is the summary again.
    b.PrintSummary();
    EXPECT_EQ(recorder.Runs()[2].Job.Delivery, ReportDelivery::Direct);
}

TEST_F(ScheduleReports, PreparedForBlockOnlyWhenTheAccountDialogWasAccepted)
{
    DefaultAccount() = TAmortAccountRec{};
    DefaultAccount().FirstName = "Jane";
    DefaultAccount().MiddleInitial = "Q";
    DefaultAccount().LastName = "Public";
    DefaultAccount().Phone1 = "   -   -";
    store_->Store().SetPreparer("Pat Preparer");
    TbufFV b;
    MonthlyDeposits(b);
    b.Calculate();
    const auto accepted = Schedule(b, true);
    EXPECT_EQ(Count(accepted, "Prepared For:                          Jane Q. Public"), 1);
    EXPECT_EQ(Count(accepted, "Prepared By:                             Pat Preparer"), 1);
    EXPECT_EQ(Count(accepted, "Phone1:"), 0); // dashes only
    const auto skipped = Schedule(b, false);
    EXPECT_EQ(Count(skipped, "Prepared For:                          Jane Q. Public"), 0);
    // Every schedule page names the account in its header either way.
    EXPECT_GE(Count(skipped, "Prepared For: Jane Q. Public"), 1);
    DefaultAccount() = TAmortAccountRec{};
}

TEST_F(ScheduleReports, FutureValueTotalsEachCalendarYearAndKeepsRunningTotals)
{
    TbufFV b;
    MonthlyDeposits(b, 0, 24); // January 2004 to January 2006
    b.Calculate();
    const auto lines = Schedule(b, false);
    EXPECT_EQ(Count(lines, "Annual Totals:"), 3);
    EXPECT_EQ(Count(lines, "Running Totals:"), 3);
    // 2004 holds periods 0 to 11: eleven deposits of 100 (hand).
    EXPECT_EQ(Count(lines, "Annual Totals:\t$"), 3);
    EXPECT_EQ(Count(lines, "\t$1,100.00\t"), 2); // the first year's annual and running deposits
}

// The copied and printed schedule add up from the figures they show. 10,000
// and 500 a month for 240 months at 6 % from 12/01/2023, tax 25 %, inflation
// 3 % (the engine's tests work these totals out independently: 264,122.45,
// taxes 29,742.25, loss 105,653.27, net 128,726.93). In the copy every row's
// future value + the taxes copied so far + the losses copied so far is its
// net future value, and the two columns add to the totals above them; in the
// print, where a row shows its taxes and loss together, every row's net
// future value is the deposits, interest and losses printed so far.
TEST_F(ScheduleReports, FutureValueCopyAndPrintAddUpFromTheFiguresShown)
{
    const auto cents = [](std::string text) {
        const bool negative = text.find('(') != std::string::npos || text.find('-') != std::string::npos;
        long long v = 0;
        for (char ch : text)
            if (ch >= '0' && ch <= '9')
                v = v * 10 + (ch - '0');
        return negative ? -v : v;
    };
    const auto split = [](const std::string& line, char by) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = line.find(by, from)) != std::string::npos; from = at + 1)
            parts.push_back(line.substr(from, at - from));
        parts.push_back(line.substr(from));
        return parts;
    };
    TbufFV b;
    b.Rec.oedPV = 10000;
    b.Rec.oedDeposit = 500;
    b.Rec.oedNumPmts = 240;
    b.Rec.oedRate = 6;
    b.Rec.oedStartingDate = Date(1, 12, 2023);
    b.Rec.cbxPYR.Select(5);
    b.Rec.cbxCmpPYR.Select(6);
    b.Rec.cbxRateBasis.Select(0);
    b.Rec.cbxPmtMthd.Select(0);
    b.Rec.oedMarginalTaxRate = 25;
    b.Rec.oedInflationRate = 3;
    b.Calculate();

    const std::string copied = b.ScheduleClipboardText();
    EXPECT_NE(copied.find("Future Value:                     $264,122.45\t"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Taxes Paid:                      ($29,742.25)\r\n"), std::string::npos);
    EXPECT_NE(copied.find("Loss Due to Inflation:          ($105,653.27)\t"), std::string::npos);
    EXPECT_NE(copied.find("Net Future Value (NFV):           $128,726.93\r\n"), std::string::npos);
    long long taxes = 0, losses = 0;
    int rows = 0;
    for (const std::string& line : split(copied, '\n')) {
        const auto cells = split(line.substr(0, line.find('\r')), '\t');
        if (cells.size() != 11 || cells[1].find('/') == std::string::npos)
            continue;
        ++rows;
        taxes += cents(cells[8]);
        losses += cents(cells[9]);
        EXPECT_EQ(cents(cells[7]) + taxes + losses, cents(cells[10])) << line;
    }
    EXPECT_EQ(rows, 241);
    EXPECT_EQ(taxes, -2974225);
    EXPECT_EQ(losses, -10565327);

    ScopedReportRecorder recorder;
    b.PrintSchedule(false);
    long long soFar = 0, printedLosses = 0;
    rows = 0;
    for (const std::string& line : recorder.Last().TextLines()) {
        const auto cells = split(line, '\t');
        if (cells.size() == 7 && cells[1].size() == 10 && cells[1][2] == '/') {
            ++rows;
            soFar += cents(cells[2]) + cents(cells[3]) + cents(cells[4]);
            printedLosses += cents(cells[4]);
            EXPECT_EQ(soFar, cents(cells[6])) << line;
        }
    }
    EXPECT_EQ(rows, 241);
    EXPECT_EQ(printedLosses, -2974225 - 10565327);
    // The last running totals: interest, deposits, and taxes with losses.
    EXPECT_EQ(Count(recorder.Last().TextLines(), "Running Totals:\t$134,122.45\t$130,000.00\t($135,395.52)"), 1);
}

TEST_F(ScheduleReports, AnnuityPrintsARateChangeOnlyWhereTheRateChanges)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    EXPECT_EQ(Count(Schedule(b, false), "Rate change:"), 0);
    // Period 13 and the periods after it at 5 %: one change.
    for (size_t k = 13; k < b.Schedule.size(); ++k)
        b.Schedule[k].Rate = 5;
    b.Recalculate();
    const auto lines = Schedule(b, false);
    EXPECT_EQ(Count(lines, "Rate change:\t5.0000"), 1);
    EXPECT_GT(pages_, 2);
    // Only period 20 at 7 %: a change to 7 and one back.
    b.Schedule[20].Rate = 7;
    b.Recalculate();
    EXPECT_EQ(Count(Schedule(b, false), "Rate change:"), 3);
}

TEST_F(ScheduleReports, AnnuityShowsTheAfterTaxTotalWhenTaxesMakeADifference)
{
    TbufAnnuity b;
    PaidDown(b);
    b.Calculate();
    EXPECT_EQ(Count(Schedule(b, false), "Total After Tax Withdrawal:"), 0);
    b.Rec.oedTaxRate = 20;
    b.Calculate();
    // 138 withdrawals of 1,000 and a last one of 975.73 (hand, a Python
    // decimal run of the months rounded to the cent), taxed at 20 %:
    // 110,400 + 780.584 = 111,180.58 after tax.
    const auto lines = Schedule(b, false);
    EXPECT_EQ(Count(lines, "Total After Tax Withdrawal:\t($111,180.58)"), 1);
}

// Figures that outgrow their columns: 100,000 deposited a month at 12 %
// a year, monthly, for 120 months. Hand (a Python decimal run of the
// months, each month's interest 1 % of the balance rounded to the cent):
// period 42 has earned 987,898.96 in all (a balance of 5,187,898.96),
// period 43 1,039,777.95 (5,339,777.95), period 69 2,968,944.26
// (9,868,944.26), period 70 3,067,633.70 (10,067,633.70), period 115
// 9,902,048.91 (21,402,048.91), period 116 10,116,069.40 (21,716,069.40),
// period 120 11,003,868.99 (23,003,868.99): each balance the deposits so far
// and the interest. Right-aligned at 6.7 inches, a running interest of 13
// characters would come within a blank of the losses beside it, which end
// at 5.6, and read as one number with them: it moves right, and the balance
// beside it with it, as far as the line holds them, and prints whole. So
// does the total interest on the running totals line, which would reach
// over "Running Totals:". Nothing prints over anything else; nothing is a
// run of '#'.
TEST_F(ScheduleReports, FutureValueFiguresTooWideForTheirColumnsMoveApartWhole)
{
    TbufFV b;
    MonthlyDeposits(b, 0, 120);
    b.Rec.oedDeposit = 100000;
    b.Calculate();
    ScopedReportRecorder recorder;
    b.PrintSchedule(false);
    const auto lines = recorder.Last().TextLines();
    EXPECT_EQ(Count(lines, "\t$50,375.24\t$100,000.00\t$0.00\t$987,898.96\t$5,187,898.96"), 1);
    EXPECT_EQ(Count(lines, "\t$51,878.99\t$100,000.00\t$0.00\t$1,039,777.95\t$5,339,777.95"), 1);
    EXPECT_EQ(Count(lines, "\t$96,722.22\t$100,000.00\t$0.00\t$2,968,944.26\t$9,868,944.26"), 1);
    EXPECT_EQ(Count(lines, "\t$98,689.44\t$100,000.00\t$0.00\t$3,067,633.70\t$10,067,633.70"), 1);
    EXPECT_EQ(Count(lines, "115/10\t08/15/2013\t$210,911.38\t$100,000.00\t$0.00\t$9,902,048.91\t$21,402,048.91"), 1);
    EXPECT_EQ(Count(lines, "116/10\t09/15/2013\t$214,020.49\t$100,000.00\t$0.00\t$10,116,069.40\t$21,716,069.40"), 1);
    EXPECT_EQ(Count(lines, "120/11\t01/15/2014\t$226,770.98\t$100,000.00\t$0.00\t$11,003,868.99\t$23,003,868.99"), 1);
    EXPECT_EQ(Count(lines, "Running Totals:\t$11,003,868.99\t$12,000,000.00\t$0.00"), 1);
    // Each text a blank at least from the next, on the printable paper.
    EXPECT_EQ(recorder.Last().Collisions(1.0 / 12.0), std::vector<std::string>{});
    for (const RecordedItem& i : recorder.Last().Items()) {
        if (i.What != RecordedItem::Kind::Text)
            continue;
        EXPECT_EQ(i.Text.find("##"), std::string::npos) << i.Text;
        EXPECT_LE(i.X + static_cast<double>(i.Text.size()) / 12.0, 8.25 + 1e-9) << i.Text;
    }
    const std::string copied = b.ScheduleClipboardText();
    EXPECT_NE(copied.find("$1,039,777.95"), std::string::npos);
    EXPECT_NE(copied.find("$9,902,048.91"), std::string::npos);
    EXPECT_NE(copied.find("$10,116,069.40"), std::string::npos);
    EXPECT_NE(copied.find("$21,716,069.40"), std::string::npos);
    EXPECT_NE(copied.find("$11,003,868.99"), std::string::npos);
    EXPECT_EQ(copied.find("##"), std::string::npos);
}

TEST_F(ScheduleReports, SeriesPagesNeverRunPastTheirFooter)
{
    TbufPVSeries b;
    MonthlySeries(b, 360);
    b.Calculate();
    const auto lines = Schedule(b, false);
    // A cover page, then pages of rows each with its notes at the foot.
    EXPECT_GE(pages_, 8);
    EXPECT_EQ(Count(lines, "* PV of N period's deposit after N periods."), pages_ - 1);
    EXPECT_EQ(Count(lines, b.Schedule.back().Label + "\t"), 1);
}

} // namespace
} // namespace kelro

namespace kelro {
namespace {

// The packed records: their images are what another window of the same
// calculator copies and what the layouts of the detail dialogs promise, so
// each keeps its size.
struct RecordSize {
    const char* name;
    std::function<size_t()> bytes;
    size_t expected;
};

class ScheduleRecords : public ScheduleTest, public ::testing::WithParamInterface<RecordSize> {};

TEST_P(ScheduleRecords, KeepTheirPackedSize) { EXPECT_EQ(GetParam().bytes(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScheduleRecords,
    ::testing::Values(
        RecordSize{"SeriesMain", [] { return TbufPVSeries().MainRecord().ByteSize(); }, 3390},
        RecordSize{"SeriesOptions", [] { return TbufPVSeries().OptionsRecord().ByteSize(); }, 1305},
        RecordSize{"AnnuityMain", [] { return TbufAnnuity().MainRecord().ByteSize(); }, 5480},
        RecordSize{"AnnuityOptions", [] { return TbufAnnuity().OptionsRecord().ByteSize(); }, 1825},
        RecordSize{"FutureValueMain", [] { return TbufFV().MainRecord().ByteSize(); }, 6282},
        RecordSize{"FutureValueOptions", [] { return TbufFV().OptionsRecord().ByteSize(); }, 3385},
        RecordSize{"SeriesDetail", [] { return TbufPVCFDetail().List().ByteSize(); }, 1588},
        RecordSize{"AnnuityDetail", [] { return TbufAnnuityCFDetail().List().ByteSize(); }, 2112},
        RecordSize{"FutureValueDetail", [] { return TbufFVCFDetail().List().ByteSize(); }, 2904}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
