// Every finance report printed at the printer fonts a user picks (10, 12,
// 14 and 16 points) and read back: what the page shows at 10 points it
// shows at every size, each figure whole, nothing within a quarter inch of
// the paper's edge, no two texts of a line run together. Some are printed
// to real PDF files and read with pdftotext, the rest through the recorder.
#include <gtest/gtest.h>

#include <QFont>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "finance/annuity_buffer.h"
#include "finance/equrate_buffer.h"
#include "finance/fv_buffer.h"
#include "finance/int_rate_buffer.h"
#include "finance/interest_buffer.h"
#include "finance/irr_buffer.h"
#include "finance/netpv_buffer.h"
#include "finance/pmt_req_buffer.h"
#include "finance/pv_buffer.h"
#include "finance/pv_series_buffer.h"
#include "finance/rental_buffer.h"
#include "shell/font_ex.h"
#include "shell/settings_store.h"
#include "support/printed_fonts.h"

namespace kelro {
namespace {

using printed::Case;
using printed::LayoutFaults;
using printed::PdfFaults;
using printed::ReadPdf;
using printed::ReportCase;
using printed::Shows;
using printed::Words;

TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

// The future value plan of the reports' own cases: 10,000 and 240 monthly
// deposits of 500 at 6 %, tax 25 %, inflation 3 %, from 12/16/2026.
void FutureValuePlan(TbufFV& b)
{
    b.Rec.oedPV = 10000;
    b.Rec.oedDeposit = 500;
    b.Rec.oedNumPmts = 240;
    b.Rec.oedRate = 6;
    b.Rec.oedStartingDate = D(2026, 12, 16);
    b.Rec.cbxPYR.Select(5);
    b.Rec.cbxCmpPYR.Select(6);
    b.Rec.oedMarginalTaxRate = 25;
    b.Rec.oedInflationRate = 3;
    b.Calculate();
}

// 250,000 drawn down by 1,500 a month at 5 %, inflation 3 %, tax 28 %.
void AnnuityPlan(TbufAnnuity& b)
{
    b.Rec.oedPV = 250000;
    b.Rec.oedWithdrawal = -1500;
    b.Rec.oedStartingDate = D(2026, 12, 16);
    b.Rec.oedRate = 5;
    b.Rec.cbxPYR.Select(5);
    b.Rec.cbxCmpPYR.Select(6);
    b.Rec.oedInflationRate = 3;
    b.Rec.oedTaxRate = 28;
    b.Calculate();
}

// A rental house bought for 385,000 with two mortgages, held 25 years.
void RentalPlan(TbufRentalAnalysis& b)
{
    auto& r = b.Rec;
    r.oedPrice = 385000;
    r.oedBusinessUse = 100;
    r.oedAnnualAppreciation = 4;
    r.oedPV1 = 280000;
    r.oedRate1 = 6.75f;
    r.oedNumPmts1 = 360;
    r.oedPoints1 = 1.5f;
    r.oedTaxBracket = 32;
    r.oedMonthlyExpenses = 650;
    r.oedAnnualExpenseIncrease = 3;
    r.oedInitialRepairs = 18500;
    r.oedPropTaxes = 6200;
    r.oedAnnualPropTaxInc = 2.5f;
    r.oedUsefulLife = 27.5f;
    r.oedSellingCosts = 6;
    r.oedPV2 = 40000;
    r.oedRate2 = 8.25f;
    r.oedNumPmts2 = 180;
    r.oedPoints2 = 1;
    r.oedAllowableLosses = 25000;
    r.oedMonthlyRents = 2850;
    r.oedAnnualRentInc = 3;
    r.oedOccupancyRate = 95;
    r.oedClosingDate = D(2026, 12, 16);
    r.oedSaleDate = D(2051, 12, 15);
    r.oedDepreciationBasis = 310000;
    b.Calculate();
}

std::vector<ReportCase> Reports()
{
    return {
        Case<TbufInterest>("Interest",
                           [](TbufInterest& b) {
                               b.Rec.oedPV = 125000;
                               b.Rec.oedNumDays = 3650;
                               b.Rec.oedStartDate = D(2026, 12, 16);
                               b.Rec.oedEndDate = D(2026, 12, 16) + 3650;
                               b.Rec.oedRate = 6.25f;
                               b.Rec.cbxCmpPYR.Select(6);
                               b.Rec.cbxRateBasis.Select(1);
                               b.Calculate();
                           }),
        Case<TbufEquivalentRate>("EquivalentRate",
                                 [](TbufEquivalentRate& b) {
                                     b.Rec.oedNominalRate = 7.25;
                                     b.Rec.cbxCmpPYR.Select(6);
                                     b.Rec.cbxDaysInYear.Select(1);
                                     b.Calculate();
                                 }),
        Case<TbufROI>("ReturnOnInvestment",
                      [](TbufROI& b) {
                          b.Rec.oedAmtInv = 48500;
                          b.Rec.oedAmtRet = 131250.75;
                          b.Rec.oedStartDate = D(2012, 3, 1);
                          b.Rec.oedEndDate = D(2026, 12, 16);
                          b.Calculate();
                      }),
        Case<TbufPmtReq>("PaymentRequired",
                         [](TbufPmtReq& b) {
                             b.Rec.oedFV = 1500000;
                             b.Rec.oedNumPmts = 360;
                             b.Rec.oedRate = 6.5f;
                             b.Rec.cbxPYR.Select(5);
                             b.Rec.cbxCmpPYR.Select(6);
                             b.Calculate();
                         }),
        Case<TbufPVAmount>("PresentValue",
                           [](TbufPVAmount& b) {
                               b.Rec.oedFV = 2500000;
                               b.Rec.oedNumPmts = 7300;
                               b.Rec.oedStartDate = D(2026, 12, 16);
                               b.Rec.oedEndDate = D(2026, 12, 16) + 7300;
                               b.Rec.oedRate = 5.5f;
                               b.Rec.cbxCmpPYR.Select(6);
                               b.Rec.cbxRateBasis.Select(1);
                               b.Calculate();
                           }),
        Case<TbufIRR>("InternalRateOfReturn",
                      [](TbufIRR& b) {
                          b.Rec.cbxPYR.Select(9);
                          b.Rec.oedPV = -1250000;
                          b.Rec.oedStartDate = D(2026, 12, 16);
                          b.Rec.oedNumPmts = 8;
                          b.AddCashFlow(true, D(2026, 12, 16), -1250000);
                          for (int k = 1; k <= 8; ++k)
                              b.AddCashFlow(false, D(2026 + k, 12, 16), 245000 + 1000.5 * k);
                          b.Calculate();
                      }),
        Case<TbufNPV>("NetPresentValue",
                      [](TbufNPV& b) {
                          b.Rec.cbxPYR.Select(9);
                          b.Rec.oedDiscountRate = 8;
                          b.Rec.oedPV = -1250000;
                          b.Rec.oedStartDate = D(2026, 12, 16);
                          b.Rec.oedNumPmts = 8;
                          b.AddCashFlow(true, D(2026, 12, 16), -1250000);
                          for (int k = 1; k <= 8; ++k)
                              b.AddCashFlow(false, D(2026 + k, 12, 16), 245000 + 1000.5 * k);
                          b.Calculate();
                      }),
        Case<TbufPVSeries>("PresentValueOfASeriesSummary",
                           [](TbufPVSeries& b) {
                               b.Rec.oedCashFlowAmount = 2750;
                               b.Rec.oedStartDate = D(2026, 12, 16);
                               b.Rec.oedNumPmts = 240;
                               b.Rec.oedRate = 6.5f;
                               b.Rec.cbxPYR.Select(5);
                               b.Rec.cbxCmpPYR.Select(6);
                               b.Calculate();
                           },
                           [](TbufPVSeries& b) { b.PrintSummary(); }),
        Case<TbufPVSeries>("PresentValueOfASeriesSchedule",
                           [](TbufPVSeries& b) {
                               b.Rec.oedCashFlowAmount = 2750;
                               b.Rec.oedStartDate = D(2026, 12, 16);
                               b.Rec.oedNumPmts = 240;
                               b.Rec.oedRate = 6.5f;
                               b.Rec.cbxPYR.Select(5);
                               b.Rec.cbxCmpPYR.Select(6);
                               b.Calculate();
                           },
                           [](TbufPVSeries& b) { b.PrintSchedule(true); }),
        Case<TbufAnnuity>("AnnuitySummary", AnnuityPlan, [](TbufAnnuity& b) { b.PrintSummary(); }),
        Case<TbufAnnuity>("AnnuitySchedule", AnnuityPlan, [](TbufAnnuity& b) { b.PrintSchedule(true); }),
        Case<TbufFV>("FutureValueSummary", FutureValuePlan, [](TbufFV& b) { b.PrintSummary(); }),
        Case<TbufFV>("FutureValueSchedule", FutureValuePlan, [](TbufFV& b) { b.PrintSchedule(true); }),
        Case<TbufRentalAnalysis>("RentalInputs", RentalPlan, [](TbufRentalAnalysis& b) { b.PrintReport(false); }),
        Case<TbufRentalAnalysis>("RentalSchedule", RentalPlan, [](TbufRentalAnalysis& b) { b.PrintReport(true); }),
    };
}

// The settings, today, masks and account the reports read, as a user in
// the United States has them.
using PrintedFinance = printed::PrintedReports;

class FinanceReportFonts : public printed::ReportAtFonts {};

// On the printer's own face too, at 10 and 14 points.
TEST_P(FinanceReportFonts, ShowsAtEverySizeWhatItShowsAtTenPoints)
{
    ExpectWhatTenPointsShowsAtEverySize(true);
}

INSTANTIATE_TEST_SUITE_P(Finance, FinanceReportFonts, ::testing::ValuesIn(Reports()),
                         [](const auto& info) { return std::string(info.param.name); });

// The future value plan's Calculator page: every result whole at every size
// the printer font is commonly set to, on the recorder and in the PDF. The
// figures: 130,000.00 invested (10,000 + 240 x 500); the interest, taxes,
// inflation loss and net future value as the engine's tests work them out
// by hand for this plan (264,122.45 future value, 134,122.45 interest,
// 29,742.25 taxes, 105,653.27 loss, 128,726.93 net).
TEST_F(PrintedFinance, FutureValueCalculatorPageShowsItsResultsWhole)
{
    TbufFV b;
    b.SetTitle("Future Value Schedule 1");
    FutureValuePlan(b);
    const std::vector<std::string> results = {"$264,122.45", "$130,000.00", "$134,122.45",
                                              "($29,742.25)", "($105,653.27)", "$128,726.93"};
    for (int size : {10, 12, 14, 16}) {
        const printed::PrintedJob at = PrintAt(size, [&] { b.PrintSummary(); }, printed::CanReadPdf());
        EXPECT_EQ(LayoutFaults(*at.Recording), std::vector<std::string>{}) << size;
        for (const std::string& figure : results)
            EXPECT_TRUE(Shows(*at.Recording, figure)) << figure << " at " << size << " points";
        EXPECT_TRUE(Shows(*at.Recording, "Net Future Value (NFV):")) << size;
        EXPECT_TRUE(Shows(*at.Recording, "Loss Due to Inflation:")) << size;
        if (!at.Pdf.empty()) {
            const printed::PdfPages pdf = ReadPdf(at.Pdf);
            EXPECT_EQ(PdfFaults(pdf), std::vector<std::string>{}) << size;
            const std::set<std::string> words = Words(pdf);
            for (const std::string& figure : results)
                EXPECT_TRUE(words.count(figure)) << figure << " in the PDF at " << size << " points";
        }
    }
}

// The annuity's summary: its net cash flow and after-tax withdrawal (and
// every other figure of the window) whole at every size.
TEST_F(PrintedFinance, AnnuitySummaryShowsItsTotalsWhole)
{
    TbufAnnuity b;
    b.SetTitle("Annuity Schedule 1");
    AnnuityPlan(b);
    const std::vector<std::string> totals = {Format("%m", {b.Rec.oedTotalPI}), Format("%m", {b.Rec.oedTotInt}),
                                             Format("%m", {b.Rec.oedTotalAfterTaxWithdrawal})};
    for (int size : {10, 12, 14, 16}) {
        const printed::PrintedJob at = PrintAt(size, [&] { b.PrintSummary(); });
        EXPECT_EQ(LayoutFaults(*at.Recording), std::vector<std::string>{}) << size;
        for (const std::string& figure : totals)
            EXPECT_TRUE(Shows(*at.Recording, figure)) << figure << " at " << size << " points";
    }
}

// The rental schedule: the depreciation basis among the inputs and every
// year's cumulative cash flow whole at every size.
TEST_F(PrintedFinance, RentalScheduleShowsEveryCumulativeCashFlowWhole)
{
    TbufRentalAnalysis b;
    b.SetTitle("Rental Income Analysis Calculator 1");
    RentalPlan(b);
    ASSERT_EQ(b.ScheduleRows().size(), 26u); // 2026 to 2051
    for (int size : {10, 12, 14, 16}) {
        const printed::PrintedJob at = PrintAt(size, [&] { b.PrintReport(true); });
        EXPECT_EQ(LayoutFaults(*at.Recording), std::vector<std::string>{}) << size;
        EXPECT_TRUE(Shows(*at.Recording, "$310,000.00")) << size;
        for (const TRentalYearRow& row : b.ScheduleRows())
            EXPECT_TRUE(Shows(*at.Recording, Format("%m", {row.CumulativeCF})))
                << row.Year << " at " << size << " points";
    }
}

// The future value schedule printed on the printer's own face at 10 points:
// the running totals of the plan's last three years, their interest
// 105,044.22, 118,968.88 and 134,122.45 (the interest to periods 216, 228
// and 240: each month 0.5 % of the balance rounded to the cent, the deposit
// of 500 added after it; a Python decimal run), print whole, each on the
// line of its "Running Totals:" caption and a blank after it.
TEST_F(PrintedFinance, FutureValueScheduleRunningTotalsPrintWhole)
{
    if (!printed::CanReadPdf())
        GTEST_SKIP() << "pdftotext is not installed";
    TbufFV b;
    b.SetTitle("Future Value Schedule 1");
    FutureValuePlan(b);
    const printed::PrintedJob at = PrintAt(10, [&] { b.PrintSchedule(false); }, true);
    const printed::PdfPages pdf = ReadPdf(at.Pdf);
    EXPECT_EQ(PdfFaults(pdf), std::vector<std::string>{});
    for (const char* figure : {"$105,044.22", "$118,968.88", "$134,122.45"}) {
        bool found = false;
        for (size_t k = 0; k < pdf.Words.size(); ++k) {
            const printed::PdfWord& w = pdf.Words[k];
            if (w.Text != figure || k < 2 || pdf.Words[k - 1].Text != "Totals:" || pdf.Words[k - 2].Text != "Running")
                continue;
            const printed::PdfWord& caption = pdf.Words[k - 1];
            EXPECT_NEAR(caption.Top, w.Top, 0.5) << figure;
            // A blank of the 10-point face is 6 points.
            EXPECT_GE(w.Left - caption.Right, 5.9) << figure;
            found = true;
        }
        EXPECT_TRUE(found) << figure;
    }
}

} // namespace
} // namespace kelro
