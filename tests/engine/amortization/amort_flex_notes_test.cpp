// A schedule line's notes (due dates, advance, escrow, late charges, the
// transaction's kind and flags, user, client reference, comment) are no
// figure of any amortizing method: every method's recalculation gives each
// line it keeps its own notes back, also the Rule of 78's, which builds its
// rows anew, and the notes move no figure.
#include <gtest/gtest.h>
#include <vector>

#include "amort_flex_test_support.h"
#include "engine/amortization/amort_line_notes.h"

namespace kelro {
namespace {

using namespace flextest;

// 10,000.00 at 6 % over 36 months from 1 January 2024, the payment solved,
// under each method (the Canadian one compounds semiannually).
Loan ThreeYears(uint8_t method)
{
    Loan l;
    l.term = 36;
    l.amount = 10000;
    l.rate = 6;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    l.method = method;
    if (method == amCanadian)
        l.compounding = 9;
    return l;
}

// Notes as another dBASE tool leaves them in the loan database, and an
// advance as Period Details takes it.
void PutNotes(TFlexAmortRows& rows)
{
    rows[5].Comment = "Called about the escrow";
    rows[6].DueDate = D(2024, 7, 10);
    rows[6].PenaltyDt = D(2024, 7, 25);
    rows[6].CalcDueDt = false;
    rows[6].DaysLate = 4;
    rows[6].LatePenal = 12.5;
    rows[6].CalcLatePn = true;
    rows[7].ClientRef = "C-1047";
    rows[7].UserID = "JD";
    rows[7].TransType = 2;
    rows[7].TransFlag = 3;
    rows[7].Actual = -1;
    rows[8].Escrow = 55.50;
    rows[8].EscrowBal = 111.00;
    rows[8].MinPmtDue = 100;
    rows[8].Other = 7.25;
    rows[8].PenBal = 12.5;
    rows[9].Advance = 250;
}

// The rows with every note as a plain schedule's: what is left differs in
// figures only.
TFlexAmortRows Figures(TFlexAmortRows rows)
{
    const TFlexAmortNotes plain;
    for (TFlexAmortRow& r : rows)
        r.Notes() = plain;
    return rows;
}

struct NotesCase {
    const char* name;
    uint8_t method;
};

class LineNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(LineNotes, EveryMethodGivesEachLineItsOwnBack)
{
    Loan loan = ThreeYears(GetParam().method);
    auto calc = Calculated(loan);
    const TFlexAmortRows calculated = calc->Rows();
    // Recalculated with the payment solved, as the window passes it.
    loan.payment = Money(calc->Payment);
    ASSERT_EQ(calculated.size(), 37u);
    TFlexAmortRows noted = calculated;
    PutNotes(noted);

    auto plain = Configured(loan);
    plain->LoadTransactions(&calculated);
    auto withNotes = Configured(loan);
    withNotes->LoadTransactions(&noted);
    const TFlexAmortRows& back = withNotes->Rows();
    ASSERT_EQ(back.size(), noted.size());
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_EQ(back[k].Notes(), noted[k].Notes()) << "line " << k;
    // The notes move no figure.
    EXPECT_EQ(Figures(back), Figures(plain->Rows()));

    // Given its own rows, a schedule keeps them too.
    withNotes->LoadTransactions(&withNotes->Rows());
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_EQ(withNotes->Rows()[k].Notes(), noted[k].Notes()) << "line " << k << ", again";
}

INSTANTIATE_TEST_SUITE_P(Methods, LineNotes,
                         ::testing::Values(NotesCase{"Normal", amNormal}, NotesCase{"Canadian", amCanadian},
                                           NotesCase{"FixedPrincipal", amFixedPrincipal},
                                           NotesCase{"InterestOnly", amInterestOnly},
                                           NotesCase{"NoInterest", amNoInterest}, NotesCase{"RuleOf78s", amRule78}),
                         [](const auto& info) { return std::string(info.param.name); });

// An extra payment of 9,000.00 with payment 12 pays the level loan off at
// once: the lines after it go, and with them their notes; the lines kept
// keep theirs. (The balance after 11 payments is 7,132.62 row by row at
// 304.22 a month; 9,000.00 more than its payment ends the loan there.)
TEST(LineNotesOfALoanPaidOff, TheLinesKeptKeepTheirNotes)
{
    const Loan loan = ThreeYears(amNormal);
    TFlexAmortRows rows = Calculated(loan)->Rows();
    PutNotes(rows);
    rows[12].ExtraPmt = 9000;
    rows[20].Comment = "After the payoff";
    auto s = Configured(loan);
    s->LoadTransactions(&rows);
    ASSERT_EQ(s->Rows().size(), 13u);
    EXPECT_EQ(s->LastPaymentNumber, 12);
    for (size_t k = 0; k < s->Rows().size(); ++k)
        EXPECT_EQ(s->Rows()[k].Notes(), rows[k].Notes()) << "line " << k;
}

// A new calculation makes new lines: the notes go onto the lines of their
// number and date (the rate retyped to 7 %: every line kept, its figures
// new), never the advance, which is an edit of the line; a line of a number
// and date the new schedule lacks (a term of 24) keeps its notes behind and
// is told.
TEST(LineNotesOfANewCalculation, GoOntoTheLinesOfTheirNumberAndDate)
{
    const Loan loan = ThreeYears(amNormal);
    TFlexAmortRows noted = Calculated(loan)->Rows();
    PutNotes(noted);
    noted[30].Comment = "Late in March";

    Loan sevenPercent = loan;
    sevenPercent.rate = 7;
    TFlexAmortRows made = Calculated(sevenPercent)->Rows();
    const TFlexAmortRows plain = made;
    EXPECT_TRUE(NotesWithoutLine(noted, made).empty());
    EXPECT_TRUE(CarryNotes(noted, made));
    ASSERT_EQ(made.size(), noted.size());
    for (size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "line " << k);
        TFlexAmortNotes expected = noted[k].Notes();
        expected.Advance = plain[k].Advance;  // the new line's own (the amount, on the origination)
        if (!HasNotes(noted[k]))
            expected = plain[k].Notes();
        EXPECT_EQ(made[k].Notes(), expected);
    }
    EXPECT_EQ(made[9].Advance, 0);
    EXPECT_EQ(Figures(made), Figures(plain));

    Loan shorter = loan;
    shorter.term = 24;
    TFlexAmortRows fewer = Calculated(shorter)->Rows();
    EXPECT_EQ(NotesWithoutLine(noted, fewer), std::vector<size_t>{30});
    EXPECT_TRUE(CarryNotes(noted, fewer));
    EXPECT_EQ(fewer[5].Comment.str(), "Called about the escrow");

    // Dates moved by a month: no line has a noted line's number and date.
    Loan later = loan;
    later.first = D(2024, 3, 1);
    later.origination = D(2024, 2, 1);
    TFlexAmortRows moved = Calculated(later)->Rows();
    EXPECT_EQ(NotesWithoutLine(noted, moved), (std::vector<size_t>{5, 6, 7, 8, 30}));
    EXPECT_FALSE(CarryNotes(noted, moved));
}

} // namespace
} // namespace kelro
