// A balloon loan in the amortization window, as a user makes it: typed, its
// balloon given in Balloon Details..., calculated. The lines shown, the
// totals under the grid, the APR detail and the disclosure statement (its
// four boxes and its payment schedule) are one set of figures: each line's
// interest is that of the balance shown above it, the totals are the sums
// of the lines shown, and the statement's total of payments is the sum of
// its own payment schedule. Each figure is checked against the hand
// calculation.
// (The payment kept a fraction of a cent: the lines showed 35 x 2,454.09
// and 29,999.99, 115,893.14, while the totals and the statement read
// 115,893.05; line 3's interest was 642.76 on a balance shown as 96,413.24.)
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "amortization/amort_calc.h"
#include "amortization/amort_settings_form.h"
#include "amortization/apr_detail_form.h"
#include "amortization/apr_disclosure_form.h"
#include "engine/core/text_format.h"
#include "platform/entry_fields.h"
#include "platform/report_recorder.h"
#include "platform/table_grid.h"
#include "shell/kelro55_main.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

using wintest::Type;

// The grid's columns.
constexpr int kLabel = 0, kDate = 1, kPayment = 2, kPrincipal = 3, kInterest = 4, kBalance = 5;

// Money as the grid shows it, and as a whole number of cents.
std::string Shown(double value) { return Format("%.2n", {value}); }
int64_t CentsIn(const QString& text)
{
    QString digits = text;
    digits.remove(',').remove('$');
    return std::llround(digits.toDouble() * 100);
}

// What the hand calculation gives for a loan of the table: 100,000.00 at 8 %
// compounded monthly over 36 monthly payments from 1 February 2024, the
// balloon of 30,000.00 due with the 36th, the payment solved.
//
// The level payment is the standard balloon payment. The balloon is the
// whole 36th payment, so the amount is the present value of 35 level
// payments and the balloon: A = P a(35) + B v^36, i = 0.08 / 12,
// v = 1 / (1 + i), a(35) = (1 - v^35) / i, and
//   P = (A - B v^36) i / (1 - v^35) = (100,000 - 30,000 x 0.7872546) x
//       0.0066667 / 0.2074970 = 2,454.0872 -> 2,454.09.
// (With a balloon paid besides a 36th level payment the formula would be
// (A - B v^36) i / (1 - v^36) = 2,393.55; here the balloon is the 36th.)
// The lines are then rolled forward from 100,000.00 in whole cents by the
// standard rule (the loop in ExpectLinesRolledByHand): interest = the
// balance above x i rounded to the cent half away from zero, balance =
// balance above + interest - payment, the 36th pays the balance above and
// its interest. By that roll (and in Python decimal): line 3's interest is
// 96,413.24 x i = 642.7549 -> 642.75; after line 34 the balance is
// 32,041.72; the 36th pays 29,801.24 + 198.67 = 29,999.91. The lines pay
// 35 x 2,454.09 + 29,999.91 = 115,893.06, of which 15,893.06 is interest.
struct StatementCase {
    const char* name;
    const char* originationDate;
    const char* fees; // typed into One Time Fees...; empty: the dialog is not opened
    // The origination line (odd days' interest paid at closing).
    double closingPayment;
    // The totals under the grid: every line shown, the origination line's
    // included.
    const char* totalPayments;
    const char* totalPrincipal;
    const char* totalInterest;
    // The statement's boxes, in the order printed: the APR, the finance
    // charge, the amount financed, the total of payments.
    const char* boxes;
    const char* aprDetailRate; // four decimals
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class BalloonStatement : public AmortWithMainWindow, public ::testing::WithParamInterface<StatementCase> {
protected:
    // The loan typed, its balloon and fees given in their dialogs as the
    // user gives them (typed, then Enter), calculated.
    TcalcAmort* Calculated(const StatementCase& c)
    {
        TcalcAmort* w = OpenAmortizationWindow(*main_);
        if (!w)
            return nullptr;
        Type(w, "oedPV", "100000");
        Type(w, "oedNumPmts", "36");
        Type(w, "oedRate", "8");
        Type(w, "oedPmt", "0");
        Type(w, "oedOrgDate", c.originationDate);
        Type(w, "oedFirstPmtDate", "02/01/2024");
        wintest::WhenDialogOpen([](QDialog* d) {
            EXPECT_NE(qobject_cast<TfrmBalloonInfo*>(d), nullptr) << d->windowTitle().toStdString();
            QTest::keyClicks(QApplication::focusWidget(), "36");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), "30000");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        w->MenuItem("mnuBalloonInfo")->trigger();
        Settle();
        if (*c.fees) {
            const std::string fees = c.fees;
            wintest::WhenDialogOpen([fees](QDialog* d) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(fees));
                QTest::keyClick(d, Qt::Key_Return);
            });
            w->MenuItem("mnuOneTimeFees")->trigger();
            Settle();
        }
        w->btnCalc->click();
        Settle();
        EXPECT_TRUE(w->Calculated());
        EXPECT_TRUE(boxes_.Messages().empty());
        return w;
    }

};

