// A loan saved to the database and read back into a fresh amortization
// buffer, as the window's Open does, shows everything it showed before:
// every line with its running totals, the window's annual and running totals
// for every year tab and for All, the payments and totals, the APR with the
// disclosure's three figures, and the summary. Loans with points and
// odd-days interest paid at origination, extra payments, a rate change and a
// balloon.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>

#include "amort_db_test_support.h"
#include "amortization/amort_buffer.h"
#include "amortization/amort_summary_form.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

using namespace dbtest;

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

// Every figure, named, in the order the window and the summary show them,
// as they show them: money in cents, the APR to four decimals (finer than
// any window shows it), dates and line rates as they are. (Money the
// schedule holds to more than cents, such as odd-days interest amortized
// into the first balance, is stored in the table's two-decimal columns.)
struct Shown {
    struct Figure {
        std::string name;
        double value;
        int decimals;  // -1: exact
        bool operator==(const Figure& o) const
        {
            if (decimals < 0)
                return value == o.value;
            const double scale = std::pow(10.0, decimals);
            return std::llround(value * scale) == std::llround(o.value * scale);
        }
    };
    std::vector<Figure> figures;
    void Add(const std::string& name, double v, int decimals = 2) { figures.push_back({name, v, decimals}); }
};

Shown WhatTheWindowShows(TbufFlexAmort& b)
{
    Shown s;
    for (size_t i = 0; i < b.Lines.size(); ++i) {
        const TFlexAmortRow& l = b.Lines[i];
        const std::string at = "line " + std::to_string(i) + " ";
        s.Add(at + "payment", l.Pmt);
        s.Add(at + "extra", l.ExtraPmt);
        s.Add(at + "principal", l.Principal);
        s.Add(at + "interest", l.Interest);
        s.Add(at + "balance", l.PrinBal);
        s.Add(at + "running payments", l.RunPmt);
        s.Add(at + "running extra", l.RunExtra);
        s.Add(at + "running principal", l.RunPrincipal);
        s.Add(at + "running interest", l.RunInterest);
        s.Add(at + "date", l.TransDate, -1);
        s.Add(at + "rate", l.Rate, -1);
    }
    auto totals = [&](const std::string& tab) {
        s.Add(tab + " annual payments", b.YearPayments.ToDouble());
        s.Add(tab + " annual principal", b.YearPrincipal.ToDouble());
        s.Add(tab + " annual interest", b.YearInterest.ToDouble());
        s.Add(tab + " running payments", b.YearRunningPayments.ToDouble());
        s.Add(tab + " running principal", b.YearRunningPrincipal.ToDouble());
        s.Add(tab + " running interest", b.YearRunningInterest.ToDouble());
    };
    for (const TYearTab& tab : b.YearTabs()) {
        b.CalcYearTotals(b.FirstFiscalMonth(), tab.StartYear);
        totals(tab.Text);
    }
    b.SelectAllYears();
    totals("All");
    s.Add("payment", b.Rec.Payment);
    s.Add("total payments", b.TotalPayments.ToDouble());
    s.Add("total principal", b.TotalPrincipal.ToDouble());
    s.Add("total interest", b.TotalInterest.ToDouble());
    s.Add("first payment", b.FirstPayment.ToDouble());
    s.Add("last payment", b.LastPayment.ToDouble());
    b.CalculateAPR();
    s.Add("APR", double(b.APR), 4);
    s.Add("amount financed", b.AmountFinanced());
    s.Add("finance charge", b.FinanceCharge());
    s.Add("total of payments", b.TotalOfPayments());
    TbufAmortSum summary;
    summary.Init(&b);
    summary.Rec.oedPeriod = 60;
    summary.Rec.oedDiscountRate = 5;
    summary.Rec.oedTaxRate = 28;
    summary.Calculate();
    const TbufAmortSum::Record& r = summary.Rec;
    for (const auto& [name, v] : std::initializer_list<std::pair<const char*, double>>{
             {"summary remaining balance", r.RemainingBalance},
             {"summary total payments", r.TotalPayments},
             {"summary total principal", r.TotalPrincipal},
             {"summary extra payments", r.TotalExtraPayments},
             {"summary future value of extra payments", r.ExtraPaymentsFV},
             {"summary interest before", r.InterestBefore},
             {"summary interest after", r.InterestAfter},
             {"summary interest saved", r.InterestSaved},
             {"summary net interest", r.NetInterest},
             {"summary taxes saved", r.TaxSavings},
             {"summary discounted future payments", r.DiscountedFuturePayments}})
        s.Add(name, v);
    return s;
}

struct LoanCase {
    const char* name;
    uint8_t pointsPaidHow;    // 1 With Origination, 2 With First, 3 Amortized
    uint8_t oddDaysPaidWhen;  // 1 With Origination, 2 With First, 3 Amortized
    int32_t balloonPeriod;
    std::vector<std::pair<size_t, double>> extra;  // line, extra payment
    size_t rateChangeAt;                           // 0: none; from this line on 7.5 %
};

