#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/global_types.h"
#include "engine/loans/loan_equations.h"

using namespace kelro;

namespace {

Currency Money(long double v) { return Currency::FromDouble(v); }

template <class F>
int LoanCode(F&& f)
{
    try {
        f();
    } catch (const ELoanException& e) {
        return e.Code();
    }
    return 0;
}

// ---------------------------------------------------------------- payment
// Expected: LibreOffice Calc PMT(rate; nper; -pv; 0; type), rounded to cents.
// PMT = pv x r / ((1 + r x type) x (1 - (1 + r)^-n)). In advance the loan
// rounds its annuity factor (1 - (1 + r)^(1 - n)) / r to 4 decimals first;
// for each row below but one that was checked not to move the cent (Python,
// both ways).
struct PaymentCase {
    long double amount;
    double rate; // periodic
    int32_t n;
    bool advance;
    long double payment;
};
class LoanPaymentTest : public ::testing::TestWithParam<PaymentCase> {};
TEST_P(LoanPaymentTest, MatchesCalcPmt)
{
    const auto& c = GetParam();
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(c.n, c.advance, Money(c.amount), c.rate, Currency(), amNormal), luPayment);
    EXPECT_EQ(loan.GetPayment(), Money(c.payment));
    // Canadian and Rule of 78's loans share the level payment.
    TequLoan other;
    other.SetInputs(c.n, c.advance, Money(c.amount), c.rate, Currency(), amRule78);
    EXPECT_EQ(other.GetPayment(), Money(c.payment));
}
INSTANTIATE_TEST_SUITE_P(
    Calc, LoanPaymentTest,
    ::testing::Values(PaymentCase{100000, 0.005, 360, false, 599.55L},      // 599.550525
                      PaymentCase{100000, 0.005, 360, true, 596.57L},       // 596.567687
                      PaymentCase{100000, 0.08 / 12, 360, false, 733.76L},  // 733.764574
                      // Calc: 728.905206 -> 728.91; the factor 136.192051 rounded to
                      // 136.1921 gives 100000 / 137.1921 = 728.904944 -> 728.90.
                      PaymentCase{100000, 0.08 / 12, 360, true, 728.90L},
                      PaymentCase{25000, 0.07 / 12, 60, false, 495.03L},    // 495.029964
                      PaymentCase{25000, 0.07 / 12, 60, true, 492.16L},     // 492.159036
                      PaymentCase{10000, 0.01, 12, false, 888.49L},         // 888.487887
                      PaymentCase{10000, 0.01, 12, true, 879.69L},          // 879.690977
                      PaymentCase{250000, 0.055 / 12, 180, false, 2042.71L}, // 2042.708637
                      PaymentCase{250000, 0.055 / 12, 180, true, 2033.39L},  // 2033.388937
                      PaymentCase{80000, 0.025, 40, false, 3186.90L},       // 3186.898653
                      PaymentCase{80000, 0.025, 40, true, 3109.17L}));      // 3109.169418

TEST(TequLoan, ThirtyYearExampleAndTotalInterest)
{
    // 100,000 at 0.5 % a month over 360 months: PMT = 599.55 (Calc), and the
    // interest is 360 x 599.55 - 100,000 = 115,838.00 by hand.
    TequLoan loan;
    loan.SetInputs(360, false, Money(100000), 0.005, Currency(), amNormal);
    EXPECT_EQ(loan.GetPayment(), Money(599.55L));
    EXPECT_EQ(loan.GetTotalInterest(), Money(115838.00L));
    EXPECT_TRUE(loan.Computed);
}

