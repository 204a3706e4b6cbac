// The amortization summary (through a period or a date, the tax effect,
// the discounted remaining payments, the inputs kept for the next use,
// its page and clipboard text) and the APR detail dialog's figures, page
// and clipboard text.
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "amortization/amort_summary_form.h"
#include "amortization/apr_detail_form.h"
#include "engine/core/text_format.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/report_recorder.h"
#include "shell/registry_keys.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class AmortSummary : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        // 100,000.00 at 12 % over 12 months: 1 % a month, so the first
        // period's interest is exactly 1,000.00; the payment is 8,884.88
        // (Calc PMT(0.01;12;-100000) = 8884.878868).
        Loan(b_, 100000, 12.0f, 12);
        ASSERT_NEAR(b_.Lines[1].Pmt, 8884.88, 1e-9);
    }
    TbufFlexAmort b_;
};

TEST_F(AmortSummary, ATaxBracketOf28PercentOn1000OfInterestSaves280)
{
    TbufAmortSum s;
    s.Init(&b_);
    s.Rec.oedPeriod = 1;
    s.Rec.oedTaxRate = 28;
    s.Calculate();
    // Hand: interest 100,000 x 1 % = 1,000.00; 28 % of it is 280.00, and
    // 720.00 is left; principal 8,884.88 - 1,000.00 = 7,884.88.
    EXPECT_NEAR(s.Rec.InterestAfter, 1000.00, 1e-9);
    EXPECT_NEAR(s.Rec.TaxSavings, 280.00, 1e-9);
    EXPECT_NEAR(s.Rec.NetInterest, 720.00, 1e-9);
    EXPECT_NEAR(s.Rec.TotalPrincipal, 7884.88, 1e-9);
    EXPECT_NEAR(s.Rec.RemainingBalance, 92115.12, 1e-9);
    EXPECT_EQ(s.Rec.oedDate, D(1, 2, 2024)); // the period's own date
    // No extra payments: nothing to grow, nothing saved.
    EXPECT_EQ(s.Rec.ExtraPaymentsFV, 0);
    EXPECT_NEAR(s.Rec.InterestSaved, 0, 1e-9);
}

TEST_F(AmortSummary, AtNoDiscountRateTheRemainingPaymentsSumPlainly)
{
    TbufAmortSum s;
    s.Init(&b_);
    s.Rec.oedPeriod = 1;
    s.Calculate();
    // Payments still to come repay the balance and the interest still to
    // come: 92,115.12 + (total interest - 1,000.00).
    const double laterInterest = b_.TotalInterest.ToDouble() - 1000.00;
    EXPECT_NEAR(s.Rec.DiscountedFuturePayments, 92115.12 + laterInterest, 0.005);

    // Discounted at the loan's own rate they are worth the balance (to the
    // cents the payments were rounded to).
    s.Rec.oedDiscountRate = 12;
    s.Calculate();
    EXPECT_NEAR(s.Rec.DiscountedFuturePayments, 92115.12, 0.05);
}

TEST_F(AmortSummary, ThroughTheLastPeriodTheInterestBeforeIsTheWholeLongerSchedules)
{
    b_.Lines[1].ExtraPmt = 10000;
    b_.Recalculate();
    ASSERT_LT(b_.LastPaymentNumber, 12);
    TbufAmortSum s;
    s.Init(&b_);
    s.Rec.oedPeriod = static_cast<int16_t>(b_.LastPaymentNumber);
    s.Calculate();
    // Hand (interest at 1 % a month rounded to the cent, 11 payments of
    // 8,884.88 and the balance with the 12th): 6,618.53 without the extra
    // payment.
    EXPECT_NEAR(s.Rec.InterestBefore, 6618.53, 0.005);
    EXPECT_NEAR(s.Rec.InterestAfter, b_.TotalInterest.ToDouble(), 0.005);
    EXPECT_NEAR(s.Rec.InterestSaved, 6618.53 - s.Rec.InterestAfter, 0.005);
    EXPECT_GT(s.Rec.InterestSaved, 1000); // 10,000 less owed for 10 months at 1 %
    // At no rate the extra payments are worth what was paid.
    EXPECT_EQ(s.Rec.TotalExtraPayments, 10000);
    EXPECT_EQ(s.Rec.ExtraPaymentsFV, 10000);
    EXPECT_NEAR(s.Rec.RemainingBalance, 0, 0.005);
}