// Each payment line of the grid against the roll by hand, in whole cents;
// the interest of each is that of the balance shown on the line above.
void ExpectLinesRolledByHand(TcalcAmort* w)
{
    TTableGrid* g = w->grdTrans;
    ASSERT_EQ(g->RowLimit(), 38); // the heading, the origination line and 36 payments
    int64_t balance = 10000000;
    for (int line = 1; line <= 36; ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line);
        const int row = line + 1;
        // i = 0.08 / 12 = 1 / 150: the interest in cents is balance / 150,
        // rounded half up (all figures here are positive).
        const int64_t interest = (balance * 2 + 150) / 300;
        const int64_t paid = line < 36 ? 245409 : balance + interest;
        balance += interest - paid;
        ASSERT_EQ(g->CellText(row, kInterest).toStdString(), Shown(static_cast<double>(interest) / 100));
        ASSERT_EQ(g->CellText(row, kPayment).toStdString(), Shown(static_cast<double>(paid) / 100));
        ASSERT_EQ(g->CellText(row, kPrincipal).toStdString(), Shown(static_cast<double>(paid - interest) / 100));
        ASSERT_EQ(g->CellText(row, kBalance).toStdString(), Shown(static_cast<double>(balance) / 100));
        const int64_t above = CentsIn(g->CellText(row - 1, kBalance));
        ASSERT_EQ(CentsIn(g->CellText(row, kInterest)), (above * 2 + 150) / 300);
    }
    EXPECT_EQ(balance, 0);
    // Line 3, the balance after line 34 and the balloon line, as shown.
    EXPECT_EQ(g->CellText(4, kLabel), "3/01");
    EXPECT_EQ(g->CellText(4, kInterest), "642.75");
    EXPECT_EQ(g->CellText(3, kBalance), "96,413.24");
    EXPECT_EQ(g->CellText(35, kLabel), "34/03");
    EXPECT_EQ(g->CellText(35, kBalance), "32,041.72");
    EXPECT_EQ(g->CellText(37, kDate), "01/01/2027");
    EXPECT_EQ(g->CellText(37, kPayment), "29,999.91");
}

