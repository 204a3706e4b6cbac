// Clipboard text and report lines of the five single-value finance
// calculators, for one case each. The expected texts are built by hand from
// the line formats: labels without their "&", money as "$1,234.56", dates
// through the "mm/dd/yyyy" mask, each line ending in CR LF.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "finance/equrate_buffer.h"
#include "finance/int_rate_buffer.h"
#include "finance/interest_buffer.h"
#include "finance/pmt_req_buffer.h"
#include "finance/pv_buffer.h"
#include "platform/report_recorder.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        store_.reset();
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    QLocale previousLocale_;
};

struct ClipboardCase {
    const char* name;
    std::function<std::unique_ptr<TCalcBuffer>()> calculated;
    const char* text;
};

class ClipboardTextTest : public TextTest, public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(ClipboardTextTest, IsExactlyTheLinesOfTheFormats)
{
    std::unique_ptr<TCalcBuffer> b = GetParam().calculated();
    EXPECT_EQ(b->ClipboardText(), GetParam().text);
}

std::unique_ptr<TCalcBuffer> Interest()
{
    auto b = std::make_unique<TbufInterest>();
    b->Rec.oedPV = 10000;
    b->Rec.oedNumDays = 365;
    b->Rec.oedRate = 6;
    b->Rec.oedStartDate = DMYtoStDate(1, 1, 2026, 0);
    b->Rec.oedEndDate = DMYtoStDate(1, 1, 2027, 0);
    b->SetWeekdayTexts();
    b->Rec.cbxCmpPYR.Select(6);
    b->Rec.cbxRateBasis.Select(1);
    b->Calculate();
    return b;
}

std::unique_ptr<TCalcBuffer> EquivalentRate()
{
    auto b = std::make_unique<TbufEquivalentRate>();
    b->Rec.oedNominalRate = 12;
    b->Rec.cbxCmpPYR.Select(6);
    b->Rec.cbxDaysInYear.Select(1);
    b->Calculate();
    return b;
}

std::unique_ptr<TCalcBuffer> Roi()
{
    auto b = std::make_unique<TbufROI>();
    b->Rec.oedAmtInv = 1000;
    b->Rec.oedStartDate = DMYtoStDate(1, 1, 2003, 0);
    b->Rec.oedAmtRet = 1100;
    b->Rec.oedEndDate = DMYtoStDate(1, 1, 2004, 0);
    b->Calculate();
    return b;
}

std::unique_ptr<TCalcBuffer> PaymentRequired()
{
    auto b = std::make_unique<TbufPmtReq>();
    b->Rec.oedFV = 10000;
    b->Rec.oedNumPmts = 120;
    b->Rec.oedRate = 6;
    b->Rec.cbxPYR.Select(5);
    b->Rec.cbxCmpPYR.Select(6);
    b->Calculate();
    return b;
}

std::unique_ptr<TCalcBuffer> PresentValue()
{
    auto b = std::make_unique<TbufPVAmount>();
    b->Rec.oedFV = 1000;
    b->Rec.oedNumPmts = 365;
    b->Rec.oedStartDate = DMYtoStDate(1, 1, 2026, 0);
    b->Rec.oedEndDate = DMYtoStDate(1, 1, 2027, 0);
    b->Rec.oedRate = 5;
    b->Rec.cbxCmpPYR.Select(10);
    b->Rec.cbxRateBasis.Select(1);
    b->Calculate();
    return b;
}