TEST_F(AmortSummary, ADateBetweenPaymentsGivesThePayoffAndTheEarlierPeriod)
{
    TbufAmortSum s;
    s.Init(&b_);
    s.Rec.oedPeriod = 0;
    s.Rec.oedDate = D(16, 2, 2024);
    s.Calculate();
    EXPECT_EQ(s.Rec.oedPeriod, 1);
    EXPECT_TRUE(s.ByDate == false); // the next Calc works by the period found
    // Hand: 92,115.12 plus 15 days of interest at 12 % a year; whatever the
    // day count, more than the balance and less than a month's 921.15.
    EXPECT_GT(s.Rec.RemainingBalance, 92115.12 + 400);
    EXPECT_LT(s.Rec.RemainingBalance, 92115.12 + 921.15);
}

TEST_F(AmortSummary, APeriodPastTheScheduleIsAScheduleError)
{
    TbufAmortSum s;
    s.Init(&b_);
    s.Rec.oedPeriod = 40;
    EXPECT_EQ(CodeOf([&] { s.Calculate(); }), 214);
    s.Rec.oedPeriod = 0;
    s.Rec.oedDate = D(1, 6, 2023);
    EXPECT_EQ(CodeOf([&] { s.Calculate(); }), 226);
}

TEST_F(AmortSummary, TheInputsComeBackAtTheNextUseAndTheBaseLinesGoAway)
{
    {
        TfrmAmortSum f;
        f.SetBuffer(&b_);
        f.show();
        EXPECT_FALSE(b_.BaseLines.empty());
        f.Field("oedPeriod")->SetValue(6);
        f.Field("oedTaxRate")->SetValue(28);
        f.Field("oedDiscountRate")->SetValue(5.5);
        f.btnCalcClick();
        EXPECT_TRUE(boxes_.Messages().empty());
        EXPECT_GT(f.Buffer().Rec.TaxSavings, 0);
        f.btnClose->click();
    }
    EXPECT_TRUE(b_.BaseLines.empty());
    Store().SetCurSubKey(ProductKey + "\\Amortization Summary");
    EXPECT_EQ(Store().ReadInteger("&Period ('0' if by Date)?:", -1), 6);
    EXPECT_EQ(Store().ReadFloat("&Tax Bracket ? (%):", -1), 28);
    TfrmAmortSum again;
    again.SetBuffer(&b_);
    again.show();
    EXPECT_EQ(again.Buffer().Rec.oedPeriod, 6);
    EXPECT_EQ(again.Buffer().Rec.oedTaxRate, 28.0f);
    EXPECT_EQ(again.Buffer().Rec.oedDiscountRate, 5.5f);
    again.btnClose->click();
}

TEST_F(AmortSummary, PageAndClipboardShowTheFigures)
{
    ScopedReportRecorder reports;
    TfrmAmortSum f;
    f.SetBuffer(&b_);
    f.show();
    f.Field("oedPeriod")->SetValue(1);
    f.Field("oedTaxRate")->SetValue(28);
    f.btnCalcClick();
    f.btnCopyClick();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.rfind("\t\tAmortization Schedule Summary\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("Taxes Saved Due to Interest Paid:           $280.00\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Net Interest Paid AFTER Taxes:              $720.00\r\n"), std::string::npos) << text;
    f.btnPrintClick();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Contains(lines, "Summarize This Loan Through")) << ::testing::PrintToString(lines);
    // Every result line is as wide as the longest caption's, so that the
    // centred lines keep their amounts in one column.
    std::vector<size_t> widths;
    for (const std::string& l : lines)
        if (l.find("$") != std::string::npos)
            widths.push_back(l.size());
    ASSERT_EQ(widths.size(), 11u) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), widths[0]), 11) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "$280.00"));
    EXPECT_TRUE(Contains(lines, "02/01/2024"));
    f.btnClose->click();
}

class AmortAprDetail : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        Loan(b_, 100000, 12.0f, 12);
        b_.CalculateAPR();
    }
    TbufFlexAmort b_;
};

TEST_F(AmortAprDetail, ALoanWithoutFeesOrBalloonDisclosesItsNoteRate)
{
    const TAprFigures f = AprFiguresOf(b_);
    EXPECT_EQ(f.AmountOfLoan, 100000);
    EXPECT_EQ(f.NetAmountFinanced, 100000);
    EXPECT_EQ(f.BalloonAtPaymentNumber, 0);
    EXPECT_EQ(f.BalloonInterest, 0);
    EXPECT_EQ(f.PaymentsPerYear, 12);
    EXPECT_EQ(f.NumberOfRegularPeriods, 12);
    EXPECT_EQ(f.DaysToFirstPayment, 31); // 1 January to 1 February
    EXPECT_EQ(f.DaysToMaturity, 366);    // to 1 January 2025, 2024 a leap year
    // No fees and no points: the APR is the note rate.
    EXPECT_NEAR(f.DisclosedRate, 12.0, 1e-4);
    EXPECT_NEAR(f.QuotedNominalRate, 12.0, 1e-6);
}