// ------------------------------------------------------------------- term
// Expected: LibreOffice Calc NPER(rate; -pmt; pv; 0; type) =
// ln((p(1 + r type)) / (p(1 + r type) - pv r)) / ln(1 + r); Term is it rounded.
struct TermCase {
    long double amount;
    double rate;
    long double payment;
    bool advance;
    double nper;
    int32_t term;
};
class LoanTermTest : public ::testing::TestWithParam<TermCase> {};
TEST_P(LoanTermTest, MatchesCalcNper)
{
    const auto& c = GetParam();
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(0, c.advance, Money(c.amount), c.rate, Money(c.payment), amNormal), luTerm);
    EXPECT_EQ(loan.GetTerm(), c.term);
    EXPECT_NEAR(loan.TermReal, c.nper, 1e-6);
    // Total interest is figured on the unrounded term: TermReal x P - A.
    EXPECT_NEAR(loan.GetTotalInterest().ToDouble(),
                c.nper * static_cast<double>(c.payment) - static_cast<double>(c.amount), 1e-3);
}
INSTANTIATE_TEST_SUITE_P(Calc, LoanTermTest,
                         ::testing::Values(TermCase{100000, 0.005, 599.55L, false, 360.000882066, 360},
                                           TermCase{100000, 0.005, 599.55L, true, 355.052357490, 355},
                                           TermCase{100000, 0.005, 1000, false, 138.975721611, 139},
                                           TermCase{100000, 0.005, 1000, true, 137.980684410, 138},
                                           TermCase{25000, 0.07 / 12, 500, false, 59.287765035, 59},
                                           TermCase{25000, 0.07 / 12, 500, true, 58.877684949, 59},
                                           TermCase{10000, 0.01, 888.49L, true, 11.873853046, 12},
                                           TermCase{5000, 0.015, 300, false, 19.322288935, 19}));

// ------------------------------------------------------------------- rate
// Expected: LibreOffice Calc RATE(nper; -pmt; pv; 0; type), found here by
// bisection on pv = pmt (1 + r type)(1 - (1 + r)^-n) / r in Python.
struct RateCase {
    long double amount;
    int32_t n;
    long double payment;
    bool advance;
    double rate;
};
class LoanRateTest : public ::testing::TestWithParam<RateCase> {};
TEST_P(LoanRateTest, MatchesCalcRate)
{
    const auto& c = GetParam();
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(c.n, c.advance, Money(c.amount), 0, Money(c.payment), amNormal), luRate);
    // The search is polished on the exact balance, so the periodic rate
    // agrees with RATE to the digits given.
    EXPECT_NEAR(loan.GetRate(), c.rate, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Calc, LoanRateTest,
                         ::testing::Values(RateCase{100000, 360, 599.55L, false, 0.004999993193},
                                           RateCase{100000, 360, 599.55L, true, 0.005039110001},
                                           RateCase{25000, 60, 495.03L, false, 0.005833335911},
                                           RateCase{25000, 60, 495.03L, true, 0.006044348767},
                                           RateCase{10000, 12, 900, false, 0.012043456781},
                                           RateCase{10000, 12, 900, true, 0.014313131404},
                                           RateCase{5000, 24, 250, false, 0.015130843902},
                                           RateCase{5000, 24, 250, true, 0.016550119067}));

// ----------------------------------------------------------------- amount
// Expected: LibreOffice Calc PV(rate; nper; -pmt; 0; type). In advance the
// annuity factor is rounded to 4 decimals, so the amount may differ from PV
// by up to payment x 0.00005.
struct AmountCase {
    long double payment;
    double rate;
    int32_t n;
    bool advance;
    double pv;
};
class LoanAmountTest : public ::testing::TestWithParam<AmountCase> {};
TEST_P(LoanAmountTest, MatchesCalcPv)
{
    const auto& c = GetParam();
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(c.n, c.advance, Currency(), c.rate, Money(c.payment), amNormal), luAmount);
    const double tolerance = c.advance ? static_cast<double>(c.payment) * 5e-5 : 1e-4;
    EXPECT_NEAR(loan.GetAmount().ToDouble(), c.pv, tolerance);
}
INSTANTIATE_TEST_SUITE_P(Calc, LoanAmountTest,
                         ::testing::Values(AmountCase{599.55L, 0.005, 360, false, 99999.912409},
                                           AmountCase{599.55L, 0.005, 360, true, 100499.911971},
                                           AmountCase{1000, 0.08 / 12, 120, false, 82421.480893},
                                           AmountCase{1000, 0.08 / 12, 120, true, 82970.957433},
                                           AmountCase{250, 0.015, 24, false, 5007.601342},
                                           AmountCase{250, 0.015, 24, true, 5082.715362},
                                           AmountCase{888.49L, 0.01, 12, true, 10100.024022}));