void PrintTo(const LoanCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbReadBack : public ::testing::TestWithParam<LoanCase> {
protected:
    void SetUp() override
    {
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

// 250,000.00 at 6.5 % over 30 years, originated 14 December 2026, first
// payment 1 February 2027, 1.5 points, odd days by Simple 360.
void BuildLoan(TbufFlexAmort& b, const LoanCase& c)
{
    b.Rec.Amount = 250000;
    b.Rec.Periods = 360;
    b.Rec.Rate = 6.5f;
    b.Rec.Payment = 0;
    b.Rec.OriginationDate = D(14, 12, 2026);
    b.Rec.FirstPaymentDate = D(1, 2, 2027);
    b.Rec.Points = 1.5f;
    b.LastPeriodAdjust = 1;
    b.PointsPaidHow = c.pointsPaidHow;
    b.OddDaysPaidWhen = c.oddDaysPaidWhen;
    b.OddDaysCalc = 2;
    b.ShortPeriodCalc = 2;
    // A balloon loan keeps the payment of the 30-year loan; the balloon
    // pays what is left after the balloon period.
    b.BalloonPeriod = c.balloonPeriod;
    if (c.balloonPeriod != 0)
        b.Rec.Payment = 1580.17;
    b.Calculate();
    for (const auto& [line, amount] : c.extra)
        b.Lines[line].ExtraPmt = amount;
    // A rate change as the adjustments dialog makes it: the rate and the
    // accrual rate of every line from there on.
    if (c.rateChangeAt != 0)
        for (size_t k = c.rateChangeAt; k < b.Lines.size(); ++k)
            b.Lines[k].Rate = b.Lines[k].AccrualRt = 7.5;
    if (!c.extra.empty() || c.rateChangeAt != 0)
        b.Recalculate();
}

TEST_P(AmortDbReadBack, ShowsWhatItShowedWhenSaved)
{
    const LoanCase& c = GetParam();
    Database db;
    TbufFlexAmort saved;
    BuildLoan(saved, c);
    const Shown before = WhatTheWindowShows(saved);

    saved.PrepareLoanRecord();
    db.dm->Attach(&saved.AccountRecord(), &saved.LoanRecord(), amSave, &saved.Lines);
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm.reset();

    // The window's Open: the records it gets, then the buffer recalculates.
    TbufFlexAmort opened;
    TAmortAccountRec account = opened.AccountRecord();
    TAmortLoanRec loan = opened.LoanRecord();
    TFlexAmortRows lines;
    db.dm = db.Module();
    db.dm->Attach(&account, &loan, amGet, &lines);
    ASSERT_TRUE(db.dm->tblAccntLoans.Locate(db.dm->tblAccntLoans.Compile("LOANNO = '1'")));
    db.dm->GetAccountAndLoan();
    ASSERT_EQ(lines.size(), saved.Lines.size());
    opened.LoanRecord() = loan;
    ASSERT_TRUE(opened.UnpackLoanRecord());
    opened.Lines = std::move(lines);
    opened.Recalculate();
    const Shown after = WhatTheWindowShows(opened);

    ASSERT_EQ(opened.Lines.size(), saved.Lines.size());
    ASSERT_EQ(after.figures.size(), before.figures.size());
    for (size_t i = 0; i < before.figures.size(); ++i)
        EXPECT_TRUE(after.figures[i] == before.figures[i])
            << before.figures[i].name << ": " << std::setprecision(12) << after.figures[i].value << " read back, "
            << before.figures[i].value << " saved";
}

INSTANTIATE_TEST_SUITE_P(
    Loans, AmortDbReadBack,
    ::testing::Values(LoanCase{"PointsAndOddDaysPaidAtOrigination", 1, 1, 0, {}, 0},
                      LoanCase{"PointsAndOddDaysWithTheFirstPayment", 2, 2, 0, {}, 0},
                      LoanCase{"PointsAndOddDaysAmortized", 3, 3, 0, {}, 0},
                      LoanCase{"ExtraPayments", 1, 1, 0, {{12, 5000}, {24, 5000}, {100, 2500.5}}, 0},
                      LoanCase{"RateChange", 1, 1, 0, {}, 61},
                      LoanCase{"Balloon", 1, 1, 84, {}, 0},
                      LoanCase{"BalloonExtraPaymentsAndRateChange", 2, 1, 84, {{6, 1000}, {30, 750}}, 37}),
    [](const auto& info) { return std::string(info.param.name); });

// The figures of the loan paid at origination, worked by hand: the points
// are 1.5 % of 250,000.00 = 3,750.00; the odd days run from 14 December 2026
// to 1 January 2027, the start of the first regular period: 18 days at
// 6.5 % a year by Simple 360 = 250,000.00 x 0.065 x 18 / 360 = 812.50. Both
// are paid at origination: the origination line pays 4,562.50, which every
// running total of the loan read back includes.
TEST(AmortDbReadBackByHand, TheOriginationLineCountsInEveryTotal)
{
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    Database db;
    TbufFlexAmort saved;
    BuildLoan(saved, LoanCase{"", 1, 1, 0, {}, 0});
    saved.PrepareLoanRecord();
    db.dm->Attach(&saved.AccountRecord(), &saved.LoanRecord(), amSave, &saved.Lines);
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();

    TbufFlexAmort opened;
    TAmortLoanRec loan = opened.LoanRecord();
    db.dm->Mode = amGet;
    db.dm->Loan = &loan;
    TFlexAmortRows lines;
    db.dm->Lines = &lines;
    db.dm->GetAccountAndLoan();
    opened.LoanRecord() = loan;
    ASSERT_TRUE(opened.UnpackLoanRecord());
    opened.Lines = std::move(lines);
    opened.Recalculate();

    EXPECT_NEAR(opened.Lines[0].Interest, 4562.50, 0.005);
    EXPECT_NEAR(opened.Lines[0].RunInterest, 4562.50, 0.005);
    double interest = 0;
    for (const TFlexAmortRow& l : opened.Lines)
        interest += l.Interest;
    EXPECT_NEAR(opened.TotalInterest.ToDouble(), interest, 0.005);
    EXPECT_NEAR(opened.Lines.back().RunInterest, interest, 0.005);
    // The amount financed leaves out what was paid at origination.
    EXPECT_NEAR(opened.AmountFinanced(), 250000.00 - 4562.50, 0.005);
}

} // namespace
} // namespace kelro
