// A calculation refused with an error in any calculator window opened from
// the main window: what the user typed stays on the screen, and the results
// of the calculation before it go from the screen and from what Copy gives
// out, since they belong to other inputs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "registered_calculators.h"
#include "shell/calc_frame.h"
#include "shell/kelro55_main.h"
#include "shown_results.h"

namespace kelro {
namespace {

using shown::Field;
using shown::FirstDepreciation;
using shown::FirstRentalYear;
using shown::ShownResults;
using shown::Typing;
using wintest::Settle;

struct FailedCalc {
    const char* name;
    TCalculatorId id;
    Typing good;         // inputs that calculate
    ShownResults shown;  // the results on the screen
    Typing bad;          // then these, which the calculation refuses
};
void PrintTo(const FailedCalc& c, std::ostream* os) { *os << c.name; }

class FailedCalculation : public RegisteredCalculators, public ::testing::WithParamInterface<FailedCalc> {
protected:
    void SetUp() override
    {
        RegisteredCalculators::SetUp();
        frame_ = OpenFromMainWindow(GetParam().id);
        ASSERT_NE(frame_, nullptr);
    }
    void TypeAll(const Typing& typing)
    {
        for (const auto& [name, text] : typing)
            wintest::Type(frame_, name, text);
    }
    // The page of the first input, where Calc, Copy and the results are.
    void ShowInputs() { frame_->PageControl1->setCurrentIndex(0); }

    QPointer<TCalcFrame> frame_;
    ScopedMessageRecorder boxes_;
};

TEST_P(FailedCalculation, KeepsWhatWasTypedAndShowsNoResultsOfOtherInputs)
{
    const FailedCalc& c = GetParam();
    TypeAll(c.good);
    frame_->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    const QString old = c.shown(frame_);
    ASSERT_FALSE(old.isEmpty());

    ShowInputs();
    TypeAll(c.bad);
    std::vector<QString> typed;
    for (const auto& [name, text] : c.bad) {
        TEntryField* f = frame_->findChild<TEntryField*>(name);
        ASSERT_TRUE(f->Commit()) << name; // as leaving the field does
        typed.push_back(f->text());
    }
    frame_->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u) << "the calculation was not refused";

    EXPECT_EQ(c.shown(frame_), QString()) << "results of the earlier calculation still shown";
    for (size_t i = 0; i < c.bad.size(); ++i)
        EXPECT_EQ(frame_->findChild<TEntryField*>(c.bad[i].first)->text(), typed[i]) << c.bad[i].first;

