// The amortization schedule's output side without its window: the annual
// percentage rate of a calculated loan, the payment groups and figures of
// the disclosure statement, the statement's recorded drawing (group skips,
// itemization, late charge), the schedule report and the clipboard text.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

class AmortOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(5, 3, 2024); });
        savedAccount_ = DefaultAccount();
        DefaultAccount() = TAmortAccountRec{};
    }
    void TearDown() override
    {
        DefaultAccount() = savedAccount_;
        SetTodayProvider({});
        settings_.reset();
    }

    // 100,000.00 at 6 % over 360 months from 1 February 2024; Calc
    // PMT(0.005;360;-100000) = 599.550525152753.
    static void Mortgage(TbufFlexAmort& b)
    {
        b.Rec.Amount = 100000;
        b.Rec.Periods = 360;
        b.Rec.Rate = 6;
        b.Rec.OriginationDate = D(1, 1, 2024);
        b.Rec.FirstPaymentDate = D(1, 2, 2024);
        b.LastPeriodAdjust = 1;
        b.OptimizePayments = false;
        b.PointsPaidHow = 1; // with the origination
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    TAmortAccountRec savedAccount_;
};

// ------------------------------------------------------------------ APR

TEST_F(AmortOutput, PointsPaidAtOriginationRaiseTheRate)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Points = 2;
    b.Calculate();
    EXPECT_NEAR(b.Rec.Payment, 599.55, 0.001);
    EXPECT_DOUBLE_EQ(b.AmountFinanced(), 98000);
    b.CalculateAPR();
    // Calc RATE(360;-599.55;98000)*12 = 6.18946799508679 %; the last
    // payment is a few cents off the level one.
    EXPECT_NEAR(static_cast<double>(b.APR), 6.18946799508679, 0.0002);
    ASSERT_EQ(b.AprFlows.size(), 361u);
    EXPECT_DOUBLE_EQ(b.AprFlows[0].Amount, -98000);
    EXPECT_EQ(b.AprFlows[0].Date, D(1, 1, 2024));
    // Finance charge: interest, points and fees; the engine counts the
    // points paid at origination as interest of the origination line.
    EXPECT_NEAR(b.FinanceCharge(), b.TotalInterest.ToDouble(), 0.005);
    EXPECT_NEAR(b.TotalOfPayments(), b.AmountFinanced() + b.FinanceCharge(), 1e-6);
}

TEST_F(AmortOutput, FeesComeOffTheAmountFinanced)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Points = 2;
    b.OneTimeFees = Currency::FromDouble(500);
    b.Calculate();
    b.BuildAprFlows();
    EXPECT_DOUBLE_EQ(b.AprFlows[0].Amount, -97500);
    EXPECT_NEAR(b.FinanceCharge(), b.TotalInterest.ToDouble() + 500, 0.005);
}

TEST_F(AmortOutput, PlainLoanRateIsTheNoteRate)
{
    // No points, no fees, a regular first period: the APR is the note rate
    // but for the rounding of the payment (Calc RATE(360;-599.55;100000)*12
    // = 5.99995 %).
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    b.CalculateAPR();
    EXPECT_NEAR(static_cast<double>(b.APR), 6.0, 0.0002);
}

