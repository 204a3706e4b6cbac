#include <gtest/gtest.h>

#include <cmath>

#include "engine/tvm/pmt_roi.h"

using namespace kelro;

namespace {

template <class F>
int CodeOf(F&& f)
{
    try {
        f();
    } catch (const EFinanceException& e) {
        return e.Code();
    }
    return 0;
}

Currency Money(long double v) { return Currency::FromDouble(v); }

// ---------------------------------------------------------- payment required

struct PmtCase {
    int32_t periods;
    uint8_t frequency;
    long double target;
    double rate;
    uint8_t compounding;
    int64_t payment, total, gain; // in 1/10000
    float years, yearsToDouble;
    const char* source;
};
class PaymentRequired : public ::testing::TestWithParam<PmtCase> {};
TEST_P(PaymentRequired, MatchesCalcPMT)
{
    const auto& c = GetParam();
    TequPmtRequired pmt;
    pmt.SetInputs(c.periods, c.frequency, Money(c.target), c.rate, c.compounding);
    pmt.Calculate();
    EXPECT_EQ(pmt.Payment.Raw(), c.payment) << c.source;
    EXPECT_EQ(pmt.TotalInvested.Raw(), c.total) << c.source;
    EXPECT_EQ(pmt.Gain.Raw(), c.gain) << c.source;
    EXPECT_FLOAT_EQ(pmt.Years, c.years) << c.source;
    EXPECT_FLOAT_EQ(pmt.YearsToDouble, c.yearsToDouble) << c.source;
}
// Payment = -PMT(i; n; 0; target) of LibreOffice Calc = i x target / ((1 + i)^n - 1), rounded to
// 1/10000; total = n x payment; gain = target - total. i and the doubling time
// ln 2 / (u ln(1 + r/u)) evaluated in Python:
//  - 12% monthly: i = 0.01, payment 788.48788678 (the worked example), doubling ln 2 / (12 ln 1.01);
//  - 12% simple: i = e^0.01 - 1, payment 788.26786385, doubling left at 0 on a new object;
//  - 8% continuous, quarterly for 10 years: i = e^0.02 - 1, payment 4120.90276977, doubling with
//    u = 31 536 000 gives 8.664339767989093;
//  - 8% annual compounding, monthly for 10 years: i = 1.08^(1/12) - 1, payment 277.58613047,
//    doubling ln 2 / ln 1.08 = 9.006468342000588;
//  - 5% annual compounding, biweekly for 3 years: i = 1.05^(1/26) - 1, payment 147.11469178.
INSTANTIATE_TEST_SUITE_P(
    Table, PaymentRequired,
    ::testing::Values(
        PmtCase{12, 6, 10000, 12, 6, 7884879, 94618548, 5381452, 1, 5.8050597411312355f, "12% monthly"},
        PmtCase{12, 6, 10000, 12, 11, 7882679, 94592148, 5407852, 1, 0, "12% simple"},
        PmtCase{40, 8, 250000, 8, 0, 41209028, 1648361120, 851638880, 10, 8.664339767989093f, "continuous"},
        PmtCase{120, 6, 50000, 8, 10, 2775861, 333103320, 166896680, 10, 9.006468342000588f, "annual"},
        PmtCase{78, 3, 12345.67L, 5, 10, 1471147, 114749466, 8707234, 3, 14.206699082890463f, "biweekly"}));

TEST(PaymentRequired, ChecksInOrderAndKeepsResults)
{
    TequPmtRequired pmt;
    pmt.SetInputs(12, 6, Money(10000), 12, 6);
    pmt.Calculate();
    const Currency before = pmt.Payment;
    pmt.SetInputs(0, 6, Money(0), 0, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 407); // the rate is looked at first
    pmt.SetInputs(0, 6, Money(0), 12, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 406);
    pmt.SetInputs(0, 6, Money(-5), 12, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 406);
    pmt.SetInputs(0, 6, Money(10000), 12, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 404);
    pmt.SetInputs(12, 6, Money(10000), -1, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 407);
    pmt.SetInputs(12, 6, Money(10000), NAN, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), 407);
    pmt.SetInputs(12, 0, Money(10000), 12, 6);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), FinanceCodeOutOfRange);
    pmt.SetInputs(12, 6, Money(10000), 12, 12);
    EXPECT_EQ(CodeOf([&] { pmt.Calculate(); }), FinanceCodeOutOfRange);
    EXPECT_EQ(pmt.Payment, before);
}

TEST(PaymentRequired, SimpleCompoundingKeepsTheLastDoublingTime)
{
    TequPmtRequired pmt;
    pmt.SetInputs(12, 6, Money(10000), 12, 6);
    pmt.Calculate();
    const float monthly = pmt.YearsToDouble;
    pmt.SetInputs(12, 6, Money(10000), 6, 11);
    pmt.Calculate();
    EXPECT_EQ(pmt.YearsToDouble, monthly);
}

// ------------------------------------------------------- return on investment

struct RoiCase {
    int days;
    double invested, returned, gain, gainPercent, annualPercent;
    float years;
    const char* source;
};
class ReturnOnInvestment : public ::testing::TestWithParam<RoiCase> {};
TEST_P(ReturnOnInvestment, SimpleAnnualPercent)
{
    const auto& c = GetParam();
    const TStDate start = DMYtoStDate(1, 3, 2021);
    TequROI roi;
    roi.SetInputs(start, start + c.days, c.invested, c.returned);
    roi.Calculate();
    EXPECT_NEAR(roi.Gain, c.gain, 1e-9) << c.source;
    EXPECT_NEAR(roi.GainPercent, c.gainPercent, 1e-9) << c.source;
    EXPECT_FLOAT_EQ(roi.Years, c.years) << c.source;
    EXPECT_NEAR(roi.AnnualPercent, c.annualPercent, 1e-9) << c.source;
}
// By hand: gain = returned - invested; percent = gain / invested x 100; years = days / 365;
// a year = percent / years.
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnOnInvestment,
    ::testing::Values(RoiCase{730, 1000, 1210, 210, 21, 10.5, 2, "the worked example"},
                      RoiCase{184, 5000, 4600, -400, -8, -15.869565217391305, 184.0f / 365, "-8 x 365 / 184"},
                      RoiCase{1, 100, 100.01, 0.01, 0.01, 3.65, 1.0f / 365, "one day"}));

TEST(ReturnOnInvestment, RefusesInOrderAndStoresNothing)
{
    const TStDate d = DMYtoStDate(1, 3, 2021);
    TequROI roi;
    roi.SetInputs(d, d + 730, 1000, 1210);
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d, d, 0, 0); }), 411); // dates are checked first
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d + 1, d, 1000, 1210); }), 411);
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d, d + 10, 0.00005, 1210); }), 405);
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d, d + 10, 1000, 0); }), 405);
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d, d + 10, NAN, 1210); }), 405);
    EXPECT_EQ(CodeOf([&] { roi.SetInputs(d, d + 10, 1000, INFINITY); }), 405);
    // The first, valid inputs are still the ones calculated: 21 % over 2 years.
    roi.Calculate();
    EXPECT_NEAR(roi.AnnualPercent, 10.5, 1e-12);
}

} // namespace