// The detail shows the first payment's own Appendix J count: its unit
// periods, fraction and odd days, each worked from the calendar. Where a
// later payment is not one unit period after the one before, the APR was
// solved with each payment's own time, and the detail says so in a line.
struct AprCountCase {
    const char* name;
    void (*loan)(TbufFlexAmort&);
    int daysToFirst, unitPeriods;
    const char* fraction; // as the dialog shows it, four places
    int oddDays;
    bool note;
};

// The loan's terms, the payment solved, with the loan settings' usual choices.
void Terms(TbufFlexAmort& b, double amount, uint16_t periods, float rate, TStDate origination, TStDate first)
{
    b.PointsPaidHow = 2;
    b.OddDaysPaidWhen = 1;
    b.OddDaysCalc = 2;
    b.LastPeriodAdjust = 1;
    b.OptimizePayments = false;
    b.Rec.Amount = amount;
    b.Rec.Periods = periods;
    b.Rec.Rate = rate;
    b.Rec.Payment = 0;
    b.Rec.OriginationDate = origination;
    b.Rec.FirstPaymentDate = first;
}

// 250,000.00 at 6.75 % compounded monthly, 720 payments on the 1st and
// 15th from 1 April 2025, made 10 March 2025, odd days by Simple 360 paid at
// closing.
void HalfMonthly250000(TbufFlexAmort& b)
{
    Terms(b, 250000, 720, 6.75f, D(10, 3, 2025), D(1, 4, 2025));
    b.Rec.PaymentPeriod.Select(3); // twice monthly
    b.Rec.Compounding.Select(6);   // monthly
    b.TwiceMonthlyRule = 0;        // 1st & 15th
}

// 10,000.00 at 6 %, 24 payments on the 15th and last day from 28 February
// 2027, made 15 February 2027.
void FifteenthAndLastDay(TbufFlexAmort& b)
{
    Terms(b, 10000, 24, 6.0f, D(15, 2, 2027), D(28, 2, 2027));
    b.Rec.PaymentPeriod.Select(3);
    b.Rec.Compounding.Select(6);
    b.TwiceMonthlyRule = 2; // 15th & Last Day
}

// The same from 31 May 2027, made 1 May 2027: a first period of whole half
// months.
void FifteenthAndLastDayFromMay(TbufFlexAmort& b)
{
    FifteenthAndLastDay(b);
    b.Rec.OriginationDate = D(1, 5, 2027);
    b.Rec.FirstPaymentDate = D(31, 5, 2027);
}

// 10,000.00 at 6 %, 12 monthly payments on month ends from 31 May 2027, made
// 1 May 2027, month ends kept.
void MonthEndsFromMay(TbufFlexAmort& b)
{
    Terms(b, 10000, 12, 6.0f, D(1, 5, 2027), D(31, 5, 2027));
    b.LastDayOfMonth = 1;
}

// 10,000.00 at 6 %, 8 quarterly payments on month ends from 31 July 2027,
// made 1 May 2027.
void QuartersFromMay(TbufFlexAmort& b)
{
    Terms(b, 10000, 8, 6.0f, D(1, 5, 2027), D(31, 7, 2027));
    b.Rec.PaymentPeriod.Select(7); // quarterly
    b.LastDayOfMonth = 1;
}

// 200,000.00 at 6.5 % over 30 years, monthly on the 1st from 1 October 2025,
// made 1 September 2025, weekend payments forced to Friday: 1 November 2025
// is a Saturday, paid Friday 31 October.
void MonthlyForcedFriday(TbufFlexAmort& b)
{
    Terms(b, 200000, 360, 6.5f, D(1, 9, 2025), D(1, 10, 2025));
    b.WeekendAdjust = 2; // Force Friday
}

// The fixture's loan: 100,000.00 at 12 % over 12 months on the 1st from
// 1 February 2024, made 1 January 2024.
void MonthlyRegular(TbufFlexAmort& b) { Terms(b, 100000, 12, 12.0f, D(1, 1, 2024), D(1, 2, 2024)); }