// A plain loan with a regular first period has its note rate for APR, but
// for the rounding of its payments, however its payment days fall in short
// months: the schedule hands the APR the day its payments are scheduled on,
// so a payment on 28 February of a series on the 28th, 29th or 30th is a
// whole month after the one before, and a month-end schedule counts month
// ends. (Counting every February end as a month end put the APR of the
// series on the 28th 0.013 points low.)
struct SeriesLoan {
    const char* name;
    TStDate origination, firstPayment;
    uint8_t periodIndex; // item index of the payment period
    uint8_t lastDayOfMonth;
};
class AmortSeriesApr : public AmortOutput, public ::testing::WithParamInterface<SeriesLoan> {};
TEST_P(AmortSeriesApr, IsTheNoteRate)
{
    const SeriesLoan& c = GetParam();
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Amount = 115091.90;
    b.Rec.Periods = 15;
    b.Rec.Rate = 15.5f;
    b.Rec.OriginationDate = c.origination;
    b.Rec.FirstPaymentDate = c.firstPayment;
    b.Rec.PaymentPeriod.Select(c.periodIndex);
    b.Rec.Compounding.Select(c.periodIndex + 1);
    b.LastDayOfMonth = c.lastDayOfMonth;
    b.Calculate();
    b.CalculateAPR();
    EXPECT_NEAR(static_cast<double>(b.APR), 15.5, 0.001);
}
INSTANTIATE_TEST_SUITE_P(
    Days, AmortSeriesApr,
    ::testing::Values(SeriesLoan{"On28th", D(28, 3, 2025), D(28, 4, 2025), 5, 0},
                      SeriesLoan{"On29th", D(29, 12, 2024), D(29, 1, 2025), 5, 0},
                      SeriesLoan{"On30th", D(30, 12, 2024), D(30, 1, 2025), 5, 0},
                      SeriesLoan{"On31st", D(31, 12, 2024), D(31, 1, 2025), 5, 0},
                      SeriesLoan{"MonthEndRuleFrom30April", D(31, 3, 2025), D(30, 4, 2025), 5, 1},
                      SeriesLoan{"QuarterlyOn30th", D(30, 8, 2025), D(30, 11, 2025), 7, 0},
                      SeriesLoan{"SemiannualOn29th", D(29, 8, 2023), D(29, 2, 2024), 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The APR's flows are the payments as the schedule dates them: twice-monthly
// payments moved off weekends are counted on the days they are paid, as
// monthly ones are. 15th and last day from Friday 15 June 2001, closest day
// (calendar: Sat 30 Jun -> Fri 29 Jun, Sun 15 Jul -> Mon 16 Jul, Sat 15 Sep
// -> Fri 14 Sep, Sun 30 Sep -> Mon 1 Oct).
TEST_F(AmortOutput, TwiceMonthlyFlowsFallOnTheDaysPaid)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Periods = 24;
    b.Rec.OriginationDate = D(31, 5, 2001);
    b.Rec.FirstPaymentDate = D(15, 6, 2001);
    b.Rec.PaymentPeriod.Select(3);
    b.Rec.Compounding.Select(4);
    b.TwiceMonthlyRule = 2;
    b.WeekendAdjust = 1;
    b.Calculate();
    b.CalculateAPR();
    ASSERT_EQ(b.AprFlows.size(), 25u);
    const TStDate expected[] = {D(15, 6, 2001), D(29, 6, 2001), D(16, 7, 2001), D(31, 7, 2001),
                                D(15, 8, 2001), D(31, 8, 2001), D(14, 9, 2001), D(1, 10, 2001)};
    for (size_t k = 0; k < std::size(expected); ++k)
        EXPECT_EQ(b.AprFlows[k + 1].Date, expected[k]) << "payment " << k + 1;
}

TEST_F(AmortOutput, PaymentGroupsStartAtTheFirstPayment)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Periods = 24;
    b.Rec.Amount = 5000;
    b.Calculate();
    for (size_t k = 13; k < b.Lines.size(); ++k)
        b.Lines[k].Pmt = 240;
    b.Recalculate();
    std::vector<TAprPmtRec> groups;
    b.BuildAprPaymentSchedule(groups);
    // Lines 1-12 at the level payment, 13 to the one before last at 240.00,
    // the last one what is left; no group for the origination line.
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[0].Count, 12);
    EXPECT_EQ(groups[0].Description, "Monthly Beginning 02/01/2024");
    EXPECT_DOUBLE_EQ(groups[1].Amount, 240);
    EXPECT_EQ(groups[1].Description, "Monthly Beginning 02/01/2025");
    int total = 0;
    for (const TAprPmtRec& g : groups)
        total += g.Count;
    EXPECT_EQ(total, b.LastPaymentNumber);
}

// ------------------------------------------------------------------ statement

struct SkipCase {
    const char* name;
    std::vector<double> amounts;
    std::vector<double> printed;
};