    ShowInputs();
    SetClipboardText("");
    frame_->btnCopy->click();
    EXPECT_EQ(ClipboardText().find(old.toStdString()), std::string::npos) << ClipboardText();
}

INSTANTIATE_TEST_SUITE_P(
    EveryCalculatorWindow, FailedCalculation,
    ::testing::Values(
        FailedCalc{"CompoundInterest", TCalculatorId::Interest,
                   {{"oedPV", "1000"}, {"oedNumDays", "365"}, {"oedRate", "5"}}, Field("oedFV"), {{"oedPV", "0"}}},
        FailedCalc{"ReturnOnInvestment", TCalculatorId::IntRate,
                   {{"oedAmtInv", "1000"}, {"oedAmtRet", "1100"}, {"oedStartDate", "01/01/2020"},
                    {"oedEndDate", "01/01/2021"}},
                   Field("oedGainLoss"), {{"oedAmtInv", "0"}}},
        FailedCalc{"PaymentRequired", TCalculatorId::PmtReq,
                   {{"oedFV", "10000"}, {"oedNumPmts", "120"}, {"oedRate", "6"}}, Field("oedPmt"),
                   {{"oedNumPmts", "0"}}},
        FailedCalc{"PresentValue", TCalculatorId::PVAmount, {{"oedFV", "1000"}, {"oedNumPmts", "365"}, {"oedRate", "5"}},
                   Field("OedPVA"), {{"oedFV", "0"}}},
        FailedCalc{"Loan", TCalculatorId::Loan,
                   {{"oedPV", "100000"}, {"oedNumPmts", "360"}, {"oedRate", "6"}, {"oedPmt", "0"}},
                   Field("oedInterest"), {{"oedNumPmts", "0"}, {"oedPmt", "0"}}},
        FailedCalc{"RemainingBalance", TCalculatorId::RemBal,
                   {{"oedPV", "100000"}, {"oedNumPmts", "360"}, {"oedRate", "6"}, {"oedBalAfter", "60"}},
                   Field("oedFV"), {{"oedBalAfter", "400"}}},
        FailedCalc{"SecondMortgage", TCalculatorId::SecMortgage,
                   {{"oedPP", "200000"}, {"oedCA", "20000"}, {"oedFM", "150000"}, {"oedFT", "360"}, {"oedFIR", "7"},
                    {"oedSIR", "10"}},
                   Field("oedSM"), {{"oedFT", "0"}}},
        FailedCalc{"AcceleratedPayment", TCalculatorId::AccPmt,
                   {{"oedPV", "100000"}, {"oedNumPmts", "360"}, {"oedRate", "6"}, {"oedIncAfter", "1"},
                    {"oedExtraPd", "100"}},
                   Field("oedIntSaved"), {{"oedPV", "0"}}},
        FailedCalc{"BalloonPayment", TCalculatorId::BallPmt,
                   {{"oedPV", "100000"}, {"oedRate", "6"}, {"oedPeriodDue", "60"}, {"oedPmt", "599.55"}},
                   Field("oedInterest"), {{"oedPV", "0"}, {"oedPmt", "0"}}},
        FailedCalc{"EconomicOrderQuantity", TCalculatorId::EOQ,
                   {{"oedCostToWrite", "50"}, {"oedAnnualUnits", "1000"}, {"oedPrice", "10"},
                    {"oedUnitLotSize", "1"}, {"oedRate", "20"}},
                   Field("oedEOQ"), {{"oedUnitLotSize", "0"}}},
        FailedCalc{"MACRS", TCalculatorId::MACRS,
                   {{"oedBookValue", "10000"}, {"oedRecoveryPeriod", "5"}, {"oedDateInService", "03/15/2004"},
                    {"oedBusinessUsePct", "100"}},
                   &FirstDepreciation, {{"oedBusinessUsePct", "0"}}},
        FailedCalc{"StraightLine", TCalculatorId::SLDep,
                   {{"oedBookValue", "10000"}, {"oedRecoveryPeriod", "5"}, {"oedDateInService", "01/10/2026"},
                    {"oedBusinessUsePct", "100"}},
                   &FirstDepreciation, {{"oedRecoveryPeriod", "0"}}},
        FailedCalc{"SumOfYears", TCalculatorId::SumOfYears,
                   {{"oedBookValue", "10000"}, {"oedRecoveryPeriod", "5"}, {"oedDateInService", "01/10/2026"},
                    {"oedBusinessUsePct", "100"}},
                   &FirstDepreciation, {{"oedBookValue", "0"}}},
        FailedCalc{"DecliningBalance", TCalculatorId::DecBal,
                   {{"oedBookValue", "10000"}, {"oedRecoveryPeriod", "5"}, {"oedDateInService", "01/10/2026"},
                    {"oedAccelPct", "200"}},
                   &FirstDepreciation, {{"oedRecoveryPeriod", "0"}}},
        FailedCalc{"Bond", TCalculatorId::FixedIncome,
                   {{"oedPV", "0"}, {"oedYieldMaturity", "6.5"}, {"oedSettlementDate", "02/15/2008"},
                    {"oedCallDate", "11/15/2013"}, {"oedCallPrice", "102"}, {"oedMaturityDate", "11/15/2017"},
                    {"oedRate", "5.75"}},
                   Field("oedAccruedInterest"), {{"oedRedemption", "0"}}},
        FailedCalc{"Annuity", TCalculatorId::Annuity,
                   {{"oedPV", "100000"}, {"oedWithdrawal", "-1000"}, {"oedRate", "6"}}, Field("oedTotInt"),
                   {{"oedStartingDate", ""}}},
        FailedCalc{"PresentValueOfASeries", TCalculatorId::PVSeries,
                   {{"oedCashFlowAmount", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}, Field("oedPV"),
                   {{"oedNumPmts", "0"}}},
        FailedCalc{"FutureValueSchedule", TCalculatorId::FVSchd,
                   {{"oedDeposit", "100"}, {"oedNumPmts", "12"}, {"oedRate", "12"}}, Field("oedFV"),
                   {{"oedNumPmts", "0"}}},
        FailedCalc{"RentalAnalysis", TCalculatorId::RentalAnalysis,
                   {{"oedPrice", "200000"}, {"oedFV", "250000"}, {"oedPV1", "150000"}, {"oedRate1", "7"},
                    {"oedNumPmts1", "360"}, {"oedMonthlyRents", "2000"}, {"oedOccupancyRate", "95"},
                    {"oedClosingDate", "01/15/2004"}, {"oedSaleDate", "01/15/2014"}},
                   &FirstRentalYear, {{"oedSaleDate", "01/15/2003"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