// ------------------------------------------------------ the other methods
// Expected by hand from each method's definition.
struct MethodCase {
    uint8_t method;
    bool advance;
    long double payment;  // for 120,000 over 12 periods at 1 %
    long double interest; // total interest
};
class LoanMethodTest : public ::testing::TestWithParam<MethodCase> {};
TEST_P(LoanMethodTest, PaymentAndInterest)
{
    const auto& c = GetParam();
    TequLoan loan;
    loan.SetInputs(12, c.advance, Money(120000), 0.01, Currency(), c.method);
    EXPECT_EQ(loan.GetPayment(), Money(c.payment));
    EXPECT_EQ(loan.GetTotalInterest(), Money(c.interest));
}
INSTANTIATE_TEST_SUITE_P(
    ByHand, LoanMethodTest,
    ::testing::Values(
        // Fixed principal: 120,000 / 12; the equation reports no total interest.
        MethodCase{amFixedPrincipal, false, 10000, 0}, MethodCase{amFixedPrincipal, true, 10000, 0},
        // No interest: the rate is ignored; 120,000 / 12 and no interest.
        MethodCase{amNoInterest, false, 10000, 0}, MethodCase{amNoInterest, true, 10000, 0},
        // Interest only: 1 % of 120,000 each period, 12 x 1,200 in all, in
        // either timing.
        MethodCase{amInterestOnly, false, 1200, 14400}, MethodCase{amInterestOnly, true, 1200, 14400},
        // Canadian (the rate given is already the periodic one): as Normal,
        // PMT(0.01; 12; -120000) = 10661.85, 12 x 10661.85 - 120000 = 7942.20.
        MethodCase{amCanadian, false, 10661.85L, 7942.20L}));

TEST(TequLoan, NoInterestNeverSolvesTheRate)
{
    // A zero rate is not missing under No Interest: the payment is solved.
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(12, false, Money(1200), 0, Currency(), amNoInterest), luPayment);
    EXPECT_EQ(loan.GetPayment(), Money(100));
    EXPECT_EQ(loan.GetTotalInterest(), Currency());
    EXPECT_EQ(loan.Rate, 0.0);
    // ... and a rate given is forced to 0.
    loan.SetInputs(12, false, Money(1200), 0.01, Currency(), amNoInterest);
    EXPECT_EQ(loan.Rate, 0.0);
}

TEST(TequLoan, InterestOnlyRateIsPaymentOverAmount)
{
    // 1,500 a period on 100,000 is 1.5 % a period, whatever the term or timing.
    for (bool advance : {false, true}) {
        TequLoan loan;
        EXPECT_EQ(loan.SetInputs(24, advance, Money(100000), 0, Money(1500), amInterestOnly), luRate);
        EXPECT_DOUBLE_EQ(loan.GetRate(), 0.015);
        // And back: the amount carried by 1,500 at 1.5 % is 100,000.
        TequLoan back;
        back.SetInputs(24, advance, Currency(), 0.015, Money(1500), amInterestOnly);
        EXPECT_NEAR(back.GetAmount().ToDouble(), 100000, 1e-4);
    }
}

TEST(TequLoan, FixedPrincipalAmountAndTerm)
{
    TequLoan loan;
    loan.SetInputs(12, false, Currency(), 0.01, Money(1000), amFixedPrincipal);
    EXPECT_EQ(LoanCode([&] { loan.Calculate(); }), 713);
    // In advance it is n x P = 12,000 (by hand).
    loan.SetInputs(12, true, Currency(), 0.01, Money(1000), amFixedPrincipal);
    EXPECT_EQ(loan.GetAmount(), Money(12000));
    // Term in arrears: the first payment is principal + 1 % of 12,000, so
    // 1,120 carries 1,000 of principal and the term is 12,000 / 1,000 = 12.
    loan.SetInputs(0, false, Money(12000), 0.01, Money(1120), amFixedPrincipal);
    EXPECT_EQ(loan.GetTerm(), 12);
}