TEST_P(BalloonStatement, LinesTotalsAndStatementAreOneSetOfFigures)
{
    const StatementCase& c = GetParam();
    TcalcAmort* w = Calculated(c);
    ASSERT_NE(w, nullptr);
    // The window's starting loan settings: odd days' interest by Simple 360,
    // paid at closing.
    ASSERT_EQ(w->Buf().OddDaysCalc, odSimple360);
    ASSERT_EQ(w->Buf().OddDaysPaidWhen, opWithOrigination);
    EXPECT_EQ(w->findChild<TEntryField*>("oedPmt")->text().toStdString(), "$2,454.09");
    ExpectLinesRolledByHand(w);
    EXPECT_EQ(w->grdTrans->CellText(1, kPayment).toStdString(), Shown(c.closingPayment));

    // The totals under the grid, and the sums of the lines shown.
    auto total = [w](const char* name) { return w->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(total("lTotalPmt"), c.totalPayments);
    EXPECT_EQ(total("lTotalPrincipal"), c.totalPrincipal);
    EXPECT_EQ(total("lTotalInterest"), c.totalInterest);
    int64_t sums[3] = {0, 0, 0};
    for (int row = 1; row < w->grdTrans->RowLimit(); ++row)
        for (int k = 0; k < 3; ++k)
            sums[k] += CentsIn(w->grdTrans->CellText(row, kPayment + k));
    EXPECT_EQ(CentsIn(QString::fromStdString(c.totalPayments)), sums[0]);
    EXPECT_EQ(CentsIn(QString::fromStdString(c.totalPrincipal)), sums[1]);
    EXPECT_EQ(CentsIn(QString::fromStdString(c.totalInterest)), sums[2]);

    // The APR detail (Reports > APR Detail) shows the statement's figures.
    QString rate, totalOfPayments;
    OnModal<TfrmAPRDetail>([&](TfrmAPRDetail* d) {
        rate = d->Field("oedDisclosedRate")->text().trimmed();
        totalOfPayments = d->Field("oedTotalofPayments")->text().trimmed();
        d->btnClose->click();
    });
    w->MenuItem("mnuAPRDetail")->trigger();
    EXPECT_EQ(rate.toStdString(), c.aprDetailRate);
    EXPECT_EQ(CentsIn(totalOfPayments), 11589306);

    // Reports > APR Disclosure, the borrower's name given, OK.
    ScopedReportRecorder reports;
    OnModal<TfrmAprInfo>([](TfrmAprInfo* d) {
        d->Field("oedFName")->setText("Ann");
        d->Field("oedFName")->setModified(true);
        d->btnOKClick();
    });
    w->MenuItem("mnuAPRDisclosure")->trigger();
    ASSERT_EQ(reports.Runs().size(), 1u);
    const std::vector<std::string> lines = reports.Last().TextLines();
    auto has = [&lines](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has(c.boxes)) << ::testing::PrintToString(lines);
    // Its payment schedule: the origination line left out, 35 level
    // payments and the balloon, adding up to the total of payments.
    EXPECT_TRUE(has("35\t$2,454.09\tMonthly Beginning 02/01/2024")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("1\t$29,999.91\tMonthly Beginning 01/01/2027")) << ::testing::PrintToString(lines);
    int64_t scheduled = 0;
    int groups = 0;
    for (const std::string& l : lines) {
        if (l.find("Monthly Beginning") == std::string::npos)
            continue;
        const QStringList cells = QString::fromStdString(l).split('\t');
        ASSERT_EQ(cells.size(), 3) << l;
        scheduled += cells[0].toLongLong() * CentsIn(cells[1]);
        ++groups;
    }
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(scheduled, 11589306);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, BalloonStatement,
    ::testing::Values(
        // Made 1 January 2024, a month before the first payment: no odd
        // days, no fees. Amount financed 100,000.00; finance charge
        // 115,893.06 - 100,000.00 = 15,893.06. The APR is the i at which
        // 100,000 = 2,454.09 a(35) + 29,999.91 v^36, times 12 (bisection in
        // Python decimal): 8.000010 %.
        StatementCase{"NoFeesNoOddDays", "01/01/2024", "", 0, "$115,893.06", "$100,000.00", "$15,893.06",
                      "8.00\t%\t$15,893.06\t$100,000.00\t$115,893.06", "8.0000"},
        // Made 16 December 2023: 16 odd days before the month ending with
        // the first payment, their interest (Simple 360, paid at closing)
        // 100,000 x 0.08 / 360 x 16 = 355.56 on the origination line; the
        // payment lines are those above. Totals under the grid: payments
        // 115,893.06 + 355.56 = 116,248.62, principal 100,000.00, interest
        // 15,893.06 + 355.56 = 16,248.62. With One Time Fees of 2,000.00
        // the amount financed is 100,000.00 - 355.56 - 2,000.00 =
        // 97,644.44 and the finance charge 115,893.06 - 97,644.44 =
        // 18,248.62. The APR by Appendix J's general equation, each payment
        // 1 unit period and 16/30 of one further than the last
        // (97,644.44 = sum of P_k / ((1 + 16/30 i) (1 + i)^k)), bisection in
        // Python decimal: 9.104249 %.
        StatementCase{"FeesAndOddDays", "12/16/2023", "2000", 355.56, "$116,248.62", "$100,000.00", "$16,248.62",
                      "9.10\t%\t$18,248.62\t$97,644.44\t$115,893.06", "9.1042"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro::amort_dialogs_test