class StatementGroups : public AmortOutput, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(StatementGroups, GroupsOfNothingAreLeftOutWhereTheStatementSaysSo)
{
    const SkipCase& c = GetParam();
    TrptAPRDisclosure statement;
    for (size_t i = 0; i < c.amounts.size(); ++i)
        statement.PaymentSchedule.push_back({static_cast<int32_t>(i + 1), c.amounts[i], "Monthly"});
    TReportRecorder recorder;
    RenderReport(statement.Job(), recorder);
    std::vector<double> printed;
    for (const TAprPmtRec& g : PrintedPaymentGroups(statement.PaymentSchedule))
        printed.push_back(g.Amount);
    EXPECT_EQ(printed, c.printed);
    // Each printed group is one row of the table: its count right at 1.5.
    int rows = 0;
    for (const RecordedItem& item : recorder.Items())
        if (item.What == RecordedItem::Kind::Text && item.Text.find("$") == 0 && std::fabs(item.X - 2.2) < 1e-9)
            ++rows;
    EXPECT_EQ(rows, static_cast<int>(c.printed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Amort, StatementGroups,
    ::testing::Values(SkipCase{"FirstOfNothing", {0, 500, 400}, {500, 400}},
                      SkipCase{"SecondOfNothing", {500, 0, 400}, {500, 400}},
                      SkipCase{"LaterOfNothingPrints", {500, 400, 0}, {500, 400, 0}},
                      SkipCase{"AllPrint", {500, 400}, {500, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two diagonals drawn inside the box whose corner is (x, top).
bool Crossed(const TReportRecorder& r, double x, double top)
{
    int lines = 0;
    for (const RecordedItem& item : r.Items())
        if (item.What == RecordedItem::Kind::Line && std::fabs(std::min(item.X, item.X2) - x) < 1e-9 &&
            std::fabs(std::min(item.Y, item.Y2) - top) < 1e-9)
            ++lines;
    return lines == 2;
}

TEST_F(AmortOutput, ItemizationWantedCrossesItsBoxAndPrintsTheForm)
{
    TAprDisclosureInfo info;
    info.Apr.rbamtYes = true;
    TrptAPRDisclosure statement;
    statement.SetData(info, {9.69f, 520, 5000, 5520});
    TReportRecorder r;
    RenderReport(statement.Job(), r);
    EXPECT_TRUE(Crossed(r, 0.7, 4.32));
    EXPECT_FALSE(Crossed(r, 3.7, 4.32));
    const auto lines = r.TextLines();
    EXPECT_TRUE(Has(lines, "Itemization of Amount Financed $ _________"));
    EXPECT_TRUE(Has(lines, "$ _________ Prepaid finance charge"));
    // The four boxes: rate with two decimals, then the money.
    EXPECT_TRUE(Has(lines, "9.69\t%\t$520.00\t$5,000.00\t$5,520.00"));
}

TEST_F(AmortOutput, ItemizationNotWantedCrossesTheOtherBoxAndPrintsNoForm)
{
    TAprDisclosureInfo info;
    info.Apr.rbamtNo = true;
    TrptAPRDisclosure statement;
    statement.SetData(info, {});
    TReportRecorder r;
    RenderReport(statement.Job(), r);
    EXPECT_FALSE(Crossed(r, 0.7, 4.32));
    EXPECT_TRUE(Crossed(r, 3.7, 4.32));
    EXPECT_FALSE(Has(r.TextLines(), "Itemization of Amount Financed $"));
}

TEST_F(AmortOutput, LateChargeAndHeaderTexts)
{
    TAprDisclosureInfo info;
    info.Borrower.oedFName = "Ada";
    info.Borrower.oedLName = "Lovelace";
    info.Borrower.oedAdrs1 = "12 Analytical Row";
    info.Apr.oedCreditor = "First Bank";
    info.Apr.oedLateCharge = 5;
    info.LateChargeKind = 1;
    TrptAPRDisclosure statement;
    statement.SetData(info, {});
    TReportRecorder r;
    RenderReport(statement.Job(), r);
    const auto lines = r.TextLines();
    EXPECT_TRUE(Has(lines, "First Bank\tAda Lovelace"));
    // No loan officer: the second line still has the borrower's address.
    EXPECT_TRUE(Has(lines, "12 Analytical Row"));
    EXPECT_TRUE(Has(lines, "Date: March 05 2024"));
    EXPECT_TRUE(Has(lines, "If a payment is late, you will be charged 5.00 % of the payment."));

    info.Apr.oedLateCharge = 0;
    statement.SetData(info, {});
    TReportRecorder blank;
    RenderReport(statement.Job(), blank);
    EXPECT_TRUE(Has(blank.TextLines(), "If a payment is late, you will be charged__________/__________"));
}

TEST_F(AmortOutput, DisclosureStatementCarriesTheScheduleFigures)
{
    ScopedReportRecorder reports;
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Points = 2;
    b.Calculate();
    b.PrintAprDisclosure();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Has(lines, "6.19\t%\t"));
    EXPECT_TRUE(Has(lines, "$98,000.00"));
    EXPECT_TRUE(Has(lines, "Monthly Beginning 02/01/2024"));
    EXPECT_FALSE(Has(lines, "Monthly Beginning 01/01/2024"));
}

// Lines that hold a fraction of a cent (a balloon schedule saved before its
// payment was paid in cents: 35 payments of 2,454.0875 and a last of
// 29,999.99) are printed in cents, and the statement's figures are those of
// what it prints: its payment schedule 35 x 2,454.09 + 29,999.99 =
// 115,893.14 is the total of payments, the amount financed 100,000.00, the
// finance charge 15,893.14; the APR is solved on the same cents.
TEST_F(AmortOutput, TheStatementsFiguresAreThoseOfItsPaymentSchedule)
{
    ScopedReportRecorder reports;
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Amount = 100000;
    b.Rec.Periods = 36;
    b.Rec.Rate = 8;
    b.BalloonPeriod = 36;
    b.BalloonAmount = Currency::FromDouble(30000);
    b.Calculate();
    ASSERT_EQ(b.Lines.size(), 37u);
    for (size_t k = 1; k < 36; ++k)
        b.Lines[k].Pmt = 2454.0875;
    b.Lines[36].Pmt = 29999.99;

    EXPECT_DOUBLE_EQ(b.TotalOfPayments(), 115893.14);
    EXPECT_DOUBLE_EQ(b.AmountFinanced(), 100000.00);
    EXPECT_DOUBLE_EQ(b.FinanceCharge(), 15893.14);
    b.PrintAprDisclosure();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Has(lines, "$15,893.14\t$100,000.00\t$115,893.14")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "35\t$2,454.09\tMonthly Beginning 02/01/2024"));
    EXPECT_TRUE(Has(lines, "1\t$29,999.99\tMonthly Beginning 01/01/2027"));
    ASSERT_EQ(b.AprFlows.size(), 37u);
    EXPECT_DOUBLE_EQ(b.AprFlows[0].Amount, -100000.00);
    for (size_t k = 1; k < 36; ++k)
        EXPECT_DOUBLE_EQ(b.AprFlows[k].Amount, 2454.09) << k;
    EXPECT_DOUBLE_EQ(b.AprFlows[36].Amount, 29999.99);
}

// Each figure of the statement's four boxes and of its payment table lies
// inside the rules around it: its text box (the recorder's fixed pitch, 0.6
// of the point size a character; 0.83 of it above the baseline and 0.3
// below, Courier's) within the box less half the 0.02 pen.
struct StatementLoan {
    const char* name;
    double amount;
    float rate;
    // Characters of the finance charge, amount financed and total of
    // payments as "%m" writes them.
    size_t chargeChars, financedChars, totalChars;
    bool fitsAtTenPoints;
};

class StatementFigures : public AmortOutput, public ::testing::WithParamInterface<StatementLoan> {};

struct Rect {
    double left, top, right, bottom;
    bool Holds(const Rect& in, double margin) const
    {
        return in.left >= left + margin - 1e-9 && in.right <= right - margin + 1e-9 && in.top >= top + margin - 1e-9 &&
               in.bottom <= bottom - margin + 1e-9;
    }
};

Rect TextRect(const RecordedItem& t)
{
    TReportRecorder measure;
    const double em = t.Font.Size / 72.0;
    return {t.X, t.Y - 0.83 * em, t.X + measure.TextWidth(t.Text, t.Font), t.Y + 0.3 * em};
}

TEST_P(StatementFigures, StayInsideTheirRules)
{
    const StatementLoan& c = GetParam();
    ScopedReportRecorder reports;
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Amount = c.amount;
    b.Rec.Rate = c.rate;
    b.Calculate();
    b.PrintAprDisclosure();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const TReportRecorder& r = reports.Last();

    std::vector<Rect> boxes;
    for (const RecordedItem& item : r.Items())
        if (item.What == RecordedItem::Kind::Box && item.Page == 1)
            boxes.push_back({item.X, item.Y, item.X2, item.Y2});
    auto boxAround = [&](const RecordedItem& t) -> const Rect* {
        for (const Rect& box : boxes)
            if (t.X > box.left && t.X < box.right && t.Y > box.top && t.Y < box.bottom)
                return &box;
        return nullptr;
    };

    // The three amounts of the boxes, in box order, on the baseline 3.8.
    std::vector<const RecordedItem*> figures;
    for (const RecordedItem& item : r.Items())
        if (item.What == RecordedItem::Kind::Text && item.Page == 1 && std::fabs(item.Y - 3.8) < 1e-9 &&
            item.Text.rfind("$", 0) == 0)
            figures.push_back(&item);
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0]->Text.size(), c.chargeChars) << figures[0]->Text;
    EXPECT_EQ(figures[1]->Text, Format("%m", {c.amount}));
    EXPECT_EQ(figures[1]->Text.size(), c.financedChars);
    EXPECT_EQ(figures[2]->Text.size(), c.totalChars) << figures[2]->Text;
    const double lefts[] = {1.8, 3.1, 4.4};
    for (size_t k = 0; k < figures.size(); ++k) {
        const RecordedItem& f = *figures[k];
        SCOPED_TRACE(f.Text);
        const Rect* box = boxAround(f);
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(box->left, lefts[k], 1e-9);
        EXPECT_NEAR(box->right, lefts[k] + 1.3, 1e-9);
        EXPECT_TRUE(box->Holds(TextRect(f), 0.01));
        // Where it fits, the figure is where the layout always put it.
        EXPECT_NEAR(f.X, lefts[k] + 0.2, 1e-9);
        if (c.fitsAtTenPoints)
            EXPECT_EQ(f.Font.Size, 10);
        else
            EXPECT_LT(f.Font.Size, 10);
    }

    // The payment table's amounts, each in its row's middle column.
    int amounts = 0;
    for (const RecordedItem& item : r.Items()) {
        if (item.What != RecordedItem::Kind::Text || std::fabs(item.X - 2.2) > 1e-9 || item.Text.rfind("$", 0) != 0)
            continue;
        ++amounts;
        SCOPED_TRACE(item.Text);
        const Rect* cell = boxAround(item);
        ASSERT_NE(cell, nullptr);
        EXPECT_NEAR(cell->left, 1.9, 1e-9);
        EXPECT_TRUE(cell->Holds(TextRect(item), 0.01));
    }
    EXPECT_GE(amounts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Amort, StatementFigures,
    ::testing::Values(
        // 99,999,999.99 at 12 % over 360 months: PMT(1 %; 360; -99,999,999.99)
        // = 1,028,612.5968 (Python decimal), some 370.3 million of payments
        // and 270.3 million of finance charge: "$270,300,5__.__" and
        // "$370,300,5__.__" are 15 characters, "$99,999,999.99" 14; at 10
        // points (1/12 inch a character) they end 1.45 and 1.37 inches into
        // a 1.3 inch box.
        StatementLoan{"Largest", 99999999.99, 12.0f, 15, 14, 15, false},
        // 250,000.00 at 6.5 %: PMT(6.5 %/12; 360; -250,000) = 1,580.1701,
        // some 568,861 of payments and 318,861 of finance charge: 11
        // characters each, 0.92 inch at 10 points from 0.2 into the box.
        StatementLoan{"Mortgage", 250000, 6.5f, 11, 11, 11, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ disclosure information

TEST_F(AmortOutput, DisclosureInformationStartsFromTheContactAndTheStoredCreditor)
{
    TStRegIniEx& s = SettingsStore();
    s.SetCreditor("First Bank");
    s.SetCreditorExt("12");
    DefaultAccount().FirstName = "Ada";
    DefaultAccount().Extension = "123456";
    TbufAprInfo info;
    EXPECT_EQ(info.Rec.oedFName, "Ada");
    EXPECT_EQ(info.Rec.oedExtn, "1234"); // the dialog's field holds 4
    EXPECT_EQ(info.Apr.oedCreditor, "First Bank");
    EXPECT_TRUE(info.Apr.rbCreditlife);
    EXPECT_FALSE(info.Apr.rbamtYes || info.Apr.rbamtNo);
    // The dialog's record: 30 captions of 256 bytes, the texts with their
    // length bytes, three doubles and the eight choices.
    EXPECT_EQ(info.List().ByteSize(), 8345u);

    // Written back only when the dialog was confirmed.
    info.Apr.oedCreditor = "Second Bank";
    info.SaveToStore(s);
    EXPECT_EQ(s.Creditor(), "First Bank");
    info.SaveFlag = true;
    info.SaveToStore(s);
    EXPECT_EQ(s.Creditor(), "Second Bank");
}

// ------------------------------------------------------------------ schedule report

TEST_F(AmortOutput, ScheduleReportTotalsEachFiscalYearAndShowsExtraPayments)
{
    ScopedReportRecorder reports;
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Periods = 24;
    b.Rec.Amount = 5000;
    b.YearEnding = 6;
    b.Calculate();
    b.Lines[3].ExtraPmt = 100;
    b.Recalculate();
    b.SetTitle("Amortization Schedule 1");
    b.Print();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Runs()[0].Job.Delivery, ReportDelivery::Preview);
    const auto lines = reports.Last().TextLines();
    EXPECT_TRUE(Has(lines, "Amortization Schedule 1"));
    EXPECT_TRUE(Has(lines, "Rate Basis:"));
    EXPECT_TRUE(Has(lines, "3/01\tExtra:\t$100.00"));
    // Fiscal years end in June: totals after the June 2024 line (lines 0-5),
    // the June 2025 line and the last line.
    const long totals = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("Annual Totals:", 0) == 0; });
    EXPECT_EQ(totals, 3);
    // The first fiscal year's payments: five level payments and the extra
    // 100.00 (the report counts extra payments as payments).
    const double pmt = b.GetLine(1).Pmt;
    const std::string first = "Annual Totals:\t" + Format("%m", {5 * pmt + 100});
    EXPECT_TRUE(Has(lines, first)) << first;
}

// ------------------------------------------------------------------ clipboard

TEST_F(AmortOutput, ClipboardTextLaysOutInputsLinesAndSettings)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Periods = 12;
    b.Rec.Amount = 1200;
    b.Rec.Rate = 0;
    b.Rec.Method.Select(4);
    b.Calculate();
    b.Lines[2].ExtraPmt = 50;
    b.Lines[2].RateChng = true;
    b.SetTitle("Amortization Schedule 1");
    const std::string text = b.ClipboardText();
    // By hand from "%-28s %16.2m\t\t" and "%-28s %16d\r\n".
    const std::string head = "Amortization Schedule 1\r\n\r\n"
                             "Amount of Loan?:                    $1,200.00\t\t"
                             "Initial Periods? (#):                      12\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("#/Yr \t      Date\t         E) Payment \t"), std::string::npos);
    // A double dagger for the rate change, a dagger for the extra payment.
    EXPECT_NE(text.find("\r\n2/01\u2021\u2020\t03/01/2024\t"), std::string::npos);
    EXPECT_NE(text.find("\r\n1/01 \t02/01/2024\t"), std::string::npos);
    EXPECT_NE(text.find("Rate Basis:                          Ordinary\t"), std::string::npos);
    EXPECT_NE(text.find("Points Are:                  With Origination\t"), std::string::npos);
}

} // namespace
} // namespace kelro