TEST(TequLoan, ResolvesTheLastUnknownAndTracksChanges)
{
    TequLoan loan;
    loan.SetInputs(360, false, Money(100000), 0.005, Currency(), amNormal);
    EXPECT_EQ(loan.GetPayment(), Money(599.55L));
    // Nothing at zero: the payment is solved again for the new amount.
    // PMT(0.005; 360; -200000) = 1199.101050 -> 1199.10 (Calc).
    EXPECT_EQ(loan.SetInputs(360, false, Money(200000), 0.005, Money(599.55L), amNormal), luPayment);
    EXPECT_EQ(loan.GetPayment(), Money(1199.10L));
    // The same amount leaves the result fresh; a new one makes it stale.
    loan.SetAmount(Money(200000));
    EXPECT_TRUE(loan.Computed);
    loan.SetAmount(Money(100000));
    EXPECT_FALSE(loan.Computed);
    EXPECT_EQ(loan.GetPayment(), Money(599.55L));
    // A new term: PMT(0.005; 180; -100000) = 843.857094 -> 843.86 (Calc); the
    // interest follows the new term: 180 x 843.86 - 100000 = 51894.80.
    loan.SetTerm(180);
    EXPECT_FALSE(loan.Computed);
    EXPECT_EQ(loan.GetPayment(), Money(843.86L));
    EXPECT_EQ(loan.GetTotalInterest(), Money(51894.80L));
}

TEST(TequLoan, FreshObjectWithNoZeroSolvesThePayment)
{
    TequLoan loan;
    EXPECT_EQ(loan.SetInputs(360, false, Money(100000), 0.005, Money(1), amNormal), luPayment);
    EXPECT_EQ(loan.GetPayment(), Money(599.55L));
}

// ----------------------------------------------------------------- errors
struct LoanErrorCase {
    const char* name;
    int32_t term;
    bool advance;
    long double amount;
    double rate;
    long double payment;
    uint8_t method;
    int code;
};
class LoanErrorTest : public ::testing::TestWithParam<LoanErrorCase> {};
TEST_P(LoanErrorTest, Raises)
{
    const auto& c = GetParam();
    TequLoan loan;
    const int code = LoanCode([&] {
        loan.SetInputs(c.term, c.advance, Money(c.amount), c.rate, Money(c.payment), c.method);
        loan.Calculate();
    });
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_FALSE(loan.Computed) << c.name;
    EXPECT_EQ(loan.TotalInterest, Currency()) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    Codes, LoanErrorTest,
    ::testing::Values(
        LoanErrorCase{"two zeros", 0, false, 1000, 0.01, 0, amNormal, 708},
        LoanErrorCase{"amount below a cent and rate zero", 12, false, 0.005L, 0, 100, amNormal, 708},
        // The interest of the first period is 0.5 % of 100,000 = 500.
        LoanErrorCase{"payment below interest", 0, false, 100000, 0.005, 400, amNormal, 702},
        LoanErrorCase{"payment equal to interest", 0, false, 100000, 0.005, 500, amNormal, 702},
        // In advance interest runs on what the first payment leaves: 0.5 % of
        // (100,000 - 497.51) = 497.51245, not covered by 497.51 (hand).
        LoanErrorCase{"payment below interest on the rest, advance", 0, true, 100000, 0.005, 497.51L, amNormal,
                      702},
        LoanErrorCase{"interest only never ends", 0, false, 100000, 0.005, 800, amInterestOnly, 702},
        LoanErrorCase{"fixed principal at the interest", 0, false, 100000, 0.005, 500, amFixedPrincipal, 702},
        LoanErrorCase{"method 6 payment", 12, false, 1000, 0.01, 0, 6, 701},
        LoanErrorCase{"method 6 amount", 12, true, 0, 0.01, 100, 6, 701},
        LoanErrorCase{"method 6 term", 0, false, 1000, 0.01, 100, 6, 701},
        // No rate up to 1000 % a period repays 1000 with three payments of
        // 20,000: 20000 (v + v^2 + v^3) = 1000 needs v below 1/11 (hand).
        LoanErrorCase{"no rate in range", 3, false, 1000, 0, 20000, amNormal, 706},
        // Three payments of 300 do not cover 1000: RATE(3; -300; 1000) =
        // -5.0 % in Calc, which no loan has.
        LoanErrorCase{"payments below the amount", 3, false, 1000, 0, 300, amNormal, 703},
        // Inputs no loan has, refused before anything is solved.
        LoanErrorCase{"negative term", -12, false, 1000, 0.01, 0, amNormal, 712},
        LoanErrorCase{"negative amount", 12, false, -1000, 0.01, 0, amNormal, 711},
        LoanErrorCase{"rate of -100 %", 12, false, 1000, -1, 0, amNormal, 703},
        LoanErrorCase{"negative rate", 12, false, 1000, -0.021, 0, amNormal, 703},
        LoanErrorCase{"rate not a number", 12, false, 1000, NAN, 0, amNormal, 703}));