class AprDetailCount : public AmortDialogs, public ::testing::WithParamInterface<AprCountCase> {};

TEST_P(AprDetailCount, IsTheFirstPaymentsOwn)
{
    const AprCountCase& c = GetParam();
    TbufFlexAmort b;
    c.loan(b);
    b.Calculate();
    b.CalculateAPR();
    const TAprFigures f = AprFiguresOf(b);
    EXPECT_EQ(f.DaysToFirstPayment, c.daysToFirst);
    EXPECT_EQ(f.UnitPeriodsToFirst, c.unitPeriods);
    EXPECT_EQ(f.OddDaysToFirstPeriod, c.oddDays);
    EXPECT_LE(f.OddDaysToFirstPeriod, f.DaysToFirstPayment);
    EXPECT_EQ(f.PaymentsEvenlySpaced, !c.note);

    // The dialog, its copy and its page show the same.
    ScopedReportRecorder reports;
    TfrmAPRDetail d;
    d.SetFigures(f);
    d.show();
    EXPECT_EQ(d.Field("oedDaystoFirstPayment")->text().trimmed().toInt(), c.daysToFirst);
    EXPECT_EQ(d.Field("oedOddDaystoFirstPeriod")->text().trimmed().toInt(), c.oddDays);
    EXPECT_EQ(d.Field("oedUnitPeriodstoFirst")->text().trimmed().toInt(), c.unitPeriods);
    EXPECT_EQ(d.Field("oedFractionalPeriod")->text().trimmed().toStdString(), c.fraction);
    auto* note = d.findChild<QLabel*>("lAprNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->isVisible(), c.note);
    EXPECT_EQ(note->text().toStdString(), AprOwnTimesNote);
    d.btnCopyClick();
    const std::string text = ClipboardText();
    EXPECT_NE(text.find(Format("%-28s %16d\r\n", {"Odd Days to First Period:", c.oddDays})), std::string::npos)
        << text;
    EXPECT_NE(text.find(Format("%-28s %16d\r\n", {"Unit Periods to First:", c.unitPeriods})), std::string::npos)
        << text;
    EXPECT_NE(text.find(Format("%-28s %16s\r\n", {"Fractional Period:", c.fraction})), std::string::npos) << text;
    EXPECT_EQ(text.find(AprOwnTimesNote) != std::string::npos, c.note) << text;
    d.btnPrintClick();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Contains(lines, Format("Odd Days to First Period:\t%d", {c.oddDays}))) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, Format("Unit Periods to First:\t%d", {c.unitPeriods})))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(Contains(lines, AprOwnTimesNote), c.note) << ::testing::PrintToString(lines);
    d.btnClose->click();
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, AprDetailCount,
    ::testing::Values(
        // 10 March to 1 April 2025: 1 April back a month is 1 March, before
        // the advance; 22 days, one semimonth of 15 and 7 days: 1 and 7/15 =
        // 0.4667, 7 odd days. (The schedule's interest covers the 5 days to
        // 15 March, the half month before 1 April by its own rule.) 15 April
        // is a month (to 15 March) and 5 days, 2 and 5/15: not evenly spaced.
        AprCountCase{"FirstAndFifteenth", HalfMonthly250000, 22, 1, "0.4667", 7, true},
        // 15 to 28 February 2027, 13 days: 28 February, the month's last day,
        // back a month is 31 January, before the advance; less than a
        // semimonth: 0 and 13/15 = 0.8667, 13 odd days. 15 March back a month
        // is 15 February: 2 and 0, not evenly spaced.
        AprCountCase{"FifteenthAndLastDay", FifteenthAndLastDay, 13, 0, "0.8667", 13, true},
        // 1 September to 1 October 2025: one month, no odd days: 1 and 0.
        // Friday 31 October counts back to 30 September, a month and 29
        // days: 1 and 29/30, not 2 and 0.
        AprCountCase{"MovedOffAWeekend", MonthlyForcedFriday, 30, 1, "0.0000", 0, true},
        // 1 January to 1 February 2024, a month: 1 and 0; every payment on
        // the 1st, a month after the one before.
        AprCountCase{"EvenlySpaced", MonthlyRegular, 31, 1, "0.0000", 0, false},
        // 1 to 31 May 2027 on the 15th and last day: 31 May back a month is 30
        // April, before the advance; 30 days, two semimonths of 15: 2 and 0,
        // 0 odd days, not 1 and 1.0000 with 15. 15 June is a month (to 15
        // May) and 14 days, 2 and 14/15: not evenly spaced.
        AprCountCase{"TwoWholeHalfMonths", FifteenthAndLastDayFromMay, 30, 2, "0.0000", 0, true},
        // 1 to 31 May 2027 monthly on month ends: 30 days, 30/30 of a month,
        // a whole one; every later month end a month after the one before.
        AprCountCase{"WholeMonthOfThirtyDays", MonthEndsFromMay, 30, 1, "0.0000", 0, false},
        // 1 May to 31 July 2027 quarterly on month ends: back to 30 June and
        // 31 May, then 30 days: (60 + 30)/90, a whole quarter, 0 odd days.
        AprCountCase{"WholeQuarter", QuartersFromMay, 91, 1, "0.0000", 0, false}),
    [](const ::testing::TestParamInfo<AprCountCase>& info) { return std::string(info.param.name); });

