// A save onto a loan of the database that another window, or another
// program on the same database folder, saved since this window got it is
// not made unasked: the database window says so and offers the loan as
// saved meanwhile (Yes), this window's loan over it (No), or nothing
// (Cancel). Told from what the tables hold, so another program's save is
// seen as well as another window's.
// (The second save wrote over the first without a word: its 2,000.00 was
// gone from the database, and nobody was told.)
//
// The loan: 10,000.00 at 6 % over 36 months from 1 February 2024, payment
// 10,000 x 0.005 / (1 - 1.005^-36) = 304.2194, 304.22. Row by row in Python
// decimal, each month's interest rounded to the cent:
// - 2,000.00 extra with 10/01 (the other user's): 10/01 repays 265.89 +
//   2,000 = 2,265.89 of 7,665.73 and leaves 5,399.84; the 29th payment,
//   192.98 (0.96 of interest), ends the loan.
// - 1,000.00 extra with 5/01 (this window's): 5/01 leaves 7,716.13; the
//   33rd payment, 57.97, ends the loan.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <string>

#include "amortization/amort_calc.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/dbf/dbf_table.h"
#include "support/other_process.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"
#include "tests/amortization/loan_db/amort_db_test_support.h"

namespace kelro::amort_dialogs_test {
namespace {

const QString kSavedMeanwhile =
    "Another user of the database has saved loan 1 since this window got it. Saving now would write over what they "
    "saved.\r\rYes: get loan 1 as it was saved meanwhile, in place of the loan in this window.\rNo: save the loan in "
    "this window over it.\rCancel: save nothing now.";

const std::vector<Shown> kTheirs{{10, "304.22", "2,265.89", "38.33", "5,399.84"},
                                 {29, "192.98", "192.02", "0.96", "0.00"}};
const std::vector<Shown> kOurs{{5, "304.22", "1,259.34", "44.88", "7,716.13"},
                               {33, "57.97", "57.68", "0.29", "0.00"}};

class SaveOver : public AmortFromMainWindow {
protected:
    std::map<int, double> ExtraPaymentsSaved() const { return amort_dialogs_test::ExtraPaymentsSaved(Folder(), "1"); }

    std::vector<uint8_t> Bytes(const char* table) const
    {
        return dbtest::ReadBytes(Folder().toStdString() + "/" + table);
    }

    QStringList TextsFrom(size_t mark) const
    {
        QStringList t;
        for (size_t i = mark; i < boxes_.Messages().size(); ++i)
            t << boxes_.Messages()[i].Text;
        return t;
    }
};

void ExpectLines(TcalcAmort* w, const std::vector<Shown>& lines, int last)
{
    ExpectCalculated(w, last);
    for (const Shown& s : lines)
        ExpectLine(w, s);
}

struct AnswerCase {
    const char* Name;
    MsgResult Answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Name; }

class TwoWindows : public SaveOver, public ::testing::WithParamInterface<AnswerCase> {};

// The first window saved loan 1 (and so holds it as it was then); the
// second gets it, adds 2,000.00 with 10/01 and saves it, unasked; the first
// adds 1,000.00 with 5/01 and saves: asked.
TEST_P(TwoWindows, TheSecondSaveAsksFirst)
{
    TcalcAmort* first = OpenSavedLoan();
    ASSERT_NE(first, nullptr);
    TcalcAmort* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    TickBefore(second, "mnuQuickSaveLoad", false);
    bool got = false;
    AnswerTheLoanOf("smi", &got);
    second->btnOpen->click();
    Settle();
    ASSERT_TRUE(got);
    ExtraPaymentInPeriodDetails(second, 10, "2000");
    PressCtrlF9(second);
    ExpectLines(second, kTheirs, 29);
    size_t mark = boxes_.Messages().size();
    SaveOntoLoan1(second);
    EXPECT_EQ(TextsFrom(mark), QStringList{});
    ASSERT_EQ(ExtraPaymentsSaved()[10], 2000);
    const auto loans = Bytes(LoansTable);
    const auto trans = Bytes(TransTable);

    ExtraPaymentInPeriodDetails(first, 5, "1000");
    mark = boxes_.Messages().size();
    boxes_.SetAnswer(GetParam().Answer);
    SaveOntoLoan1(first);
    boxes_.SetAnswer(MsgResult::Ok);
    const QStringList said = TextsFrom(mark);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said[0], kSavedMeanwhile);
    EXPECT_EQ(boxes_.Messages()[mark].Buttons, MsgButtons::YesNoCancel);