// Results by hand: 10000 x 1.005^12 = 10616.78 (1 January 2026 is a
// Thursday, 1 January 2027 a Friday); EFFECT(0.12;12) = 12.68250 %;
// (1100 - 1000) / 1000 = 10.0 %; PMT(0.005;120;0;-10000) = 61.02 and
// NPER(0.005;0;-1;2)/12 = 11.58; PV(0.05;1;0;-1000) = 952.38.
INSTANTIATE_TEST_SUITE_P(
    SingleValue, ClipboardTextTest,
    ::testing::Values(
        ClipboardCase{"CompoundInterest", Interest,
                      "Compound/Simple Interest Calculator\r\n\r\n"
                      "Amount?:                                 $10,000.00\r\n"
                      "Number of Days? (#):                            365\r\n"
                      "Annual Rate? (%):                            6.0000\r\n"
                      "Start Date?:                    Thursday "
                      "01/01/2026\r\n"
                      "End Date?:                        Friday "
                      "01/01/2027\r\n"
                      "Compounding Period?:                        Monthly\r\n"
                      "Rate Basis?:                             Actual/365\r\n"
                      "Interest For Term:                          $616.78\r\n"
                      "Future Value:                            $10,616.78\r\n"
                      "Annual Percentage Yield (APY):               6.1678\r\n"
                      "Daily Periodic Rate:                       0.016898\r\n"},
        ClipboardCase{"EquivalentRate", EquivalentRate,
                      "Equivalent Rate Calculator\r\n\r\n"
                      "Nominal Annual Rate? (%):                        12.00000\r\n"
                      "Effective Annual Rate? (%):                      12.68250\r\n"
                      "Compounding Period?:                              Monthly\r\n"
                      "Days per Year?:                                       365\r\n\r\n"
                      "Daily Rate at this Compounding:                   0.03272\r\n"
                      "Periodic Rate at this Compounding:                1.00000\r\n"
                      "Effective Rate at Annual Compounding:            12.00000\r\n"
                      "Effective Rate 2X Yearly Compounding:            12.36000\r\n"
                      "Effective Rate at Monthly Compounding:           12.68250\r\n"
                      "Effective Rate at Daily Compounding:             12.74746\r\n"},
        ClipboardCase{"ReturnOnInvestment", Roi,
                      "Return on Investment (ROI)\r\n\r\n"
                      "Amount Invested?:                             $1,000.00\r\n"
                      "Start Date?:                                 01/01/2003\r\n"
                      "Amount Returned?:                             $1,100.00\r\n"
                      "End Date?:                                   01/01/2004\r\n"
                      "Gain or Loss:                                   $100.00\r\n"
                      "Percentage Gain or Loss (%):                       10.0\r\n"
                      "Annualized Return on Investment (%):               10.0\r\n"
                      "Total Years:                                       1.00\r\n"},
        ClipboardCase{"PaymentRequired", PaymentRequired,
                      "Payment Required Calculator\r\n\r\n"
                      "Future Value?:                 $10,000.00\r\n"
                      "Total Periods? (#):                   120\r\n"
                      "Payment Period?:                  Monthly\r\n"
                      "Compounding Period?:              Monthly\r\n"
                      "Annual Rate? (%):                    6.00\r\n"
                      "Required Payment :                 $61.02\r\n"
                      "Total Invested:                 $7,322.46\r\n"
                      "Gain:                           $2,677.54\r\n"
                      "Total Years:                        10.00\r\n"
                      "Years To Double:                    11.58\r\n"},
        ClipboardCase{"PresentValueOfAnAmount", PresentValue,
                      "Present Value of an Amount Calculator\r\n\r\n"
                      "Future Value?:                  $1,000.00\r\n"
                      "Number of Days? (#):                  365\r\n"
                      "Present Value Date?:           01/01/2026\r\n"
                      "Future Value Date?:            01/01/2027\r\n"
                      "Compounding Frequency?:          Annually\r\n"
                      "Rate Basis?:                   Actual/365\r\n"
                      "Annual Discount Rate? (%):         5.0000\r\n"
                      "Present Value:                    $952.38\r\n"
                      "Total Years:                         1.00\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The report puts each label in the first column and each value in the
// second; the recorder reads a line back as its texts joined by a tab.
struct ReportCase {
    const char* name;
    std::function<std::unique_ptr<TCalcBuffer>()> calculated;
    std::vector<std::string> lines;
};

class ReportLinesTest : public TextTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportLinesTest, PrintsTheTitleThenOneLinePerField)
{
    ScopedReportRecorder recorder;
    std::unique_ptr<TCalcBuffer> b = GetParam().calculated();
    b->Print();
    EXPECT_EQ(recorder.Last().TextLines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    SingleValue, ReportLinesTest,
    ::testing::Values(
        // The start and end lines print "%-25s %10s" and then the date in
        // the value column: label, 13 + 1 + 2 blanks, weekday.
        ReportCase{"CompoundInterest", Interest,
                   {"Compound/Simple Interest Calculator", "Amount?:\t$10,000.00", "Number of Days? (#):\t365",
                    "Annual Rate? (%):\t6.0000", "Start Date?:                Thursday\t01/01/2026",
                    "End Date?:                    Friday\t01/01/2027", "Compounding Period?:\tMonthly",
                    "Rate Basis?:\tActual/365", "Interest For Term:\t$616.78", "Future Value:\t$10,616.78",
                    "Annual Percentage Yield (APY):\t6.1678", "Daily Periodic Rate:\t0.016898"}},
        ReportCase{"PresentValueOfAnAmount", PresentValue,
                   {"Present Value of an Amount Calculator", "Future Value?:\t$1,000.00",
                    "Number of Days? (#):\t365", "Present Value Date?:\t01/01/2026",
                    "Future Value Date?:\t01/01/2027", "Annual Discount Rate? (%):\t5.0000",
                    "Compounding Frequency?:\tAnnually", "Rate Basis?:\tActual/365", "Present Value:\t$952.38",
                    "Total Years:\t1.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
