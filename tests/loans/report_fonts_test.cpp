// Every loan calculator's report printed at the printer fonts a user picks
// and read back: what the page shows at 10 points it shows at 12, 14 and 16,
// each figure whole, nothing within a quarter inch of the paper's edge, no
// two texts of a line run together.
#include <gtest/gtest.h>

#include <memory>

#include "loans/accel_pmt_buffer.h"
#include "loans/affd_hse_buffer.h"
#include "loans/balloon_pmt_buffer.h"
#include "loans/loan_buffer.h"
#include "loans/remain_bal_buffer.h"
#include "loans/sec_mortgage_buffer.h"
#include "support/printed_fonts.h"

namespace kelro {
namespace {

using printed::Case;
using printed::ReportCase;

// Loans of a size where every figure is wide: a 1,285,000 mortgage.
std::vector<ReportCase> Reports()
{
    return {
        Case<TbufLoan>("Loan",
                       [](TbufLoan& b) {
                           b.Rec.oedPV = 1285000;
                           b.Rec.oedNumPmts = 360;
                           b.Rec.oedRate = 6.875f;
                           b.Calculate();
                       }),
        Case<TbufAcceleratedPmt>("AcceleratedPayment",
                                 [](TbufAcceleratedPmt& b) {
                                     b.Rec.oedPV = 1285000;
                                     b.Rec.oedNumPmts = 360;
                                     b.Rec.oedRate = 6.875f;
                                     b.Rec.oedIncAfter = 12;
                                     b.Rec.oedExtraPd = 1500;
                                     b.Calculate();
                                 }),
        Case<TbufAffHse>("AffordableHouse",
                         [](TbufAffHse& b) {
                             b.Rec.oedAnnualIncome = 385000;
                             b.Rec.oedCashAvailable = 250000;
                             b.Rec.oedRate = 6.875f;
                             b.Rec.oedNumPmts = 360;
                             b.Rec.oedEstTaxIns = 1450;
                             b.Rec.oedEstMaintenance = 350;
                             b.Rec.oedPercentIncome = 28;
                             b.Calculate();
                         }),
        Case<TbufBalloonPmt>("BalloonPayment",
                             [](TbufBalloonPmt& b) {
                                 b.Rec.oedPV = 1285000;
                                 b.Rec.oedRate = 6.875f;
                                 b.Rec.oedPeriodDue = 84;
                                 b.Rec.oedPmt = 8441.61;
                                 b.Calculate();
                             }),
        Case<TbufRemainingBalance>("RemainingBalance",
                                   [](TbufRemainingBalance& b) {
                                       b.Rec.oedPV = 1285000;
                                       b.Rec.oedNumPmts = 360;
                                       b.Rec.oedRate = 6.875f;
                                       b.Rec.oedBalAfter = 84;
                                       b.Calculate();
                                   }),
        Case<TbufSecondMortgage>("BridgeLoan",
                                 [](TbufSecondMortgage& b) {
                                     b.Rec.oedPP = 1850000;
                                     b.Rec.oedCA = 185000;
                                     b.Rec.oedFM = 1285000;
                                     b.Rec.oedFT = 360;
                                     b.Rec.oedFIR = 6.875f;
                                     b.Rec.oedSIR = 9.25f;
                                     b.Calculate();
                                 }),
    };
}

class LoanReportFonts : public printed::ReportAtFonts {};

TEST_P(LoanReportFonts, ShowsAtEverySizeWhatItShowsAtTenPoints)
{
    ExpectWhatTenPointsShowsAtEverySize(false);
}

INSTANTIATE_TEST_SUITE_P(Loans, LoanReportFonts, ::testing::ValuesIn(Reports()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