    switch (GetParam().Answer) {
    case MsgResult::Cancel:
        // Nothing written; the database window was cancelled after it.
        EXPECT_EQ(said, (QStringList{kSavedMeanwhile, "This loan was not saved."}));
        EXPECT_EQ(Bytes(LoansTable), loans);
        EXPECT_EQ(Bytes(TransTable), trans);
        ExpectLines(first, kOurs, 33);
        break;
    case MsgResult::No: {
        EXPECT_EQ(said.size(), 1);
        const auto extra = ExtraPaymentsSaved();
        EXPECT_EQ(extra.size(), 34u);
        EXPECT_EQ(extra.at(5), 1000);
        EXPECT_EQ(extra.at(10), 0);
        ExpectLines(first, kOurs, 33);
        // Saved again: the loan is as this window saved it, no question.
        mark = boxes_.Messages().size();
        SaveOntoLoan1(first);
        EXPECT_EQ(TextsFrom(mark), QStringList{});
        break;
    }
    default:
        // The loan as the second window saved it, in place of the first's.
        EXPECT_EQ(said.size(), 1);
        EXPECT_EQ(Bytes(LoansTable), loans);
        EXPECT_EQ(Bytes(TransTable), trans);
        ExpectLines(first, kTheirs, 29);
        EXPECT_EQ(first->Buf().Lines[5].ExtraPmt, 0);
        // Paid with the extra payment: 10,000.00 of principal and 711.14
        // of interest (row by row, as above).
        EXPECT_EQ(first->findChild<QLabel*>("lTotalPmt")->text(), "$10,711.14");
        // And it is this window's loan as saved: saving it asks nothing.
        EXPECT_FALSE(first->UnsavedLoan());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TwoWindows,
                         ::testing::Values(AnswerCase{"YesGetsTheirs", MsgResult::Yes},
                                           AnswerCase{"NoSavesOurs", MsgResult::No},
                                           AnswerCase{"CancelSavesNothing", MsgResult::Cancel}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Another program on the same folder saves loan 1 with 2,000.00 extra with
// 10/01 (its data module in a process of its own); this window's save is
// asked about all the same, and Yes brings that program's loan.
TEST_F(SaveOver, AnotherProgramsSaveIsAskedAbout)
{
    TcalcAmort* w = OpenSavedLoan();
    ASSERT_NE(w, nullptr);
    // What the other program saves: the loan with its extra payment, as
    // its own buffer makes it.
    TbufFlexAmort theirs;
    Loan(theirs, 10000, 6, 36);
    theirs.Lines[10].ExtraPmt = 2000;
    theirs.Recalculate();
    theirs.PackLoanRecord();
    const TAmortLoanRec loan = theirs.LoanRecord();
    const TFlexAmortRows lines = theirs.Lines;
    const std::string folder = Folder().toStdString();
    const int code = testsupport::RunInOtherProcess([folder, loan, lines] {
        TdmAmort dm(folder);
        TAmortAccountRec account;
        TAmortLoanRec record = loan;
        TFlexAmortRows saved = lines;
        dm.Attach(&account, &record, amSave, &saved);
        if (dm.tblLoans.GetString("LOANNO") != "1")
            throw std::runtime_error("loan 1 is not shown");
        dm.Execute();
    });
    ASSERT_EQ(code, 0);
    ASSERT_EQ(ExtraPaymentsSaved()[10], 2000);

    ExtraPaymentInPeriodDetails(w, 5, "1000");
    const size_t mark = boxes_.Messages().size();
    boxes_.SetAnswer(MsgResult::Yes);
    SaveOntoLoan1(w);
    boxes_.SetAnswer(MsgResult::Ok);
    EXPECT_EQ(TextsFrom(mark), QStringList{kSavedMeanwhile});
    ExpectLines(w, kTheirs, 29);
}

} // namespace
} // namespace kelro::amort_dialogs_test
