// The edits of a schedule's lines, told by one rule: against the lines a
// Calc makes (the amortization window) and against the loan's own figures
// where it cannot be calculated (the loan database, getting a loan without
// its lines), the same edits of the same lines. And the one half payment of
// Half Monthly acceleration.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "amort_flex_test_support.h"
#include "engine/amortization/amort_line_edits.h"

namespace kelro {
namespace {

using namespace flextest;

// ---- the half payment

struct HalfCase {
    double monthly, half;
};

class HalfOfAMonthlyPayment : public ::testing::TestWithParam<HalfCase> {};

// Half, to the cent, half a cent paid as the whole cent above: 304.23 / 2 =
// 152.115 -> 152.12; 304.22 / 2 = 152.11; 2,454.09 / 2 = 1,227.045 ->
// 1,227.05; 0.03 / 2 = 0.015 -> 0.02.
TEST_P(HalfOfAMonthlyPayment, IsItsHalfInCents)
{
    EXPECT_EQ(HalfOfMonthlyPayment(Currency::FromDouble(GetParam().monthly)).Raw(),
              Currency::FromDouble(GetParam().half).Raw());
}

INSTANTIATE_TEST_SUITE_P(ByHand, HalfOfAMonthlyPayment,
                         ::testing::Values(HalfCase{304.23, 152.12}, HalfCase{304.22, 152.11},
                                           HalfCase{299.70, 149.85}, HalfCase{2454.09, 1227.05},
                                           HalfCase{0.03, 0.02}, HalfCase{0.01, 0.01}));

// ---- the edits

// 10,000.00 at 6 % over 36 months from 1 January 2024: the payment solved
// is 304.22 (10,000 x 0.005 / (1 - 1.005^-36) = 304.2194).
Loan ThreeYears()
{
    Loan l;
    l.term = 36;
    l.amount = 10000;
    l.rate = 6;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    return l;
}

struct EditsCase {
    const char* name;
    Loan loan;
    std::function<void(TFlexAmortRows&)> edit;
    std::map<size_t, std::vector<TLineEditKind>> told; // by line
};

class LineEditsBothWays : public ::testing::TestWithParam<EditsCase> {};

// The loan calculated, edited as Period Details edits it and recalculated:
// each way names the edits of the table's lines, and no other.
TEST_P(LineEditsBothWays, NameTheSameEdits)
{
    const EditsCase& c = GetParam();
    // What Calc makes (a Prepaid Principal loan's extra payments the
    // recalculation's, as the window gives them).
    auto calc = Calculated(c.loan);
    // Recalculated with the payment solved, as the window passes it.
    Loan loan = c.loan;
    if (loan.payment == 0)
        loan.payment = Money(calc->Payment);
    auto made = Configured(loan);
    made->LoadTransactions(&calc->Rows());
    const TFlexAmortRows madeRows = made->Rows();
    TFlexAmortRows lines = madeRows;
    c.edit(lines);
    auto edited = Configured(loan);
    edited->LoadTransactions(&lines);
    const TFlexAmortRows& shown = edited->Rows();

    TLoanOfTheLines againstCalc;
    againstCalc.Made = &madeRows;
    TLoanOfTheLines againstTheLoan;
    againstTheLoan.Method = c.loan.method;
    againstTheLoan.Acceleration = c.loan.acceleration;
    againstTheLoan.InterestOnlyPeriods = c.loan.interestOnly;
    // The payment as the loan keeps it: a Half Monthly loan's monthly one.
    againstTheLoan.Payment = Currency::FromDouble(c.loan.payment > 0 ? c.loan.payment : Money(calc->Payment));
    for (size_t k = 0; k < shown.size(); ++k) {
        const auto it = c.told.find(k);
        const std::vector<TLineEditKind> expected = it == c.told.end() ? std::vector<TLineEditKind>{} : it->second;
        EXPECT_EQ(EditsOf(shown, k, againstCalc), expected) << "line " << k << " against Calc";
        EXPECT_EQ(EditsOf(shown, k, againstTheLoan), expected) << "line " << k << " against the loan";
    }
}

Loan Given(double payment)
{
    Loan l = ThreeYears();
    l.payment = payment;
    return l;
}

Loan HalfMonthly()
{
    // The monthly payment of the lines given (304.23; each line pays its
    // half, 152.12), from 18 January, two weeks before the first payment.
    Loan l = Given(304.23);
    l.acceleration = laHalfMonthly;
    l.origination = D(2024, 1, 18);
    return l;
}

Loan PrepaidPrincipal()
{
    Loan l = ThreeYears();
    l.acceleration = laPrepaidPrincipal;
    return l;
}

void Pay(TFlexAmortRow& line, double payment)
{
    line.Pmt = payment;
    line.CalcPmt = false;
}

using K = TLineEditKind;

INSTANTIATE_TEST_SUITE_P(
    Each, LineEditsBothWays,
    ::testing::Values(
        EditsCase{"Nothing", ThreeYears(), [](TFlexAmortRows&) {}, {}},
        EditsCase{"ExtraPayment", ThreeYears(), [](TFlexAmortRows& l) { l[5].ExtraPmt = 1000; },
                  {{5, {K::ExtraPayment}}}},
        EditsCase{"ChangedPayment", ThreeYears(), [](TFlexAmortRows& l) { Pay(l[10], 500); },
                  {{10, {K::ChangedPayment}}}},
        // Without Recalc Pmt After 0 Pmt the line after keeps the payment.
        EditsCase{"SkippedPayment", ThreeYears(), [](TFlexAmortRows& l) { Pay(l[10], 0); },
                  {{10, {K::SkippedPayment}}}},
        // 9 % from payment 13 on: told where it begins; payment 14 is
        // solved again at it, which is no edit.
        EditsCase{"RateChange", ThreeYears(),
                  [](TFlexAmortRows& l) {
                      for (size_t k = 13; k < l.size(); ++k)
                          l[k].Rate = l[k].AccrualRt = 9;
                  },
                  {{13, {K::RateChange}}}},
        EditsCase{"Advance", ThreeYears(), [](TFlexAmortRows& l) { l[7].Advance = 250; }, {{7, {K::Advance}}}},
        EditsCase{"TwoEditsOfOneLine", ThreeYears(),
                  [](TFlexAmortRows& l) {
                      Pay(l[10], 500);
                      l[10].ExtraPmt = 100;
                  },
                  {{10, {K::ExtraPayment, K::ChangedPayment}}}},
        EditsCase{"AGivenPaymentChanged", Given(304.22), [](TFlexAmortRows& l) { Pay(l[10], 400); },
                  {{10, {K::ChangedPayment}}}},
        EditsCase{"HalfMonthlyNothing", HalfMonthly(), [](TFlexAmortRows&) {}, {}},
        EditsCase{"HalfMonthlyChangedPayment", HalfMonthly(), [](TFlexAmortRows& l) { Pay(l[10], 200); },
                  {{10, {K::ChangedPayment}}}},
        EditsCase{"PrepaidPrincipalNothing", PrepaidPrincipal(), [](TFlexAmortRows&) {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The words, as both tell them.
TEST(LineEditWords, NameTheEditAndItsLine)
{
    TFlexAmortRow line;
    line.Pmt = 4970.9;
    EXPECT_EQ(EditText(K::ChangedPayment, line, "20/02"), "the changed payment of $4,970.90 on 20/02");
    EXPECT_EQ(EditText(K::SkippedPayment, line, "5/01"), "the skipped payment of 5/01");
    EXPECT_EQ(EditText(K::ExtraPayment, line, "5/01"), "the extra payment of 5/01");
    EXPECT_EQ(EditText(K::RateChange, line, "13/02"), "the rate change of 13/02");
    EXPECT_EQ(EditText(K::AccrualRateChange, line, "5/01"), "the accrual rate change of 5/01");
    EXPECT_EQ(EditText(K::Advance, line, "7/01"), "the advance of 7/01");
    EXPECT_EQ(EditText(K::Date, line, "7/01"), "the date of 7/01");
}

} // namespace
} // namespace kelro