// Rate searches whose secant on cent-rounded balances fails or wanders off,
// against LibreOffice Calc's RATE(nper; pmt; pv; 0; type).
struct HardRateCase {
    const char* name;
    int32_t n;
    long double amount, payment;
    bool advance;
    double rate;
};
class HardLoanRate : public ::testing::TestWithParam<HardRateCase> {};
TEST_P(HardLoanRate, FindsTheRootCalcFinds)
{
    const auto& c = GetParam();
    TequLoan loan;
    loan.SetInputs(c.n, c.advance, Money(c.amount), 0, Money(c.payment), amNormal);
    EXPECT_NEAR(loan.GetRate(), c.rate, 1e-10) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    Calc, HardLoanRate,
    ::testing::Values(
        // Came back as -99.99996 %: RATE(46; -10267.82; 58177.92; 0; 1).
        HardRateCase{"annual in advance over 46 years", 46, 58177.92L, 10267.82L, true, 0.214279897904220},
        // 29.125 % semiannual over 89 periods raised 706: PMT(0.145625; 89;
        // -100000) = 14562.58 and RATE(89; -14562.58; 100000).
        HardRateCase{"semiannual over 89 periods", 89, 100000, 14562.58L, false, 0.145624990050886},
        // Balances at c and c + 0.0001 round to the same cent, so the search
        // cannot move: RATE(3; -0.5; 1).
        HardRateCase{"a loan of one unit", 3, 1.00L, 0.50L, false, 0.233751928528259}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Paid in advance the first payment leaves 1140.81 - 275.53 = 865.28 owing,
// whose interest at 27.1952 % is 235.32: a real loan of
// NPER(0.271952; -275.53; 1140.81; 0; 1) = 9.0001 periods (Calc).
TEST(TequLoan, TermInAdvanceCountsInterestOnWhatIsLeft)
{
    TequLoan loan;
    loan.SetInputs(0, true, Money(1140.81L), 0.271952, Money(275.53L), amNormal);
    loan.Calculate();
    EXPECT_NEAR(loan.TermReal, 9.000105350422060, 1e-9);
    EXPECT_EQ(loan.Term, 9);
}

// Refused inputs change nothing that was stored.
TEST(TequLoan, RefusedInputsLeaveTheLoanAsItWas)
{
    TequLoan loan;
    loan.SetInputs(360, false, Money(100000), 0.005, Currency(), amNormal);
    loan.Calculate();
    EXPECT_EQ(LoanCode([&] { loan.SetInputs(-360, false, Money(100000), 0.005, Currency(), amNormal); }), 712);
    EXPECT_EQ(loan.Term, 360);
    EXPECT_TRUE(loan.Computed);
    EXPECT_EQ(loan.Payment, Money(599.55L)); // PMT(0.005; 360; -100000) = 599.55 (Calc)
}

TEST(TequLoan, CalculateBeforeSetInputsRaises709)
{
    TequLoan loan;
    EXPECT_EQ(LoanCode([&] { loan.Calculate(); }), 709);
    EXPECT_EQ(LoanCode([&] { loan.GetPayment(); }), 709);
}

TEST(TequLoan, LoanPaymentStandalone)
{
    TequLoan loan;
    // PMT(0.08/12; 360; -180000) = 1320.776233 -> 1320.78 (Calc).
    EXPECT_EQ(loan.LoanPayment(360, Money(180000), 0.08 / 12), Money(1320.78L));
    // Without interest the payments simply add up to the amount.
    EXPECT_EQ(loan.LoanPayment(12, Money(1200), 0), Money(100));
    EXPECT_EQ(LoanCode([&] { loan.LoanPayment(-1, Money(1000), 0.01); }), 703);
    EXPECT_EQ(LoanCode([&] { loan.LoanPayment(0, Money(1000), 0.01); }), 703);
    EXPECT_EQ(LoanCode([&] { loan.LoanPayment(12, Money(-1000), 0.01); }), 703);
    EXPECT_EQ(LoanCode([&] { loan.LoanPayment(12, Money(1000), -0.01); }), 703);
}

// -------------------------------------------------------- second mortgage

TEST(TequSecondMortgage, SizesTheBridgeLoan)
{
    // Price 250,000 less cash 20,000 and first mortgage 180,000 leaves 50,000
    // to bridge; interest only at 12 % a year: 50,000 x 0.01 = 500.00 a month.
    // First payment: PMT(0.08/12; 360; -180000) = 1320.78 (Calc).
    TequSecondMortgage m;
    m.SetInputs(360, Money(250000), Money(20000), Money(180000), 8, 12);
    m.Calculate();
    EXPECT_EQ(m.SecondMortgage, Money(50000));
    EXPECT_EQ(m.SecondPayment, Money(500));
    EXPECT_EQ(m.FirstPayment, Money(1320.78L));
    EXPECT_EQ(m.BothPayment, Money(1820.78L));
}

TEST(TequSecondMortgage, NothingLeftToFinanceRaises715)
{
    TequSecondMortgage m;
    m.SetInputs(360, Money(200000), Money(20000), Money(180000), 8, 12);
    EXPECT_EQ(LoanCode([&] { m.Calculate(); }), 715);
    m.SetInputs(360, Money(150000), Money(20000), Money(180000), 8, 12);
    EXPECT_EQ(LoanCode([&] { m.Calculate(); }), 715);
}

struct ZeroInputCase { int32_t term; long double price, cash, first; double r1, r2; };
class SecondMortgageZeroTest : public ::testing::TestWithParam<ZeroInputCase> {};
TEST_P(SecondMortgageZeroTest, Raises718)
{
    const auto& c = GetParam();
    TequSecondMortgage m;
    EXPECT_EQ(LoanCode([&] { m.SetInputs(c.term, Money(c.price), Money(c.cash), Money(c.first), c.r1, c.r2); }), 718);
}
INSTANTIATE_TEST_SUITE_P(Inputs, SecondMortgageZeroTest,
                         ::testing::Values(ZeroInputCase{0, 250000, 20000, 180000, 8, 12},
                                           ZeroInputCase{360, 0, 20000, 180000, 8, 12},
                                           ZeroInputCase{360, 250000, 0, 180000, 8, 12},
                                           ZeroInputCase{360, 250000, 20000, 0, 8, 12},
                                           ZeroInputCase{360, 250000, 20000, 180000, 0.00005, 12},
                                           ZeroInputCase{360, 250000, 20000, 180000, 8, 0}));

// ------------------------------------------------------- accelerated payment

TEST(TequAcceleratedPmt, ExtraFromTheFirstPeriodNormal)
{
    // 10,000 over 12 months at 12 % compounded monthly (1 % a month):
    // PMT = 888.49 (Calc). With 100 extra from period 1 the payment is 988.49:
    // NPER(0.01; -988.49; 10000) = 10.7188, so 11 payments. Interest without
    // acceleration 12 x 888.49 - 10000 = 661.88; with it, 11 x 988.49 - 10000
    // less the overpayment -FV(0.01; 11; -988.49; 10000) gives 596.37, so
    // 65.51 is saved (to within the cents each period's interest is rounded to).
    TequAcceleratedPmt a;
    EXPECT_EQ(a.SetInputs(12, 1, Money(10000), 12, Money(100), pfMonthly, 6, false, amNormal), amNormal);
    a.Calculate();
    EXPECT_EQ(a.PaymentCount, 11);
    EXPECT_NEAR(a.InterestSaved.ToDouble(), 65.51, 0.06);
}

// By hand: 12,000 over 12 months at 1 % a month with 1,000 extra from the
// first period, in arrears.
struct AcceleratedCase {
    const char* name;
    uint8_t method;
    int32_t count;
    long double saved;
};
class AcceleratedByHand : public ::testing::TestWithParam<AcceleratedCase> {};
TEST_P(AcceleratedByHand, CountAndSaving)
{
    const auto& c = GetParam();
    TequAcceleratedPmt a;
    a.SetInputs(12, 1, Money(12000), 12, Money(1000), pfMonthly, 6, false, c.method);
    a.Calculate();
    EXPECT_EQ(a.PaymentCount, c.count) << c.name;
    EXPECT_EQ(a.InterestSaved, Money(c.saved)) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    ByHand, AcceleratedByHand,
    ::testing::Values(
        // Principal 1,000 a month. Without the extra: 1 % of 12,000 + 11,000 +
        // ... + 1,000 = 780. With it the balance falls 2,000 a month: 120 +
        // 100 + 80 + 60 + 40 + 20 = 420 over 6 payments; 360 saved.
        AcceleratedCase{"fixed principal", amFixedPrincipal, 6, 360},
        // Interest only pays 120 a month, 12 x 120 = 1,440 without the extra.
        // With it the balance falls by 1,000 plus what of the 120 the interest
        // no longer needs: 12000, 11000, 9990, 8969.90, ... (each month's
        // interest 1 % rounded to cents, worked through by hand in Python),
        // 757.49 of interest over 12 payments; 682.51 saved.
        AcceleratedCase{"interest only", amInterestOnly, 12, 682.51L}));

TEST(TequAcceleratedPmt, ShortensEveryMethodButNoInterestSavesNothing)
{
    for (uint8_t method : {amNormal, amCanadian, amFixedPrincipal, amInterestOnly, amNoInterest}) {
        for (bool advance : {false, true}) {
            TequAcceleratedPmt a;
            // Canadian here is only a code: the rate comes from the compounding given.
            a.SetInputs(360, 1, Money(100000), 6, Money(500), pfMonthly, 6, advance, method);
            a.Calculate();
            EXPECT_LT(a.PaymentCount, 360) << int(method) << advance;
            if (method == amNoInterest)
                EXPECT_EQ(a.InterestSaved, Currency());
            else
                EXPECT_GT(a.InterestSaved.ToDouble(), 0) << int(method) << advance;
        }
    }
}

TEST(TequAcceleratedPmt, AdvanceBaselineIsTheAdvanceLoan)
{
    // A tiny extra amount late in the loan barely changes anything: paid in
    // advance the loan still needs its full 360 payments less at most the
    // last, and the saving stays small. (Paying the arrears payment in
    // advance would end the loan years early on its own.)
    TequAcceleratedPmt a;
    a.SetInputs(360, 359, Money(100000), 6, Money(1), pfMonthly, 6, true, amNormal);
    a.Calculate();
    EXPECT_GE(a.PaymentCount, 359);
    EXPECT_LT(std::fabs(a.InterestSaved.ToDouble()), 5.0);
}

TEST(TequAcceleratedPmt, NoInterestCountsDownTheAmount)
{
    // 1,200 over 12 at 100 a period plus 100 extra from period 1: 6 payments.
    TequAcceleratedPmt a;
    a.SetInputs(12, 1, Money(1200), 10, Money(100), pfMonthly, 6, false, amNoInterest);
    a.Calculate();
    EXPECT_EQ(a.PaymentCount, 6);
    EXPECT_EQ(a.InterestSaved, Currency());
}

TEST(TequAcceleratedPmt, Refusals)
{
    TequAcceleratedPmt a;
    EXPECT_EQ(LoanCode([&] { a.SetInputs(0, 1, Money(1000), 6, Money(10), 6, 6, false, 0); }), 718);
    EXPECT_EQ(LoanCode([&] { a.SetInputs(-12, 1, Money(1000), 6, Money(10), 6, 6, false, 0); }), 718);
    EXPECT_EQ(LoanCode([&] { a.SetInputs(12, 1, Currency(), 6, Money(10), 6, 6, false, 0); }), 718);
    EXPECT_EQ(LoanCode([&] { a.SetInputs(12, 1, Money(1000), 0, Money(10), 6, 6, false, 0); }), 718);
    EXPECT_EQ(LoanCode([&] { a.SetInputs(12, 1, Money(1000), 6, Currency(), 6, 6, false, 0); }), 716);
    EXPECT_EQ(LoanCode([&] { a.SetInputs(12, 0, Money(1000), 6, Money(10), 6, 6, false, 0); }), 716);
    for (bool advance : {false, true}) {
        a.SetInputs(12, 1, Money(1000), 6, Money(10), 6, 6, advance, amRule78);
        EXPECT_EQ(LoanCode([&] { a.Calculate(); }), 714);
    }
    a.SetInputs(12, 1, Money(1000), 6, Money(10), 6, 6, false, 6);
    EXPECT_EQ(LoanCode([&] { a.Calculate(); }), 701);
}

// --------------------------------------------------------- affordable house

struct HouseCase {
    const char* name;
    int32_t term;
    long double income, cash;
    double rate;
    long double taxes, maintenance;
    double percent;
    double financed, price;
    const char* text;
};
class AffordableHouseTest : public ::testing::TestWithParam<HouseCase> {};
TEST_P(AffordableHouseTest, Results)
{
    const auto& c = GetParam();
    TequAffordableHouse h;
    h.SetInputs(c.term, Money(c.income), Money(c.cash), c.rate, Money(c.taxes), Money(c.maintenance), c.percent);
    h.Calculate();
    EXPECT_NEAR(h.AmountFinanced.ToDouble(), c.financed, 1e-4) << c.name;
    EXPECT_NEAR(h.HousePrice.ToDouble(), c.price, 1e-4) << c.name;
    EXPECT_EQ(h.CashText, c.text) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    ByHand, AffordableHouseTest,
    ::testing::Values(
        // 28 % of 60,000 / 12 = 1,400 a month; PV(0.08/12; 360; -1400) =
        // 190796.891788 (Calc); cash is 20000 / 210796.89 = 9.49 % of the price.
        HouseCase{"eight percent", 360, 60000, 20000, 8, 0, 0, 28, 190796.8918, 210796.8918,
                  "Available cash is   9.5% of house price."},
        // Taxes and upkeep of 24,000 a year eat the 16,800 share: nothing.
        HouseCase{"share too small", 360, 60000, 20000, 8, 18000, 6000, 28, 0, 0,
                  "Available cash is   0.0% of house price."},
        // No interest: 1,400 x 360 = 504,000; 20000 / 524000 = 3.82 %.
        HouseCase{"zero rate", 360, 60000, 20000, 0, 0, 0, 28, 504000, 524000,
                  "Available cash is   3.8% of house price."},
        // Without cash and without a term the price is 0 and so is the share.
        HouseCase{"nothing at all", 0, 60000, 0, 8, 0, 0, 28, 0, 0, "Available cash is   0.0% of house price."}));

TEST(TequAffordableHouse, ZeroIncomeRaises717)
{
    TequAffordableHouse h;
    EXPECT_EQ(LoanCode([&] { h.SetInputs(360, Currency(), Money(1000), 8, Currency(), Currency(), 28); }), 717);
}

} // namespace
namespace kelro {
static void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToDouble(); }
} // namespace kelro