// The rate itself is each payment's own time, as before: 250,000.00 less 5
// days' interest at 6.75 % Simple 360 (250000 x 0.0675 x 5 / 360 =
// 234.38), 720 payments of 809.61 (250,000.00 over 720 half months at
// sqrt(1 + 0.0675/12) - 1), the 1st's payments at 7/15 and the 15th's at
// 5/15 past their whole half months: solved in Python decimal the APR is
// 6.73873 % (6.7387246980 with every payment 809.61; the last payment the
// schedule leaves moves it by less than 0.00001).
TEST_F(AmortAprDetail, UnevenHalfMonthsDiscloseTheRateOfEachPaymentsOwnTime)
{
    TbufFlexAmort b;
    HalfMonthly250000(b);
    b.Calculate();
    b.CalculateAPR();
    const TAprFigures f = AprFiguresOf(b);
    EXPECT_NEAR(f.OddDaysInterest, 234.38, 1e-9);
    EXPECT_NEAR(f.RegularPaymentAmount, 809.61, 1e-9);
    EXPECT_NEAR(f.NetAmountFinanced, 249765.62, 1e-9);
    EXPECT_NEAR(f.DisclosedRate, 6.73873, 5e-5);
}

// A daily loan has 365 payment periods a year, more than a byte holds.
TEST_F(AmortAprDetail, ADailyLoanShows365PaymentsAYear)
{
    TbufFlexAmort b;
    Loan(b, 10000, 7.3f, 90);
    b.Rec.PaymentPeriod.Select(0);
    b.Rec.Compounding.Select(1);
    b.Rec.FirstPaymentDate = D(2, 1, 2024);
    b.Calculate();
    b.CalculateAPR();
    const TAprFigures f = AprFiguresOf(b);
    EXPECT_EQ(f.PaymentsPerYear, 365);
    TfrmAPRDetail d;
    d.SetFigures(f);
    d.show();
    EXPECT_EQ(d.Field("oedPaymentsPerYear")->text().trimmed(), "365");
    d.btnCopyClick();
    EXPECT_NE(ClipboardText().find("Payments Per Year:                        365\r\n"), std::string::npos)
        << ClipboardText();
    d.btnClose->click();
}

TEST_F(AmortAprDetail, PrintedRatesHaveTwoDecimalsAndCopiedRatesFour)
{
    ScopedReportRecorder reports;
    TfrmAPRDetail d;
    d.SetFigures(AprFiguresOf(b_));
    d.show();
    EXPECT_EQ(d.windowTitle(), "APR Detail");
    EXPECT_EQ(d.Field("oedBalloonatPaymentNumber")->text().trimmed(), "0");
    d.btnCopyClick();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.rfind("APR Detail\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("Quoted Nominal Rate (%):           12.0000\t"), std::string::npos) << text;
    EXPECT_NE(text.find("Disclosed Rate (APR) (%):             12.0000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Amount of Loan:                $100,000.00\t"), std::string::npos) << text;
    d.btnPrintClick();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Contains(lines, "12.00")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(Contains(lines, "12.0000"));
    EXPECT_TRUE(Contains(lines, "Odd Day's Interest:"));
    d.btnClose->click();
}

TEST_F(AmortAprDetail, TheDialogReopensWhereItWasClosed)
{
    {
        TfrmAPRDetail d;
        d.SetFigures(AprFiguresOf(b_));
        d.show();
        d.move(123, 87);
        d.btnClose->click();
    }
    TfrmAPRDetail again;
    again.show();
    EXPECT_EQ(again.pos(), QPoint(123, 87));
    again.btnClose->click();
}

} // namespace
} // namespace kelro::amort_dialogs_test
